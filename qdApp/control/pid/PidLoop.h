#pragma once

#include "platform/FileSystem.h"
#include "qdCommon/Fields.h"

namespace qd {

struct PidLoopBlockHeader {
    u32 length;
    FixedText<4> tag;
    u32 version;
};
static_assert(sizeof(PidLoopBlockHeader) == 12);

/// One controller in velocity form, in single precision: each step adds K (Kp de + e Ts / Ti + Td d²e / Ts).
struct PidLoop {
    struct Settings {
        float workingSetpoint = 0;   ///< on its way to the setpoint
        float scaleFactor = 0.0001f; ///< K; negative for reverse action
        float deadBand = 0;
        float deadBandFactor = 0; ///< on K, inside the dead band
        float proportional = 0.5f;
        float derivativeTime = 0;
        float derivativeFilter = 1; ///< s; 0 for none
        float integralTime = 0;     ///< 0 for no integral action
        float interval = 1;         ///< Ts, in s
        u32 incremental = 0;        ///< 1: the output is the change alone
    };
    static_assert(sizeof(Settings) == 40);
    static constexpr u32 blockSize = sizeof(PidLoopBlockHeader) + sizeof(Settings);

    Settings settings;
    float previousError = 0;
    float filteredChange = 0;
    float output = 0;
    float processValue = 0;
    bool initialized = false;

    void SetDefaults() { *this = {}; }
    bool IsReverseActing() const { return settings.scaleFactor < 0; }

    /// `actualOutput` is what the valve gets, perhaps from another loop; with integral action this loop's output is
    /// pulled toward it, so that it cannot wind up. A reset starts from it without a bump.
    void Step(float value, float actualOutput, bool reset);

    /// At the file's position. When it fails the loop has its defaults, and the position has not moved.
    bool ReadBlock(File& file);
    bool WriteBlock(File& file) const;
};

} // namespace qd
