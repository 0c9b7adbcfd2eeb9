/*
 * Turns the raw numbers of five analog terminals into values in the units chosen for display.
 * LoadInputs prepares each channel's factory range, file and repair, and SetUnit stores a unit
 * together with its scale. ReadAnalogInput passes a reading through the stored calibration and
 * then the scale, so the records stay in the units of the table below whatever is shown.
 * RunCalibrationStep hands readings from the same terminals to the calibration object.
 */
#include "io/IoApp.h"

#include "platform/Inputs.h"
#include "units/UnitTable.h"

#include <cmath>
#include <fmt/core.h>

namespace qd {
namespace {

struct Terminal {
    std::string_view key;
    u8 unitsRow;
    UnitClass unitClass;
    u8 unitCode; ///< of inputs.ini, and of the calibration record
    float low;
    float high;
};

constexpr Terminal terminals[IoRegister::analogInputCount] = {
    {"differential_pressure", CommonUnitsRow::differentialPressure, UnitClass::Pressure, UnitCode::inH2O, 0, 250},
    {"static_pressure", CommonUnitsRow::staticPressure, UnitClass::Pressure, UnitCode::psi, 0, 1500},
    {"temperature", CommonUnitsRow::temperature, UnitClass::Temperature, UnitCode::degF, 0, 200},
    {"analog_input_3", 0, UnitClass::None, 0, 0, 100},
    {"analog_input_4", 0, UnitClass::None, 0, 0, 100},
};

/// Of the status word: the value is not to be used.
constexpr u16 sensorFailed = 0x0004;

std::optional<UnitScale> scaleTo(const Terminal& terminal, Unit unit)
{
    if (unitTable().MakeLabel(terminal.unitClass, {unit.code}).empty())
        return std::nullopt;
    if (terminal.unitClass == UnitClass::Pressure) {
        // One prefixed unit equals prefixFactor plain ones, so the factor is divided by it: a
        // prefix worth 1000 makes the shown number 1000 times smaller.
        const auto prefix = static_cast<u16>(unit.flags & (UnitFlag::preMultiplierOn | UnitFlag::preMultiplier));
        const double prefixFactor = unitTable().Convert(1, UnitClass::Pressure, {unit.code, prefix}, {unit.code});
        return UnitScale{suUnitFactor(terminal.unitCode, unit.code) / prefixFactor};
    }
    return UnitScale{temperatureScaleFactor(terminal.unitCode, unit.code),
                     temperatureScaleOffset(terminal.unitCode, unit.code)};
}

} // namespace

std::vector<Inputs::Key> CqdioApp::AnalogKeys()
{
    std::vector<Inputs::Key> keys;
    for (const Terminal& terminal : terminals)
        keys.emplace_back(std::string(terminal.key));
    return keys;
}

std::optional<float> CqdioApp::ReadTerminal(const Inputs::Key& key)
{
    const auto number = inputs().number(key);
    // NaN fails this comparison and infinity exceeds the limit, so the cast below only meets
    // numbers that a float can hold.
    const bool fits = number && std::abs(*number) <= std::numeric_limits<float>::max();
    return fits ? std::optional(static_cast<float>(*number)) : std::nullopt;
}

void CqdioApp::LoadInputs()
{
    calibration_.SetAppId({GetType(), GetVersion()});
    for (u32 input = 0; const Terminal& terminal : terminals) {
        if (input < inputsWithUnits)
            config_.units[input].code = terminal.unitCode;
        // This overwrites the stored record, so it has to precede the load; the repair comes last
        // because it judges what was loaded.
        calibration_.SetFactoryRange(terminal.low, terminal.high, input);
        calibration_.SetFileName(MakeAppPath(fmt::format("Input{}.cal", input)), input);
        calibration_.RepairChannel(input++);
    }
}

bool CqdioApp::SetUnit(u32 input, UnitRecord unit)
{
    const auto scale = scaleTo(terminals[input], {unit.code, unit.flags});
    if (!scale)
        return false;
    config_.units[input] = unit;
    calibration_.SetScale(*scale, input);
    return true;
}

std::optional<UnitsRow> CqdioApp::GetRegisterUnits(u32 array, u32 index)
{
    if (array != IoRegister::AnalogInputs || index >= inputsWithUnits)
        return std::nullopt;
    const AppLock lock(*this);
    const UnitRecord unit = config_.units[index];
    return makeUnitsRow(terminals[index].unitsRow, terminals[index].unitClass, unit.code, unit.flags);
}

StatusFloat CqdioApp::ReadAnalogInput(u32 input) const
{
    const auto reading = ReadTerminal(analogKeys_[input]);
    if (!reading)
        return {0, sensorFailed};
    // Apply already includes the bias, so only the factory branch adds it here: a reading of 100
    // with a bias of 0.5 gives 100.5 before scaling.
    const float corrected = calibration_.IsCalibrated(input) ? calibration_.Apply(*reading, input)
                                                             : *reading + calibration_.GetBaseValue(input);
    return {calibration_.GetScale(input).shown(corrected), StatusFloat::good};
}

bool CqdioApp::RunCalibrationStep(u32 field, float reference)
{
    using Calibration = C_Multi_MP_Cal_Cfg;
    // With 16 fields per channel, field 21 is step 5 of input 1.
    const u32 input = field / Calibration::fieldsPerChannel;
    const u32 step = field % Calibration::fieldsPerChannel;
    const auto reading = ReadTerminal(analogKeys_[input]);
    // Cancel and Commit use no reading, so they still work when the terminal gives none; the 0
    // passed below is then ignored.
    if (!reading && step < Calibration::Cancel)
        return false;
    // A new bias is added to the present one, so it is measured against the corrected value.
    // Points need the reading before curve and bias.
    const float present = step == Calibration::Bias ? ReadAnalogInput(input).value
                                                    : calibration_.GetScale(input).shown(reading.value_or(0));
    return calibration_.CalibrationStep(step, reference, present, InputRegister(input), input) != 0;
}

} // namespace qd
