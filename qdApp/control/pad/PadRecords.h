#pragma once

#include "control/pad/PadRegisters.h"
#include "framework/RegisterTypes.h"
#include "qdCommon/Fields.h"

/// \file
/// The records of the pad controller's four files, as they are stored: little-endian and unaligned.

namespace qd::pad {

/// A register of well, group or log entry n is n x 100 + its field.
constexpr u32 perItem = 100;

/// "padctl.cfg", after its header.
struct [[gnu::packed]] Settings {
    FixedText<32> name;
    FixedText<33> station;
    u8 enabled;
    u8 wellCount;
    u8 groupCount;
    u8 logSize;
};
static_assert(sizeof(Settings) == 69);

struct [[gnu::packed]] Well {
    RegText name;
    u8 enable;
    u8 group;       ///< from 1; 0 none
    u8 application; ///< the slot of the well's own controller; 0 none
    u8 subSchedule; ///< the group that this well stands for; 0 a real well
    u8 open, ready;
    u8 hold; ///< 0 once released
    u8 meas; ///< 1 for the well released last in its group, and for one seen open
    RegAddr adrOpen, adrReady;
    u8 reserved81[4];
    RegAddr adrClose; ///< receives 1 when the group shuts down
    u8 reserved89[3];
    u32 releaseTime; ///< seconds since 1970
    WellStatus status;
    RegAddr adrHold; ///< receives 0 at a release, and 1 while the well is seen open
    u8 reserved101[3];
};
static_assert(sizeof(Well) == 104 && offsetof(Well, releaseTime) == 92 && offsetof(Well, adrHold) == 97);

enum class GroupStatus : u8 { ShutDown, OnHold, Normal };

/// When a value is past its limit: 0 below it, 1 above; any other never.
enum class Side : u8 { Below, Above };

struct [[gnu::packed]] Group {
    RegText name;
    u8 enable; ///< kept and shown; the schedule does not ask it
    GroupStatus status;
    u8 scheduleAlgorithm; ///< 0 each search starts at the first well, else after the last one released
    u8 sub;               ///< the group stands as a well of another
    Side holdAction, shutdownAction;
    u8 restartAction; ///< 0 input 0, 1 not 0, 2 falls to 0, 3 rises from 0
    u8 restartInput, previousRestartInput;
    u8 ready;
    u8 release; ///< of a sub-schedule: what its parent wrote as the hold; 0 may release
    u8 atCapacity, maxWellsOpen, currentWellsOpen;
    u8 nextWellToOpen; ///< the number of the well chosen last, from 1
    u8 releasePending;
    u8 reserved81[3];
    u32 timer; ///< seconds since the last release; 0 idle
    u32 limit; ///< seconds between two releases
    RegAddr adrHold, adrShutdown, adrRestart;
    float holdValue, holdLimit, shutdownValue, shutdownLimit;
    float lastHoldValue, lastShutdownValue;
};
static_assert(sizeof(Group) == 128 && offsetof(Group, timer) == 84 && offsetof(Group, holdValue) == 104);

enum class Reason : u8 { Released = 1, OnHold = 3, ShutDown = 4, Restarted = 5 };

struct [[gnu::packed]] LogEntry {
    Reason reason;
    u8 well; ///< the number of the well released, else 0
    u8 group;
    u8 reserved;
    u32 time; ///< seconds since 1970
};
static_assert(sizeof(LogEntry) == 8);

} // namespace qd::pad
