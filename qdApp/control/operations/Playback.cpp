#include "control/operations/Playback.h"

#include "qdCommon/Paths.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"

namespace qd::operations {

void Playback::followTrigger(PlayOp& play, bool active)
{
    if (play.trigger.mode() == Trigger::Mode::LevelWithReset && active) {
        // Only the edge starts it, so a file that is not repeated plays once.
        if (!play.trigger.wasActive()) {
            rewind(play);
            play.state = PlayOp::State::Playing;
        }
        play.trigger.fires(active);
    } else if (play.trigger.fires(active))
        play.state = PlayOp::State::Playing;
    else if (play.trigger.isLevel())
        play.state = PlayOp::State::Stopped;
}

void Playback::advance(PlayOp& play, std::string_view folder, LocalSeconds now)
{
    if (play.state != PlayOp::State::Playing || !periodDue(now, play.lastLineTime, play.interval))
        return;
    if (!file_) {
        play.linesRead = 0;
        play.openError = open(folder, play.fileName);
    }
    // The second end of the file in one step shows that it has no data line.
    for (int ends = 0; file_ && ends < 2 && play.state == PlayOp::State::Playing;) {
        const std::string line = nextLine();
        if (line.empty()) {
            ++ends;
            rewind(play);
            if (!play.repeat)
                play.state = PlayOp::State::Stopped;
            continue;
        }
        ++play.linesRead;
        if (line[0] == '.' || (line[0] >= '0' && line[0] <= '9')) {
            play.lastLineTime = now;
            return takeValues(line);
        }
        takeNames(std::string_view(line).substr(1));
    }
}

Playback::OpenError Playback::open(std::string_view folder, std::string_view name)
{
    const std::string path = joinPath(folder, name);
    if (!isWithin(path, folder))
        return AccessDenied;
    const auto info = fileSystem().info(path);
    if (!info)
        return NotFound;
    if (!info->isDirectory())
        file_ = fileSystem().openToRead(path);
    return file_ ? Opened : AccessDenied;
}

void Playback::rewind(PlayOp& play)
{
    file_.seek(0);
    play.linesRead = 0;
}

std::string Playback::nextLine()
{
    constexpr size_t longestLine = 4095;
    u8 buffer[longestLine];
    const u32 start = file_.position();
    std::string line(buffer, buffer + file_.read(buffer));
    if (const size_t newline = line.find('\n'); newline != line.npos)
        line.resize(newline + 1);
    file_.seek(start + line.size());
    return line;
}

void Playback::takeNames(std::string_view line)
{
    const auto names = split(trimRight(line, "\r\n"), ',');
    for (size_t column = 0; column < names.size() && column < columns.size(); ++column)
        columns[column].name = names[column];
}

void Playback::takeValues(std::string_view line)
{
    for (PlayColumn& column : columns) {
        const auto value = takeReal(line);
        if (!value)
            return;
        column.value = static_cast<float>(*value);
        line = trimLeft(line, ", \t\n\v\f\r");
    }
}

} // namespace qd::operations
