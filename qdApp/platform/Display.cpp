/*
 * Each change goes through one path that, under the mutex, compares both lines with the last ones
 * and rewrites the whole report.
 */
#include "platform/Display.h"

#include "platform/Board.h"
#include "platform/BoardFiles.h"

#include <algorithm>

namespace qd {

void Display::clear()
{
    const std::scoped_lock lock(mutex_);
    change({});
}

void Display::show(unsigned line, std::string_view text)
{
    if (line >= lineCount)
        return;
    const std::scoped_lock lock(mutex_);
    Lines lines = lines_;
    lines[line] = text.substr(0, width);
    // Compared unsigned, so bytes from 0x80 up stay; a newline kept here would split the line in
    // the file.
    std::ranges::replace_if(
        lines[line], [](u8 c) { return c < ' '; }, ' ');
    change(std::move(lines));
}

std::string Display::line(unsigned line) const
{
    const std::scoped_lock lock(mutex_);
    return line < lineCount ? lines_[line] : std::string();
}

void Display::change(Lines lines)
{
    // The caller holds the mutex. After a write that returned false, even unchanged text is
    // written again.
    if (written_ && lines == lines_)
        return;
    lines_ = std::move(lines);
    written_ = writeBoardFile("display.txt", lines_[0] + '\n' + lines_[1] + '\n', BoardFileKind::Report);
}

Display& display()
{
    return board().part<Display>();
}

} // namespace qd
