#pragma once

#include "platform/Bytes.h"

#include <optional>

namespace qd::pump {

/// Commands of a pump to its drive.
namespace Command {
constexpr u8 none = 0;
constexpr u8 resetFault = 4;
constexpr u8 stop = 6;
constexpr u8 start = 7;
constexpr u8 startVariant = 8; ///< the start that block 2 item 29 chooses
} // namespace Command

/// A drive register of the pump (array, index within the pump) and the value that a command gives it.
struct CommandWrite {
    u8 array = 0;
    u16 index = 0;
    s64 value = 0;
};

struct DriveCommand {
    std::optional<CommandWrite> write;
    bool clearsCommand = false;    ///< the pending command is done once queued
    bool keepsLastCommand = false; ///< the drive type records the command it was sent
};

/// What command k does on a drive type. `typeSixOutput` is drive type 6's output selector (its setting 100.200);
/// `controlWord` the control word that drive types 1, 2 and 7 report (101.312), whose bits the commands change.
DriveCommand driveCommand(u8 driveType, u8 k, u8 typeSixOutput, u16 controlWord);

} // namespace qd::pump
