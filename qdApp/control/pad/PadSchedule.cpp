/*
 * Runs the pad's once-a-second pass, in which a group chooses at most one well to release. Under
 * the table lock and the app's lock it refreshes the groups' inputs, counts the open wells, lets
 * each free group choose, and last writes the releases. `releasePending` and `nextWellToOpen`, a
 * well number from 1, carry the choice to the release. The order matters, as the choice uses the
 * status and the counts of the same pass.
 */
#include "control/pad/PadApp.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"

namespace qd {

using namespace pad;

namespace {

constexpr u8 statusDisabled = 115;
constexpr u32 secondsBetweenSaves = 60;

/// Whether the value is past its limit on the side that the action names; never for any other action.
bool isPast(Side side, float value, float limit)
{
    switch (side) {
    case Side::Below: return value < limit;
    case Side::Above: return value > limit;
    default: return false;
    }
}

// Rules 0 and 1 test the level; 2 and 3 also need a change since the last scan. Under rule 3 an
// input of 1 after 0 restarts the group, but 1 after 1 does not.
bool mayRestart(u8 rule, u8 input, u8 previous)
{
    switch (rule) {
    case 0: return input == 0;
    case 1: return input != 0;
    case 2: return input == 0 && input != previous;
    case 3: return input != 0 && input != previous;
    default: return false;
    }
}

} // namespace

void CpadctlApp::OnSecond()
{
    // A resize holds the tables for a moment: this second is then skipped.
    if (!tables_.tryLockFor(0))
        return;
    {
        const AppLock lock(*this);
        passesBegun_ = true;
        if (settings_.enabled == 0)
            SetStatus(statusDisabled);
        else
            ScanInputs();
        // Asked again, as the scan drops the app's lock for its reads and the setting may have
        // changed meanwhile.
        if (settings_.enabled != 0)
            Schedule();
        // Counts passes, not clock time: a skipped second adds nothing. The save is also made
        // while the app is disabled.
        if (++secondsSinceSave_ >= secondsBetweenSaves) {
            SaveDirty();
            secondsSinceSave_ = 0;
        }
        if (settings_.enabled != 0)
            ApplyReleases();
        KeepTimers();
    }
    tables_.unlock();
}

template <class T>
std::optional<T> CpadctlApp::ReadOther(RegAddr address)
{
    // A null address gives no value, and the callers then keep the last reading.
    if (isNullRegAddr(address))
        return std::nullopt;
    const AppUnlock unlock(*this);
    return readRegisterAs<T>(address);
}

void CpadctlApp::WriteOther(RegAddr address, u8 value)
{
    if (isNullRegAddr(address))
        return;
    const AppUnlock unlock(*this);
    writeRegU8(address, value);
}

// The scan reads the groups' inputs and the wells' states. The tables stay in place while the app's lock is dropped,
// for the pad lock is held; their fields are read again after each call.

void CpadctlApp::ScanInputs()
{
    // Groups first: ScanGroup sets each open count to 0, and ScanWells then counts it up again.
    for (u32 g = 0; g < groups_.size(); ++g)
        ScanGroup(g);
    ScanWells();
}

void CpadctlApp::ScanGroup(u32 g)
{
    const u8 number = static_cast<u8>(g + 1);
    groups_[g].currentWellsOpen = 0;

    if (const auto value = ReadOther<float>(groups_[g].adrHold))
        groups_[g].holdValue = *value;
    Group& group = groups_[g];
    if (group.holdAction == Side::Below || group.holdAction == Side::Above) {
        // A group that is shut down stays so until its restart rule lets it go.
        const bool holds = isPast(group.holdAction, group.holdValue, group.holdLimit);
        if (holds && group.status == GroupStatus::Normal) {
            group.status = GroupStatus::OnHold;
            group.ready = 0;
            AddLog(Reason::OnHold, 0, number);
            MarkDirty(GroupsDirty);
        } else if (!holds && group.status == GroupStatus::OnHold) {
            group.status = GroupStatus::Normal;
            MarkDirty(GroupsDirty);
        }
    }
    group.lastHoldValue = group.holdValue;

    if (const auto value = ReadOther<float>(groups_[g].adrShutdown))
        groups_[g].shutdownValue = *value;
    // The status test makes the shutdown, with its log entry and close commands, happen once and
    // not on every pass that the value stays past its limit.
    if (isPast(groups_[g].shutdownAction, groups_[g].shutdownValue, groups_[g].shutdownLimit) &&
        groups_[g].status != GroupStatus::ShutDown)
        ShutdownGroup(g);
    groups_[g].lastShutdownValue = groups_[g].shutdownValue;

    if (const auto input = ReadOther<u8>(groups_[g].adrRestart))
        groups_[g].restartInput = *input;
    Group& restarting = groups_[g];
    if (restarting.status == GroupStatus::ShutDown &&
        mayRestart(restarting.restartAction, restarting.restartInput, restarting.previousRestartInput))
        RestartGroup(g);
    // Kept in every status, so an input that changed well before the shutdown is no change for
    // rules 2 and 3.
    groups_[g].previousRestartInput = groups_[g].restartInput;
}

void CpadctlApp::ScanWells()
{
    for (Well& well : wells_) {
        if (well.enable == 0) {
            well.status = WellStatus::Disabled;
            continue;
        }
        if (const auto open = ReadOther<u8>(well.adrOpen))
            well.open = *open;
        if (const auto ready = ReadOther<u8>(well.adrReady))
            well.ready = *ready;
        if (well.open != 0) {
            // Group numbers start at 1; a 0 or a number beyond the table counts nowhere.
            if (well.group >= 1 && well.group <= groups_.size())
                ++groups_[well.group - 1].currentWellsOpen;
            well.meas = 1;
            WriteOther(well.adrHold, 1);
        }
        well.status = well.open != 0 ? WellStatus::Open : well.ready != 0 ? WellStatus::Ready : WellStatus::Neither;
    }
}

void CpadctlApp::ShutdownGroup(u32 g)
{
    const u8 number = static_cast<u8>(g + 1);
    groups_[g].status = GroupStatus::ShutDown;
    groups_[g].ready = 0;
    AddLog(Reason::ShutDown, 0, number);
    MarkDirty(GroupsDirty);
    for (const Well& well : wells_)
        if (well.group == number)
            WriteOther(well.adrClose, 1);
}

void CpadctlApp::RestartGroup(u32 g)
{
    groups_[g].status = GroupStatus::Normal;
    groups_[g].ready = 1;
    AddLog(Reason::Restarted, 0, static_cast<u8>(g + 1));
    MarkDirty(GroupsDirty);
}

void CpadctlApp::Schedule()
{
    for (u32 g = 0; g < groups_.size(); ++g)
        ScheduleGroup(g);
}

void CpadctlApp::ScheduleGroup(u32 g)
{
    Group& group = groups_[g];
    group.atCapacity = group.currentWellsOpen >= group.maxWellsOpen;
    // The timer starts at 1 with a choice, and the pass that clears it chooses nothing. With a
    // limit of 5 it goes 2, 3, 4 and then 0 on the fourth pass after, so the next choice can come
    // on the fifth.
    if (group.timer != 0) {
        // A limit of 0 or 1 ends the wait at once.
        if (++group.timer >= group.limit)
            group.timer = 0;
        return;
    }
    if (group.atCapacity || group.status != GroupStatus::Normal || (group.sub != 0 && group.release != 0))
        return;

    const u32 count = static_cast<u32>(wells_.size());
    const u8 number = static_cast<u8>(g + 1);
    // The last choice is a number from 1, which read as an index from 0 is the well after it. Of 4
    // wells, after number 2 the search runs 3, 4, 1, 2; after number 4 it starts at the first.
    // Algorithm 0 starts at the first well each time.
    const u32 start = group.scheduleAlgorithm != 0 && group.nextWellToOpen < count ? group.nextWellToOpen : 0;
    for (u32 look = 0; look < count; ++look) {
        const u32 k = (start + look) % count;
        const Well& well = wells_[k];
        if (well.group != number || well.enable == 0 || well.ready == 0)
            continue;
        group.nextWellToOpen = static_cast<u8>(k + 1);
        group.ready = 1;
        group.release = 0;
        group.releasePending = 1;
        for (u32 w = 0; w < count; ++w)
            if (wells_[w].group == number)
                wells_[w].meas = w == k ? 1 : 0;
        group.timer = 1;
        MarkDirty(WellsDirty | GroupsDirty);
        return;
    }
}

void CpadctlApp::ApplyReleases()
{
    for (u32 g = 0; g < groups_.size(); ++g) {
        if (groups_[g].releasePending == 0)
            continue;
        // Cleared before the range check, so that a number outside the table is dropped and not
        // tried again every second.
        groups_[g].releasePending = 0;
        // The number may have been written, or come from a file: only a well of the table is released.
        const u32 chosen = groups_[g].nextWellToOpen;
        if (chosen < 1 || chosen > wells_.size())
            continue;
        Well& well = wells_[chosen - 1];
        well.hold = 0;
        well.releaseTime = nowSeconds();
        MarkDirty(WellsDirty);
        // This write drops the app's lock. `chosen` is a copy, so the log names the well that was
        // released even if the group's number changes meanwhile.
        WriteOther(wells_[chosen - 1].adrHold, 0);
        if (wells_[chosen - 1].subSchedule == 0)
            AddLog(Reason::Released, static_cast<u8>(chosen), static_cast<u8>(g + 1));
    }
}

} // namespace qd
