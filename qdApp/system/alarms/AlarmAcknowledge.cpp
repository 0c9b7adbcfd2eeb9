/*
 * Takes alarms from new through upload to acknowledged, and resets them. PrepareUpload sets
 * entries aside for the host; Acknowledge later settles just those, so alarms raised in between
 * stay pending. The methods only mark what has changed and leave the saving to others. Looking for
 * the report port drops the lock for a while.
 */
#include "comm/CommRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "platform/LetterCase.h"
#include "system/alarms/AlarmApp.h"

namespace qd {

void CramsApp::PrepareUpload()
{
    DropClearedEntries();
    state_.moveNewEntriesToUpload();
    stateChanged_ = true;
}

void CramsApp::DropClearedEntries()
{
    if (callOutCounter_ == callOutDue || config_.reportMode != AlarmReportMode::OnsetWhileActive)
        return;
    for (u8 index = 0; index < definitions_.size(); ++index) {
        if (definitions_[index].state == 0 && state_.dropPendingEntries(index)) {
            // The host will not get the dropped entries and so cannot acknowledge them; the alarm
            // is armed again here instead.
            definitions_[index].counter = AlarmDefinition::armed;
            definitionsChanged_ = true;
        }
    }
}

/// By the host, of the alarms that it has read.
void CramsApp::Acknowledge(u8 rearmKind)
{
    for (u32 n = 0; n < state_.upload.count; ++n) {
        AlarmDefinition* const definition = FindDefinition(state_.ring[state_.upload.position(n)].event.definition);
        if (definition && (rearmKind == rearmAll || definition->head.rearm == AlarmRearm{rearmKind}))
            definition->counter = AlarmDefinition::armed;
    }
    // Must follow the loop, which still needs the positions in the upload.
    state_.acknowledgeUpload();
    callOutCounter_ = 0;
    RestartUploadSequence();
}

void CramsApp::AcknowledgeOne(u32 index)
{
    if (index < definitions_.size() && std::exchange(state_.isNew[index], 0) != 0)
        stateChanged_ = true;
}

void CramsApp::ClearNewFlags()
{
    for (u8& flag : state_.isNew)
        if (std::exchange(flag, 0) != 0)
            stateChanged_ = true;
}

void CramsApp::ResetAlarm(u32 index)
{
    definitions_[index].reset();
    state_.previousPending[index] = std::exchange(state_.pending[index], AlarmStateBlock::noDefinition);
    stateChanged_ = true;
}

void CramsApp::ResetAlarmStates()
{
    ClearAlarms();
    RestartUploadSequence();
}

void CramsApp::ClearAlarms()
{
    state_.clearEntries();
    for (AlarmDefinition& definition : definitions_)
        definition.reset();
    callOutCounter_ = 0;
    stateChanged_ = true;
}

void CramsApp::RestartUploadSequence()
{
    // The lambda confines the unlocking: the lock is held again before state_ is touched. With no
    // port found, the sequence restarts at 0.
    const bool portKeepsIt = [this, port = FindReportPort()] {
        const AppUnlock unlock(*this);
        return port != 0 && regU16(CommRegister::uploadsUnderWay.in(port)) != 0;
    }();
    if (!portKeepsIt)
        state_.uploadSequence = 0;
    stateChanged_ = true;
}

u8 CramsApp::FindReportPort()
{
    // Copied, since the lock is dropped below while other apps are asked for their port names.
    const RegText name = config_.callOutPort;
    if (!config_.enabled || name.empty() || startsWithIgnoreCase(name, "none"))
        return 0;
    const AppUnlock unlock(*this);
    for (const u8 slot : slotsIn(AppCategory::Communication))
        if (equalsIgnoreCase(regString(CommRegister::portName.in(slot)), name))
            return slot;
    // Slot 0 belongs to the system app, so 0 can stand for no port.
    return 0;
}

} // namespace qd
