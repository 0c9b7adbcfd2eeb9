#pragma once

#include "platform/Bytes.h"

/// \file
/// The state of a meter run that does not survive a restart.

namespace qd {

struct RecordFormat {
    u16 size;
    u8 code; ///< for the descriptors; 0 is the base's layout
};

/// What the runs need of the system app. "Flow File Que" reads it once a pass, so that no second waits for it.
struct SystemInputs {
    bool sleepRequested = false; ///< the board is counting down to low-power sleep
    bool sleepDisabled = false;
    u8 chargerAlarm = 0;
    u8 externalPower = 0;

    static SystemInputs read();
};

/// The periods that have ended and are still to be dealt with.
struct PeriodFlags {
    bool calcPeriod = false;
    bool logPeriod = false;
    bool minute = false;
    bool analysisPeriod = false;
};

/// What the last `CheckContractDay` found.
struct DayEnd {
    bool volumeReset = false;
    bool rolledOver = false;
    bool dayRolled = false; ///< at the contract hour or after a test day, but not at a forced close
};

/// Registers 2.6 to 2.11, in milliseconds.
struct PassStatistics {
    struct Figure {
        u32 last = 0;
        u32 smallest = 0xFFFFFFFF;
        u32 largest = 0;

        void record(u32 value);
        void reset();
    };

    Figure duration; ///< of a pass over all runs
    Figure phase;    ///< how far into its second the pass began

    /// The figures that all runs share. Any thread.
    static PassStatistics shared();
    static void resetShared();
};

/// Registers 2.14 to 2.18: short log periods, 24 to a "day", with which a witness tests the logs.
struct TestLog {
    u32 daysToRun = 0;
    u32 days = 0;
    u32 on = 0;
    u32 periods = 0;
    u32 dayDue = 0;
};

struct HoldAnalogTimer {
    s32 countdown = 0;
    u8 latched = 0;
    bool sleepWasDisabled = false;
};

enum class SaveScope {
    Pending,    ///< records, and the files if there is need and the debug registers allow it
    Everything, ///< records and all files, changed or not
};

/// What a save did. Nothing to save, or a run whose files are being removed, is neither a failure nor all on the flash.
struct SaveOutcome {
    bool failed = false;     ///< a file could not be written
    bool allOnFlash = false; ///< the data files and every record are on the flash now
};

} // namespace qd
