#include "control/HeldInput.h"

#include "framework/AppTable.h"
#include "framework/BaseApp.h"
#include "framework/Registers.h"
#include "io/IoRegisters.h"
#include "measurement/TubeRegisters.h"
#include "system/SystemRegisters.h"

namespace qd {

bool isInputHeld(RegAddr source)
{
    const RegAddr meterRunHold = TubeRegister::holdAnalogValues.in(source.app);

    const AppType type = getAppType(source.app);
    if (isInCategory(type, AppCategory::Measurement))
        return regU8(meterRunHold) != 0;
    if (type != AppType::Io)
        return false;
    RegAddr calibrated{};
    readRegister(SystemRegister::inputUnderCalibration, writableBytesOf(calibrated));
    return calibrated == RegAddr{source.app, IoRegister::AnalogInputs, source.index};
}

bool readUnlessHeld(RegAddr source, float& value)
{
    if (isNullRegAddr(source))
        return false;
    if (isInputHeld(source))
        return true;
    value = regFloat(source);
    return false;
}

bool readUnlessHeld(const CqdBaseApp& app, RegAddr source, float& value)
{
    float reading = value;
    const bool held = [&] {
        const AppUnlock unlock(app);
        return readUnlessHeld(source, reading);
    }();
    value = reading;
    return held;
}

} // namespace qd
