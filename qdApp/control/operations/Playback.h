#pragma once

#include "control/operations/Records.h"
#include "platform/FileSystem.h"

namespace qd::operations {

struct PlayColumn {
    float value;
    FixedText<65> name;
};

/// Where a Play operation stands in its text file of comma-separated values, and the line that it last took.
class Playback {
public:
    /// What `PlayOp::openError` can show.
    enum OpenError : u32 { Opened = 0, NotFound = 2, AccessDenied = 5 };

    /// Starts and stops as the trigger's mode says.
    void followTrigger(PlayOp& play, bool active);
    /// Takes the next data line, if it is playing and one is due. The file must lie within `folder`.
    void advance(PlayOp& play, std::string_view folder, LocalSeconds now);
    void close() { file_ = {}; }

    std::vector<PlayColumn> columns;

private:
    OpenError open(std::string_view folder, std::string_view name);
    void rewind(PlayOp& play);
    /// Empty at the end of the file.
    std::string nextLine();
    void takeNames(std::string_view line);
    void takeValues(std::string_view line);

    File file_;
};

} // namespace qd::operations
