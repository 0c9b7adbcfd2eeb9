/*
 * Reads the float, 32-bit and 16-bit values of a meter run from the run's own registers at the
 * moment they are asked for, and keeps no copy. ReadMeterFloat picks the source by array and
 * field, converts pressures, times and units on the way, and passes calculation values to
 * ReadCalcValue, which finds the register by the group that the meter type belongs to.
 * ReadMeterLong and ReadMeterWord serve the times and the 16-bit values in the same way. An empty
 * optional means that there is no value to give, but many float reads turn a failed read into 0,
 * so a 0 does not prove that the register was there.
 */
#include "devices/enron/EnronApp.h"
#include "devices/enron/EnronEncodings.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/IoPoints.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Time.h"
#include "system/SystemRegisters.h"

#include <cmath>

/// \file
/// The meter values that a host reads by Enron register: the last log period, the day in progress, accumulations,
/// times, and the calculation values that each meter class keeps in its own registers.

namespace qd {

using enron::flowTime;
using enron::rootFactor;

namespace {

// A failed read becomes 0, which the caller cannot tell from a true 0; use meterNumber where the
// difference matters. The casts keep the low 8 bits of the array and the low 16 of the index, so
// both must be in range.
float meterFloat(u8 slot, u32 array, u32 index)
{
    return readRegisterAs<float>(RegAddr(slot, static_cast<u8>(array), static_cast<u16>(index))).value_or(0.0f);
}

// Passes a failed read on as an empty optional, so that the caller chooses between a default and
// no answer.
template <class T>
std::optional<T> meterNumber(u8 slot, u32 array, u32 index)
{
    return readRegisterAs<T>(RegAddr(slot, static_cast<u8>(array), static_cast<u16>(index)));
}

template <class T>
u32 put(Bytes to, T value)
{
    return to.size() < sizeof(T) ? 0 : (store(to, value), static_cast<u32>(sizeof(T)));
}

bool isOneOf(AppType type, std::initializer_list<u8> codes)
{
    return std::find(codes.begin(), codes.end(), static_cast<u8>(type)) != codes.end();
}

/// The calculation values by type group: an index into the run's array 7, or another register where a class keeps
/// the value elsewhere. 0xFF: none.
struct CalcEntry {
    // The columns follow Group in the order A, B, G, D, E, and the row is the host's field: field
    // 0 of a group B run is index 38.
    u8 a, b, g, d, e;
};
// clang-format off
constexpr CalcEntry calcEntries[20] = {
    {27, 38, 63, 66, 51}, {26, 36, 62, 59, 50}, {28, 37, 64, 60, 54}, {5, 8, 5, 25, 5}, {29, 35, 79, 35, 128},
    {15, 19, 15, 64, 15}, {30, 46, 60, 65, 60}, {31, 39, 65, 44, 32}, {32, 40, 66, 68, 56}, {12, 17, 12, 67, 12},
    {33, 41, 67, 61, 67}, {36, 22, 70, 0xFF, 49}, {37, 20, 71, 20, 61}, {38, 10, 72, 10, 57}, {39, 4, 73, 4, 58},
    {40, 3, 74, 38, 28}, {41, 0, 75, 0, 66}, {42, 15, 76, 62, 63}, {34, 42, 68, 46, 34}, {35, 43, 69, 91, 80},
};
// clang-format on
enum class Group { A, B, G, D, E, None };

// The lists do not overlap, so the order of the tests does not matter. A type in none of them has
// no value for calculation fields 0 to 19, though the later fields still answer.
Group groupOf(AppType type)
{
    if (isOneOf(type, {4, 20, 27, 31, 33, 69, 70, 72}))
        return Group::A;
    if (isOneOf(type, {5, 21, 28, 34, 35}))
        return Group::B;
    if (isOneOf(type, {23}))
        return Group::G;
    if (isOneOf(type, {55}))
        return Group::D;
    if (isOneOf(type, {53}))
        return Group::E;
    return Group::None;
}

} // namespace

// Takes the barometric pressure off a logged value, so 100.0 with a barometric 14.7 gives 85.3.
// The two run types named here can log gauge pressure already, and then the value goes back
// unchanged. A flag that cannot be read counts as not set, and a barometric pressure that cannot
// be read takes off nothing.
float CEnronIfcApp::GaugePressure(u8 slot, AppType type, float absolute) const
{
    const bool logsGauge = (type == AppType::SuDpRun33 || type == AppType::SuLinearRun34) &&
                           readRegisterAs<u8>(TubeRegister::logGaugePressure.in(slot)).value_or(0) != 0;
    return logsGauge ? absolute
                     : absolute - readRegisterAs<float>(TubeRegister::barometricPressure.in(slot)).value_or(0);
}

// Called with the lock let go: every value comes from the run.
std::optional<float> CEnronIfcApp::ReadMeterFloat(const Meter& meter, u32 array, u32 field) const
{
    const u8 s = meter.slot;
    switch (array) {
    case 125:
        switch (field) {
        // Index 0 of a by-age array is its newest entry: here the last log period, and in the day
        // arrays below the day in progress.
        case 0: return meterFloat(s, TubeArray::LogMeterByAge, 0);
        case 1: return GaugePressure(s, meter.type, meterFloat(s, TubeArray::LogPressureByAge, 0));
        case 2: return meterFloat(s, TubeArray::LogTemperatureByAge, 0);
        case 3: {
            const float value = meterFloat(s, TubeArray::LogMeterValueByAge, 0);
            // Family 3 is scaled by a thousandth, so 2500 goes out as 2.5. The others are
            // multiplied by a factor of the temperature from the same period, so both reads must
            // use the same age.
            return meter.family == 3 ? value * 0.001f
                                     : value * rootFactor(meterFloat(s, TubeArray::LogTemperatureByAge, 0));
        }
        case 4: return meterFloat(s, TubeArray::LogVolumeByAge, 0);
        case 5: return meterFloat(s, TubeArray::LogEnergyByAge, 0) * 1000.0f;
        // Scaled up by a thousand: 1.25 in the log goes out as 1250.
        case 6: return flowTime(meterNumber<u16>(s, TubeArray::LogFlowSecondsByAge, 0).value_or(0));
        default: return flowTime(meterNumber<u16>(s, TubeArray::LogSecondsByAge, 0).value_or(0));
        }
    case 126:
        switch (field) {
        case 0: return meterFloat(s, TubeArray::DayMeterByAge, 0);
        case 1: return GaugePressure(s, meter.type, meterFloat(s, TubeArray::DayPressureByAge, 0));
        case 2: return meterFloat(s, TubeArray::DayTemperatureByAge, 0);
        case 3:
            return meterFloat(s, TubeArray::DayMeterValueByAge, 0) *
                   rootFactor(meterFloat(s, TubeArray::DayTemperatureByAge, 0));
        case 4: return meterFloat(s, TubeArray::DayVolumeByAge, 0);
        case 5: return meterFloat(s, TubeArray::DayEnergyByAge, 0);
        // The day's seconds are read as 32 bits, where a log period's are read as 16: a full day
        // is 86400 seconds, more than the 65535 that a u16 holds.
        case 6: return flowTime(meterNumber<u32>(s, TubeArray::DayFlowSecondsByAge, 0).value_or(0));
        default: return flowTime(meterNumber<u32>(s, TubeArray::DaySecondsByAge, 0).value_or(0));
        }
    case 127: {
        // One entry for each of the eight fields that array 127 has for a device; field 4 reads
        // index 76. The field indexes this table directly, so it must be below 8, and the table
        // must grow with the array's shape.
        constexpr u8 accumulations[] = {74, 75, 80, 81, 76, 77, 82, 83};
        return meterFloat(s, TubeArray::Values, accumulations[field]);
    }
    case 130:
        if (field == 0) {
            // Empty both when the temperature input has no such parameter and when reading the
            // parameter fails.
            const auto at = TemperatureParameter(meter);
            return at ? readRegisterAs<float>(*at) : std::nullopt;
        }
        if (field == 1)
            return meterFloat(s, TubeArray::Values, TubeRegister::rolloverLimit.index);
        if (field == 2)
            return meterFloat(s, TubeArray::Values, TubeRegister::volumeBeforeReset.index);
        if (field == 3)
            return meterFloat(s, TubeArray::Values, 73) * 0.024f;
        if (field == 4)
            return meterFloat(s, TubeArray::Values, 71) * 0.001f;
        return std::nullopt;
    case 132:
        // These are the types of group B and type 55. Other runs give no value, not a count of 0.
        if (!isOneOf(meter.type, {5, 21, 28, 34, 35, 55}))
            return std::nullopt;
        // The counts lie side by side in the run, so field 5 is five registers after the first.
        return meterNumber<float>(s, TubeArray::Values, TubeRegister::pulseCounts.index + field);
    // Array 131, the calculation values, is served here.
    default: return ReadCalcValue(meter, field);
    }
}

// Fields 0 to 19 go through calcEntries by type group. The later ones are picked by the switch
// below, which has no value for 27 and 30 to 32.
std::optional<float> CEnronIfcApp::ReadCalcValue(const Meter& meter, u32 field) const
{
    const u8 s = meter.slot;
    const Group group = groupOf(meter.type);
    const u8 type = static_cast<u8>(meter.type);
    if (field < std::size(calcEntries)) {
        if (group == Group::None)
            return std::nullopt;
        // Type 21 keeps these three values in another array, so this must come before the lookup,
        // which would otherwise give the index for its group B.
        if (type == 21 && (field == 7 || field == 15 || field == 18)) {
            constexpr u32 linearExtras = 36;
            return meterFloat(s, linearExtras, field == 7 ? 11 : field == 15 ? 4 : 1);
        }
        const CalcEntry& entry = calcEntries[field];
        // The last branch can stand for group E alone, because a run of no group has already
        // returned.
        const u8 index = group == Group::A   ? entry.a
                         : group == Group::B ? entry.b
                         : group == Group::G ? entry.g
                         : group == Group::D ? entry.d
                                             : entry.e;
        // The mark stands in one place, field 11 of group D, so index 255 cannot be used as a real
        // one in the table.
        if (index == 0xFF) // the status of the primary input
            return static_cast<float>(meterNumber<u16>(s, TubeArray::Periods, 19).value_or(0));
        const float value = meterFloat(s, TubeArray::Method, index);
        // Field 3 goes out in thousandths except for types 33 and 34: a stored 2500 gives 2.5 for
        // type 4 and 2500 for type 33.
        return field == 3 && type != 33 && type != 34 ? value * 0.001f : value;
    }
    // The same types as group B in groupOf; a type added to one list belongs in the other too.
    const bool b = isOneOf(meter.type, {5, 21, 28, 34, 35});
    const bool d = type == 55;
    switch (field) {
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    // Fields 20 to 25 are indices 43 to 48 for any meter type, so field 22 reads index 45.
    case 25: return meterFloat(s, TubeArray::Method, 43 + field - 20);
    case 26: return meterFloat(s, TubeArray::Method, 31);
    // Here and in the two fields like it, a type outside both lists takes the last index, even one
    // that groupOf does not know.
    case 28: return meterFloat(s, TubeArray::Method, b ? 40 : d ? 43 : 44);
    case 29: return meterFloat(s, TubeArray::Method, b ? 41 : d ? 42 : 45);
    case 33: return meterFloat(s, TubeArray::Method, b ? 39 : d ? 44 : 31);
    default: return std::nullopt;
    }
}

// Times are local seconds. The run's own counters stand behind the fields that the host knows only as numbers.
std::optional<u32> CEnronIfcApp::ReadMeterLong(const Meter& meter, u32 field) const
{
    const u8 s = meter.slot;
    const LocalSeconds now = nowSeconds();
    switch (field) {
    case 0: return now;
    case 1: return meterNumber<u32>(s, TubeArray::Times, TubeRegister::logPeriodStart.index);
    case 2: return meterNumber<u32>(s, TubeArray::DayStartByAge, 0);
    case 3: return readRegisterAs<u32>(SystemRegister::coldStartClock);
    case 4: return meterNumber<u32>(s, TubeArray::Times, 4); // missed seconds
    case 5: {
        const auto start = meterNumber<u32>(s, TubeArray::Times, TubeRegister::logPeriodStart.index);
        // With a period that began at 3600 and a clock of 3725 the answer is 125. If the start
        // cannot be read there is no answer, as counting from 0 would give the whole clock.
        return start ? std::optional(now - *start) : std::nullopt;
    }
    case 6: return meterNumber<u32>(s, TubeArray::Times, 5); // when a second was last missed
    case 7: return meterNumber<u32>(s, TubeArray::Times, 1); // the last live analysis
    case 8: return meterNumber<u32>(s, TubeArray::Times, 2); // the last analysis value written
    default: return std::nullopt;
    }
}

std::optional<u16> CEnronIfcApp::ReadMeterWord(const Meter& meter, u32 field) const
{
    const u8 s = meter.slot;
    switch (field) {
    case 0: return meterNumber<u16>(s, TubeArray::Periods, 19); // the primary input's status
    case 1: {
        const u32 period = readRegisterAs<u16>(TubeRegister::calcPeriod.in(s)).value_or(0);
        // Seconds into the calculation period, counted from local midnight: at 10:00:07 with a
        // period of 60, 36007 leaves 7. A period of 0, or one that cannot be read, gives 0 and so
        // avoids a division by zero. The result is below the 16-bit period, so the cast loses
        // nothing.
        return static_cast<u16>(period == 0 ? 0 : nowSeconds() % secondsPerDay % period);
    }
    case 2: return meterNumber<u16>(s, TubeArray::Periods, 20); // the static pressure's status
    case 3: {
        const auto at = FlowDirectionRegister(meter);
        // A type without such a register answers 0, while a failed read of a register that should
        // exist gives no value.
        return at ? meterNumber<u16>(s, at->array, at->index) : std::optional<u16>(0);
    }
    default: {
        if (meter.family != 3)
            return u16{0};
        const float rate = meterFloat(s, TubeArray::Method, 4);
        // The cast is defined only for a value that fits, so NaN and infinity become 0 first, and
        // the rest is held to the range of a u16: 70000 gives 65535, -5 gives 0 and 12.9 gives 12.
        return static_cast<u16>(std::isfinite(rate) ? std::clamp(rate, 0.0f, 65535.0f) : 0.0f);
    }
    }
}

// Only an input that is an I/O point has the parameter: a register of status floats, or a point of an I/O module.
std::optional<RegAddr> CEnronIfcApp::TemperatureParameter(const Meter& meter)
{
    constexpr u32 parameter = 6;
    RegAddr input{};
    // The register holds the address of the input, not its value. A short read, a null address or
    // an input of another kind ends the search, and the null test comes before the address is used
    // to look up a type.
    if (readRegister(MeterInputs::temperature.in(meter.slot), writableBytesOf(input)) < sizeof input ||
        isNullRegAddr(input) ||
        !(getRegisterType(input.app, input.array) == RegTypeSTATUSFLOAT || isIoModuleArray(input)))
        return std::nullopt;
    // 0 means that the point has no parameter array.
    const u8 array = getIoPointParamArray(input);
    if (array == 0)
        return std::nullopt;
    // The parameter belongs to the app that owns the input, which need not be the meter run, so
    // the address takes its app from the input.
    return RegAddr(input.app, array, getIoPointParamIndex(input, parameter));
}

/// Where the run keeps the value of field 3 of the 16-bit values; none for a type that keeps none.
std::optional<AppRegister> CEnronIfcApp::FlowDirectionRegister(const Meter& meter)
{
    if (isOneOf(meter.type, {20, 69, 70, 72}))
        return AppRegister{31, 1};
    if (meter.type == AppType::ConeRun)
        return AppRegister{6, 16};
    return std::nullopt;
}

} // namespace qd
