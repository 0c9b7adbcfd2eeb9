/*
 * Converts the values that a transmitter publishes from the device's own units into a unit chosen
 * for each device and quantity, and keeps that choice in a small file per device. A unit code is a
 * row number in the conversion tables, and a register index packs both parts as device *
 * jmtQuantityCount + quantity. Codes from a caller or a file are checked against the tables before
 * they are stored, because ConvertUnits indexes with them unchecked.
 */
#include "devices/transmitters/SuJmtApp.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/MeterResults.h"
#include "qdCommon/Files.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {
namespace {

struct PressureUnit {
    float toKPa;
    float fromKPa;
};

// A row's position is its unit code, and the units files store those codes, so a new row belongs
// at the end and the existing ones must keep their order.
constexpr PressureUnit SuJmtPressureUnits[] = {
    {1, 1},                       // kPa
    {0.248843506f, 4.01864672f},  // inH2O
    {0.1f, 10},                   // mbar
    {3.37684989f, 0.296133965f},  // inHg
    {6.89475679f, 0.14503774f},   // psia
    {100, 0.01f},                 // bar
    {0.132946804f, 7.52180576f},  // mmHg
    {0.0478802584f, 20.8854332f}, // psfa
    {1000, 0.001f},               // MPa
    {0.001f, 1000},               // Pa
    {98.0664978f, 0.0101971617f}, // kg/cm2
};

struct TemperatureConversion {
    float factor;
    float offset;
};

/// From deg C, and from deg F, to the other.
constexpr TemperatureConversion SuJmtTemperatureConversions[] = {{1.8f, 32}, {0.555555582f, -17.7777786f}};

constexpr JmtUnitCodes usUnits = {UnitCode::inH2O, UnitCode::psi, UnitCode::degF};
constexpr JmtUnitCodes metricUnits = {UnitCode::mbar, UnitCode::bar, UnitCode::degC};

bool isUnitOf(u32 quantity, u8 code)
{
    return code < (quantity == JmtTemperature ? std::size(SuJmtTemperatureConversions) : std::size(SuJmtPressureUnits));
}

} // namespace

float CsuJmtApp::ConvertUnits(const JmtDeviceRecord& device, u32 quantity, float value) const
{
    if (quantity >= jmtQuantityCount)
        return value;
    // Pressures go through kPa, so one row per unit serves every pair. With 10 inH2O from a US
    // device and mbar selected: 10 * 0.248843506 * 10 = about 24.88.
    const u8 native = (device.header.usUnits ? usUnits : metricUnits)[quantity];
    const u8 selected = device.units[quantity];
    if (quantity != JmtTemperature)
        return value * SuJmtPressureUnits[native].toKPa * SuJmtPressureUnits[selected].fromKPa;
    // The native unit alone picks the row, since the only other choice is the opposite scale: 100
    // degC gives 100 * 1.8 + 32 = 212.
    const TemperatureConversion& conversion = SuJmtTemperatureConversions[native];
    return selected == native ? value : value * conversion.factor + conversion.offset;
}

std::optional<UnitsRow> CsuJmtApp::GetRegisterUnits(u32 array, u32 index)
{
    if (array != JmtArray::values || index >= mostDevices * jmtQuantityCount)
        return CjmtApp::GetRegisterUnits(array, index);
    static constexpr u8 rowOfQuantity[jmtQuantityCount] = {CommonUnitsRow::differentialPressure,
                                                           CommonUnitsRow::staticPressure, CommonUnitsRow::temperature};
    const AppLock lock(*this);
    const u32 quantity = index % jmtQuantityCount;
    const std::optional<u8> code = GetDeviceUnits(index);
    if (!code)
        return std::nullopt;
    const UnitClass unitClass = quantity == JmtTemperature ? UnitClass::Temperature : UnitClass::Pressure;
    return makeUnitsRow(rowOfQuantity[quantity], unitClass, *code);
}

void CsuJmtApp::SetDefaultDeviceUnits(JmtDeviceRecord& device)
{
    // The default does not look at the device's own system: a metric device starts out converted,
    // 100 mbar showing as about 40.19 inH2O.
    device.units = usUnits;
}

std::optional<u8> CsuJmtApp::GetDeviceUnits(u32 index)
{
    const JmtDeviceRecord* const device = Device(index / jmtQuantityCount);
    return device ? std::optional(device->units[index % jmtQuantityCount]) : std::nullopt;
}

bool CsuJmtApp::SetDeviceUnits(u32 index, u8 code, bool force)
{
    const u32 quantity = index % jmtQuantityCount;
    if (!isUnitOf(quantity, code) || (!force && IsUnitLocked(index)))
        return true;
    // Looked up only now, because IsUnitLocked lets go of the lock and a pointer taken before it
    // might no longer hold.
    if (JmtDeviceRecord* const device = Device(index / jmtQuantityCount)) {
        device->units[quantity] = code;
        // A run that has changed its unit must not get one more second in the old one.
        if (device->isAnswering())
            CorrectValues(*device);
    }
    return true;
}

bool CsuJmtApp::IsUnitLocked(u32 index)
{
    constexpr AppRegister sourceOfQuantity[jmtQuantityCount] = {DpRegister::differentialPressureInput,
                                                                MeterInputs::staticPressure, MeterInputs::temperature};
    const AppUnlock unlock(*this);
    return std::ranges::any_of(slotsIn(AppCategory::Measurement), [&](u8 run) {
        // Cleared for each run, so that a read that delivers nothing cannot match on the address
        // of the run before.
        RegAddr source{};
        readRegister(sourceOfQuantity[index % jmtQuantityCount].in(run), writableBytesOf(source));
        return source == RegAddr(Slot(), JmtArray::values, index);
    });
}

std::string CsuJmtApp::UnitsFile(u32 d) const
{
    return MakeAppPath(fmt::format("\\SUJMT{}.CFG", d + 1));
}

void CsuJmtApp::ReadDeviceCfg(u32 d)
{
    CjmtApp::ReadDeviceCfg(d);
    // Starts from the units already in the record, so whatever the read does not fill in keeps its
    // present value. The device must have a record here.
    JmtUnitCodes stored = Device(d)->units;
    fileReadFrom(UnitsFile(d), stored);
    // Each code is judged by itself, so a bad one costs only its own quantity: 7 is a valid
    // pressure row but is refused for temperature, which has two rows.
    for (u32 quantity = 0; quantity < jmtQuantityCount; ++quantity)
        if (isUnitOf(quantity, stored[quantity]))
            Device(d)->units[quantity] = stored[quantity];
}

void CsuJmtApp::WriteDeviceCfg(u32 d)
{
    CjmtApp::WriteDeviceCfg(d);
    fileReplace(UnitsFile(d), Device(d)->units);
}

} // namespace qd
