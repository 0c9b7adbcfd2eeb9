#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace qd {

/// The default passwords, security codes and keys: "name = value" lines in board/settings.ini, which only its owner
/// can read. Each call reads the file, so ask once and keep the answer. Any thread.
class Settings {
public:
    /// The entry's value. A missing entry is added to the file with `defaultValue`, which must be a single line, so
    /// that the owner sees what can be set.
    std::string text(std::string_view name, std::string_view defaultValue);

private:
    std::mutex mutex_;
};

Settings& settings();

} // namespace qd
