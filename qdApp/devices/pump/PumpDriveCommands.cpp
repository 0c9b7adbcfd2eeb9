#include "devices/pump/PumpApp.h"
#include "devices/pump/PumpCommands.h"
#include "devices/pump/PumpStep.h"
#include "framework/Registers.h"

/// \file
/// The commands of a pump to its drive: what the pending command sends, what a drive type's answers mean, and when
/// a fault reset is still on its way.

namespace qd {
using namespace pump;

u32 CpumpApp::Command(u32 p)
{
    Pump& pump = pumps_[p];
    PumpState& s = pump.state;
    const u8 k = s.bytes[StateByte::command];
    const u8 type = pump.config.bytes[Setting::driveType];
    const pump::DriveCommand command =
        pump::driveCommand(type, k, pump.drive.bytes[0][0], static_cast<u16>(pump.drive.signedWords[12]));
    if (command.keepsLastCommand)
        s.bytes[StateByte::lastCommand] = k;
    u32 queued = 0;
    if (command.write)
        queued = SendToDrive(pump, command.write->array, command.write->index,
                             {command.write->value, static_cast<float>(command.write->value)});
    if (k == pump::Command::resetFault && queued > 0)
        s.resetQueued = true;
    if (command.clearsCommand)
        s.bytes[StateByte::command] = pump::Command::none;
    return queued;
}

void CpumpApp::DriveTypeCheck(u32 p, u32 request)
{
    Pump& pump = pumps_[p];
    PumpState& s = pump.state;
    PumpDriveBlock& d = pump.drive;
    u8& fault = s.bytes[StateByte::faultState];
    switch (pump.config.bytes[Setting::driveType]) {
    case DriveType::type0:
        d.signedWords[8] = static_cast<s16>(d.bytes[1][8] * 256 + d.bytes[1][9]);
        if (request == 2 && fault != 2) {
            if (d.signedWords[0] == 0 && d.signedWords[1] == 0 && d.signedWords[2] == 0) {
                if (fault == 1)
                    LogEvent(p, pump::faultClearedEvent);
                fault = 0;
            } else {
                fault = 1;
            }
        }
        break;
    // Its check follows the requests whose answers carry the values it looks at.
    case DriveType::type3:
        if (request == 1) {
            s.floats[StateFloat::reportedCurrent] = d.floats[1][0] * d.floats[0][0] * 0.01f;
        } else if (request == 3) {
            if (fault != 2)
                fault = d.bytes[1][23] != 0 ? 1 : 0;
            d.bytes[0][0] = d.bytes[1][28];
            SendToDrive(pump, PumpArray::bytes, 200, {d.bytes[1][28], static_cast<float>(d.bytes[1][28])});
        }
        break;
    default: break;
    }
}

// A fault reset is on its way until its word has gone to the drive: until then neither a start nor a stop may take
// its place, in the pending command or in that word. Some drive types keep the reset as their pending command after
// it was queued.
bool CpumpApp::ResetOnItsWay(Pump& pump)
{
    PumpState& s = pump.state;
    const u8 type = pump.config.bytes[Setting::driveType];
    const pump::DriveCommand reset = pump::driveCommand(type, pump::Command::resetFault, pump.drive.bytes[0][0],
                                                        static_cast<u16>(pump.drive.signedWords[12]));
    const bool inItsWord =
        s.resetQueued && reset.write && pump.poller.writeMap.pending(reset.write->array, reset.write->index);
    const bool waiting =
        s.bytes[StateByte::command] == pump::Command::resetFault ? !s.resetQueued || inItsWord : inItsWord;
    if (!inItsWord)
        s.resetQueued = false;
    return waiting;
}

} // namespace qd
