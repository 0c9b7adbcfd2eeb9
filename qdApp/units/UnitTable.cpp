/*
 * Holds the table of unit classes and factors, and converts values and builds labels from it. The
 * built-in table is installed on construction; EnsureLoaded may then replace it with the one from
 * the file, and Install checks either before it takes effect. Most conversions multiply ratios of
 * factors for unit, prefix and time base. Temperatures use their own scales with offsets, and API
 * gravity and relative density go through a formula. A failed lookup travels up as an empty
 * optional, and Convert then returns its input.
 */
#include "units/UnitTable.h"

#include "platform/Board.h"
#include "qdCommon/Files.h"
#include "units/BuiltInUnits.h"

#include <cmath>

namespace qd {

namespace {

struct TemperatureScale {
    float factor = 1;
    float offset = 0;
};

constexpr float fiveNinths = 0.5555556f;
constexpr size_t temperatureUnits = 4;

/// From deg C, deg F, deg R and K to the same four.
constexpr TemperatureScale temperatureScales[temperatureUnits][temperatureUnits] = {
    {{1, 0}, {1.8f, 32}, {1.8f, 491.67f}, {1, 273.15f}},
    {{fiveNinths, -17.777779f}, {1, 0}, {1, 459.67f}, {fiveNinths, 255.37222f}},
    {{fiveNinths, -273.15f}, {1, -459.67f}, {1, 0}, {fiveNinths, 0}},
    {{1, -273.15f}, {1.8f, -459.67f}, {1.8f, 0}, {1, 0}},
};

TemperatureScale temperatureScale(u8 from, u8 to)
{
    // Codes beyond the four get factor 1 and offset 0, which leave a value unchanged.
    return from < temperatureUnits && to < temperatureUnits ? temperatureScales[from][to] : TemperatureScale{};
}

constexpr float waterKgPerM3At60F = 999.016f;
constexpr float waterM3PerKgAt60F = 0.0010009849f;

float relativeDensityOfApi(float apiGravity)
{
    // 10 deg API gives 141.5 / 141.5 = 1, the density of water; higher API values mean lighter
    // liquids.
    return 141.5f / (apiGravity + 131.5f);
}

float apiOfRelativeDensity(float relativeDensity)
{
    return 141.5f / relativeDensity - 131.5f;
}

bool isGravity(Unit unit)
{
    return unit.code == UnitCode::apiGravity || unit.code == UnitCode::relativeDensity;
}

bool has(Unit unit, u16 flag)
{
    return (unit.flags & flag) != 0;
}

u32 prefixOf(Unit unit)
{
    return (unit.flags & UnitFlag::preMultiplier) >> UnitFlag::preMultiplierShift;
}

u32 timeBaseOf(Unit unit)
{
    return unit.flags & UnitFlag::postMultiplier;
}

std::optional<UnitClass> classOf(const UnitConversionRequest& request)
{
    // A plain cast would wrap, so that class 258 would pass for 2, Pressure.
    return request.unitClass <= 0xFF ? std::optional(static_cast<UnitClass>(request.unitClass)) : std::nullopt;
}

} // namespace

CUnitTable::CUnitTable()
{
    Install(builtInUnitFile());
}

void CUnitTable::EnsureLoaded()
{
    std::call_once(loaded_, [this] {
        // Other threads that call meanwhile wait until this is done. After writing the default
        // file nothing needs loading, as the same table is already installed.
        if (IsFileValid())
            Load();
        else
            WriteDefaultFile();
    });
}

bool CUnitTable::IsFileValid() const
{
    // Looks at the header alone: it must be complete and its version not older than the program's.
    // The records are checked by Install.
    UnitTabHeader header{};
    return fileReadFrom(suUnitsFilePath(fileName), writableBytesOf(header)) == sizeof header &&
           header.version.version >= unitTabVersion.version;
}

bool CUnitTable::WriteDefaultFile() const
{
    return fileReplace(suUnitsFilePath(fileName), builtInUnitFile());
}

bool CUnitTable::Load()
{
    const auto file = fileReadAll(suUnitsFilePath(fileName));
    return file && Install(*file);
}

bool CUnitTable::Install(ConstBytes file)
{
    const auto header = load<UnitTabHeader>(file);
    const size_t unitsOffset = sizeof header + header.classCount * sizeof(UnitClassName);
    // Both counts come from the file, so its size must cover them before any record is read. Two
    // classes and three units need 16 + 130 + 51 = 197 bytes.
    if (header.unitCount == 0 || file.size() < unitsOffset + header.unitCount * sizeof(UnitRecord))
        return false;

    std::vector<ClassRange> classes(header.classCount);
    std::vector<UnitRecord> units;
    for (u32 index = 0; index < header.unitCount; ++index) {
        const auto unit = load<UnitRecord>(file, unitsOffset + index * sizeof(UnitRecord));
        // Units must be sorted by class, because a class is kept as one unbroken run with a start
        // and a length. The index test comes first, as back() on an empty vector is undefined.
        if (unit.unitClass >= classes.size() || (index > 0 && unit.unitClass < units.back().unitClass))
            return false;
        ClassRange& range = classes[unit.unitClass];
        if (range.count++ == 0)
            range.first = index;
        units.push_back(unit);
    }
    // Members change after the last check, so a rejected file leaves the previous table whole.
    header_ = header;
    classes_ = std::move(classes);
    units_ = std::move(units);
    return true;
}

std::optional<UnitRecord> CUnitTable::GetUnitRecord(u32 index) const
{
    return index < units_.size() ? std::optional(units_[index]) : std::nullopt;
}

std::optional<std::string> CUnitTable::GetUnitName(u32 index) const
{
    return index < units_.size() ? std::optional<std::string>(units_[index].name.view()) : std::nullopt;
}

const UnitRecord* CUnitTable::Find(UnitClass unitClass, u32 code) const
{
    const auto number = static_cast<size_t>(unitClass);
    if (number >= classes_.size() || code >= classes_[number].count)
        return nullptr;
    // A code is the unit's position within its class; the record's own code field is not
    // consulted. The pointer holds until the next Install.
    return &units_[classes_[number].first + code];
}

std::optional<float> CUnitTable::Ratio(UnitClass unitClass, u32 numerator, u32 denominator) const
{
    const UnitRecord* above = Find(unitClass, numerator);
    const UnitRecord* below = Find(unitClass, denominator);
    if (!above || !below)
        return std::nullopt;
    const float ratio = above->factor / below->factor;
    // Rejects the infinity or NaN that a zero factor below the line would give.
    return std::isfinite(ratio) ? std::optional(ratio) : std::nullopt;
}

std::optional<float> CUnitTable::Scale(float value, UnitClass unitClass, Unit from, Unit to) const
{
    // Equal flags cancel out, so their lookups are skipped.
    const auto counts = [&](u16 flag) { return from.flags != to.flags && has(from, flag); };
    const auto unit = Ratio(unitClass, from.code, to.code);
    const auto prefix =
        counts(UnitFlag::preMultiplierOn) ? Ratio(UnitClass::PreMultiplier, prefixOf(from), prefixOf(to)) : 1.0f;
    // Target over source, the reverse of the other two ratios, because time stands below the line:
    // from per hour to per day is 86400 / 3600 = 24.
    const auto timeBase =
        counts(UnitFlag::postMultiplierOn) ? Ratio(UnitClass::PostMultiplier, timeBaseOf(to), timeBaseOf(from)) : 1.0f;
    if (!unit || !prefix || !timeBase)
        return std::nullopt;
    // The order of these products decides the rounding in single precision, so regrouping them can
    // change the last digits.
    return *timeBase * (*prefix * (*unit * value));
}

std::optional<float> CUnitTable::ConvertGravity(float value, UnitClass unitClass, Unit from, Unit to) const
{
    float relativeDensity = from.code == UnitCode::apiGravity ? relativeDensityOfApi(value) : value;
    // Relative density is the middle step between API gravity and true densities: 10 deg API
    // becomes 1, then 999.016 kg/m3, which Scale brings to the target unit.
    if (!isGravity(to))
        return Scale(relativeDensity * waterKgPerM3At60F, unitClass, {UnitCode::kgPerM3, from.flags}, to);
    if (!isGravity(from)) {
        const auto density = Scale(value, unitClass, from, {UnitCode::kgPerM3, to.flags});
        if (!density)
            return std::nullopt;
        relativeDensity = *density * waterM3PerKgAt60F;
    }
    return to.code == UnitCode::apiGravity ? apiOfRelativeDensity(relativeDensity) : relativeDensity;
}

float CUnitTable::Convert(float value, UnitClass unitClass, Unit from, Unit to) const
{
    if (unitClass == UnitClass::DateTime)
        return value;
    if (unitClass == UnitClass::Temperature) {
        const auto [factor, offset] = temperatureScale(from.code, to.code);
        return factor * value + offset;
    }
    // Codes 10 and 11 mean gravities in these two classes only. API gravity is not proportional to
    // density, so a ratio of factors cannot convert it.
    const bool hasGravities = unitClass == UnitClass::InputDensity || unitClass == UnitClass::OutputDensity;
    if (hasGravities && from.code != to.code && (isGravity(from) || isGravity(to)))
        return ConvertGravity(value, unitClass, from, to).value_or(value);
    return Scale(value, unitClass, from, to).value_or(value);
}

std::string CUnitTable::MakeLabel(UnitClass unitClass, Unit unit) const
{
    constexpr size_t lengthBesidePulses = 6;
    const UnitRecord* own = Find(unitClass, unit.code);
    const UnitRecord* prefix = Find(UnitClass::PreMultiplier, prefixOf(unit));
    const UnitRecord* timeBase = Find(UnitClass::PostMultiplier, timeBaseOf(unit));
    if (!own || (has(unit, UnitFlag::preMultiplierOn) && !prefix))
        return {};

    std::string label(has(unit, UnitFlag::preMultiplierOn) ? prefix->name.view() : "");
    label += unitClass == UnitClass::Volume && own->name == "SCF" ? "CF" : own->name.view();
    if (has(unit, UnitFlag::postMultiplierOn)) {
        // An unknown time base ends the label early, without any pulse text, whereas an unknown
        // unit or prefix empties it.
        if (!timeBase)
            return label;
        label += timeBase->name.view();
    }
    if (!has(unit, UnitFlag::perPulse))
        return label;
    // The cut leaves room for the pulse text: "MMCF/dy" becomes "MMCF/d/pls", or "pls/MMCF/d" with
    // pulses first.
    label = label.substr(0, lengthBesidePulses);
    return has(unit, UnitFlag::pulsesFirst) ? "pls/" + label : label + "/pls";
}

void CUnitTable::Convert(UnitConversionRequest& request) const
{
    float value = request.value;
    if (const auto unitClass = classOf(request))
        value = Convert(value, *unitClass, {request.fromCode, request.fromFlags}, {request.toCode, request.toFlags});
    // Puts the raw bytes of the float at the start of the text field, not its digits. A class out
    // of range returns the value as it came.
    store(writableBytesOf(request.text), value);
}

void CUnitTable::MakeLabel(UnitConversionRequest& request) const
{
    const auto unitClass = classOf(request);
    request.text = unitClass ? MakeLabel(*unitClass, {request.fromCode, request.fromFlags}) : "";
}

CUnitTable& unitTable()
{
    return board().part<CUnitTable>();
}

std::string suUnitsFilePath(std::string_view name)
{
    return joinPath(unitsFolder, name);
}

float suUnitFactor(u8 fromCode, u8 toCode)
{
    // Pressures have no offset, so converting 1 yields the factor itself; unknown codes give 1.
    return unitTable().Convert(1, UnitClass::Pressure, {fromCode}, {toCode});
}

float suConvertTemperatureF(u8 toCode, float degF)
{
    // Double precision in between leaves a single rounding at the end for deg C and K: (32 +
    // 459.67) x 5/9 gives 273.15 K.
    constexpr double kelvinPerDegF = 0.5555555555555556;
    switch (toCode) {
    case UnitCode::degC: return static_cast<float>(degF * kelvinPerDegF - 17.77777777777778);
    case UnitCode::degR: return degF + 459.67f;
    case UnitCode::kelvin: return static_cast<float>((degF + 459.67) * kelvinPerDegF);
    default: return degF;
    }
}

float temperatureScaleFactor(u8 fromCode, u8 toCode)
{
    // Belongs with temperatureScaleOffset for the same pair of codes; the offset is in degrees of
    // the target and is added after multiplying.
    return temperatureScale(fromCode, toCode).factor;
}

float temperatureScaleOffset(u8 fromCode, u8 toCode)
{
    return temperatureScale(fromCode, toCode).offset;
}

} // namespace qd
