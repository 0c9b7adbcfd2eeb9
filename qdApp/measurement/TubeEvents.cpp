/*
 * Turns changes of registers, calibrations and checks into event records in the log file.
 * Everything goes through LogRegisterChange, which takes the app's lock and passes a change on as
 * one record, or as one for each flag bit that differs. WriteEventRecord queues the record, and
 * WriteWaitingEvents numbers and writes the queue oldest first. What has been written moves to a
 * second list, which NotifyInterfaceApps empties later to tell the interface apps, with the app's
 * lock released while it writes to them.
 */
#include "measurement/TubeApp.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"

namespace qd {
namespace {

/// The events of an input's calibration.
struct CalibrationEvents {
    TubeEvent mode;
    // Indexed from the lowest calibration point to the highest, which is not the order they are
    // logged in.
    TubeEvent points[5];
    TubeEvent zeroed; ///< only the first point was taken
    // Logged as both old and new value, so where the event is the shared Marker this number alone
    // tells which input was zeroed.
    float zeroedValue;
    TubeEvent bias;
    TubeEvent baseValue;
};

constexpr CalibrationEvents calibrationEventsOf(TubeInput input)
{
    using enum TubeEvent;
    // The rows stand in the order of TubeInput's values, since the input is the index.
    constexpr CalibrationEvents events[] = {
        {DpCalMode,
         {DpCalLow, DpCalMidLow, DpCalMid, DpCalMidHigh, DpCalHigh},
         Marker,
         EventMarker::dpZeroed,
         DpBias,
         DpBaseValue},
        {PressureCalMode,
         {PressureCalLow, PressureCalMidLow, PressureCalMid, PressureCalMidHigh, PressureCalHigh},
         Marker,
         EventMarker::pressureZeroed,
         PressureBias,
         PressureBaseValue},
        {TemperatureCalMode,
         {TemperatureCalLow, TemperatureCalMidLow, TemperatureCalMid, TemperatureCalMidHigh, TemperatureCalHigh},
         TemperatureZero,
         0,
         TemperatureBias,
         TemperatureBaseValue},
    };
    return events[static_cast<size_t>(input)];
}

/// The value of a flag bit's event.
struct FlagBitValue {
    // The event's own bit as 0 or 1, while wholeByte holds all eight as they stood at that moment.
    u8 bit;
    u8 wholeByte;
};

} // namespace

void CtubeApp::LogRegisterChange(TubeEvent code, EventValue oldValue, EventValue newValue)
{
    AppLock lock(*this);
    // Codes above FlagRegisters stand for a whole byte of flags, which is split into one event for
    // each changed bit.
    if (code > TubeEvent::FlagRegisters)
        LogFlagBitChanges(code, oldValue.as<u8>(), newValue.as<u8>());
    else
        WriteEventRecord(code, oldValue, newValue);
}

void CtubeApp::OnLoggedChange(const RegisterChange& change)
{
    // The requests are raised before the code is tested and logged; a change whose code is None
    // raises none and leaves no record.
    const auto code = static_cast<TubeEvent>(change.event);
    if (code == TubeEvent::OrificeDiameter || code == TubeEvent::PipeDiameter || code == TubeEvent::FbCalculation)
        data_.requests.recalculateFb = 1;
    if (code == TubeEvent::MeterFactorSelect)
        data_.requests.resetVolume = data_.requests.forceClose = 1;
    if (code != TubeEvent::None)
        LogRegisterChange(code, EventValue::of(change.oldValue), EventValue::of(change.newValue));
}

/// In the order of the bits' codes. Each record shows the whole byte just before and just after its own bit changed.
void CtubeApp::LogFlagBitChanges(TubeEvent code, u8 oldBits, u8 newBits)
{
    // Moves from the old byte to the new one bit at a time. From 0x01 to 0x06, with codes that go
    // up with the bits, the records show 0x01 to 0x00, 0x00 to 0x02 and 0x02 to 0x06.
    u8 running = oldBits;
    const auto logBit = [&](TubeEvent event, u8 mask) {
        // Tested against the running byte, so a bit that was already logged is not logged again.
        if (((running ^ newBits) & mask) == 0)
            return;
        const FlagBitValue before{(running & mask) != 0, running};
        running ^= mask;
        WriteEventRecord(event, before, FlagBitValue{(running & mask) != 0, running});
    };

    // The table has room for this event under one register only.
    if (code == TubeEvent::LinearOptions)
        logBit(TubeEvent::AttachedToStream, static_cast<u8>(MeterOption::AttachedToStream));
    // The distance from FlagRegisters is the register's number in the code table, and the rows
    // with that number name its bits.
    const int id = static_cast<int>(code) - static_cast<int>(TubeEvent::FlagRegisters);
    for (u16 k = 1; k < TubeEventCodeTable::size; ++k)
        if (const auto row = TubeEventCodeTable::row(TubeEvent{k}); row.registerId == id)
            logBit(TubeEvent{k}, row.mask);
}

/// Some events cut the log period short. The first of them to do so is marked.
Flags<EventFlag> CtubeApp::GetEventCloseFlag(TubeEvent code, EventValue oldValue, EventValue newValue)
{
    // The clock may be set forward or back, so the two times are sorted before the elapsed period
    // is tested. For other codes the pair is not used.
    const auto [earlier, later] = std::minmax({oldValue.as<LocalSeconds>(), newValue.as<LocalSeconds>()});
    const bool closes = code == TubeEvent::ContractHour || code == TubeEvent::VolumeReset ||
                        code == TubeEvent::WakeUp || code == TubeEvent::Sleep || code == TubeEvent::LogReset ||
                        (code == TubeEvent::ClockSet && periodElapsed(later, earlier, config_.logPeriod));
    Flags<EventFlag> flags{};
    // The exchange runs only for an event that closes the period. The first finds 0, leaves 1 and
    // is marked; later ones find 1 and stay unmarked until the request is cleared.
    flags.set(EventFlag::ClosesLogPeriod, closes && !std::exchange(data_.requests.forceClose, 1));
    return flags;
}

bool CtubeApp::WriteEventRecord(TubeEvent code, EventValue oldValue, EventValue newValue)
{
    TubeEventRecord record{};
    // A clock change is stamped with the time before it.
    record.time = code == TubeEvent::ClockSet ? oldValue.as<LocalSeconds>() : nowSeconds();
    // This call can raise forceClose, so it must be made just once for each record.
    record.flags = GetEventCloseFlag(code, oldValue, newValue);
    record.code = code;
    record.oldValue = oldValue;
    record.newValue = newValue;

    saveNeeded_ = true;
    if (unwrittenEvents_.size() >= config_.eventCapacity)
        unwrittenEvents_.erase(unwrittenEvents_.begin()); // the newer ones would overwrite it in the file
    unwrittenEvents_.push_back(record);
    // False means that the record is still queued, not that it is lost.
    return WriteWaitingEvents();
}

/// An event that the file does not take waits for the next try, and gets its number only when it is written.
bool CtubeApp::WriteWaitingEvents()
{
    while (!unwrittenEvents_.empty()) {
        const RecordRing ring = Ring(TubeFile::EventRecords);
        // The number goes into a copy. If the write fails, the queued original has none and the
        // sequence has not moved, so the next try uses the same number.
        TubeEventRecord record = unwrittenEvents_.front();
        record.sequence = ring.numbers().next(data_.eventSequence);
        seal(record);
        // A ring that is to be emptied with the next save exists as an image in memory that will
        // replace the whole file. The record goes into that image, because the save would wipe it
        // from the file.
        if (FileWrite* const emptied = EmptiedRing(TubeFile::EventRecords))
            copyBytes(Bytes(emptied->bytes).subspan(ring.offsetOf(record.sequence), sizeof record), bytesOf(record));
        else if (!ring.write(bytesOf(record)))
            return false;
        unwrittenEvents_.erase(unwrittenEvents_.begin());
        CountEvent(record.sequence);
        untoldEvents_.push_back(record);
        saveNeeded_ = true;
    }
    return true;
}

void CtubeApp::CountEvent(u16 sequence)
{
    data_.eventSequence = sequence;
    // The sum is made in 32 bits and stops at the capacity, since the ring holds no more: with a
    // capacity of 240, the count stays 240 after the 241st event.
    data_.eventsWritten = static_cast<u16>(std::min<u32>(data_.eventsWritten + 1u, config_.eventCapacity));
}

/// Without the lock, since the interface apps read runs under their own.
void CtubeApp::NotifyInterfaceApps()
{
    constexpr u32 eventNoticeArray = 101;

    // Whoever is at it already, or else the next file pass, takes the newer events along.
    if (tellingEvents_.depth() > 0 || !tellingEvents_.tryLockFor(0))
        return;
    const std::lock_guard telling(tellingEvents_, std::adopt_lock);

    std::vector<TubeEventRecord> events;
    {
        AppLock lock(*this);
        // Swapping keeps the lock short, and events written during the notices collect in the
        // emptied list for the next call.
        events.swap(untoldEvents_);
    }
    for (const TubeEventRecord& record : events)
        for (const u8 slot : slotsOfType(AppType::EnronInterface))
            writeRegisterV(slot, eventNoticeArray, 0, TubeEventNotice{Slot(), record});
}

void CtubeApp::ShareInputSetting(TubeEvent code, const CalibrationCheck& check)
{
    if (code == TubeEvent::PressureCheck)
        LogCheckOnRunsSharing(TubeInput::Pressure, code, check);
    else if (code == TubeEvent::TemperatureCheck)
        LogCheckOnRunsSharing(TubeInput::Temperature, code, check);
}

void CtubeApp::LogCheckOnRunsSharing(TubeInput input, TubeEvent code, const CalibrationCheck& check)
{
    // Read while the lock is still held. It is then given up, so that this run's lock is not held
    // while another's is awaited; two runs doing this at once could otherwise block each other.
    const RegAddr source = InputSource(input);
    AppUnlock unlock(*this);
    for (const u8 slot : slotsIn(AppCategory::Measurement)) {
        const auto run = getAppAs<CtubeApp>(slot);
        if (!run || (input == TubeInput::Primary && run->GetType() != GetType()))
            continue;
        AppLock lock(*run);
        if (run->InputSource(input) == source)
            run->LogFloatChange(input, code, check);
    }
}

/// Events show pressures as absolute.
float CtubeApp::EventOffset(TubeInput input) const
{
    // A gauge pressure of 100 with an offset of 14.7 is logged as 114.7; other inputs and absolute
    // pressures get 0.
    return input == TubeInput::Pressure && data_.pressure.status.has(InputStatus::Gauge) ? GaugeOffset() : 0;
}

void CtubeApp::LogFloatChange(TubeInput input, TubeEvent code, const CalibrationCheck& check)
{
    const float readings[] = {PrimaryReading(), data_.pressure.asRead, data_.temperature.asRead};
    // A check that brings no reading takes the run's own latest one, so runs that share a source
    // may log different readings against the same reference.
    const float reading = check.reading.value_or(readings[static_cast<size_t>(input)]);
    LogRegisterChange(code, reading + EventOffset(input), check.reference + EventOffset(input));
}

bool CtubeApp::LogCalibrationChecks(const CalibrationChecksRequest& request)
{
    constexpr TubeEvent codes[] = {TubeEvent::DpCheck, TubeEvent::PressureCheck, TubeEvent::TemperatureCheck,
                                   TubeEvent::DpCheckUnderPressure};
    const auto kind = static_cast<size_t>(request.kind);
    // An unknown kind is refused before anything is logged.
    if (kind >= std::size(codes))
        return false;
    // Checks under pressure are logged on this run alone, with the pair as given; the other kinds
    // go through ShareInputSetting.
    for (const auto& [first, second] : request.pairs)
        if (codes[kind] == TubeEvent::DpCheckUnderPressure)
            LogRegisterChange(codes[kind], first, second);
        else
            ShareInputSetting(codes[kind], {first, second});
    return true;
}

bool CtubeApp::LogInputChange(const InputCalibrationChange& change)
{
    // The first match ends the search, so if both inputs had the same source, only the pressure
    // would be logged. False tells the caller that neither uses the changed input.
    for (const TubeInput input : {TubeInput::Pressure, TubeInput::Temperature})
        if (InputSource(input) == change.input) {
            LogCalibration(input, change);
            return true;
        }
    return false;
}

void CtubeApp::LogCalibration(TubeInput input, const InputCalibrationChange& change)
{
    using Bit = InputCalibration::Bit;
    // Logs low, high, mid-high, mid, mid-low.
    constexpr size_t pointOrder[] = {0, 4, 3, 2, 1};
    const CalibrationEvents events = calibrationEventsOf(input);
    const InputCalibration& before = change.previous;
    const InputCalibration& after = change.current;

    if (before.state.has(Bit::Factory) != after.state.has(Bit::Factory))
        LogRegisterChange(events.mode, u32{before.state.has(Bit::Factory)}, u32{after.state.has(Bit::Factory)});
    for (const size_t point : pointOrder)
        if (after.state.has(static_cast<Bit>(static_cast<u32>(Bit::Point1) << point)))
            LogRegisterChange(events.points[point], before.applied[point] + EventOffset(input),
                              after.applied[point] + EventOffset(input));
    // Of all the point bits only the first is set, so the calibration was a zeroing.
    if ((after.state & Bit::Points) == Bit::Point1)
        LogRegisterChange(events.zeroed, events.zeroedValue, events.zeroedValue);
    // A bias is logged only if it moved the base value, whereas a base value that was set is
    // logged even when it stayed the same.
    if (after.state.has(Bit::Bias) && before.baseValue != after.baseValue)
        LogRegisterChange(events.bias, before.baseValue, after.baseValue);
    if (after.state.has(Bit::BaseValue))
        LogRegisterChange(events.baseValue, before.baseValue, after.baseValue);
}

} // namespace qd
