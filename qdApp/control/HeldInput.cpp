#include "control/HeldInput.h"

#include "control/PassSources.h"
#include "framework/AppTable.h"
#include "framework/BaseApp.h"
#include "framework/Registers.h"
#include "io/IoRegisters.h"
#include "measurement/TubeRegisters.h"
#include "system/SystemRegisters.h"

namespace qd {
namespace {

/// `readU8` and `readAddress` read a register of the meter run or of the system app, as the caller finds it.
template <class ReadU8, class ReadAddress>
bool isHeld(RegAddr source, ReadU8 readU8, ReadAddress readAddress)
{
    const AppType type = getAppType(source.app);
    if (isInCategory(type, AppCategory::Measurement))
        return readU8(TubeRegister::holdAnalogValues.in(source.app)) != 0;
    if (type != AppType::Io)
        return false;
    return readAddress(SystemRegister::inputUnderCalibration) ==
           RegAddr{source.app, IoRegister::AnalogInputs, source.index};
}

template <class ReadFloat, class IsHeld>
bool readUnlessHeld(const CqdBaseApp& app, RegAddr source, float& value, ReadFloat readFloat, IsHeld held)
{
    if (isNullRegAddr(source))
        return false;
    std::optional<float> reading;
    {
        const AppUnlock unlock(app);
        if (held(source))
            return true;
        reading = readFloat(source);
    }
    value = reading.value_or(0);
    return false;
}

} // namespace

bool isInputHeld(RegAddr source)
{
    return isHeld(source, regU8, [](RegAddr address) {
        RegAddr calibrated{};
        readRegister(address, writableBytesOf(calibrated));
        return calibrated;
    });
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
    return readUnlessHeld(
        app, source, value, [](RegAddr input) { return readRegisterAs<float>(input); }, isInputHeld);
}

bool readUnlessHeld(const CqdBaseApp& app, PassSources& sources, RegAddr source, float& value)
{
    const auto held = [&](RegAddr input) {
        return isHeld(
            input, [&](RegAddr hold) { return sources.read<u8>(hold).value_or(0); },
            [&](RegAddr reference) {
                RegValueBuffer calibrated;
                sources.next(reference).readRaw(calibrated);
                return load<RegAddr>(calibrated);
            });
    };
    return readUnlessHeld(
        app, source, value, [&](RegAddr input) { return sources.read<float>(input); }, held);
}

} // namespace qd
