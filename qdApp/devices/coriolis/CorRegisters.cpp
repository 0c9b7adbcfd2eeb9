/*
 * Splits a flat register index into a device (the quotient) and an item (the remainder), then
 * reads or writes the matching field of that device's record. Float items are described by a table
 * of kind, offset and event; words go through a switch, and counters, bytes and triggers through
 * lists of pointers. Some writes do more than store: a poll delivers its readings through
 * WriteValue, which may refuse one, and WriteCommStatus then closes that poll, so the status has
 * to come after the values. Other writes set request triggers or report the change to the meter
 * runs.
 */
#include "devices/coriolis/CorDataApp.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Numbers.h"

#include <array>
#include <cmath>
#include <fmt/core.h>

/// \file
/// The registers of the devices. Each array holds a run of registers for each device, so that item i of device d is
/// register d times the run plus i; a register of a device that does not exist refuses.

namespace qd {
namespace {

using namespace CoriolisRegister;
using Record = CorDeviceRecord;
using Meter = CorMeterParameters;

/// What a float item of a device is, and the event under which the meter runs record a change of it.
struct ValueItem {
    // The kind decides how ReadValue and WriteValue treat an item, while the offset only says
    // where it lies. Two items may share a field under different kinds: items 1 and 7 both reach
    // forwardKgPerS, the first as stored and the second scaled for display.
    enum Kind : u8 {
        Missing,
        Parameter,
        Rate,      ///< as the meter reports it
        Flow,      ///< forward or reverse, kg/s
        Shown,     ///< forward or reverse as the pages show it
        Reading,   ///< of the periodic read
        FixedRate, ///< on communication errors
    };

    // An entry left as {}, such as item 40, is Missing: it reads as nothing and refuses writes.
    Kind kind = Missing;
    u16 offset = 0; ///< in the record
    // With 0 a change is stored without being reported to the meter runs, as for the rates and the
    // spare values.
    u16 event = 0;
};

// Adds the place of the meter parameters within the record, so that every offset in the table
// counts from the start of the record and fieldAt needs no second base.
constexpr u16 inMeter(size_t offset)
{
    return static_cast<u16>(offsetof(Record, meter) + offset);
}

// clang-format off
constexpr ValueItem valueItems[valuesPerDevice] = {
    /* 0 */ {ValueItem::Rate, offsetof(Record, massFlowRate)},
    /* 1 */ {ValueItem::Flow, offsetof(Record, forwardKgPerS)},
    /* 2 */ {ValueItem::Flow, offsetof(Record, reverseKgPerS)},
    /* 3 */ {ValueItem::Parameter, offsetof(Record, spareFloat3)},
    /* 4 */ {ValueItem::Parameter, offsetof(Record, spareFloat4)},
    /* 5 */ {ValueItem::Parameter, offsetof(Record, meterFactor), 613},
    /* 6 */ {ValueItem::Parameter, offsetof(Record, spareFloat6)},
    /* 7 */ {ValueItem::Shown, offsetof(Record, forwardKgPerS)},
    /* 8 */ {ValueItem::Parameter, inMeter(offsetof(Meter, massFlowDamping)), 614},
    /* 9 */ {ValueItem::Parameter, inMeter(offsetof(Meter, flowCalibrationFactor)), 615},
    /* 10 */ {ValueItem::Parameter, inMeter(offsetof(Meter, flowTemperatureCoefficient)), 616},
    /* 11 */ {ValueItem::Parameter, inMeter(offsetof(Meter, mechanicalZero)), 617},
    /* 12 */ {ValueItem::Parameter, inMeter(offsetof(Meter, densityDamping)), 618},
    /* 13 */ {ValueItem::Parameter, inMeter(offsetof(Meter, lowDensityCutoff)), 619},
    /* 14 */ {ValueItem::Parameter, inMeter(offsetof(Meter, slugDuration)), 620},
    /* 15 */ {ValueItem::Parameter, inMeter(offsetof(Meter, slugHighLimit)), 621},
    /* 16 */ {ValueItem::Parameter, inMeter(offsetof(Meter, slugLowLimit)), 622},
    /* 17 */ {ValueItem::Parameter, inMeter(offsetof(Meter, densityMeterFactor)), 623},
    /* 18 */ {ValueItem::Parameter, inMeter(offsetof(Meter, flowingDensityConstant)), 624},
    /* 19 */ {ValueItem::Parameter, inMeter(offsetof(Meter, densityTemperatureCoefficient)), 625},
    /* 20 */ {ValueItem::Parameter, inMeter(offsetof(Meter, d1)), 626},
    /* 21 */ {ValueItem::Parameter, inMeter(offsetof(Meter, k1)), 628},
    /* 22 */ {ValueItem::Parameter, inMeter(offsetof(Meter, d2)), 627},
    /* 23 */ {ValueItem::Parameter, inMeter(offsetof(Meter, k2)), 629},
    /* 24 */ {ValueItem::Parameter, inMeter(offsetof(Meter, temperatureDamping)), 630},
    /* 25 */ {ValueItem::Parameter, inMeter(offsetof(Meter, temperatureSlope)), 631},
    /* 26 */ {ValueItem::Parameter, inMeter(offsetof(Meter, temperatureOffset)), 632},
    /* 27 */ {ValueItem::Parameter, inMeter(offsetof(Meter, externalTemperature)), 633},
    /* 28 */ {ValueItem::Parameter, inMeter(offsetof(Meter, k3)), 634},
    /* 29 */ {ValueItem::Parameter, inMeter(offsetof(Meter, d4)), 637},
    /* 30 */ {ValueItem::Parameter, inMeter(offsetof(Meter, k4)), 635},
    /* 31 */ {ValueItem::Parameter, inMeter(offsetof(Meter, d3)), 636},
    /* 32 */ {ValueItem::Parameter, inMeter(offsetof(Meter, ftg)), 638},
    /* 33 */ {ValueItem::Parameter, inMeter(offsetof(Meter, ffq)), 639},
    /* 34 */ {ValueItem::Parameter, inMeter(offsetof(Meter, dtg)), 640},
    /* 35 */ {ValueItem::Parameter, inMeter(offsetof(Meter, dfq1)), 641},
    /* 36 */ {ValueItem::Parameter, inMeter(offsetof(Meter, dfq2)), 642},
    /* 37 */ {ValueItem::Parameter, inMeter(offsetof(Meter, lowFlowCutoff)), 653},
    /* 38 */ {ValueItem::Reading, offsetof(Record, density)},
    /* 39 */ {ValueItem::Reading, offsetof(Record, meterStatus)},
    /* 40 */ {},
    /* 41 */ {ValueItem::Parameter, inMeter(offsetof(Meter, pressureEffect)), 611},
    /* 42 */ {ValueItem::Parameter, inMeter(offsetof(Meter, calibrationPressure)), 612},
    /* 43 */ {ValueItem::Shown, offsetof(Record, reverseKgPerS)},
    /* 44 */ {ValueItem::FixedRate, inMeter(offsetof(Meter, fixedMassFlowRate)), 660},
};
// clang-format on

/// The word of the record that holds each trigger of array 106, from the first of `triggers`; -1 where there is none.
/// Triggers 0 and 1 lie elsewhere.
constexpr s8 triggerWords[triggersPerDevice] = {
    -1, -1, 49, 0,  42, 43, 12, 32, 34, 6,  24, 11, 30, 47, 48, 33, 35, 7,  25, 10, 29, 8,  -1, 26, 27, 28,
    31, 46, 45, 44, 40, 41, 3,  20, 1,  18, 21, 2,  19, 5,  4,  22, 38, 14, 37, 13, 15, 39, 16, -1, 36, 9,
};
// No entry of triggerWords gives 17, so array 106 can't reach this word; it is read and cleared
// through ReadConfiguration of the word array.
constexpr u32 configReadWord = 17;

// The values are the item numbers of the registers, so an enumerator put in the middle would move
// all that follow. MassUnitCode and DensityUnitCode must stay 6 and 7, which the request table
// names as the items of the unit code requests.
enum Word : u8 {
    FlowDirection,
    SpareWord1,
    SpareWord2,
    SpareWord3,
    UsUnits,
    UseSerialLink,
    MassUnitCode,
    DensityUnitCode,
    StatusHigh,
    StatusLow,
    ReadConfiguration,
    MassUnitCheck,
    DensityUnitCheck,
    ErrorLimit,
    FixedOnError,
    LimitMet,
};

/// Event codes of the words whose changes the meter runs record.
constexpr u16 serialLinkEvent = 264;
constexpr u16 errorLimitEvent = 659;
constexpr u16 fixedOnErrorEvent = 657;

/// The unit of an item of a meter whose rate and density are in kg/s and kg/m3 shown as though per cubic foot.
constexpr float siShownFactor = 0.028316852f;
constexpr u8 noStatus = 255;

// T must be the type of the field at that offset, since nothing checks it here. The offsets come
// from valueItems, so an entry added there must point at a float.
template <class T>
T& fieldAt(Record& device, size_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&device) + offset);
}

/// Array 109 in its order; the record keeps the status word apart.
u32& counterAt(Record& device, u32 item)
{
    CorPollCounters& c = device.counters;
    // The position in this list is the register's item number. The list holds addresses within the
    // given record, so it is built anew on each call; the item must be below countersPerDevice,
    // which the callers ensure by taking a remainder.
    u32* const counters[countersPerDevice] = {&c.good,           &c.failed,     &c.late,
                                              &c.polls,          &c.errors,     &c.expectedTickMs,
                                              &c.errorsAgain,    &c.pollsAgain, &c.consecutiveFailures,
                                              &device.statusWord};
    return *counters[item];
}

} // namespace

std::optional<float> CCorDataApp::ReadValue(u32 index)
{
    Record* const device = Device(index / valuesPerDevice);
    // The remainder keeps the lookup within the table even when the device does not exist, so it
    // may come before the test of the pointer.
    const ValueItem& item = valueItems[index % valuesPerDevice];
    if (!device || item.kind == ValueItem::Missing)
        return std::nullopt;
    // Parameters, readings and the fixed rate are left out: they keep showing what is stored while
    // scanning is off.
    const bool isRate = item.kind == ValueItem::Rate || item.kind == ValueItem::Flow || item.kind == ValueItem::Shown;
    // A device that is not scanned measures nothing, whatever it last reported or its file holds.
    if (isRate && !device->scanEnabled)
        return 0.0f;
    const float value = fieldAt<float>(*device, item.offset);
    // For a meter in SI units, a stored forward flow of 10 kg/s reads as 10 at item 1 and as about
    // 0.283 at item 7. With US units both items give the stored value.
    return item.kind == ValueItem::Shown && !device->usUnits ? value * siShownFactor : value;
}

bool CCorDataApp::WriteValue(u32 index, float value)
{
    const u32 d = index / valuesPerDevice;
    Record* const device = Device(d);
    const ValueItem& item = valueItems[index % valuesPerDevice];
    if (!device || item.kind == ValueItem::Missing)
        return false;
    // The rate leaves before the tests below because StoreMassFlow makes its own and records a
    // refusal. It also derives the direction and the forward and reverse flows, and does not ask
    // for a save.
    if (item.kind == ValueItem::Rate)
        return StoreMassFlow(d, value);
    // Nothing that is not finite reaches a meter run, nor a read that brought a value that no meter can give.
    if (item.kind == ValueItem::Reading && !CanBeRead(*device, index % valuesPerDevice, value)) {
        // Returning false alone would not undo the values of the same read that were already
        // stored. The refusal is kept until OnPollComplete, which puts the earlier values back and
        // fails the read. A density of 2000 passes for a meter in SI units but is refused in US
        // units, where it comes to about 32 000 kg/m3, above the limit of 30 000.
        Refuse(d, index % valuesPerDevice, value);
        return false;
    }
    if (!std::isfinite(value) && item.kind != ValueItem::Parameter)
        return false;
    // The write is accepted and dropped: the field holds kg/s and also serves item 1 or 2, so
    // storing the scaled figure would falsify the flow.
    if (item.kind == ValueItem::Shown && !device->usUnits)
        return true;
    float& stored = fieldAt<float>(*device, item.offset);
    // Must come before the store, while the field still holds the old value that the event
    // reports.
    if (item.event != 0)
        LogIfChanged(d, item.event, stored, value);
    stored = value;
    device->saveWanted = 1;
    return true;
}

std::optional<u16> CCorDataApp::ReadWord(u32 index)
{
    Record* const device = Device(index / wordsPerDevice);
    if (!device)
        return std::nullopt;
    switch (static_cast<Word>(index % wordsPerDevice)) {
    case FlowDirection: return device->flowDirection;
    case SpareWord1: return device->spareWord1;
    case SpareWord2: return device->spareWord2;
    case SpareWord3: return device->spareWord3;
    case UsUnits: return device->usUnits;
    case UseSerialLink: return device->useSerialLink;
    case MassUnitCode: return device->massUnitCode;
    case DensityUnitCode: return device->densityUnitCode;
    case StatusHigh:
    case StatusLow: {
        // The status arrives as a float and is split into two words: 65538 gives 1 in the high
        // half and 2 in the low. Reading either half renews both in the record, so a value written
        // to a half lasts only until the next read of one of them.
        const u32 status = truncateTo<u32>(device->meterStatus);
        device->statusHigh = static_cast<u16>(status >> 16);
        device->statusLow = static_cast<u16>(status);
        return index % wordsPerDevice == StatusHigh ? device->statusHigh : device->statusLow;
    }
    case ReadConfiguration: return device->triggers[configReadWord];
    case MassUnitCheck: return device->massUnitCheck;
    case DensityUnitCheck: return device->densityUnitCheck;
    case ErrorLimit: return device->errorLimit;
    case FixedOnError: return device->fixedOnError;
    case LimitMet: return device->limitMet;
    }
    // Reached only by an item number above LimitMet.
    return std::nullopt;
}

bool CCorDataApp::WriteWord(u32 index, u16 value)
{
    const u32 d = index / wordsPerDevice;
    Record* const device = Device(d);
    if (!device)
        return false;
    const auto word = static_cast<Word>(index % wordsPerDevice);
    // Also marks the record for saving. The status halves and ReadConfiguration bypass it because
    // they are no settings.
    const auto store = [&](u16& field) {
        field = value;
        device->saveWanted = 1;
    };
    switch (word) {
    case FlowDirection: store(device->flowDirection); break;
    case SpareWord1: store(device->spareWord1); break;
    case SpareWord2: store(device->spareWord2); break;
    case SpareWord3: store(device->spareWord3); break;
    case UsUnits:
        // The new system must be stored first, since SetUnitSystem picks the codes from it: 0
        // gives 73 and 92, any other value 80 and 94. It also sets the trigger that sends them,
        // and the periodic read waits until that trigger is back at 0. Writing the same value
        // again sends the codes again.
        store(device->usUnits);
        SetUnitSystem(d);
        break;
    case UseSerialLink:
        LogIfChanged(d, serialLinkEvent, device->useSerialLink, value);
        store(device->useSerialLink);
        break;
    // Only stored here. The codes go to the meter when trigger 3 is set, and the request of
    // trigger 2 reads the meter's codes into these same two words.
    case MassUnitCode: store(device->massUnitCode); break;
    case DensityUnitCode: store(device->densityUnitCode); break;
    // Both halves follow the status value on every read: a meter run's clearing of them after its period is no
    // setting to save.
    case StatusHigh: device->statusHigh = value; break;
    case StatusLow: device->statusLow = value; break;
    case ReadConfiguration:
        // Only 1 starts the reads, by setting the triggers of the parameter requests. The word
        // itself goes back to 0 whatever was written, so the command never stays set.
        if (value == 1)
            RequestConfigRead(d);
        device->triggers[configReadWord] = 0;
        break;
    case MassUnitCheck:
    case DensityUnitCheck:
        store(word == MassUnitCheck ? device->massUnitCheck : device->densityUnitCheck);
        // Compares both checks with the codes expected, whichever of them was written. With SI
        // units, a mass check of 80 differs from 73, so both codes are set again and their write
        // to the meter is triggered.
        CheckMeterUnits(d);
        break;
    case ErrorLimit:
        // ApplyErrorPolicy compares the limit with the failures in a row after counting the
        // latest: a limit of 3 is met at the third failure, and 0 at the first.
        LogIfChanged(d, errorLimitEvent, device->errorLimit, value);
        store(device->errorLimit);
        break;
    case FixedOnError:
        // An unchanged value is not stored, so it asks for no save. Only 1 makes ApplyErrorPolicy
        // publish the fixed rate; any other value keeps the last good one.
        if (device->fixedOnError != value) {
            LogIfChanged(d, fixedOnErrorEvent, device->fixedOnError, value);
            store(device->fixedOnError);
        }
        break;
    // Changes the flag alone; the matching bit of the status word stays as it is until the next
    // poll or a write of that word.
    case LimitMet: store(device->limitMet); break;
    }
    return true;
}

std::optional<u32> CCorDataApp::ReadCounter(u32 index)
{
    Record* const device = Device(index / countersPerDevice);
    if (!device)
        return std::nullopt;
    return counterAt(*device, index % countersPerDevice);
}

bool CCorDataApp::WriteCounter(u32 index, u32 value)
{
    Record* const device = Device(index / countersPerDevice);
    if (!device)
        return false;
    u32& counter = counterAt(*device, index % countersPerDevice);
    // The value is stored first and the bit added afterwards, so that writing 0 to the status word
    // of a failed device leaves just the limit bit. A 0 written to expectedTickMs makes the next
    // completed poll start its timing afresh, without counting as late.
    counter = value;
    // A meter run clears the status word after each of its periods; the device stays failed until it answers.
    if (&counter == &device->statusWord && device->limitMet)
        counter |= Record::limitMetBit;
    return true;
}

u8* CCorDataApp::ByteAt(u32 index)
{
    Record* const device = Device(index / bytesPerDevice);
    if (!device)
        return nullptr;
    // The two runs are the app slots to which LogChange sends events. After a change of address,
    // RequestOf finds that the kept request has another station and builds a new one.
    u8* const bytes[bytesPerDevice] = {&device->forwardRun, &device->reverseRun, &device->address,
                                       &device->scanEnabled};
    return bytes[index % bytesPerDevice];
}

// Returns null for a device that does not exist and for triggers 22 and 49, which have no word.
// The polling code dereferences the result untested, so it may pass only existing devices and
// triggers that have a word.
u16* CCorDataApp::TriggerAt(u32 index)
{
    Record* const device = Device(index / triggersPerDevice);
    const u32 i = index % triggersPerDevice;
    if (!device)
        return nullptr;
    if (i < 2)
        return i == 0 ? &device->periodicTrigger : &device->trigger1;
    return triggerWords[i] < 0 ? nullptr : &device->triggers[triggerWords[i]];
}

std::optional<std::string> CCorDataApp::ReadName(u32 d)
{
    Record* const device = Device(d);
    if (!device)
        return std::nullopt;
    // The first read of an unnamed device fills in its name, numbered from 1, so device 0 becomes
    // "Device 1". This changes the record but does not ask for a save.
    if (device->name.empty())
        device->name = fmt::format("Device {}", d + 1);
    return std::string(device->name.view());
}

std::optional<std::string> CCorDataApp::ReadUnitText(u32 index)
{
    using Texts = std::array<std::string_view, unitTextsPerDevice>;
    // Both lists must keep the same order, because one index picks from either: item 1 is the
    // density unit in each.
    static constexpr Texts us = {"lbm/s", "lbm/ft3", "psia", "lbm", "deg F", "pulses/ft3"};
    static constexpr Texts si = {"kg/s", "kg/m3", "bar", "Am3", "deg C", "pulses/m3"};
    const Record* const device = Device(index / unitTextsPerDevice);
    if (!device)
        return std::nullopt;
    const Texts& texts = device->usUnits ? us : si;
    return std::string(texts[index % unitTextsPerDevice]);
}

std::optional<u16> CCorDataApp::ReadCommStatus(u32 d)
{
    const Record* const device = Device(d);
    if (!device)
        return std::nullopt;
    // A device that is not scanned gives 255 in place of its last stored status, which could
    // otherwise pass for a current one.
    return device->scanEnabled ? device->commStatus : u16{noStatus};
}

// A write here is the end of a poll: it updates the counters, settles any refused reading and
// applies the error policy. The device is tested first because OnPollComplete indexes the records
// without a check.
bool CCorDataApp::WriteCommStatus(u32 d, u16 status)
{
    if (!Device(d))
        return false;
    OnPollComplete(d, status);
    return true;
}

} // namespace qd
