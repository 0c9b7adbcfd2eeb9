#include "devices/RequestBuilder.h"
#include "devices/coriolis/CorDataApp.h"
#include "platform/Clock.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Time.h"

#include <cmath>
#include <fmt/core.h>

namespace qd {

using enum modbus::Function;
using namespace CoriolisRegister;

/// One request of a device: read or write of meter registers, whose values go to or come from items of array 110
/// (floats) or 108 (words) of the device.
struct CorRequestRow {
    u8 trigger; ///< its index in array 106
    modbus::Function function;
    u16 firstRegister; ///< as the meter's map numbers it
    ValueKind kind;
    std::initializer_list<u8> items;
};

namespace {

using enum ValueKind;

// clang-format off
const CorRequestRow requestTable[CCorDataApp::requestsPerDevice] = {
    {0, ReadHoldingRegisters, 245, Float, {39, 0, 38}}, // status, rate and density, once a second
    {2, ReadHoldingRegisters, 39, UInt16, {6, 7}},      // unit codes
    {3, WriteRegisters, 39, UInt16, {6, 7}},
    {4, WriteRegisters, 509, Float, {31}},
    {5, WriteRegisters, 511, Float, {29}},
    {6, ReadHoldingRegisters, 155, Float, {20, 22, 21, 23, 19}},
    {7, WriteRegisters, 155, Float, {20}},
    {8, WriteRegisters, 157, Float, {22}},
    {9, ReadHoldingRegisters, 193, Float, {12}},
    {10, WriteRegisters, 193, Float, {12}},
    {11, ReadHoldingRegisters, 303, Float, {18}},
    {12, WriteRegisters, 303, Float, {18}},
    {13, WriteRegisters, 515, Float, {35}},
    {14, WriteRegisters, 517, Float, {36}},
    {15, WriteRegisters, 159, Float, {21}},
    {16, WriteRegisters, 161, Float, {23}},
    {17, ReadHoldingRegisters, 149, Float, {13}},
    {18, WriteRegisters, 149, Float, {13}},
    {19, ReadHoldingRegisters, 283, Float, {17}},
    {20, WriteRegisters, 283, Float, {17}},
    {21, ReadHoldingRegisters, 141, Float, {14}},
    {51, ReadHoldingRegisters, 199, Float, {15, 16}},
    {23, WriteRegisters, 141, Float, {14}},
    {24, WriteRegisters, 199, Float, {15}},
    {25, WriteRegisters, 201, Float, {16}},
    {26, WriteRegisters, 163, Float, {19}},
    {27, WriteRegisters, 513, Float, {34}},
    {28, WriteRegisters, 507, Float, {33}},
    {29, WriteRegisters, 505, Float, {10}},
    {30, WriteRegisters, 503, Float, {28}},
    {31, WriteRegisters, 519, Float, {30}},
    {32, ReadHoldingRegisters, 407, Float, {9, 10}},
    {33, WriteRegisters, 407, Float, {9}},
    {34, ReadHoldingRegisters, 189, Float, {8}},
    {35, WriteRegisters, 189, Float, {8}},
    {36, WriteRegisters, 409, Float, {10}},
    {37, ReadHoldingRegisters, 195, Float, {37}},
    {38, WriteRegisters, 195, Float, {37}},
    {39, ReadHoldingRegisters, 231, Float, {11}},
    {40, ReadHoldingRegisters, 279, Float, {5}},
    {41, WriteRegisters, 279, Float, {5}},
    {42, WriteRegisters, 413, Float, {26}},
    {43, ReadHoldingRegisters, 411, Float, {25, 26}},
    {44, ReadHoldingRegisters, 411, Float, {25}},
    {45, ReadHoldingRegisters, 191, Float, {24}},
    {46, ReadHoldingRegisters, 449, Float, {27}},
    {47, WriteRegisters, 449, Float, {27}},
    {48, ReadHoldingRegisters, 503, Float, {28, 29, 30, 31, 32, 33, 34, 35, 36}},
    {50, WriteRegisters, 191, Float, {24}},
};
// clang-format on

/// The trigger of the write of the unit codes, and its row in the table.
constexpr u8 unitCodesTrigger = 3;
constexpr u32 unitCodesRow = 2;

/// The triggers that a configuration read sets: those of every read of parameters.
constexpr u8 configReadTriggers[] = {2, 6, 9, 11, 17, 19, 21, 32, 34, 37, 39, 40, 43, 45, 46, 48, 51};

struct UnitCodes {
    u16 massFlow;
    u16 density;
};
constexpr UnitCodes siCodes{73, 92}; // kg/s, kg/m3
constexpr UnitCodes usCodes{80, 94}; // lb/s, lb/ft3
constexpr float kgPerLb = 0.453592f;
constexpr float kgPerM3PerLbPerFt3 = 16.018463f;

// No meter states its capacity among the registers read here, so a rate is held to what no Coriolis meter comes near
// (36 000 tonnes an hour), and a density to what no matter reaches (the densest element is about 22 600 kg/m3).
constexpr float mostKgPerS = 10000;
constexpr float mostKgPerM3 = 30000;
/// Status values lie below 2 to the 32nd: the status is a word of 32 bits, carried as a float.
constexpr float statusValues = 4294967296.0f;

UnitCodes expectedCodes(const CorDeviceRecord& device)
{
    return device.usUnits ? usCodes : siCodes;
}

/// Direction, and the rate split into forward and reverse flow in kg/s, from the rate as the meter reports it.
void publishRates(CorDeviceRecord& device)
{
    device.flowDirection = device.massFlowRate >= 0 ? 0 : 1;
    float kgPerS = std::fabs(device.massFlowRate);
    if (device.usUnits)
        kgPerS *= kgPerLb;
    device.forwardKgPerS = device.flowDirection == 0 ? kgPerS : 0;
    device.reverseKgPerS = device.flowDirection == 0 ? 0 : kgPerS;
}

} // namespace

u32 CCorDataApp::NextRequest()
{
    const LocalSeconds now = nowSeconds();
    for (;; ++sequence_) {
        if (sequence_ >= devices_.size() * requestsPerDevice) {
            sequence_ = 0;
            return 0;
        }
        const u32 d = sequence_ / requestsPerDevice;
        const CorRequestRow& row = requestTable[sequence_ % requestsPerDevice];
        CorDeviceRecord& device = devices_[d];
        if (!device.scanEnabled)
            continue;
        if (row.trigger == 0) {
            // A rate read before the meter has its new unit codes would be taken in the units that it has yet to
            // use: the read waits for the next pass, which follows the write of this one.
            const bool unitsPending = *TriggerAt(d * triggersPerDevice + unitCodesTrigger) != 0;
            const bool due = !unitsPending && periodDue(now, device.lastPeriodicTrigger, 1);
            if (due) {
                device.periodicTrigger = 1;
                device.lastPeriodicTrigger = now;
            }
            device.periodicDue = due;
            periodicReads_[d] = {device.meterStatus,   device.massFlowRate,  device.density,
                                 device.forwardKgPerS, device.reverseKgPerS, device.flowDirection};
        }
        offered_ = sequence_++;
        return OfferRequest(RequestOf(d, offered_ % requestsPerDevice));
    }
}

std::shared_ptr<const PollRequest> CCorDataApp::RequestOf(u32 d, u32 row)
{
    if (requests_.size() != devices_.size() * requestsPerDevice)
        requests_.assign(devices_.size() * requestsPerDevice, nullptr);
    std::shared_ptr<const PollRequest>& kept = requests_[d * requestsPerDevice + row];
    if (!kept || kept->station != devices_[d].address || kept->status.app != Slot())
        kept = std::make_shared<const PollRequest>(BuildRequest(d, requestTable[row]));
    return kept;
}

PollRequest CCorDataApp::BuildRequest(u32 d, const CorRequestRow& row)
{
    const bool floats = row.kind == ValueKind::Float;
    const u8 array = floats ? CoriolisArray::deviceValues : CoriolisArray::deviceWords;
    const u32 base = d * (floats ? valuesPerDevice : wordsPerDevice);
    PollRequest request = RequestBuilder(Slot(), devices_[d].address, {CoriolisArray::commStatus, d})
                              .build(row.function, row.firstRegister, row.kind, {});
    request.triggerKind = TriggerKind::Register;
    request.trigger = {Slot(), CoriolisArray::triggers, static_cast<u16>(d * triggersPerDevice + row.trigger)};
    for (const u8 item : row.items)
        request.add({Slot(), array, static_cast<u16>(base + item)});
    return request;
}

void CCorDataApp::OnPollComplete(u32 d, u16 status)
{
    CorDeviceRecord& device = devices_[d];
    // A value that no meter can give fails the read that brought it, which leaves what was there before it.
    PeriodicRead& read = periodicReads_[d];
    const bool periodic = offered_ == d * requestsPerDevice;
    if (periodic && status == PollStatus::success && !read.refused)
        refusalTold_[d] = false;
    if (periodic && read.refused) {
        TellRefusal(d);
        read.refused.reset();
        device.meterStatus = read.meterStatus;
        device.massFlowRate = read.massFlowRate;
        device.density = read.density;
        device.forwardKgPerS = read.forwardKgPerS;
        device.reverseKgPerS = read.reverseKgPerS;
        device.flowDirection = read.flowDirection;
        if (status == PollStatus::success)
            status = PollStatus::cannotSend;
    }
    device.commStatus = status;
    // Codes that the meter never heard (it was off or away) are sent again on the next pass, and its rate waits for
    // them, or it would be read in units that it was never told to leave. A meter that answers and refuses them is
    // read in its own.
    if (offered_ == d * requestsPerDevice + unitCodesRow && status == PollStatus::noReply)
        *TriggerAt(d * triggersPerDevice + unitCodesTrigger) = 1;

    CorPollCounters& counters = device.counters;
    const u32 tick = tickCount();
    const u32 wholeSeconds = tick - tick % 1000;
    if (counters.expectedTickMs == 0) {
        counters.expectedTickMs = wholeSeconds;
    } else if (static_cast<s32>(tick - counters.expectedTickMs) > 1000) {
        ++counters.late;
        counters.expectedTickMs = wholeSeconds;
    }
    counters.expectedTickMs += 1000;
    ++counters.polls;
    ++counters.pollsAgain;
    device.previousCompletion = std::exchange(device.lastCompletion, nowSeconds());

    if (status == PollStatus::success) {
        counters.consecutiveFailures = 0;
        device.limitMet = 0;
        device.statusWord &= ~CorDeviceRecord::limitMetBit;
        ++counters.good;
    } else {
        ++counters.errors;
        ++counters.errorsAgain;
        ++counters.consecutiveFailures;
        ++counters.failed;
        ApplyErrorPolicy(device);
    }
    CountAppCompletion(status);
}

void CCorDataApp::CountAppCompletion(u16 status)
{
    appCommStatus_ = status;
    ++appCounters_[0];
    ++appCounters_[2];
    if (status != PollStatus::success) {
        ++appCounters_[1];
        ++appCounters_[3];
    }
    previousCompletion_ = std::exchange(lastCompletion_, nowSeconds());
}

// Once the failures in a row reach the limit, the rates published are the last good one, or the fixed one in the
// direction of the last good one.
void CCorDataApp::ApplyErrorPolicy(CorDeviceRecord& device)
{
    if (device.counters.consecutiveFailures < device.errorLimit)
        return;
    device.limitMet = 1;
    device.statusWord |= CorDeviceRecord::limitMetBit;
    if (device.fixedOnError == 1) {
        const bool reverse = device.massFlowRate < 0;
        device.meter.fixedMassFlowRate = std::fabs(device.meter.fixedMassFlowRate);
        device.massFlowRate = reverse ? -device.meter.fixedMassFlowRate : device.meter.fixedMassFlowRate;
    }
    publishRates(device);
}

bool CCorDataApp::StoreMassFlow(u32 d, float rate)
{
    CorDeviceRecord& device = devices_[d];
    if (!CanBeRead(device, massFlowRate.index, rate)) {
        Refuse(d, massFlowRate.index, rate);
        return false;
    }
    if (!device.useSerialLink) {
        device.massFlowRate = device.forwardKgPerS = device.reverseKgPerS = 0;
        return true;
    }
    device.massFlowRate = rate;
    publishRates(device);
    return true;
}

bool CCorDataApp::CanBeRead(const CorDeviceRecord& device, u32 item, float value)
{
    if (!std::isfinite(value))
        return false;
    if (item == massFlowRate.index)
        return std::fabs(value) * (device.usUnits ? kgPerLb : 1) <= mostKgPerS;
    if (item == measuredDensity.index)
        return value >= 0 && value * (device.usUnits ? kgPerM3PerLbPerFt3 : 1) <= mostKgPerM3;
    if (item == meterStatus.index)
        return value >= 0 && value < statusValues && std::trunc(value) == value;
    return true;
}

void CCorDataApp::Refuse(u32 d, u32 item, float value)
{
    if (!periodicReads_[d].refused)
        periodicReads_[d].refused = {item, value};
}

/// Said once in the system log, and again only after a good read came between.
void CCorDataApp::TellRefusal(u32 d)
{
    const auto [item, value] = *periodicReads_[d].refused;
    if (refusalTold_[d])
        return;
    refusalTold_[d] = true;
    const std::string_view what = item == massFlowRate.index      ? "mass flow rate"
                                  : item == measuredDensity.index ? "density"
                                                                  : "status";
    writeSystemLog(fmt::format("{}: its {} {:g} is none that a meter gives, and its read failed",
                               devices_[d].tag.view(), what, value));
}

void CCorDataApp::SetUnitSystem(u32 d)
{
    CorDeviceRecord& device = devices_[d];
    const UnitCodes codes = expectedCodes(device);
    device.massUnitCode = codes.massFlow;
    device.densityUnitCode = codes.density;
    *TriggerAt(d * triggersPerDevice + unitCodesTrigger) = 1;
}

void CCorDataApp::CheckMeterUnits(u32 d)
{
    const CorDeviceRecord& device = devices_[d];
    const UnitCodes codes = expectedCodes(device);
    if (device.massUnitCheck != codes.massFlow || device.densityUnitCheck != codes.density)
        SetUnitSystem(d);
}

void CCorDataApp::RequestConfigRead(u32 d)
{
    for (const u8 trigger : configReadTriggers)
        *TriggerAt(d * triggersPerDevice + trigger) = 1;
}

} // namespace qd
