#pragma once

#include "control/pid/PidLoop.h"
#include "control/pid/PidRegisters.h"
#include "framework/BaseApp.h"

namespace qd {

enum class PidMode : u8 { PrimaryOnly, OverrideOnly, PrimaryAndOverride };
/// Every type but `Positional` makes the loops incremental.
enum class PidOutputType : u8 { Positional, Pulses };

struct PidSetpoint {
    float value;
    float lowLimit;
    float highLimit;
    float rampRate; ///< per minute; 0 for none
};

struct PidConfigBlock {
    AppName name;
    AppName station;
    u8 spare1;
    RegAddr primarySource;
    u8 spare2[3];
    PidSetpoint primarySetpoint;
    RegAddr overrideSource;
    PidSetpoint overrideSetpoint;
    float overrideThreshold; ///< how near its setpoint the override may take over; 0 for anywhere
    u8 overrideSelectsHigh;
    u8 spare3[3];

    RegAddr feedbackSource;
    RegAddr outputTarget;
    float outputLow;
    float outputHigh;
    float pulseScale; ///< ms per unit of output
    u8 module;
    u8 spare4[3];
    Milliseconds restTime;
    Milliseconds breakAwayPulse;
    PidOutputType outputType;

    PidControl controlAtStart;
    u8 setpointTracking;
    PidMode mode;
    PidControl control;
    u8 hasDefaults;
    u8 spare5[2];
    u32 minimumControlTime; ///< s

    RegText freeText;
    RegText primaryUnits;
    RegText overrideUnits;
    RegText outputUnits;
    RegText trendFile;
    u8 spare6[3];
};
static_assert(sizeof(PidConfigBlock) == 488 && offsetof(PidConfigBlock, primarySource) == 65 &&
              offsetof(PidConfigBlock, overrideSource) == 88 && offsetof(PidConfigBlock, feedbackSource) == 116 &&
              offsetof(PidConfigBlock, outputType) == 148 && offsetof(PidConfigBlock, freeText) == 160);

/// "PidCtrl.cfg": a `CfgHeader7`, the block, and the blocks of the primary and the override loop.
namespace PidFile {
constexpr std::string_view name = "PidCtrl.cfg";
constexpr u32 configAt = sizeof(CfgHeader7);
constexpr u32 loopsAt = configAt + sizeof(PidConfigBlock);
constexpr u32 size = loopsAt + 2 * PidLoop::blockSize;
static_assert(size == 599);

constexpr u32 loopSettingsAt(u32 loop)
{
    return loopsAt + loop * PidLoop::blockSize + sizeof(PidLoopBlockHeader);
}
} // namespace PidFile

} // namespace qd
