/*
 * Gives a host the archive records, archive pointers and event blocks of each device, taken from
 * the registers of its meter run. A meter event comes in through LogMeterEvent, becomes a
 * fixed-size record with a register number from the device's event register list, and goes into
 * the ring file of its log. Three positions drive that log: appending moves writePosition,
 * ReadEventBlock moves sentPosition, and AcknowledgeEvents brings acknowledgedPosition up to it.
 * Meter reads let go of the app's lock, so device pointers and counts are fetched or checked again
 * after them.
 */
#include "devices/enron/EnronApp.h"
#include "devices/enron/EnronEncodings.h"

#include "comm/ModbusSlave.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/RecordRing.h"
#include "measurement/TubeApp.h"
#include "measurement/TubeEventCodes.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <cmath>

namespace qd {

using namespace enron;

namespace {

constexpr u32 largestPosition = 0xFFFF;

/// The old and new values of a meter's event as the host reads them, by the kind of its code.
void takeChangedValues(EventRecord& record, const TubeEventRecord& event, u8 kind, bool noArchive)
{
    const u16 eventCode = static_cast<u16>(event.code);
    const auto raw = [](const EventValue& value) { return value.as<float>(); };
    switch (kind) {
    case 1:
        record.oldValue = event.oldValue.bytes[0];
        record.newValue = event.newValue.bytes[0];
        break;
    // Signed 32-bit integers; beyond 2 to the 24th a float no longer holds each of them exactly.
    case 3:
    case 4:
        record.oldValue = static_cast<float>(event.oldValue.as<s32>());
        record.newValue = static_cast<float>(event.newValue.as<s32>());
        break;
    case 5:
    case 7: {
        record.oldValue = raw(event.oldValue);
        record.newValue = raw(event.newValue);
        // For a log whose meter keeps no archive these codes are scaled by 0.01: a stored 250.0
        // goes out as 2.5.
        const bool hundredths = (eventCode >= 119 && eventCode <= 135) || eventCode == 68 || eventCode == 69 ||
                                eventCode == 144 || eventCode == 145;
        if (noArchive && hundredths) {
            record.oldValue *= 0.01f;
            record.newValue *= 0.01f;
        }
        break;
    }
    case 6:
        // Code 1 holds times, whose seconds a float would round. The time before the change fills
        // both fields, with its date as the old value and its time of day as the new one.
        if (eventCode == 1) {
            const LocalSeconds before = event.oldValue.as<u32>();
            record.oldValue = mmddyy(before);
            record.newValue = static_cast<float>(hhmmss(before));
        } else {
            record.oldValue = raw(event.oldValue);
            record.newValue = raw(event.newValue);
        }
        break;
    default: // 2 and 8: the stored bytes are the floats
        record.oldValue = raw(event.oldValue);
        record.newValue = raw(event.newValue);
        break;
    }
}

/// The register that the host knows each event code by, unless it is 0, for a device whose registers are not shifted.
struct DefaultEntry {
    u16 code;
    // The register for group 0. Other groups add a shift to it, except for code 13, whose 65535
    // would overflow 16 bits.
    u16 enronRegister;
};
// clang-format off
constexpr DefaultEntry defaultEventRegisters[] = {
    {1, 7004}, {5, 7006}, {8, 5007}, {9, 1026}, {10, 1012}, {11, 1028}, {13, 65535}, {14, 7128}, {16, 1024},
    {20, 1010}, {21, 1011}, {34, 1014}, {35, 1015}, {36, 1016}, {37, 1017}, {38, 1018}, {39, 1019}, {40, 1021},
    {41, 1020}, {50, 7129}, {51, 1012}, {53, 1010}, {54, 1011}, {61, 7070}, {62, 7072}, {63, 7037}, {64, 7119},
    {65, 7120}, {66, 7121}, {67, 7122}, {68, 7038}, {69, 7039}, {70, 7130}, {71, 7131}, {72, 7132}, {73, 7133},
    {74, 7134}, {75, 7135}, {76, 7118}, {77, 7061}, {78, 7062}, {79, 7059}, {80, 7060}, {81, 7064}, {82, 7063},
    {83, 7067}, {84, 7068}, {85, 7036}, {86, 7013}, {87, 7014}, {100, 7066}, {102, 1025}, {108, 3007}, {111, 3005},
    {112, 7065}, {115, 7069}, {116, 7003}, {117, 3010}, {118, 5002}, {119, 7051}, {120, 7058}, {121, 7053},
    {122, 7040}, {123, 7041}, {124, 7042}, {125, 7044}, {126, 7043}, {127, 7046}, {128, 7045}, {129, 7047},
    {130, 7048}, {131, 7049}, {132, 7050}, {133, 7057}, {134, 7054}, {135, 7055}, {136, 7071}, {137, 7073},
    {138, 7074}, {143, 1007}, {144, 7056}, {145, 7052}, {146, 7128}, {157, 1005}, {158, 1006}, {159, 1002},
    {160, 1003}, {161, 1004}, {162, 1013}, {164, 1001}, {165, 1023}, {166, 3021}, {167, 3028}, {168, 3026},
    {171, 5013}, {172, 1027}, {173, 7075}, {174, 7076}, {175, 1029},
};
// clang-format on
constexpr u16 unshiftedCode = 13;
// Registers from here on are spaced 1000 to a device, those below it 250: for group 2, 7004
// becomes 9004 and 1012 becomes 1512.
constexpr u16 firstFloatRegister = 7000;
constexpr u32 floatRegistersPerDevice = 1000;
constexpr u32 otherRegistersPerDevice = 250;

/// Types whose devices keep a list of event registers.
constexpr u8 typesWithEventList[] = {4, 5, 20, 21, 23, 27, 28, 31, 33, 34, 35, 53, 55, 69, 70, 72};

u8 code(AppType type)
{
    return static_cast<u8>(type);
}

bool keepsNoArchive(AppType type)
{
    return type == AppType::SuDpRun31 || type == AppType::SuLinearRun35;
}

// A failed read gives zero, the same as a register that holds zero; a caller that must tell them
// apart needs readRegisterAs itself.
template <class T>
T meterValue(u8 slot, AppRegister address)
{
    return readRegisterAs<T>(address.in(slot)).value_or(T{});
}

// A boundary of the period as it is set now is taken only where the record counted no further: a record of a longer
// period that was set before is not cut short by it. Days have their boundaries at the contract hour, `offset` seconds
// after midnight.
LocalSeconds recordEnd(LocalSeconds start, u32 seconds, LocalSeconds nextStart, u32 period, u32 offset = 0)
{
    const LocalSeconds counted = start + seconds;
    const LocalSeconds end = nextStart > start ? nextStart : counted;
    // A period of 0 would divide by zero, and a start before the offset would wrap the unsigned
    // difference.
    if (period == 0 || start < offset)
        return end;
    // The first boundary after the start. With a period of 3600 s, a start of 36600, 1800 s
    // counted and a next start of 50000, it is 39600, and the record ends there. Had it counted
    // 4000 s, up to 40600, the boundary would be passed over and the end would be 50000.
    const LocalSeconds boundary = ((start - offset) / period + 1) * period + offset;
    return boundary >= counted && boundary < end ? boundary : end;
}

} // namespace

u32 CEnronIfcApp::ArchiveRecordSize(u32 d) const
{
    // 36 bytes are the nine floats that ReadArchive stores, and 32 the eight of family 3, which
    // gets no differential. These sizes, those in ReadArchive and its list of values must change
    // together.
    constexpr u32 usual = 36;
    constexpr u32 linear = 32;
    constexpr u32 withoutArchive = 72;
    const auto meter = DeviceMeter(d);
    if (!meter)
        return usual;
    if (keepsNoArchive(meter->type))
        return withoutArchive;
    return meter->family == 3 ? linear : usual;
}

// The record is dated at the end of its period. An hour or a day ends where the period after it began: its own seconds
// fall short of its span when the power was off meanwhile, and would date it that much early. After a cut that
// outlasted it, the period after it began only at the start, and it ends where its boundary fell: the log period's
// for an hour, the contract hour for a day.
// Meter reads are made with the lock let go.
u32 CEnronIfcApp::ReadArchive(u32 d, bool daily, Bytes to)
{
    const auto meter = DeviceMeter(d);
    const auto slave = GetProtocolAs<CmbsProtocol>();
    if (!meter || meter->family == 2 || keepsNoArchive(meter->type) || !slave)
        return 0;
    const u32 index = slave->archiveRecord;
    const u32 size = meter->family == 3 ? 32 : 36;
    if (to.size() < size)
        return 0;

    std::array<u8, LogRecordBuffer::maxSize> raw{};
    u32 got = 0;
    float barometric = 0;
    bool gauge = false;
    LocalSeconds nextStart = 0; ///< of the record in the slot after this one's, or of the running log period
    LocalSeconds runningStart = 0;
    u32 logPeriod = 0;
    {
        const AppUnlock unlock(*this);
        const u32 capacity =
            meterValue<u16>(meter->slot, daily ? TubeRegister::dailyCapacity : TubeRegister::logCapacity);
        if (index > capacity)
            return 0;
        // The host counts records from 1; 0 reads the same slot as 1.
        const u32 sequence = index == 0 ? 0 : index - 1;
        const u8 array = daily ? TubeArray::Days : TubeArray::Logs;
        got = readRegister(meter->slot, array, sequence, raw);
        std::array<u8, LogRecordBuffer::maxSize> next{};
        // The next slot round the ring: after the last one comes slot 0. A read of fewer than four
        // bytes holds no start time, and nextStart stays 0.
        if (capacity != 0 && readRegister(meter->slot, array, (sequence + 1) % capacity, next) >= 4)
            nextStart = load<LocalSeconds>(next);
        // Left at 0 for days, so the newest day ends by its own counted seconds.
        runningStart = daily ? 0 : meterValue<u32>(meter->slot, TubeRegister::logPeriodStart);
        logPeriod = daily ? 0 : meterValue<u32>(meter->slot, TubeRegister::logPeriod);
        // No later record after it: the newest, which the running period follows.
        if (got >= sizeof(LocalSeconds) && nextStart <= load<LocalSeconds>(raw))
            nextStart = runningStart;
        barometric = meterValue<float>(meter->slot, TubeRegister::barometricPressure);
        const bool mayLogGauge = meter->type == AppType::SuDpRun33 || meter->type == AppType::SuLinearRun34;
        gauge = mayLogGauge && meterValue<u8>(meter->slot, TubeRegister::logGaugePressure) != 0;
    }
    if (got < (daily ? sizeof(TubeDailyRecord) : sizeof(TubeLogRecord)))
        return 0;

    struct Fields {
        LocalSeconds time;
        u32 periodSeconds, flowSeconds;
        float energy, volume, meterValue, temperature, pressure, differential;
    } f{};
    if (daily) {
        const auto r = load<TubeDailyRecord>(raw);
        f = {r.time,       r.periodSeconds,       r.flowSeconds,      r.energy,       r.volume,
             r.meterValue, r.temperature.average, r.pressure.average, r.meter.average};
    } else {
        const auto r = load<TubeLogRecord>(raw);
        f = {r.time,       r.periodSeconds, r.flowSeconds, r.energy,      r.volume,
             r.meterValue, r.temperature,   r.pressure,    r.meterAverage};
    }
    // A slot without a finished record is answered with a full record of zeros, not with a
    // refusal.
    std::fill_n(to.begin(), size, u8{0});
    // The running period is no record yet: what its slot holds is not an hour measured at no pressure.
    if (f.time == 0 || (!daily && runningStart != 0 && f.time >= runningStart))
        return size;
    const LocalSeconds end = daily ? recordEnd(f.time, f.periodSeconds, nextStart, secondsPerDay,
                                               load<TubeDailyRecord>(raw).contractHour * secondsPerHour)
                                   : recordEnd(f.time, f.periodSeconds, nextStart, logPeriod);
    // A record's pressure is taken as absolute unless the run logs gauge pressure, which is asked
    // of two types only. The host gets gauge pressure either way.
    const float pressure = gauge ? f.pressure : f.pressure - barometric;
    std::vector<float> values = {flowTime(f.flowSeconds), f.energy, f.volume};
    if (meter->family == 3) {
        values.insert(values.end(), {f.meterValue, f.temperature, pressure});
    } else {
        // Here the meter value is multiplied by the root of the absolute temperature: at 60
        // degrees F that is the root of 519.67, about 22.8. Family 3 gives it unchanged.
        values.insert(values.end(),
                      {f.meterValue * rootFactor(f.temperature), f.temperature, pressure, f.differential});
    }
    values.push_back(static_cast<float>(hhmmss(end)) * 0.01f);
    values.push_back(mmddyy(end));
    for (size_t i = 0; i < values.size(); ++i)
        store(to.subspan(i * sizeof(float)), values[i]);
    return size;
}

// Turns the run's sequence number into the number of the slot before it, counted from 1 as
// ReadArchive counts, and also keeps it in the device. 0 means no meter run or no capacity.
u32 CEnronIfcApp::ArchivePointer(u32 d, bool daily)
{
    const auto meter = DeviceMeter(d);
    if (!meter)
        return 0;
    u32 capacity = 0;
    u32 sequence = 0;
    {
        const AppUnlock unlock(*this);
        capacity = meterValue<u16>(meter->slot, daily ? TubeRegister::dailyCapacity : TubeRegister::logCapacity);
        sequence = meterValue<u16>(meter->slot, daily ? TubeRegister::dailySequence : TubeRegister::logSequence);
    }
    // With a capacity of 840, sequence 1 gives 1, 840 gives 840 and 841 gives 1 again. Sequence 0
    // is handled apart because 0 - 1 would wrap; it gives the last slot, 840.
    const u32 pointer = capacity == 0 ? 0 : sequence == 0 ? capacity : (sequence - 1) % capacity + 1;
    if (Device* device = Dev(d))
        (daily ? device->dailyPointer : device->hourlyPointer) = static_cast<float>(pointer);
    return pointer;
}

// ---- The event log and its positions

u32 CEnronIfcApp::Wrap(u32 log) const
{
    // Positions run up to the greatest multiple of the capacity that fits in 16 bits, so that
    // position % capacity moves on by one slot at the wrap too. For 240 slots the wrap is 273 x
    // 240 = 65520: position 65519 is slot 239, and the next, 0, is slot 0. A plain 16-bit overflow
    // would jump from slot 15 to slot 0.
    const u32 capacity = LogCapacity(log);
    return capacity == 0 ? 0 : capacity * (largestPosition / capacity);
}

u16 CEnronIfcApp::NextPosition(u32 log, u16 p) const
{
    // Added in 32 bits, so that 65535 + 1 is not 0 before it is compared. Without a capacity Wrap
    // is 0, and 0 follows every position.
    const u32 next = u32{p} + 1;
    return static_cast<u16>(next >= Wrap(log) ? 0 : next);
}

// A capacity that has changed moves every slot of the log: positions start again, as for a new meter.
void CEnronIfcApp::RefreshCapacity(u32 log)
{
    const auto meter = DeviceMeter(log);
    u32 capacity = 0;
    if (meter) {
        const AppUnlock unlock(*this);
        capacity = meterValue<u16>(meter->slot, TubeRegister::eventCapacity);
    }
    if (log >= capacities_.size() || capacities_[log] == capacity)
        return;
    // A capacity learnt for the first time leaves the positions alone. A change from a known one
    // resets each device that shares the log, and a meter run that has gone counts as a change to
    // 0.
    const bool wasKnown = capacities_[log] != 0;
    capacities_[log] = capacity;
    if (wasKnown)
        for (u32 d = 0; d < DeviceCount(); ++d)
            if (LogOf(d) == log)
                ResetEventPositions(d);
}

void CEnronIfcApp::ResetEventPositions(u32 d)
{
    const auto meter = DeviceMeter(d);
    u16 sequence = 0;
    u16 capacity = 0;
    if (meter) {
        const AppUnlock unlock(*this);
        sequence = meterValue<u16>(meter->slot, TubeRegister::eventSequence);
        capacity = meterValue<u16>(meter->slot, TubeRegister::eventCapacity);
    }
    Device* device = Dev(d);
    if (!device)
        return;
    resetPoints_[d] = meter ? std::optional(ResetPoint{sequence, capacity}) : std::nullopt;
    const u32 wrap = Wrap(d);
    // The run's sequence number is folded into the range of positions: 65530 with a wrap of 65520
    // becomes 10. With all three positions equal, nothing is pending.
    const u16 position = meter && wrap != 0 ? static_cast<u16>(sequence % wrap) : 0;
    device->sentPosition = device->acknowledgedPosition = device->writePosition = position;
    device->pendingCount = 0;
    device->pendingEvents = 0;
}

// Events are told in the order of their numbers, so the first one after the reset point ends the look back.
bool CEnronIfcApp::RecordedBeforeReset(u32 d, u16 sequence)
{
    std::optional<ResetPoint>& point = resetPoints_[d];
    if (!point)
        return false;
    // An event less than one capacity away from the reset point counts as recorded before it. The
    // first one that is not drops the point, so that numbers which come round again later are not
    // taken for old ones.
    const SequenceSpace numbers(point->eventCapacity);
    if (numbers.distance(sequence, point->newestEvent) < numbers.capacity())
        return true;
    point.reset();
    return false;
}

// At most the newest K events are pending: older ones drop out of the host's view.
void CEnronIfcApp::UpdatePendingCount(u32 log)
{
    Device* device = Dev(log);
    const u32 capacity = LogCapacity(log);
    if (!device || !DeviceMeter(log) || capacity == 0)
        return;
    const u32 wrap = Wrap(log);
    const u32 w = device->writePosition;
    const u32 a = device->acknowledgedPosition;
    // Past the wrap of 65520, w = 10 and a = 65500 give 10 + 65520 - 65500 = 30.
    const u32 distance = w >= a ? w - a : w + wrap - a;
    u32 count = distance;
    if (distance > capacity) {
        // With 240 slots, w = 500 and a = 100, the oldest record still held is at 260 and 240 are
        // pending. sentPosition moves along, as an acknowledgement could otherwise take
        // acknowledgedPosition back to overwritten records.
        const u16 oldest = static_cast<u16>(w >= capacity ? w - capacity : w + wrap - capacity);
        device->acknowledgedPosition = device->sentPosition = oldest;
        count = capacity;
    }
    device->pendingCount = static_cast<u16>(count);
    device->pendingEvents = static_cast<float>(count);
}

// Adds the event to the log of the first device that shows the notice's meter run; that log can
// belong to another device. Events of a run that no device shows are dropped.
void CEnronIfcApp::LogMeterEvent(const TubeEventNotice& notice)
{
    u32 d = 0;
    while (d < DeviceCount() && !(devices_[d].meterSlot == notice.slot && DeviceMeter(d)))
        ++d;
    if (d >= DeviceCount() || RecordedBeforeReset(d, notice.record.sequence))
        return;
    const u32 log = LogOf(d);
    // Comes before the write position is used, because it may reset it. It also lets go of the
    // lock, hence the second check of the device number below.
    RefreshCapacity(log);
    const u32 capacity = LogCapacity(log);
    const auto logMeter = DeviceMeter(log);
    if (capacity == 0 || !logMeter || d >= DeviceCount())
        return;
    AppendEvent(log, capacity, MeterEventRecord(d, notice.record, logMeter->type));
}

EventRecord CEnronIfcApp::MeterEventRecord(u32 d, const TubeEventRecord& event, AppType logType)
{
    const u16 eventCode = static_cast<u16>(event.code);
    // The time goes out as HHMMSS, 143000 for half past two, not as a hundredth of it as in the
    // archive.
    EventRecord record{.date = mmddyy(event.time), .time = static_cast<float>(hhmmss(event.time)), .status = {8, 2}};
    const auto kind = static_cast<u8>(TubeEventCodeTable::row(event.code).kind);
    if (kind == 0) {
        // An event without a kind of value tells its own code instead: code n goes out as an old
        // value of -n, under a register chosen by the type of the log's meter.
        constexpr u16 ownCodeRegister = 7129;
        record.enronRegister = logType == AppType::SuDpRun33       ? 7116
                               : logType == AppType::SuLinearRun34 ? 7115
                                                                   : ownCodeRegister;
        record.oldValue = -static_cast<float>(eventCode);
        record.newValue = 0.0f;
        return record;
    }
    // The list is that of the event's own device, even in a shared log. Where it has no entry, the
    // bare event code serves as the register.
    const u16 entry = EventListEntry(d, eventCode);
    record.enronRegister = entry != 0 ? entry : eventCode;
    takeChangedValues(record, event, kind, keepsNoArchive(logType));
    return record;
}

void CEnronIfcApp::AppendEvent(u32 log, u32 capacity, const EventRecord& record)
{
    Device& owner = devices_[log];
    const std::string path = DevicePath("\\EnronIfcEvt{}.log", log);
    const u32 bytes = capacity * eventRecordSize; // in 32 bits: large capacities must not wrap
    // The file is kept at the full size of the ring, which gives each slot a fixed offset. One of
    // another size keeps the bytes that fit, and the rest is zeros.
    if (fileSizeOf(path) != bytes || !fileExists(path)) {
        std::vector<u8> sized(bytes);
        if (const auto kept = fileReadAll(path))
            std::copy_n(kept->begin(), std::min<size_t>(kept->size(), bytes), sized.begin());
        fileReplace(path, sized);
    }
    // Written before the position moves on and is saved: a stop in between leaves the slot
    // unclaimed, and the next event goes into it.
    fileWriteTo(path, bytesOf(record), (owner.writePosition % capacity) * eventRecordSize);
    owner.eventFlags |= 0x08;
    owner.writePosition = NextPosition(log, owner.writePosition);
    UpdatePendingCount(log);
    WriteDeviceFile(log);
}

// The host is given the records oldest first, each with its bytes in the wire's order once the slave has turned the
// whole block round.
u32 CEnronIfcApp::ReadEventBlock(u32 d, Bytes to)
{
    const u32 log = LogOf(d);
    // The order matters: the capacity may reset the positions, and the count may move
    // acknowledgedPosition past overwritten records. The block starts from the result.
    RefreshCapacity(log);
    UpdatePendingCount(log);
    Device* device = Dev(log);
    const u32 capacity = LogCapacity(log);
    if (!device || capacity == 0 || device->acknowledgedPosition == device->writePosition)
        return 0;
    const std::string path = DevicePath("\\EnronIfcEvt{}.log", log);
    u16 p = device->acknowledgedPosition;
    u32 count = 0;
    std::vector<u8> block;
    while (p != device->writePosition && count < recordsPerBlock) {
        EventRecord record{};
        if (fileReadFrom(path, writableBytesOf(record), (p % capacity) * eventRecordSize) != sizeof record)
            break;
        block.insert(block.end(), bytesOf(record).begin(), bytesOf(record).end());
        p = NextPosition(log, p);
        ++count;
    }
    if (to.size() < block.size())
        return 0;
    // Only sentPosition moves, so a host that has not acknowledged starts at the same record when
    // it reads again. A buffer that is too small has left it untouched.
    device->sentPosition = p;
    // Turning each record and then the whole block leaves the records in reverse order with their
    // bytes as stored: A B becomes B A. Once the slave has turned that round, A is first again and
    // the bytes of each record are reversed.
    for (u32 i = 0; i < count; ++i)
        std::reverse(block.begin() + i * eventRecordSize, block.begin() + (i + 1) * eventRecordSize);
    std::reverse(block.begin(), block.end());
    std::copy(block.begin(), block.end(), to.begin());
    WriteDeviceFile(log);
    return static_cast<u32>(block.size());
}

void CEnronIfcApp::AcknowledgeEvents(u32 d, bool value)
{
    const u32 log = LogOf(d);
    Device* device = Dev(log);
    if (!device)
        return;
    // A repeated acknowledgement finds the positions equal and changes nothing. The positions are
    // the log's, but the flag cleared is that of the device addressed.
    if (value && DeviceMeter(d) && device->acknowledgedPosition != device->sentPosition) {
        device->acknowledgedPosition = device->sentPosition;
        devices_[d].meterChanged = 0;
    }
    UpdatePendingCount(log);
    WriteDeviceFile(log);
}

u32 CEnronIfcApp::EventBlockSize(u32 d)
{
    const u32 log = LogOf(d);
    Device* device = Dev(log);
    if (!device)
        return 0;
    // The same walk and limit as in ReadEventBlock, without reading the file: three pending
    // records give 3 x eventRecordSize, if a block may hold that many.
    u32 count = 0;
    for (u16 p = device->acknowledgedPosition; p != device->writePosition && count < recordsPerBlock;
         p = NextPosition(log, p))
        ++count;
    device->eventBlockLength = static_cast<u16>(count * eventRecordSize);
    return device->eventBlockLength;
}

void CEnronIfcApp::OnMeterChanged(u32 d, u8 slot)
{
    Device* device = Dev(d);
    if (!device || slot == device->meterSlot || MeterFamily(getAppType(slot)) == 0)
        return;
    device->meterSlot = slot;
    // Forgotten first, so that RefreshCapacity takes the new run's capacity as learnt for the
    // first time and does not reset every device on the log. This device is then reset on its own.
    if (d < capacities_.size())
        capacities_[d] = 0;
    RefreshCapacity(d);
    ResetEventPositions(d);
    if (Device* again = Dev(d)) {
        again->meterChanged = 1;
        InitEventRegisterList(d, static_cast<u8>(d));
    }
}

// ---- The event register list

void CEnronIfcApp::InitEventRegisterList(u32 d, u8 group)
{
    const auto meter = DeviceMeter(d);
    const bool hasList = meter && std::find(std::begin(typesWithEventList), std::end(typesWithEventList),
                                            code(meter->type)) != std::end(typesWithEventList);
    // A type without a list gets an empty one: EventListEntry then gives 0, so events go out under
    // their bare codes, and WriteEventListEntry refuses.
    std::vector<u16> entries(hasList ? eventListLength : 0);
    for (const DefaultEntry& entry : defaultEventRegisters) {
        if (entry.code >= entries.size())
            continue;
        const u32 shift = entry.enronRegister >= firstFloatRegister ? floatRegistersPerDevice : otherRegistersPerDevice;
        entries[entry.code] =
            static_cast<u16>(entry.code == unshiftedCode ? entry.enronRegister : entry.enronRegister + group * shift);
    }
    std::vector<u8> bytes(entries.size() * sizeof(u16));
    for (size_t i = 0; i < entries.size(); ++i)
        store(Bytes(bytes).subspan(i * sizeof(u16)), entries[i]);
    fileReplace(DevicePath("\\EnronIfcEvtReg{}.cfg", d), bytes);
}

u16 CEnronIfcApp::EventListEntry(u32 d, u32 eventCode) const
{
    u16 entry = 0;
    // An entry lies at twice its code, code 13 at byte 26. A file that is missing or too short
    // reads as 0, which means no entry.
    if (eventCode >= eventListLength || fileReadFrom(DevicePath("\\EnronIfcEvtReg{}.cfg", d), writableBytesOf(entry),
                                                     eventCode * sizeof(u16)) != sizeof entry)
        return 0;
    return entry;
}

bool CEnronIfcApp::WriteEventListEntry(u32 d, u32 eventCode, u16 value)
{
    const std::string path = DevicePath("\\EnronIfcEvtReg{}.cfg", d);
    // The file is never grown here: the entry must already lie in it whole, so code 13 needs at
    // least 28 bytes.
    if (eventCode >= eventListLength || fileSizeOf(path) < (eventCode + 1) * sizeof(u16))
        return false;
    return fileWriteTo(path, bytesOf(value), eventCode * sizeof(u16)) == sizeof value;
}

} // namespace qd
