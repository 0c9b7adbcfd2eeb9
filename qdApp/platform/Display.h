#pragma once

#include <array>
#include <mutex>
#include <string>
#include <string_view>

namespace qd {

/// The two-line display, shown in board/display.txt. The file is written only when a character changes. Any thread.
class Display {
public:
    static constexpr unsigned lineCount = 2;
    static constexpr unsigned width = 24;

    void clear();
    /// Replaces line 0 or 1. What does not fit is cut off.
    void show(unsigned line, std::string_view text);
    std::string line(unsigned line) const;

private:
    using Lines = std::array<std::string, lineCount>;

    void change(Lines lines);

    mutable std::mutex mutex_;
    Lines lines_;
    bool written_ = false;
};

Display& display();

} // namespace qd
