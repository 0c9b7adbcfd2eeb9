/*
 * Decides, one step at a time, which request a pump's drive gets next, builds its block and books
 * the outcome. A step tries its sources in a fixed order, from start-up writes to the interval
 * group, and returns at the first block built. Building notes the awaited request and whether it
 * is a write; onStatus decides by both whether to decode the answer, so a status must come in
 * before the next block is built. Without tables from select, a step sends nothing. Failures in a
 * row are counted until the drive is declared lost.
 */
#include "devices/pump/PumpPoller.h"

#include "devices/pump/PumpSettings.h"

#include <algorithm>
#include <utility>

namespace qd::pump {
namespace {

constexpr u8 resetOnStatus[] = {1, 4}; ///< statuses that send a drive back through its start-up writes

// The reader holds access by reference, so it must not outlive the call it is passed to.
PumpWriteMap::Reader readerOf(PumpRegisterAccess& access)
{
    return [&access](u8 array, u16 index) { return access.read(array, index); };
}

/// Whether a value row fills one of the pump's scale factors (its settings, array 104 of group 0).
bool isScaleFactor(const PumpDecodeEntry& value)
{
    constexpr u16 factors[] = {SettingFloat::scale1, SettingFloat::scale2, SettingFloat::scale3, SettingFloat::scale4,
                               SettingFloat::scale5};
    return value.array == 104 && std::ranges::find(factors, value.index) != std::end(factors);
}

/// The next position of a group, back to its first after its last.
u8 advance(u8 position, u8 first, u8 size)
{
    // With first 5 and size 3 the positions run 5, 6, 7 and then 5 again, as 7 + 1 reaches 5 + 3.
    return position + 1 >= first + size ? first : static_cast<u8>(position + 1);
}

} // namespace

void PumpPoller::select(const DriveTables& driveTables)
{
    tables = &driveTables;
    writeMap.build(driveTables);
    const PumpPollSchedule& s = driveTables.schedule;
    fastPosition = s.fastFirst;
    backgroundPosition = s.backgroundFirst;
    intervalPosition = s.intervalFirst;
    startupPosition = s.startupFirst;
    // restartStartup reads the tables and only ever sets this flag, so it is cleared here for a
    // type without start-up rows.
    startupActive = false;
    restartStartup();
    lastSent = 0;
    writeResume = 0;
    std::fill(std::begin(status), std::end(status), noStatusYet);
}

// Only a type that has a start-up sequence runs one: a restart of an empty one would send rows past the table.
void PumpPoller::restartStartup()
{
    if (!tables || tables->schedule.startupSize == 0)
        return;
    startupActive = true;
    startupPosition = tables->schedule.startupFirst;
}

const PollRequest* PumpPoller::step(u8 controlMode, u16 disableMask, bool commandPending, const RequestTarget& target,
                                    PumpRegisterAccess& access)
{
    if (!tables || tables->schedule.rowCount == 0)
        return nullptr;
    const PumpPollSchedule& s = tables->schedule;
    // Pending writes need only a mode other than off, and a test request needs test mode; the
    // table's groups and the primary write need one of these two.
    const bool modeOk = controlMode == ControlMode::manual || controlMode == ControlMode::automatic;
    const auto sent = [&](u32 n, bool read) {
        lastSent = static_cast<u8>(n);
        ++(read ? readsBuilt : othersBuilt);
        return &block;
    };

    if (startupActive && modeOk) {
        const u32 n = startupPosition + 1u;
        const bool built = allowed(n, disableMask) && buildTableWrite(n, target, access);
        // The position moves on even when the row is disabled or can't be built, so such a row is
        // skipped and can't hold up the sequence.
        if (++startupPosition >= s.startupFirst + s.startupSize) {
            startupActive = false;
            startupPosition = s.startupFirst;
        }
        if (built)
            return sent(n, false);
    }
    if (primaryArmed && s.primaryWrite != 0 && modeOk) {
        const u32 n = s.primaryWrite + 1u;
        if (allowed(n, disableMask)) {
            // Disarmed before the build, because buildTableWrite arms it again if the row carries
            // armsPrimary. While the mask disables the row, it stays armed.
            primaryArmed = false;
            if (buildTableWrite(n, target, access))
                return sent(n, false);
        }
    }
    if (writeDue && controlMode != ControlMode::off) {
        writeDue = false;
        if (allowed(1, disableMask) && buildPendingWrite(target, access))
            return sent(1, false);
    }
    if (alternate == 0 && modeOk && s.fastSize != 0) {
        // Fast and background requests are both numbered from fastFirst, starting at 2, since 0 is
        // the command and 1 the pending write. With fastFirst 4, position 6 is request 4.
        const u32 n = fastPosition - s.fastFirst + 2u;
        const bool built = allowed(n, disableMask) && buildRead(n, target);
        fastPosition = advance(fastPosition, s.fastFirst, s.fastSize);
        if (built) {
            // The next step that gets this far skips the fast group, which leaves a turn to the
            // slower groups.
            alternate = 1;
            return sent(n, true);
        }
    } else if (alternate != 0) {
        --alternate;
    }
    if (testRequest != 0 && controlMode == ControlMode::test) {
        // Taken once: a test request that is disabled or has no row is dropped, not tried again.
        const u32 n = std::exchange(testRequest, 0);
        if (allowed(n, disableMask) && buildRead(n, target))
            return sent(n, true);
    }
    // The command's words wait for the write step; the pass goes on to the groups, which a command that some drive
    // types keep pending would otherwise keep from their turns.
    if (commandDue && controlMode != 0 && commandPending) {
        commandDue = false;
        if (allowed(0, disableMask) && access.command() > 0) {
            lastSent = 0;
            ++othersBuilt;
        }
    }
    if (backgroundDue && modeOk && s.backgroundSize != 0) {
        backgroundDue = false;
        const u32 n = backgroundPosition - s.fastFirst + 2u;
        const bool built = allowed(n, disableMask) && buildRead(n, target);
        backgroundPosition = advance(backgroundPosition, s.backgroundFirst, s.backgroundSize);
        if (built)
            return sent(n, true);
    }
    if (intervalDue && s.intervalSize != 0 && modeOk) {
        intervalDue = false;
        const u32 n = intervalPosition + 1u;
        intervalPosition = advance(intervalPosition, s.intervalFirst, s.intervalSize);
        if (allowed(n, disableMask)) {
            const PumpRequestEntry* row = tables->request(n);
            // This group may mix reads and writes, so the row's flag picks the builder and the
            // counter.
            const bool asWrite = row && (row->flags & RowFlag::groupWrite) != 0;
            if (asWrite ? buildTableWrite(n, target, access) : buildRead(n, target))
                return sent(n, !asWrite);
        }
    }
    return nullptr;
}

bool PumpPoller::buildRead(u32 n, const RequestTarget& target)
{
    const PumpRequestEntry* row = tables->request(n);
    if (!row || row->count == 0)
        return false;
    block = pumpReadBlock(*row, n, target);
    awaited = static_cast<u8>(n);
    writeTypeAwaited_ = false;
    return true;
}

bool PumpPoller::buildTableWrite(u32 n, const RequestTarget& target, PumpRegisterAccess& access)
{
    const PumpRequestEntry* row = tables->request(n);
    if (!row || row->count == 0)
        return false;
    if ((row->flags & RowFlag::armsPrimary) != 0)
        primaryArmed = true;
    std::vector<u16> words;
    if ((row->flags & RowFlag::constantData) != 0) {
        if (row->count > tables->constantWords)
            return false;
        words.assign(row->count, 0);
    } else {
        auto taken = writeMap.takeRow(*row, row->count, readerOf(access), access.scaleFactors());
        if (!taken)
            return false;
        words = std::move(*taken);
    }
    block = pumpWriteBlock(*row, n, target, row->start, words);
    awaited = static_cast<u8>(n);
    writeTypeAwaited_ = true;
    return true;
}

bool PumpPoller::buildPendingWrite(const RequestTarget& target, PumpRegisterAccess& access)
{
    const auto run = writeMap.takePending(writeResume, target.byteWide, readerOf(access), access.scaleFactors());
    if (!run || run->requestRow >= tables->requests.size())
        return false;
    const PumpRequestEntry& row = tables->requests[run->requestRow];
    if ((row.flags & RowFlag::armsPrimary) != 0)
        primaryArmed = true;
    block = pumpWriteBlock(row, 1, target, run->firstRegister, run->words);
    // Request 1 stands for the pending writes of whichever row, so their outcome is booked in slot
    // 1.
    awaited = 1;
    writeTypeAwaited_ = true;
    return true;
}

bool PumpPoller::onStatus(u32 n, u8 s, u32 now, PumpRegisterAccess& access)
{
    if (n >= std::size(status))
        return false;
    status[n] = s;
    // Slots 20 to 39 hold the failures of requests 0 to 19; a status reported for one of them is
    // just stored.
    if (n >= requestSlots)
        return true;
    if (s == 0) {
        ++counters[n];
        times[n] = now;
        failures = 0;
        commState = communicating;
        if (!writeTypeAwaited_ && awaited > 1)
            decodeAnswer(access);
        return true;
    }
    // Six failures in a row only count up, and the seventh declares the loss. The count then stays
    // at 6, so each further failure takes the other branch until a success sets it to 0.
    if (failures < failuresBeforeLoss) {
        if (std::ranges::find(resetOnStatus, s) != std::end(resetOnStatus))
            restartStartup();
        // A drive that never answered stays "not yet known" until the loss is declared.
        ++failures;
    } else {
        if (commState != commLost)
            access.logEvent(commFailEvent);
        commState = commLost;
        restartStartup();
        // This wipes status[n] as well; the failure itself is kept in slot 20 + n below.
        std::fill(status, status + requestSlots, noStatusYet);
    }
    ++(writeTypeAwaited_ || awaited <= 1 ? writeFailures : readFailures);
    ++counters[requestSlots + n];
    times[requestSlots + n] = now;
    status[requestSlots + n] = s;
    return true;
}

void PumpPoller::decodeAnswer(PumpRegisterAccess& access)
{
    const PumpRequestEntry* row = tables ? tables->request(awaited) : nullptr;
    if (!row)
        return;
    // Each pass fetches the scale factors when it starts, so the second sees those the first has
    // just stored. The drive check comes last, as it works on stored values.
    decodeRows(*row, access, true);
    decodeRows(*row, access, false);
    if ((row->flags & RowFlag::driveCheck) != 0)
        access.driveTypeCheck(awaited);
}

// One pass over the answer: the rows that fill a scale factor, or all the others.
void PumpPoller::decodeRows(const PumpRequestEntry& row, PumpRegisterAccess& access, bool factors)
{
    const ScaleFactors scale = access.scaleFactors();
    u32 pointer = row.rawBase;
    // A loopback's answer carries no values for the raw words: the host takes it only when it echoes the test word.
    const bool loopback = static_cast<ModbusFunction>(row.function) == ModbusFunction::Diagnostics;
    for (const PumpDecodeEntry& value : tables->valuesOf(row)) {
        const u32 taken = wordsTaken(value);
        if (value.array >= 100 && value.array <= 104 && isScaleFactor(value) == factors) {
            std::vector<u16> words(std::max<u32>(taken, 3));
            for (u32 i = 0; i < words.size(); ++i)
                words[i] = loopback ? (pointer == row.rawBase && i == 0 ? loopbackWord : 0)
                                    : access.rawWord(rawWordItem(pointer, i));
            if (const auto results = decodeValue(value, words, scale))
                for (u32 k = 0; k < results->size(); ++k)
                    access.store(value.array, static_cast<u16>(value.index + k), (*results)[k]);
        }
        // The pointer also moves past rows that belong to the other pass, which keeps both in
        // step. A sameWord row leaves it in place: from 10, a one-word row with that flag and a
        // two-word row after it both start at 10, and the next row at 12.
        if ((value.format & ValueFormat::sameWord) == 0)
            pointer += taken;
    }
}

} // namespace qd::pump
