/*
 * Answers register reads and writes that address a pump by number, and describes those registers
 * in one table. The handlers for a pump first have At split the index; no such pump means no value
 * or a refused write. They then use the pump's config, log or poller directly, except that a
 * written request status goes through the poller and may decode a whole answer. Changing the pump
 * count or the log length replaces storage, so both pause polling meanwhile.
 */
#include "devices/pump/PumpApp.h"
#include "devices/pump/PumpSettings.h"
#include "framework/RegisterTable.h"
#include "framework/TextRegisters.h"
#include "qdCommon/Numbers.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <cmath>

/// \file
/// The register table of the pumps, and the registers besides the values: texts, sources and targets, raw words,
/// request status and times, the event log, and the number of pumps.

namespace qd {
namespace {

namespace Setting = pump::Setting;
namespace StateByte = pump::StateByte;

// A text's place is its code, here and in the lists below: run state 2 reads STOP+Delay. A text
// inserted in the middle would shift the ones after it.
constexpr std::string_view runStateTexts[] = {"STOP", "RUN", "STOP+Delay", "RUN+Delay"};
constexpr std::string_view faultStateTexts[] = {"OK", "FAULT", "FAULT+delay"};
constexpr std::string_view switchTexts[] = {"MAN", "AUTO"};
constexpr std::string_view modeTexts[] = {"OFF", "MAN", "AUTO", "TEST"};
// The texts as the screens have always shown them, which is not always what the code means.
constexpr std::string_view eventTexts[] = {"ok",      "Water Level", "SP",          "Current",   "Flow",
                                           "Time",    "Salt Water",  "External",    "Cool Down", "TOD",
                                           "Restart", "Com Fail",    "Clear Fault", "Pump Fault"};

std::string_view textOf(std::span<const std::string_view> list, u32 n)
{
    // A code past the list still gives a text, so an unexpected state byte does not make the
    // register unreadable.
    return n < list.size() ? list[n] : "???";
}

} // namespace

// An index past the last pump yields nothing, which callers must check before they use the
// pointer. With 1000 indexes per pump, 2104 gives p 2 and inPump 104, and a caller asking for
// groups gets group 1, item 4. The pointer leads into pumps_, so it must not be kept while that
// table is rebuilt.
std::optional<CpumpApp::Item> CpumpApp::At(u32 index, bool byGroup)
{
    const u32 p = index / pump::indexesPerPump;
    if (p >= pumps_.size())
        return std::nullopt;
    const u32 inPump = index % pump::indexesPerPump;
    Item item{&pumps_[p], p, static_cast<u8>(inPump / 100), static_cast<u16>(inPump % 100), static_cast<u16>(inPump)};
    if (!byGroup)
        item.group = 0;
    return item;
}

std::optional<std::string> CpumpApp::ReadText(u32 index)
{
    const std::optional<Item> at = At(index, true);
    if (!at)
        return std::nullopt;
    const Pump& pump = *at->pump;
    const u16 i = at->item;
    if (at->group == 1) {
        if (i > pump.config.bytes[Setting::requestNameCount])
            return std::nullopt;
        // Without a selected drive type there are no tables, and an empty list stands in. A name
        // that the list lacks still reads as a text, not as a missing register.
        const auto names = pump.poller.tables ? pump.poller.tables->names : std::span<const std::string_view>{};
        return std::string(i < names.size() ? names[i] : "");
    }
    if (at->group != 0)
        return std::nullopt;
    const u8 runState = pump.state.bytes[StateByte::runState];
    switch (i) {
    case 0: return std::string(pump.config.name.view());
    case 1: return std::string(textOf(runStateTexts, runState));
    case 2: return std::string(textOf(faultStateTexts, pump.state.bytes[StateByte::faultState]));
    case 3: return std::string(textOf(switchTexts, pump.config.bytes[Setting::runSwitch]));
    case 4: return std::string(textOf(modeTexts, pump.config.bytes[Setting::controlMode]));
    // The newest entry: code 13, which the poller logs when a drive is lost, shows as Pump Fault,
    // and a log without events shows ok.
    case 5: return std::string(textOf(eventTexts, pump.log.at(0).code));
    default: break;
    }
    if (i >= 10 && i < 20)
        return std::string(textOf(runStateTexts, i - 10u));
    if (i >= 20 && i < 30)
        return std::string(textOf(faultStateTexts, i - 20u));
    if (i >= 30 && i < 40)
        return std::string(textOf(switchTexts, i - 30u));
    if (i >= 40 && i < 50)
        return std::string(textOf(modeTexts, i - 40u));
    if (i >= 50 && i < 70)
        return std::string(textOf(eventTexts, i - 50u));
    return std::nullopt;
}

bool CpumpApp::WriteName(u32 index, std::string_view name)
{
    const std::optional<Item> at = At(index, true);
    // Only the first index of a pump takes a text; state texts and request names are refused.
    if (!at || at->inPump != 0)
        return false;
    at->pump->config.name = name;
    WritePumpFile(at->p);
    return true;
}

std::optional<RegAddr> CpumpApp::ReadAddress(u32 index)
{
    const std::optional<Item> at = At(index, true);
    // The bound is on inPump, not item: addresses run on through the groups, so place 104 is group
    // 1, item 4.
    if (!at || at->inPump >= at->pump->config.addresses.size())
        return std::nullopt;
    return at->pump->config.addresses[at->inPump];
}

bool CpumpApp::WriteAddress(u32 index, RegAddr address)
{
    const std::optional<Item> at = At(index, true);
    if (!at || at->inPump >= at->pump->config.addresses.size())
        return false;
    at->pump->config.addresses[at->inPump] = address;
    WritePumpFile(at->p);
    return true;
}

std::optional<u16> CpumpApp::ReadRaw(u32 index)
{
    const std::optional<Item> at = At(index, false);
    if (!at)
        return std::nullopt;
    return at->pump->raw[at->item];
}

// An answer's words have to be written before its status, since a status of 0 can make the poller
// decode them at once.
bool CpumpApp::WriteRaw(u32 index, u16 word)
{
    const std::optional<Item> at = At(index, false);
    if (!at)
        return false;
    at->pump->raw[at->item] = word;
    return true;
}

std::optional<u8> CpumpApp::ReadStatus(u32 index)
{
    const std::optional<Item> at = At(index, false);
    if (!at || at->item >= std::size(at->pump->poller.status))
        return std::nullopt;
    return at->pump->poller.status[at->item];
}

bool CpumpApp::WriteStatus(u32 index, u8 status)
{
    const std::optional<Item> at = At(index, false);
    if (!at)
        return false;
    Pump& pump = *at->pump;
    Access access(*this, at->p);
    // The range is checked in onStatus, which refuses items above 39. Only items 0 to 19 change
    // the counters and the communication state.
    return pump.poller.onStatus(at->item, status, nowSeconds(), access);
}

std::optional<u32> CpumpApp::ReadRequestLong(u8 array, u32 index)
{
    const std::optional<Item> at = At(index, false);
    if (!at || at->item >= std::size(at->pump->poller.times))
        return std::nullopt;
    const pump::PumpPoller& poller = at->pump->poller;
    // Times and counters have 40 places each, so the check against times covers both. Items 0 to
    // 19 belong to successes, 20 to 39 to failures.
    return array == PumpArray::requestTimes ? poller.times[at->item] : poller.counters[at->item];
}

bool CpumpApp::WriteRequestLong(u8 array, u32 index, u32 value)
{
    const std::optional<Item> at = At(index, false);
    if (!at || at->item >= std::size(at->pump->poller.times))
        return false;
    pump::PumpPoller& poller = at->pump->poller;
    (array == PumpArray::requestTimes ? poller.times : poller.counters)[at->item] = value;
    // Times and counts only start the save delay, while a new name or address is written to the
    // pump's file at once.
    StartSaveDelay(*at->pump);
    return true;
}

std::optional<u8> CpumpApp::ReadEventCode(u32 index)
{
    const std::optional<Item> at = At(index, false);
    // The log holds one entry more than its length: with 25, item 24 is the last that reads here.
    if (!at || at->item >= eventLogLength_)
        return std::nullopt;
    return at->pump->log.at(at->item).code;
}

std::optional<u32> CpumpApp::ReadEventTime(u32 index)
{
    const std::optional<Item> at = At(index, false);
    if (!at || at->item >= eventLogLength_)
        return std::nullopt;
    return at->pump->log.at(at->item).time;
}

// The pump table starts again from the defaults and the files; what waits for the save delay is saved first, and
// the host, which holds a copy of the request in flight, is kept from fetching the next one meanwhile.
bool CpumpApp::WriteCount(u8 count)
{
    // Refused before polling is paused or anything is saved, so a count out of range changes
    // nothing.
    if (count > mostPumps)
        return false;
    const bool polling = PollEnabled();
    SetPollEnabled(false);
    SaveWaitingPumps();
    // Copied out first, because AllocPumps replaces the pumps that hold these hours.
    std::vector<u32> rolledAt;
    for (const Pump& pump : pumps_)
        rolledAt.push_back(pump.state.rolledAt);
    AllocPumps(count);
    // A pump whose day was rolled over in this contract hour keeps that.
    for (u32 p = 0; p < std::min<size_t>(rolledAt.size(), pumps_.size()); ++p)
        TakeBackRollover(pumps_[p], rolledAt[p], nowSeconds() / secondsPerHour);
    // The statistics started again: a cut must not bring back the old ones.
    KeepStatisticsInBattery();
    // Put back as it was, not switched on: polling that was off before stays off.
    SetPollEnabled(polling);
    WriteAppData();
    return true;
}

// Takes any u8, so no length is refused; 0 selects the default.
bool CpumpApp::WriteLogLength(u8 length)
{
    const bool polling = PollEnabled();
    SetPollEnabled(false);
    AllocEventLogs(length);
    SetPollEnabled(polling);
    WriteAppData();
    return true;
}

namespace {

/// Every register of a pump: pump times 1000 plus group times 100 plus item.
RegisterRow pumpRegisters(std::string name)
{
    return anyReg(std::move(name) + "; pump x 1000 + group x 100 + item, groups settings, state, drive settings, "
                                    "drive values");
}

RegisterRow perRequest(std::string name)
{
    return anyReg(std::move(name) + "; pump x 1000 + item");
}

} // namespace

struct CpumpApp::Tables {
    // One column for one value type. The handlers capture the array number by copy, as they live
    // on in the register map after this call has returned.
    template <class T>
    static RegisterArray Values(u8 array, std::string name)
    {
        return registerColumn<T>(
            array,
            pumpRegisters(std::move(name))
                .reads([array](CpumpApp& app, u32 index) { return app.ReadAs<T>(array, index); })
                .writes([array](CpumpApp& app, u32 index, T value) { return app.WriteAs<T>(array, index, value); }));
    }
    static std::vector<RegisterArray> All();
};

// clang-format off
std::vector<RegisterArray> CpumpApp::Tables::All()
{
    using namespace PumpArray;
    return {
        Values<u8>(bytes, "Byte values"),
        Values<s16>(signedWords, "Signed drive values"),
        Values<u16>(words, "Word values"),
        Values<u32>(longs, "Long values"),
        Values<float>(floats, "Float values"),
        registerColumn<RegAddr>(addresses, pumpRegisters("Sources and targets of the inputs and outputs")
            .reads(&CpumpApp::ReadAddress).writes(&CpumpApp::WriteAddress)),
        registerColumn<RegText>(PumpArray::texts, pumpRegisters("Name, state texts and request names")
            .readsBytes([](RegisterOwner& owner, u32 index, Bytes to) {
                auto& app = static_cast<CpumpApp&>(owner);
                // Request names are the short texts of the drive's table.
                const qd::texts::TextCount count = (index % pump::indexesPerPump) / 100 == 1 ? 25 : regValueSize;
                // Index 3104 leaves 104 within its pump, and 104 / 100 = 1 selects 25; index 3004
                // leaves 4, group 0, and selects regValueSize.
                return qd::texts::putText(to, app.ReadText(index), count);
            })
            .writesBytes(qd::texts::takes(&CpumpApp::WriteName, regValueSize))),
        registerColumn<u16>(rawAnswer, perRequest("Answer words, items 0 to 99")
            .reads(&CpumpApp::ReadRaw).writes(&CpumpApp::WriteRaw)),
        registerColumn<u8>(requestStatus, perRequest("Status of each request, items 0 to 39").unit("0 good, 128 none yet")
            .reads(&CpumpApp::ReadStatus).writes(&CpumpApp::WriteStatus)),
        registerColumn<u32>(requestTimes, perRequest("Time of each request's last status")
            .reads([](CpumpApp& app, u32 index) { return app.ReadRequestLong(requestTimes, index); })
            .writes([](CpumpApp& app, u32 index, u32 value) { return app.WriteRequestLong(requestTimes, index, value); })),
        registerColumn<u32>(requestCounts, perRequest("Successes and failures of each request")
            .reads([](CpumpApp& app, u32 index) { return app.ReadRequestLong(requestCounts, index); })
            .writes([](CpumpApp& app, u32 index, u32 value) { return app.WriteRequestLong(requestCounts, index, value); })),
        registerColumn<u8>(eventCodes, perRequest("Event codes, newest first").reads(&CpumpApp::ReadEventCode)),
        registerColumn<u32>(eventTimes, perRequest("Event times, newest first").reads(&CpumpApp::ReadEventTime)),
        registerColumn<u32>(nextRequest, anyReg("Next request, for the host").reads(&CpumpApp::NextRequest))
            .reportedAs(RegTypeBLOCK),
        registerArray<u8>(app, "The app", {
            reg(PumpRegister::pumpCount.index, "Pumps", place(&CpumpApp::pumpCount_))
                .writes(&CpumpApp::WriteCount).unit("0 to 66"),
            reg(PumpRegister::eventLogLength.index, "Events kept of each pump", place(&CpumpApp::eventLogLength_))
                .writes(&CpumpApp::WriteLogLength).unit("0 gives 25"),
        }),
    };
}
// clang-format on

const RegisterMap& CpumpApp::Registers() const
{
    // Built on the first call and then shared by all instances, so the table must not depend on
    // one app's settings; the handlers get their app as an argument.
    static const RegisterMap map(CcommApp::Registers(), Tables::All());
    return map;
}

} // namespace qd
