/*
 * Deals out the requests of a polling pass one by one. A single step counter runs through the
 * phases, and through all devices within each phase, until a step yields nothing and the next pass
 * starts afresh. A phase with nothing to do for a device yields a skip, which keeps the pass
 * going. The configuration read is spread over many passes: each pass gives one device one step,
 * and the values gathered are published together after the last.
 */
#include "devices/transmitters/JmtApp.h"

#include "comm/ModbusHost.h"
#include "qdCommon/Time.h"

#include <algorithm>

namespace qd {
namespace {

using enum modbus::Function;

/// A pass takes each of these for every device in turn.
enum class Phase { ValuesOrCommand, Display, ModeWrite, ModeRead, Configuration };

constexpr u16 displayRegister = 1001;
constexpr u16 modeRegister = 492;

// The steps of a configuration read. All models have the first five; the others idle until the last has passed.
constexpr u32 baudCodeStep = 3;
constexpr u32 firstDescriptionStep = 5;
// Five common steps plus the 39 values that `descriptions` adds up to. It must change with that
// table, or BuildConfigRead would run past its end or leave values unread.
constexpr u32 configStepCount = 44;

/// What an extended model tells of itself, one value a step.
struct Description {
    JmtRegister first;
    u32 count;
    ValueKind kind;
    u8 array;
};

constexpr Description descriptions[] = {
    {{461, 51}, 3, ValueKind::Float, JmtArray::setValuesRead},
    {{5073, 5557}, 8, ValueKind::Float, JmtArray::secondRanges},
    {{5057, 5549}, 8, ValueKind::Float, JmtArray::ranges},
    {{5027, 14}, 6, ValueKind::Float, JmtArray::sensorLimits},
    {{5017, 9}, 1, ValueKind::UInt32, JmtArray::identity},
    {{5019, 10}, 4, ValueKind::UInt32, JmtArray::identityBytes},
    {{5001, 1}, 8, ValueKind::UInt32, JmtArray::tagWords},
    {{5039, 20}, 1, ValueKind::UInt32, JmtArray::statusWord},
};

/// Whether the unit codes that a device reports are those of US units; nothing when they are not known.
std::optional<bool> meansUsUnits(const JmtUnitCodes& codes, const JmtModel& model)
{
    // The extended model has inches of water at two further temperatures.
    constexpr JmtUnitCodes otherWaterColumns[] = {{16, 6, 33}, {17, 6, 33}};
    for (u8 code = 0; code <= JmtModel::lastCode; ++code) {
        const JmtModel& known = JmtModel::of(code);
        if (codes == known.metricUnits)
            return false;
        // An extended model is held to its own US codes: 1, 5, 21 counts as US on the other
        // models, but is unknown on an extended one.
        if (codes == (model.isExtended ? model : known).usUnits)
            return true;
    }
    if (model.isExtended && (codes == otherWaterColumns[0] || codes == otherWaterColumns[1]))
        return true;
    return std::nullopt;
}

} // namespace

u32 CjmtApp::NextRequest()
{
    if (auto request = BuildStep(phase_++))
        return OfferRequest(std::move(*request));
    phase_ = 0;
    // Advances once a pass, so with three devices a full round of 44 steps and the finishing one
    // takes 45 * 3 = 135 passes.
    configDevice_ = configDevice_ + 1 < devices_.size() ? configDevice_ + 1 : 0;
    return 0;
}

std::optional<PollRequest> CjmtApp::BuildStep(u32 step)
{
    // Also guards the divisions by the device count below.
    if (devices_.empty())
        return std::nullopt;
    const u32 d = step % devices_.size();
    // With three devices, step 7 is phase 2, the mode write, for device 1; step 15 is past the
    // last phase and ends the pass.
    switch (static_cast<Phase>(step / devices_.size())) {
    case Phase::ValuesOrCommand:
        devices_[d].stats.beginPass(tickCount());
        // A pending command takes the place of the value poll, so the device's values are not
        // renewed in that pass.
        return devices_[d].commandBits.has(JmtCommand::Any) ? BuildCommandRequest(d) : BuildValuePoll(d);
    case Phase::Display: return BuildDisplayWrite(d);
    case Phase::ModeWrite: return BuildModeWrite(d);
    case Phase::ModeRead: return BuildModeRead(d);
    case Phase::Configuration: return BuildConfigStep(d);
    }
    return std::nullopt;
}

RequestBuilder CjmtApp::RequestTo(u32 d, u8 statusArray) const
{
    return {Slot(), devices_[d].header.address, {statusArray, d}};
}

bool CjmtApp::Uses16BitMap() const
{
    using Format = modbus::RegisterFormat;
    return GetProtocolAs<CmbhProtocol>()->settings.format.code == (Format::countedFromOne | Format::highWordFirst);
}

u32 CjmtApp::RegisterNumber(JmtRegister first, u32 nth) const
{
    // The third set value, `nth` 2, is at 461 + 4 = 465 in the 16-bit map and at 51 + 2 = 53 in
    // the other.
    return Uses16BitMap() ? first.in16BitMap + 2 * nth : first.in32BitMap + nth;
}

PollRequest CjmtApp::BuildValuePoll(u32 d)
{
    JmtDeviceRecord& device = devices_[d];
    if (!device.header.pollEnabled)
        return RequestBuilder::skip();
    device.stats.requestStart = tickCount();
    const RequestBuilder request = RequestTo(d, JmtArray::pollStatus);
    const RequestBuilder::Run raw{JmtArray::rawValues, d * jmtQuantityCount, jmtQuantityCount};
    if (!device.model().isExtended)
        return request.build(ReadInputRegisters, device.header.valueRegister, ValueKind::UInt32, {raw});
    // The two discarded runs bridge the gap between the raw and the extra values, so that one
    // request fetches both.
    const RequestBuilder::Run unused{JmtArray::discard, 0};
    return request.build(ReadInputRegisters, device.header.valueRegister, ValueKind::UInt32,
                         {raw, unused, unused, {JmtArray::extraValues, raw.first, raw.count}});
}

PollRequest CjmtApp::BuildDisplayWrite(u32 d)
{
    JmtDeviceRecord& device = devices_[d];
    // The exchange comes last, so a refresh that falls due while the display is disabled stays due
    // until it is enabled.
    if (!device.model().hasDisplay || !device.header.displayEnabled || !std::exchange(device.display.refreshDue, 0))
        return RequestBuilder::skip();
    device.stats.requestStart = tickCount();
    return RequestTo(d, JmtArray::groupStatus)
        .build(WriteRegisters, displayRegister, ValueKind::UInt16,
               {{JmtArray::displayText, d * JmtDisplay::registerCount, JmtDisplay::registerCount}});
}

PollRequest CjmtApp::BuildModeWrite(u32 d)
{
    JmtDeviceRecord& device = devices_[d];
    // Here the flag is taken before polling is checked, so a write that falls due while polling is
    // off is dropped, not kept for later.
    if (!device.model().hasDisplay || !std::exchange(device.header.modeWriteDue, 0) || !device.header.pollEnabled)
        return RequestBuilder::skip();
    return RequestTo(d, JmtArray::modeWriteStatus)
        .build(WriteRegisters, modeRegister, ValueKind::UInt16, {{JmtArray::modeWord, d}});
}

PollRequest CjmtApp::BuildModeRead(u32 d)
{
    JmtDeviceRecord& device = devices_[d];
    if (!device.model().hasDisplay || !std::exchange(device.header.modeReadDue, 0) || !device.header.pollEnabled)
        return RequestBuilder::skip();
    return RequestTo(d, JmtArray::modeReadStatus)
        .build(ReadHoldingRegisters, modeRegister, ValueKind::UInt16, {{JmtArray::modeReadBack, d}});
}

std::optional<PollRequest> CjmtApp::BuildConfigStep(u32 d)
{
    JmtDeviceRecord& device = devices_[d];
    if (!device.header.pollEnabled || d != configDevice_)
        return RequestBuilder::skip();
    device.stats.requestStart = tickCount();
    // The step advances when its request is built, whether or not the device answers; a failed
    // read does not hold up the rest.
    const u32 step = device.configStep++;
    if (step >= configStepCount)
        FinishConfigRead(d);
    else if (step < firstDescriptionStep || device.model().isExtended)
        return BuildConfigRead(d, step);
    // Ends the pass early, at no loss: this is the last phase, and the devices after this one
    // would only skip.
    return std::nullopt;
}

PollRequest CjmtApp::BuildConfigRead(u32 d, u32 step) const
{
    constexpr u16 wideUnitCodesRegister = 191;
    const RequestBuilder request = RequestTo(d, JmtArray::groupStatus);
    const JmtModel& model = devices_[d].model();

    if (step < jmtQuantityCount) {
        // In the 32-bit map an extended model has its unit codes in other registers, a 32-bit
        // value each.
        const bool wide = model.isExtended && !Uses16BitMap();
        return request.build(ReadHoldingRegisters, (wide ? wideUnitCodesRegister : model.registers.unitCodes) + step,
                             wide ? ValueKind::UInt32 : ValueKind::UInt16,
                             {{JmtArray::unitCodes, d * jmtQuantityCount + step}});
    }
    if (step == baudCodeStep)
        return request.build(ReadHoldingRegisters, model.registers.baudCode, ValueKind::UInt16,
                             {{JmtArray::baudCode, d}});
    if (step < firstDescriptionStep)
        return request.build(ReadHoldingRegisters, model.registers.setting504, ValueKind::UInt16,
                             {{JmtArray::setting504, d}});

    const Description* part = descriptions;
    u32 nth = step - firstDescriptionStep;
    // Step 17 starts as 12; less 3 and 8 that leaves 1, the second of `ranges`: register 5059 or
    // 5550, stored for device 1 at index 1 * 8 + 1 = 9.
    while (nth >= part->count)
        nth -= part++->count;
    return request.build(ReadInputRegisters, RegisterNumber(part->first, nth), part->kind,
                         {{part->array, d * part->count + nth}});
}

bool CjmtApp::StoreIdentityBytes(u32 index, u32 word)
{
    constexpr u32 bytesPerWord = 3;
    constexpr u32 wordsPerDevice = sizeof(JmtDataBlock::identityBytes) / bytesPerWord;
    JmtDeviceRecord* const device = Device(index / wordsPerDevice);
    // Takes the first three bytes in memory and stores them in reverse; the fourth is dropped.
    // Index 6 is word 2 of device 1 and fills its bytes 6 to 8.
    if (device)
        std::ranges::reverse_copy(bytesOf(word).first(bytesPerWord),
                                  &device->reading.identityBytes[index % wordsPerDevice * bytesPerWord]);
    return device != nullptr;
}

void CjmtApp::FinishConfigRead(u32 d)
{
    JmtDeviceRecord& device = devices_[d];
    if (device.model().isExtended) {
        // Replaced as a whole, so `complete` does not mix values of two rounds, and the next round
        // starts from an empty block.
        device.complete = std::exchange(device.reading, {});
        device.complete.completedAt = nowSeconds();
    }
    device.configStep = 0;
    UpdateUnitsFlag(d);
}

void CjmtApp::UpdateUnitsFlag(u32 d)
{
    JmtDeviceHeader& header = devices_[d].header;
    const auto reported = meansUsUnits(header.unitCodes, devices_[d].model());
    // Goes on only when the flag is the exact opposite of what was reported, so the file is
    // written on a change and not after every round. Unknown unit codes leave the flag as it is.
    if (!reported || header.usUnits != !*reported)
        return;
    header.usUnits = *reported;
    WriteDeviceCfg(d);
}

} // namespace qd
