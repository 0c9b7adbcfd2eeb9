#include "devices/pump/PumpApp.h"
#include "comm/CommApps.h"
#include "devices/pump/PumpApps.h"
#include "devices/pump/PumpSettings.h"
#include "devices/pump/PumpTables.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <span>

namespace qd::test {
namespace {

using namespace pump;

/// Within a pump's arrays: its state from here, its drive's settings and values from there. The second pump's
/// registers follow the first's at the same items.
constexpr u32 stateGroup = 100;
constexpr u32 driveSettingsGroup = 200;
constexpr u32 driveValuesGroup = 300;
constexpr u32 secondPump = indexesPerPump;

/// A pump interface without a port: the test plays its host, fetching each request from 254.0 and writing the
/// answer words and the status back as the host would.
struct PumpApp : testing::Test {
    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }
    RegAddr at(AppRegister reg) const { return reg.in(slot); }
    u8 byte(u32 index) const { return regU8(at(PumpArray::bytes, index)); }
    std::string text(u32 index) const { return regString(at(PumpArray::texts, index)); }
    bool readable(u32 array, u32 index) const
    {
        RegValueBuffer value;
        return readRegisterRaw(at(array, index), value) != RegTypeInvalid;
    }
    void set(u32 array, u32 index, double value) const { EXPECT_NE(writeRegDouble(at(array, index), value), 0u); }
    void set(AppRegister reg, double value) const { set(reg.array, reg.index, value); }

    /// The next request of the poll, or nothing.
    std::optional<PollRequest> next() const
    {
        const u32 handle = readRegisterAsPointer(at(PumpArray::nextRequest, 0));
        if (handle == 0)
            return std::nullopt;
        return getAppAs<CcommApp>(slot)->TakeRequest(handle);
    }
    /// The request's status register, where the host writes how it went.
    static u32 requestOf(const PollRequest& request) { return request.status.index % 1000; }

    TestDevice device{{addCommApps, addPumpApps}};
    u8 slot = device.addApp(AppType::Pump);
};

TEST_F(PumpApp, StartsWithOnePumpAndItsDefaults)
{
    EXPECT_EQ(regU8(at(PumpRegister::pumpCount)), 1);
    EXPECT_EQ(regU8(at(PumpRegister::eventLogLength)), 25);
    EXPECT_EQ(text(0), "Pump 1");
    EXPECT_EQ(byte(5), 1) << "station of the first pump";
    EXPECT_EQ(byte(6), 2);
    EXPECT_EQ(byte(9), 60);
    EXPECT_EQ(regU16(at(PumpArray::words, SettingWord::saveDelay)), 600);
    EXPECT_EQ(regU16(at(PumpArray::words, SettingWord::maximumRunTime)), 240);
    EXPECT_FLOAT_EQ(regFloat(at(PumpArray::floats, SettingFloat::levelPerPsi)), 2.3089f);
    EXPECT_FLOAT_EQ(regFloat(at(PumpArray::floats, SettingFloat::scale3)), 0.569f)
        << "drive type 0 brings scale factor 3";
    EXPECT_EQ(byte(109), 255) << "not yet known";
    EXPECT_EQ(byte(130), 14);
    EXPECT_EQ(regU8(at(PumpArray::requestStatus, 5)), 128) << "no status yet";
    EXPECT_EQ(regU8(glossary::commApp::protocol.in(slot)), 9) << "the RTU host";
}

TEST_F(PumpApp, TextsOfStatesEventsAndRequests)
{
    const std::pair<u32, std::string_view> cases[] = {
        {1, "STOP"}, {2, "OK"},           {3, "MAN"},     {4, "OFF"},       {5, "ok"},           {13, "RUN+Delay"},
        {14, "???"}, {22, "FAULT+delay"}, {31, "AUTO"},   {43, "TEST"},     {51, "Water Level"}, {63, "Pump Fault"},
        {64, "???"}, {100, "Cmd"},        {101, "Write"}, {102, "Pri-V/I"},
    };
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(text(index), expected) << index;
    EXPECT_EQ(text(106), "") << "drive type 0 has five rows: its last name is past its list";
    EXPECT_FALSE(readable(PumpArray::texts, 107));
    EXPECT_FALSE(readable(PumpArray::texts, 70));

    set(PumpRegister::driveType, 5);
    EXPECT_EQ(byte(20), 8);
    EXPECT_EQ(text(108), "BG1-Evtptr");
    EXPECT_FALSE(readable(PumpArray::texts, 109));

    set(PumpRegister::driveType, 4);
    EXPECT_EQ(text(101), "Write");
    EXPECT_FALSE(readable(PumpArray::texts, 102));
    EXPECT_EQ(writeRegU8(at(PumpRegister::driveType), 9), 0u) << "no such drive type";
    EXPECT_EQ(byte(1), 4);
}

TEST_F(PumpApp, RegistersOfAPumpPastTheCountAreRefused)
{
    for (const u32 array : {100u, 101u, 102u, 103u, 104u, 105u, 106u, 107u, 108u, 109u, 110u, 111u, 112u}) {
        EXPECT_FALSE(readable(array, 1000 + (array == 101 ? 300 : 0))) << array;
        EXPECT_EQ(writeRegU8(at(array, 1000), 1), 0u) << array;
    }
    EXPECT_TRUE(readable(PumpArray::signedWords, driveValuesGroup)) << "a drive value of drive type 0";
    EXPECT_FALSE(readable(PumpArray::signedWords, 0)) << "signed values are the drive's alone";
    EXPECT_FALSE(readable(PumpArray::floats, driveSettingsGroup + 23)) << "drive type 0 has ten settings";
    EXPECT_EQ(writeRegU8(at(PumpRegister::pumpCount), 67), 0u) << "pumps from 66 on cannot be addressed";

    set(PumpRegister::pumpCount, 3);
    EXPECT_EQ(text(2000), "Pump 3");
    EXPECT_EQ(byte(2005), 3);
    set(PumpRegister::pumpCount, 0);
    EXPECT_FALSE(readable(PumpArray::bytes, 0));
    EXPECT_FALSE(next()) << "nothing to poll";
}

TEST_F(PumpApp, SettingsNamesAndLogsOutliveARestart)
{
    set(PumpRegister::pumpCount, 2);
    EXPECT_NE(writeRegString(at(PumpRegister::pumpName.next(secondPump)), std::string(40, 'n')), 0u);
    set(PumpRegister::driveType.next(secondPump), 1);
    set(PumpArray::words, secondPump + SettingWord::maximumRunTime, 100);
    set(PumpArray::longs, secondPump + SettingLong::window1Start, 3600);
    set(PumpArray::floats, secondPump + SettingFloat::levelHigh, 120.5);
    // Settings of its drive type 1 that its drive does not take: they are kept.
    set(PumpArray::floats, secondPump + driveSettingsGroup + 3, -2.25);
    set(PumpArray::floats, secondPump + driveSettingsGroup + 23, 7.5); // the last of the 96 bytes
    EXPECT_NE(writeRegisterV(slot, 105, 1000, RegAddr{7, 8, 9}), 0u);
    set(PumpRegister::controlMode.next(secondPump), 1);
    EXPECT_NE(writeRegU8(glossary::commApp::registerFormat.in(slot), 2), 0u) << "a port setting";

    device.cutPower();
    device.boot();
    EXPECT_EQ(regU8(at(PumpRegister::pumpCount)), 2);
    EXPECT_EQ(text(1000), std::string(40, 'n'));
    EXPECT_EQ(byte(1001), 1);
    EXPECT_FLOAT_EQ(regFloat(at(PumpArray::floats, secondPump + SettingFloat::scale3)), 0.569f);
    EXPECT_EQ(regU16(at(PumpArray::words, secondPump + SettingWord::maximumRunTime)), 100)
        << "saved at once, not after the save delay";
    EXPECT_EQ(regU32(at(PumpArray::longs, secondPump + SettingLong::window1Start)), 3600u);
    EXPECT_FLOAT_EQ(regFloat(at(PumpArray::floats, secondPump + SettingFloat::levelHigh)), 120.5f);
    EXPECT_FLOAT_EQ(regFloat(at(PumpArray::floats, secondPump + driveSettingsGroup + 3)), -2.25f);
    EXPECT_FLOAT_EQ(regFloat(at(PumpArray::floats, secondPump + driveSettingsGroup + 23)), 7.5f);
    RegValueBuffer source{};
    ASSERT_EQ(readRegisterRaw(at(PumpArray::addresses, secondPump), source), RegTypeREGISTER);
    EXPECT_EQ(load<RegAddr>(source), (RegAddr{7, 8, 9}));
    EXPECT_EQ(byte(1002), 1);
    EXPECT_EQ(text(4), "OFF");
    EXPECT_EQ(text(1004), "MAN");
    EXPECT_EQ(regU8(glossary::commApp::registerFormat.in(slot)), 2);
}

/// Sends requests until one matches, answering each with `status`.
template <class F>
std::optional<PollRequest> pollUntil(const PumpApp& t, F&& wanted, u8 status, u32 limit = 20)
{
    for (u32 i = 0; i < limit; ++i) {
        const std::optional<PollRequest> request = t.next();
        if (!request)
            continue;
        if (wanted(*request))
            return request;
        EXPECT_NE(writeRegU8(request->status, status), 0u);
    }
    return std::nullopt;
}

/// Answer words by position in the answer.
using Words = std::vector<std::pair<u32, u16>>;

/// Polls until the pump sends its request n, answering the others with success, and answers it with these words.
void answerRequest(const PumpApp& t, u32 n, const Words& words)
{
    const std::optional<PollRequest> read = pollUntil(
        t, [n](const PollRequest& r) { return PumpApp::requestOf(r) == n; }, 0, 200);
    ASSERT_TRUE(read) << "request " << n;
    for (const auto& [position, word] : words)
        EXPECT_NE(writeRegU16(read->list.at(position), word), 0u);
    EXPECT_NE(writeRegU8(read->status, 0), 0u);
}

TEST_F(PumpApp, ASilentDriveIsLostAtTheSeventhFailureAndOneAnswerEndsIt)
{
    set(PumpRegister::controlMode, 1);
    u32 failures = 0;
    while (failures < 6) {
        const std::optional<PollRequest> request = next();
        if (!request)
            continue;
        EXPECT_EQ(request->station, 1);
        EXPECT_NE(writeRegU8(request->status, PollStatus::noReply), 0u);
        ++failures;
        EXPECT_EQ(byte(109), 255) << "a drive that never answered is not communicating";
    }
    const std::optional<PollRequest> seventh = pollUntil(
        *this, [](const PollRequest&) { return true; }, 0);
    ASSERT_TRUE(seventh);
    EXPECT_NE(writeRegU8(seventh->status, PollStatus::noReply), 0u);
    EXPECT_EQ(byte(109), 0);
    EXPECT_EQ(regU8(at(PumpArray::eventCodes, 0)), 13) << "loss of communication";
    EXPECT_EQ(byte(122), 13);
    EXPECT_EQ(regU8(at(PumpArray::requestStatus, 2)), 128);

    const std::optional<PollRequest> again = pollUntil(
        *this, [](const PollRequest&) { return true; }, 0);
    ASSERT_TRUE(again);
    EXPECT_NE(writeRegU8(again->status, 0), 0u);
    EXPECT_EQ(byte(109), 1);

    device.cutPower();
    device.boot();
    EXPECT_EQ(regU8(at(PumpArray::eventCodes, 0)), 13) << "the event log is read back";
    EXPECT_EQ(byte(109), 255);
}

TEST_F(PumpApp, AnAnswerLandsInItsRegistersAndAnExceptionChangesNothing)
{
    set(PumpRegister::controlMode, 1);
    const auto isFast = [this](const PollRequest& r) { return requestOf(r) == 2; };
    std::optional<PollRequest> read = pollUntil(*this, isFast, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->function, ModbusFunction::ReadHoldingRegisters);
    EXPECT_EQ(read->firstRegister, 44) << "drive register 43, numbered from 1";
    EXPECT_EQ(read->count, 18);
    ASSERT_EQ(read->list.size(), 18u);
    EXPECT_EQ(read->list[0], at(PumpArray::rawAnswer, 0));
    // The first value of the answer is a signed word taken as a float: 0xFFFE is -2.
    EXPECT_NE(writeRegU16(read->list[0], 0xFFFE), 0u);
    EXPECT_NE(writeRegU8(read->status, 0), 0u);
    EXPECT_FLOAT_EQ(regFloat(at(PumpArray::floats, 112)), -2.0f);
    EXPECT_EQ(regU8(at(PumpArray::requestStatus, 2)), 0);
    EXPECT_EQ(regU32(at(PumpArray::requestCounts, 2)), 1u);

    read = pollUntil(*this, isFast, 0);
    ASSERT_TRUE(read);
    EXPECT_NE(writeRegU16(read->list[0], 7), 0u);
    EXPECT_NE(writeRegU8(read->status, 2), 0u);
    EXPECT_FLOAT_EQ(regFloat(at(PumpArray::floats, 112)), -2.0f) << "an exception decodes nothing";
    EXPECT_EQ(regU8(at(PumpArray::requestStatus, 2)), 2);
    EXPECT_EQ(regU8(at(PumpArray::requestStatus, 22)), 2);
    EXPECT_EQ(regU32(at(PumpArray::requestCounts, 22)), 1u);
}

TEST_F(PumpApp, AManualStartGoesToTheDriveAsItsStartWord)
{
    set(PumpRegister::controlMode, 1);
    set(PumpArray::bytes, stateGroup + StateByte::command, 7);
    const auto isWrite = [](const PollRequest& r) { return r.flags.has(RequestFlag::ListHoldsData); };
    const std::optional<PollRequest> write = pollUntil(*this, isWrite, 0);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->function, ModbusFunction::WriteRegister) << "this drive takes one register a write";
    EXPECT_EQ(write->firstRegister, 101);
    ASSERT_EQ(write->list.size(), 1u);
    EXPECT_EQ(std::bit_cast<u32>(write->list[0]) & 0xFFFF, 170u);
    EXPECT_EQ(byte(100), 0) << "the command is done";
    EXPECT_EQ(byte(127), 7);
}

// 104.204 goes to the drive divided by scale factor 2, which is 0 until the drive's answer gives one: such a write
// can neither be sent nor stored, and is refused.
TEST_F(PumpApp, ADriveSettingThatCannotBeSentIsRefused)
{
    set(PumpRegister::controlMode, 1);
    EXPECT_EQ(writeRegFloat(at(PumpArray::floats, driveSettingsGroup + 4), 60.0f), 0u);
    answerRequest(*this, 3, {{2, 0x000C}}); // scale factor 2: the time code 12, 6
    EXPECT_NE(writeRegFloat(at(PumpArray::floats, driveSettingsGroup + 4), 60.0f), 0u);
    const auto isWrite = [](const PollRequest& r) { return r.flags.has(RequestFlag::ListHoldsData); };
    const std::optional<PollRequest> write = pollUntil(*this, isWrite, 0);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->firstRegister, 237) << "word 3 of request 3 (230), two drive registers a word, from 1";
    ASSERT_EQ(write->list.size(), 1u);
    EXPECT_EQ(std::bit_cast<u32>(write->list[0]) & 0xFFFF, 10u) << "its high byte, 60 / 6";
}

/// A drive of type 0 as the host reaches it: its fast read reports the motor current (word 7) and a fault code
/// (word 11); its command register (101, as the host numbers it) starts on 170, stops on 221 and resets on 119.
struct DriveStandIn {
    bool running = false;
    bool faulted = false;
    std::vector<u16> commands;

    /// The commands heard, a repeat of the one before left out: until the drive reports that it runs, its pump asks
    /// again.
    std::vector<u16> distinct() const
    {
        std::vector<u16> words = commands;
        words.erase(std::unique(words.begin(), words.end()), words.end());
        return words;
    }

    void serve(const PollRequest& request)
    {
        if (request.flags.has(RequestFlag::ListHoldsData)) {
            if (request.firstRegister != 101)
                return;
            const u16 word = static_cast<u16>(std::bit_cast<u32>(request.list.at(0)));
            commands.push_back(word);
            running = word == 170 ? !faulted : word == 221 ? false : running;
            faulted = word == 119 ? false : faulted;
            return;
        }
        for (u32 i = 0; i < request.list.size(); ++i) {
            const u16 word = i == 7 ? (running ? 20 : 0) : i == 11 ? (faulted ? 10 : 0) : 0;
            EXPECT_NE(writeRegU16(request.list[i], word), 0u);
        }
    }

    /// Serves the pump's requests, each with success, while it is evaluated so many times.
    void serveFor(const PumpApp& pump, u32 evaluations)
    {
        for (u32 i = 0; i < evaluations; ++i)
            if (const std::optional<PollRequest> request = pump.next()) {
                serve(*request);
                EXPECT_NE(writeRegU8(request->status, 0), 0u);
            }
    }
};

/// A pump whose drive is played by the stand-in, which answers each of its requests as it is evaluated.
struct DrivenPump : PumpApp {
    void evaluate(u32 times) { drive.serveFor(*this, times); }
    /// The hour of the day of the last evaluation.
    u32 hourOfLastEvaluation() const
    {
        return regU32(at(PumpArray::longs, stateGroup + StateLong::lastEvaluation)) % 86400 / 3600;
    }

    DriveStandIn drive;
};

TEST_F(DrivenPump, InAutoTheDriveStartsTripsIsResetStartsAgainAndStopsAfterItsRunTime)
{
    set(PumpArray::floats, SettingFloat::scale1, 1.0); // scale factor 1: the drive reports amperes
    set(PumpArray::bytes, Setting::sendCommands, 1);   // start and stop by commands
    // Run time: a stop cause, and a start reason once stopped long enough.
    set(PumpArray::bytes, Setting::enableRunTime, 1);
    set(PumpArray::words, SettingWord::minimumStopTime, 0); // no stop time needed before a start
    set(PumpArray::words, SettingWord::maximumRunTime, 1);  // one minute of running
    set(PumpArray::bytes, Setting::faultDelay, 2);          // fault delay
    set(PumpRegister::controlMode, 2);
    evaluate(12);
    ASSERT_EQ(drive.distinct(), std::vector<u16>{170});
    EXPECT_TRUE(drive.running);
    EXPECT_EQ(text(1), "RUN");
    EXPECT_EQ(regU8(at(PumpArray::eventCodes, 0)), 128 + 5) << "started for the run time";
    EXPECT_EQ(regU16(at(PumpArray::words, 5)), 1) << "starts today";

    drive.running = false;
    drive.faulted = true;
    evaluate(30);
    EXPECT_EQ(regU16(at(PumpArray::words, 13)), 1) << "a stop while faulted";
    EXPECT_EQ(drive.distinct(), (std::vector<u16>{170, 119, 170})) << "the reset reaches the drive before the start";
    EXPECT_TRUE(drive.running);
    EXPECT_EQ(text(2), "OK");

    set(PumpArray::words, SettingWord::minimumStopTime, 5); // from now on a stop holds for five minutes
    evaluate(70);
    EXPECT_EQ(drive.distinct(), (std::vector<u16>{170, 119, 170, 221})) << "stopped after its run time";
    EXPECT_FALSE(drive.running);
    for (const u16 word : drive.commands)
        EXPECT_TRUE(word == 170 || word == 221 || word == 119) << word;
    std::vector<u8> events;
    for (u32 k = 0; k < 25 && regU8(at(PumpArray::eventCodes, k)) != 0; ++k)
        events.insert(events.begin(), regU8(at(PumpArray::eventCodes, k)));
    const std::vector<u8> expected = {128 + 5, 15, 14, 5};
    auto from = events.begin();
    for (const u8 code : expected) {
        from = std::find(from, events.end(), code);
        EXPECT_NE(from, events.end()) << "event " << int(code) << " in order";
    }
    EXPECT_EQ(regU16(at(PumpArray::words, 1)), 1) << "run minutes today";

    // The pump table starts again from the files, and the statistics that waited for the save delay are in them.
    const u16 starts = regU16(at(PumpArray::words, 5));
    EXPECT_EQ(starts, 2);
    set(PumpRegister::pumpCount, 1);
    EXPECT_EQ(regU16(at(PumpArray::words, 5)), starts);
    EXPECT_EQ(regU16(at(PumpArray::words, 6)), 2) << "stops today";
}

TEST_F(DrivenPump, AFaultNeverLetsAPumpStartAgainstAStopCause)
{
    set(PumpArray::floats, SettingFloat::scale1, 1.0);
    set(PumpArray::bytes, Setting::sendCommands, 1);
    set(PumpArray::bytes, Setting::enableRunTime, 1); // the run time would start it
    set(PumpArray::words, SettingWord::minimumStopTime, 0);
    set(PumpArray::bytes, Setting::enableLevel, 1); // but the level, with no pressures configured, says stop
    set(PumpArray::bytes, Setting::faultDelay, 0);  // a fault stays until the drive clears it
    set(PumpRegister::controlMode, 2);
    drive.faulted = true;
    evaluate(20);
    EXPECT_EQ(text(2), "FAULT");
    EXPECT_EQ(byte(101), 0) << "no run request while the level says stop";
    drive.faulted = false;
    evaluate(20);
    EXPECT_EQ(text(2), "OK");
    EXPECT_EQ(byte(101), 0);
    EXPECT_TRUE(drive.commands.empty());
    EXPECT_NE(regU8(at(PumpArray::eventCodes, 0)), 128 + 5);
}

/// The words that reach a drive register, a repeat of the one before left out, while the pump is evaluated `times`
/// times and every read is answered with zeros.
std::vector<u16> wordsTo(const PumpApp& t, u16 registerOnTheWire, u32 times)
{
    std::vector<u16> words;
    for (u32 i = 0; i < times; ++i) {
        const std::optional<PollRequest> request = t.next();
        if (!request)
            continue;
        if (request->flags.has(RequestFlag::ListHoldsData)) {
            for (u32 w = 0; w < request->list.size(); ++w) {
                const u16 word = static_cast<u16>(std::bit_cast<u32>(request->list[w]));
                if (request->firstRegister + w == registerOnTheWire && (words.empty() || words.back() != word))
                    words.push_back(word);
            }
        } else {
            for (const RegAddr& raw : request->list)
                EXPECT_NE(writeRegU16(raw, 0), 0u);
        }
        EXPECT_NE(writeRegU8(request->status, 0), 0u);
    }
    return words;
}

TEST_F(PumpApp, AFaultResetReachesTheDriveBeforeTheStartThatFollowsIt)
{
    set(PumpArray::bytes, Setting::sendCommands, 1);  // start and stop by commands
    set(PumpArray::bytes, Setting::enableRunTime, 1); // the run time starts it
    set(PumpArray::words, SettingWord::minimumStopTime, 0);
    set(PumpRegister::controlMode, 2);
    // A drive whose write step comes seldom: the reset waits for it, and the start after it.
    set(PumpArray::bytes, Setting::writeInterval, 8);
    set(PumpArray::bytes, stateGroup + StateByte::faultClear, 1); // the operator clears a fault
    EXPECT_EQ(wordsTo(*this, 101, 40), (std::vector<u16>{119, 170}));

    // A drive that keeps its run bits in a control word (its register 2, as the host numbers it): the reset clears
    // its fault bit (8), the start sets both run bits.
    set(PumpRegister::driveType, 7);
    set(PumpArray::bytes, Setting::writeInterval, 2);
    set(PumpArray::bytes, stateGroup + StateByte::faultClear, 1);
    EXPECT_EQ(wordsTo(*this, 2, 40), (std::vector<u16>{0, 3}));
}

TEST_F(DrivenPump, RunAndStopMinutesOfTheDayOutliveARestart)
{
    set(PumpArray::floats, SettingFloat::scale1, 1.0);
    set(PumpArray::words, SettingWord::saveDelay, 5); // the save delay, in evaluations
    set(PumpRegister::controlMode, 1);
    drive.running = true;
    evaluate(150);
    drive.running = false;
    evaluate(70);
    EXPECT_EQ(regU16(at(PumpArray::words, 1)), 2) << "run minutes today";
    EXPECT_EQ(regU16(at(PumpArray::words, 3)), 1) << "stop minutes today";

    device.cutPower();
    device.boot();
    EXPECT_EQ(regU16(at(PumpArray::words, 1)), 2);
    EXPECT_EQ(regU16(at(PumpArray::words, 3)), 1);
    EXPECT_EQ(regU16(at(PumpArray::words, 5)), 1) << "starts today";
    EXPECT_EQ(regU16(at(PumpArray::words, 6)), 1) << "stops today";
    evaluate(60);
    EXPECT_EQ(regU16(at(PumpArray::words, 1)), 2) << "the day goes on from where it was";
    EXPECT_EQ(regU16(at(PumpArray::words, 3)), 2);

    // What waits for the save delay is saved by an orderly stop.
    set(PumpArray::words, SettingWord::saveDelay, 600);
    drive.running = true;
    evaluate(10);
    EXPECT_EQ(regU16(at(PumpArray::words, 5)), 2);
    device.shutDown();
    device.boot();
    EXPECT_EQ(regU16(at(PumpArray::words, 5)), 2);
}

// The pump file waits for its save delay, and holds the day to the minute: a cut keeps every second and count.
TEST_F(DrivenPump, ACutBeforeTheSaveKeepsEverySecondAndCountOfTheDay)
{
    set(PumpArray::floats, SettingFloat::scale1, 1.0);
    set(PumpArray::words, SettingWord::saveDelay, 600);
    set(PumpRegister::controlMode, 1);
    drive.running = true;
    evaluate(90);
    drive.running = false;
    evaluate(30);
    const auto day = [&] {
        std::vector<u32> values;
        for (const u32 item : {1u, 3u, 5u, 6u})
            values.push_back(regU16(at(PumpArray::words, item)));
        for (const u32 item : {104u, 105u, 108u, 109u, 111u, 112u})
            values.push_back(regU32(at(PumpArray::longs, item)));
        return values;
    };
    const auto before = day();
    EXPECT_EQ(before[2], 1u) << "a start";
    EXPECT_EQ(before[3], 1u) << "a stop";
    EXPECT_EQ(before[6] + before[7], 120u) << "seconds running and stopped";

    device.cutPower();
    device.boot();
    EXPECT_EQ(day(), before);

    // A drive that runs on through a cut is neither stopped nor started by it.
    drive.running = true;
    evaluate(5);
    const u16 startsAndStops[] = {regU16(at(PumpArray::words, 5)), regU16(at(PumpArray::words, 6))};
    device.cutPower();
    device.boot();
    evaluate(5);
    EXPECT_EQ(regU16(at(PumpArray::words, 5)), startsAndStops[0]);
    EXPECT_EQ(regU16(at(PumpArray::words, 6)), startsAndStops[1]);
}

TEST_F(DrivenPump, TheContractHourMovesTheDayToThePreviousDayOnce)
{
    set(PumpArray::floats, SettingFloat::scale1, 1.0);
    set(PumpRegister::controlMode, 1);
    drive.running = true;
    evaluate(130);
    drive.running = false;
    evaluate(70);
    const std::pair<u32, u16> today[] = {{1, 2}, {3, 1}, {5, 1}, {6, 1}};
    for (const auto& [item, value] : today)
        EXPECT_EQ(regU16(at(PumpArray::words, item)), value) << item;

    set(PumpArray::bytes, Setting::contractHour, hourOfLastEvaluation());
    drive.running = true;
    evaluate(70);
    // Previous day: run minutes, stop minutes, starts, stops; today starts again from 0.
    const std::pair<u32, u16> rolled[] = {{2, 2}, {4, 1}, {7, 1}, {8, 1}, {1, 1}, {3, 0}, {5, 1}, {6, 0}};
    for (const auto& [item, value] : rolled)
        EXPECT_EQ(regU16(at(PumpArray::words, item)), value) << item << ": once in the hour";

    // The pumps counted anew within the hour: their files hold the day, which is not rolled over again.
    set(PumpRegister::pumpCount, 1);
    evaluate(5);
    for (const auto& [item, value] : std::span(rolled).first(4))
        EXPECT_EQ(regU16(at(PumpArray::words, item)), value) << item << ": the previous day kept";
}

// A pump with no drive to poll takes its current as it is written, from the first evaluation on.
TEST_F(DrivenPump, AnUnpolledPumpCountsAStartFromAWrittenCurrent)
{
    set(PumpRegister::driveType, unpolledDriveType);
    evaluate(3);
    set(PumpArray::floats, stateGroup + StateFloat::reportedCurrent, 5.0);
    evaluate(3);
    EXPECT_EQ(regU16(at(PumpArray::words, 5)), 1) << "starts today";
}

// After an orderly stop the pump file holds the day and the store what the file does not: a start within the contract
// hour in which the day was rolled over does not roll it again, and a drive that ran on through the stop did not
// start. A file put in the pump file's place while the device was off is what the start reads.
TEST_F(DrivenPump, AnOrderlyRestartInTheContractHourGoesOnWithTheDay)
{
    set(PumpArray::floats, SettingFloat::scale1, 1.0);
    set(PumpRegister::controlMode, 1);
    drive.running = true;
    evaluate(130);
    set(PumpArray::bytes, Setting::contractHour, hourOfLastEvaluation());
    evaluate(5);
    drive.running = false;
    evaluate(5);
    drive.running = true;
    evaluate(5);
    const auto day = [&] {
        std::vector<u16> words;
        for (const u32 item : {5u, 6u, 7u, 8u}) // starts and stops today, then the previous day's
            words.push_back(regU16(at(PumpArray::words, item)));
        return words;
    };
    const std::vector<u16> rolledOnce{1, 1, 1, 0};
    EXPECT_EQ(day(), rolledOnce);

    const std::filesystem::path file = [&] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root()))
            if (entry.path().filename() == "PUMP1.CFG")
                return entry.path();
        return std::filesystem::path{};
    }();
    ASSERT_FALSE(file.empty());
    const std::filesystem::path earlier = file.string() + ".earlier";
    const u32 lastStart = regU32(at(PumpArray::longs, 111));
    device.shutDown();
    std::filesystem::copy_file(file, earlier);
    device.boot();
    evaluate(5);
    EXPECT_EQ(day(), rolledOnce) << "the drive ran on through the stop: no start";
    EXPECT_EQ(regU32(at(PumpArray::longs, 111)), lastStart);

    // The file of before the day's first minute, put back while the device is off.
    evaluate(70);
    EXPECT_EQ(regU16(at(PumpArray::words, 1)), 1) << "run minutes today";
    device.shutDown();
    std::filesystem::rename(earlier, file);
    device.boot();
    EXPECT_EQ(regU16(at(PumpArray::words, 1)), 0);
}

TEST_F(PumpApp, TimeOfDayWindowsAndTheFirstOfSeveralStopCauses)
{
    set(PumpArray::bytes, Setting::enableTimeOfDay, 1); // stop outside the time-of-day windows, start inside them
    set(PumpRegister::controlMode, 2);
    const auto evaluate = [&](u32 times) {
        for (u32 i = 0; i < times; ++i)
            next();
    };
    evaluate(1);
    const u32 now = regU32(at(PumpArray::longs, stateGroup + StateLong::lastEvaluation)) % 86400;
    const auto window = [&](u32 first, s64 start, s64 end) {
        set(PumpArray::longs, first, static_cast<double>((now + 86400 + start) % 86400));
        set(PumpArray::longs, first + 1, static_cast<double>((now + 86400 + end) % 86400));
        evaluate(1);
    };
    struct Case {
        s64 start, end;
        u8 inside;
    };
    const Case cases[] = {
        {0, 60, 1},     // the start is inside
        {-60, 0, 0},    // the end is not
        {3600, -60, 0}, // across midnight, now outside
        {-60, -120, 1}, // across midnight, now inside
        {0, 0, 0},      // start and end equal: empty
    };
    for (const Case& c : cases) {
        window(12, c.start, c.end);
        EXPECT_EQ(byte(131), c.inside) << c.start << " " << c.end;
    }
    window(14, -1, 1); // the second window alone
    EXPECT_EQ(byte(131), 1);
    EXPECT_EQ(byte(101), 1);
    EXPECT_EQ(regU8(at(PumpArray::eventCodes, 0)), 128 + 11);
    EXPECT_EQ(regU8(at(PumpArray::eventCodes, 1)), 11) << "stopped when outside";

    // Two causes at once: the time of day comes before the level, which holds (no pressures are configured).
    set(PumpArray::bytes, Setting::enableLevel, 1);
    EXPECT_EQ(byte(111), 0);
    window(14, 0, 0);
    EXPECT_EQ(byte(101), 0);
    EXPECT_EQ(regU8(at(PumpArray::eventCodes, 0)), 11);
    window(14, -1, 1);
    EXPECT_EQ(byte(101), 0) << "the level still says stop";
    EXPECT_EQ(regU8(at(PumpArray::eventCodes, 0)), 11);
    set(PumpArray::bytes, Setting::enableLevel, 0);
    evaluate(1);
    EXPECT_EQ(byte(101), 1);
    EXPECT_EQ(regU8(at(PumpArray::eventCodes, 0)), 128 + 11);
}

/// An answer of a drive type to its request n (answer words by position) and a register that it fills.
struct DecodeCase {
    u8 type;
    u32 n;
    Words words;
    u32 array, index;
    double expected;
};

TEST_F(PumpApp, EachDriveTypeDecodesItsAnswersWithItsScalesFactorsAndTimeCodes)
{
    const DecodeCase cases[] = {
        // A time code in the high byte of word 9, times 0.1.
        {0, 2, {{9, 0x0000}}, 104, 310, 0.1},
        {0, 2, {{9, 0x0500}}, 104, 310, 0.02},
        {0, 2, {{9, 0x0B00}}, 104, 310, 0.4},
        {0, 2, {{9, 0x1400}}, 104, 310, 1.0},
        {0, 2, {{9, 0x6400}}, 104, 310, 0.01},
        {0, 2, {{9, 0xDC00}}, 104, 310, 0.5},
        {0, 2, {{9, 0x14AB}}, 102, 207, 0x14},
        {0, 2, {{9, 0x14AB}}, 104, 311, 0xAB},
        {0, 2, {{11, 1000}}, 101, 300, 569}, // times scale factor 3, cut to a whole number
        {0, 2, {{15, 12345}}, 104, 313, 123.45},
        {5, 6, {{3, 0}, {4, 1}}, 104, 317, 256.0},   // 32 bits, low word first, over 256
        {5, 6, {{22, 1}, {23, 2}}, 103, 300, 65538}, // 32 bits, high word first
        {1, 2, {{2, 1000}}, 104, 301, 569.0},
        {1, 2, {{7, 0xFFF6}}, 104, 118, -1.0},
        {1, 2, {{7, 0xFFF6}}, 104, 305, -1.0},
        {2, 5, {{7, 123}}, 104, 11, 12.3},
        {2, 5, {{7, 123}}, 104, 219, 12.3},
        {2, 9, {}, 102, 17, 0x55AA}, // the echo of its loopback
        {6, 3, {{1, 2000}}, 104, 11, 200.0},
        {6, 3, {{1, 2000}}, 104, 313, 0.2},   // times scale factor 1 (2) and 0.00005
        {6, 3, {{2, 5000}}, 104, 314, 1.5},   // times scale factor 2 (3) and 0.0001
        {6, 15, {{9, 4321}}, 102, 364, 4321}, // answer words past the hundredth
        {7, 2, {{6, 250}}, 104, 119, 25.0},
        {7, 2, {{3, 100}}, 104, 200, 100.0}, // times its scale factor 1, 1.0
        {7, 5, {{8, 0xFF38}}, 104, 318, -2.0},
        {3, 3, {{6, 1}}, 100, 107, 1}, // its check: a fault from input 23 of its answer
    };
    for (const DecodeCase& c : cases) {
        set(PumpRegister::driveType, c.type);
        set(PumpArray::bytes, Setting::groupInterval, 0); // the interval group every evaluation
        if (c.type == 6) {
            set(PumpArray::floats, SettingFloat::scale1, 2);
            set(PumpArray::floats, SettingFloat::scale2, 3);
        }
        set(PumpRegister::controlMode, 1);
        answerRequest(*this, c.n, c.words);
        EXPECT_NEAR(regDouble(at(c.array, c.index)), c.expected, 1e-5 * std::max(1.0, std::abs(c.expected)))
            << int(c.type) << " request " << c.n << ": " << c.array << "." << c.index;
        set(PumpRegister::controlMode, 0);
    }
}

/// A drive answering its request n with these words, or, for n = 0, scale factors written as settings (item of
/// array 104, value).
struct Answer {
    u32 n;
    Words words;
};

struct ScaledCase {
    u8 type;
    u32 array, index;
    std::vector<Answer> first;
    double expected;
    std::vector<Answer> changed; ///< a factor changes
    double expectedAfter;
};

// Worked by hand from the drive tables:
// - Drive type 0, request 2: scale factor 1 is the time code in the high byte of word 9, times 0.1; 0x1E is 30,
//   30 x 0.5 = 15, so 1.5. Word 4 is 104.111, a signed word times scale factor 1: 40 x 1.5 = 60. The factor stands
//   after the value in the answer, and still scales it.
// - Drive type 0, request 3: scale factor 2 is the time code in the low byte of word 2, 0x0C = 12, 12 x 0.5 = 6.
//   104.204 and 104.205 are the high and low bytes of word 3 times it, 0x0A x 6 = 60 and 5 x 6 = 30; 104.207 is the
//   high byte of word 8 times it and 0.1, 0x32 x 6 x 0.1 = 30. The code 0x14 then gives 10: 100, 50 and 50.
TEST_F(PumpApp, ScaledValuesFollowTheirFactorsFromTheFirstAnswerOn)
{
    const Words factor1Of15{{4, 40}, {9, 0x1E00}}, factor1Of1{{4, 40}, {9, 0x1400}};
    const Words factor2Of6{{2, 0x000C}, {3, 0x0A05}, {8, 0x3200}}, factor2Of10{{2, 0x0014}, {3, 0x0A05}, {8, 0x3200}};
    // Drive type 6 reads its factors with request 12: factor 1 a signed word 4, factor 2 word 7 times 0.1. Its
    // request 3 scales word 1 by factor 1 and 0.00005, and word 2 by factor 2 and 0.0001.
    const Answer factorsOf6{12, {{4, 2}, {7, 30}}}, factorsOf6Changed{12, {{4, 4}, {7, 10}}};
    const Answer currents{3, {{1, 2000}, {2, 5000}}};
    const ScaledCase cases[] = {
        {0, 104, 111, {{2, factor1Of15}}, 60.0, {{2, factor1Of1}}, 40.0},
        {0, 104, 204, {{3, factor2Of6}}, 60.0, {{3, factor2Of10}}, 100.0},
        {0, 104, 205, {{3, factor2Of6}}, 30.0, {{3, factor2Of10}}, 50.0},
        {0, 104, 207, {{3, factor2Of6}}, 30.0, {{3, factor2Of10}}, 50.0},
        {8, 104, 118, {{2, {{7, 10}, {9, 0x1E00}}}}, 15.0, {{2, {{7, 10}, {9, 0x1400}}}}, 10.0},
        {8, 104, 204, {{3, factor2Of6}}, 60.0, {{3, factor2Of10}}, 100.0},
        {5, 104, 109, {{2, {{6, 8}, {9, 0x1E00}}}}, 12.0, {{2, {{6, 8}, {9, 0x1400}}}}, 8.0},
        {5, 104, 207, {{3, factor2Of6}}, 30.0, {{3, factor2Of10}}, 50.0},
        {6, 104, 313, {factorsOf6, currents}, 0.2, {factorsOf6Changed, currents}, 0.4},
        {6, 104, 314, {factorsOf6, currents}, 1.5, {factorsOf6Changed, currents}, 0.5},
        // The other types' factors are settings: 1000 x 0.569, then x 2; 100 x 1.0, then x 3.
        {1, 104, 301, {{2, {{2, 1000}}}}, 569.0, {{0, {{14, 2}}}, {2, {{2, 1000}}}}, 2000.0},
        {2, 104, 301, {{2, {{2, 1000}}}}, 569.0, {{0, {{14, 2}}}, {2, {{2, 1000}}}}, 2000.0},
        {7, 104, 200, {{2, {{3, 100}}}}, 100.0, {{0, {{12, 3}}}, {2, {{3, 100}}}}, 300.0},
    };
    for (const ScaledCase& c : cases) {
        slot = device.addApp(AppType::Pump); // every case from a pump's defaults
        set(PumpRegister::driveType, c.type);
        set(PumpArray::bytes, Setting::groupInterval, 0); // the interval group every evaluation
        set(PumpRegister::controlMode, 1);
        const auto serve = [&](const std::vector<Answer>& answers) {
            for (const Answer& a : answers) {
                if (a.n == 0) {
                    for (const auto& [item, value] : a.words)
                        set(PumpArray::floats, item, value);
                    continue;
                }
                answerRequest(*this, a.n, a.words);
            }
        };
        const auto near = [](double expected) { return 1e-5 * std::max(1.0, std::abs(expected)); };
        serve(c.first);
        EXPECT_NEAR(regDouble(at(c.array, c.index)), c.expected, near(c.expected))
            << int(c.type) << ": " << c.array << "." << c.index << " on the first answer";
        serve(c.changed);
        EXPECT_NEAR(regDouble(at(c.array, c.index)), c.expectedAfter, near(c.expectedAfter))
            << int(c.type) << ": " << c.array << "." << c.index << " at once after its factor changed";
    }
}

TEST_F(PumpApp, ACommandThatStaysPendingLeavesTheGroupsTheirTurns)
{
    set(PumpRegister::driveType, 2); // its commands stay pending: the control word is sent again at every command step
    set(PumpRegister::controlMode, 1);
    set(PumpArray::bytes, stateGroup + StateByte::command, 7);
    std::set<u32> read;
    for (u32 i = 0; i < 300; ++i)
        if (const std::optional<PollRequest> request = next()) {
            read.insert(requestOf(*request));
            EXPECT_NE(writeRegU8(request->status, 0), 0u);
        }
    EXPECT_EQ(read, (std::set<u32>{1, 2, 3, 4, 5, 6, 7, 8, 9}))
        << "the write, the fast, background and interval groups";
    EXPECT_EQ(byte(100), 7);
}

} // namespace
} // namespace qd::test
