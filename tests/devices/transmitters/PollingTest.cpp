/*
 * Checks how the app asks its devices for data and judges what comes back: which requests a pass
 * contains, when a value turns invalid, and how commands, mode words and statistics advance. Two
 * tests run real frames over a scripted line. The others mostly use the fixture as host: pass()
 * takes the requests that are due, and the test then writes data and status to the registers those
 * requests name, which is what moves the app on. A status of 0 reports success and 255 a failure,
 * so the order of pass, data and status matters in each sequence.
 */
#include "Transmitters.h"

#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"

namespace qd::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr AppRegister portPolling{0, 25}; ///< u8, of the port
constexpr AppRegister goodPolls = CommRegister::counters.next(static_cast<u32>(CommCounter::GoodPolls));

// Modbus sends a register number less 1, so register 21 travels as 0x0014 = 20. Three registers
// bring 0x0C = 12 data bytes, because each holds a whole 32-bit float.
const auto firstPoll = hex("01 04 0014 0003 F00F");
const auto floats250_10_20 = hex("01 04 0C 437A0000 41200000 41A00000 EBB5");
const auto firstUnitCode = hex("01 03 01E0 0001 8400");
// An exception reply repeats the function with its top bit set, 0x03 becoming 0x83, followed by
// the exception code.
const auto illegalAddress = hex("01 83 02 C0F1");

TEST_F(Transmitters, PollsALineAndPublishesInUsUnits)
{
    EXPECT_EQ(status(0), 0);
    set(CommRegister::replyTimeout, 5000);
    writeRegString(at(CommRegister::portName), "COM1:");
    {
        // The script holds the value poll and one configuration read, which is refused. It lives
        // only in this block, so the polls after it get no answer; the timeout is cut to 10 ms
        // there to let them fail quickly.
        const ScriptedDevice transmitter(line, {{firstPoll, floats250_10_20}, {firstUnitCode, illegalAddress}});
        settle();
        device.step();
        sleepMs(200);
    }
    EXPECT_NEAR(value(0), 100.466, 0.0005);
    EXPECT_NEAR(value(1), 145.038, 0.0005);
    EXPECT_EQ(value(2), 68);
    EXPECT_EQ(status(0), 1) << "a configuration read that fails says nothing of the values";
    EXPECT_EQ(get(JmtArray::successCount, 0), 1u);
    EXPECT_EQ(get(JmtArray::failureCount, 0), 1u);

    set(CommRegister::replyTimeout, 10);
    set(TransmitterRegister::gaugePressure, 1);
    device.step(2);
    EXPECT_EQ(get(TransmitterRegister::pollStatus), 255u);
    set(JmtArray::groupStatus, 0, 0);
    // The low bit, which marks a good value, is gone after the failed poll, and the top bit tells
    // that the pressure is a gauge reading. The number itself stays at the last good one.
    EXPECT_EQ(status(1), 0x8000);
    EXPECT_NEAR(value(1), 145.038, 0.0005);
}

TEST_F(Transmitters, BorrowsAnotherAppsHostAndLogsValuesOutOfRangeThere)
{
    const std::string file = modbusFile(fmt::format("JMTIFC{}-1.MRB", slot));
    speak(ProtocolType::ModbusRtuHost, "COM1:");
    writeRegU8({1, 0, 12}, 0x40);
    set(JmtArray::rangeCheck, 0, 1);
    set(JmtArray::rangeLimit, 0, 200);
    // A limit that is no number, or below 0, would refuse every value; a set value that is none is sent to no device.
    for (const auto& [array, value] : {std::pair<u32, double>{JmtArray::rangeLimit, NAN},
                                       {JmtArray::rangeLimit, -1.0},
                                       {JmtArray::rangeLimit, INFINITY},
                                       {JmtArray::setValues, NAN}})
        EXPECT_EQ(set(array, 0, value), 0u) << array << " = " << value;
    EXPECT_EQ(regFloat(at(JmtArray::rangeLimit, 0)), 200);
    writeRegString(at(JmtArray::hostPortName, 0), "COM1:");
    // Naming the port is enough to have the file written, and it carries the app's slot number.
    EXPECT_HEX(fileReadAll(file).value(), fmt::format("03 0201 02 {:02X}FE0000 000000000000 FF 0000000000", slot));
    {
        const ScriptedDevice transmitter(line, {{firstPoll, floats250_10_20}, {firstUnitCode, illegalAddress}});
        device.step();
    }
    // The limit applies to the reading as the device sent it: 250 is above 200, though the 100.47
    // inH2O it would be published as is not. The temperature of the same reply is accepted all the
    // same.
    EXPECT_EQ(value(0), 0);
    EXPECT_EQ(value(2), 68);
    EXPECT_EQ(writeRegister(at(JmtArray::rawValues, 2), bytesOf(NAN)), 0u);
    // The log goes to the folder of the port that was borrowed, not to one of this app, and shows
    // the frames next to the values refused.
    const std::string log = textOf("\\qdData\\Comm-1\\JmtRangeChk.log");
    for (const auto* part : {"JMT:0   Dp:250.000000", "<-- 010400140003F00F", "--> 01040C437A", "Tf:nan"})
        EXPECT_THAT(log, HasSubstr(part));

    writeRegU16({1, 1, 0}, 1);
    device.restart();
    EXPECT_EQ(regString(at(JmtArray::hostPortName, 0)), "COM1:");
    // A name that cannot be borrowed ends the old arrangement as well: the name falls back to
    // "None" and the file is deleted.
    writeRegString(at(JmtArray::hostPortName, 0), "COM7:");
    EXPECT_EQ(regString(at(JmtArray::hostPortName, 0)), "None");
    EXPECT_FALSE(fileExists(file));

    // The port is borrowed again so that there is a file for the removal of the app to delete.
    writeRegString(at(JmtArray::hostPortName, 0), "COM1:");
    device.removeApp(slot);
    EXPECT_FALSE(fileExists(file));
}

TEST_F(Transmitters, ValuesThatNoPollRenewsTurnInvalid)
{
    const auto statuses = [&] { return std::array{status(0), status(1), status(2)}; };
    answer({150, 10, 20});
    // The limit lies between 9 and 11 seconds without a new reading. A host that has stopped
    // reports no failure, so the age of the values is the only sign.
    device.step(9);
    EXPECT_THAT(statuses(), ElementsAre(1, 1, 1));
    device.step(2);
    EXPECT_THAT(statuses(), ElementsAre(0, 0, 0)) << "the host has stopped polling";
    EXPECT_EQ(get(TransmitterRegister::pollStatus), 0u);

    // Every second brings a DP of 250, above the limit of 200, with good values beside it. Each
    // value thus ages by itself: after 5 + 6 = 11 seconds the DP alone is invalid.
    const auto refuseDpFor = [&](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            device.step(1);
            answer({250, 10, 20});
        }
    };
    set(JmtArray::rangeCheck, 0, 1);
    set(JmtArray::rangeLimit, 0, 200);
    answer({150, 10, 20});
    refuseDpFor(5);
    EXPECT_EQ(status(0), 1) << "a reading out of range now and then keeps the last good one";
    refuseDpFor(6);
    EXPECT_THAT(statuses(), ElementsAre(0, 1, 1));
    EXPECT_NEAR(value(0), 150 * 0.1 * 4.01864672, 0.0005) << "the last good DP, in inH2O";
    answer({150, 10, 20});
    EXPECT_THAT(statuses(), ElementsAre(1, 1, 1));
}

TEST_F(Transmitters, APassPollsEveryDeviceAndReadsOneSettingOfOne)
{
    set(TransmitterRegister::deviceCount, 2);
    set(JmtArray::polling, 1, 1);
    set(JmtArray::modelCode, 1, 3);
    // The last two fields are the registers for the first value and for the status. With three
    // values per device, the second device's begin at index 3, hence 204.3 and status 206.1.
    const auto first = "1 f4 21+3 k1 204.0 206.0", second = "2 f4 21+3 k1 204.3 206.1";
    // Every pass polls both devices, but the one setting read at its end goes to the devices in
    // turn, and what is asked depends on the model.
    EXPECT_THAT(pass(), ElementsAre(first, second, "1 f3 481+1 k0 153.0 140.0"));
    EXPECT_THAT(pass(), ElementsAre(first, second, "2 f3 60+1 k0 153.3 140.1"));
    set(TransmitterRegister::deviceCount, 0);
    EXPECT_THAT(pass(), ElementsAre());
}

TEST_F(Transmitters, AModelChangeNeverWrapsTheBaudCode)
{
    set(TransmitterRegister::deviceCount, 1);
    set(TransmitterRegister::allBaudCodes, 2);
    // Model 1 counts 4 higher, so code 2 becomes 6, and on leaving it 7 becomes 3. Going back from
    // 2 would give -2, which an unsigned code would wrap to a large number, so the model change is
    // refused as a whole.
    ASSERT_EQ(set(JmtArray::modelCode, 0, 1), 1u);
    EXPECT_EQ(get(JmtArray::baudCode, 0), 6u) << "model 1 counts its baud codes from further up";
    set(TransmitterRegister::allBaudCodes, 2);
    EXPECT_EQ(set(JmtArray::modelCode, 0, 3), 0u) << "code 2 has no place below model 1's count";
    EXPECT_EQ(get(JmtArray::modelCode, 0), 1u);
    EXPECT_EQ(get(JmtArray::baudCode, 0), 2u);
    set(TransmitterRegister::allBaudCodes, 7);
    EXPECT_EQ(set(JmtArray::modelCode, 0, 3), 1u);
    EXPECT_EQ(get(JmtArray::baudCode, 0), 3u);
}

TEST_F(Transmitters, ModelTwoDescribesItselfInEitherMap)
{
    // The number is the pass within a cycle of 45, counted from 0, and the last field is the
    // register that receives the reply. The same step may use another register, count or kind in
    // each map but fills the same place.
    struct Step {
        u32 number;
        std::string in32BitMap, in16BitMap, into;
    };
    const Step steps[] = {
        {1, "f3 192+1 k1", "f3 482+1 k0", "153.1"},   {3, "f3 502+1 k0", "f3 502+1 k0", "149.0"},
        {4, "f3 504+1 k0", "f3 504+1 k0", "150.0"},   {7, "f4 53+1 k2", "f4 465+1 k2", "139.2"},
        {8, "f4 5557+1 k2", "f4 5073+1 k2", "144.0"}, {23, "f4 5556+1 k2", "f4 5071+1 k2", "143.7"},
        {29, "f4 19+1 k2", "f4 5037+1 k2", "138.5"},  {30, "f4 9+1 k1", "f4 5017+1 k1", "134.0"},
        {34, "f4 13+1 k1", "f4 5025+1 k1", "135.3"},  {42, "f4 8+1 k1", "f4 5015+1 k1", "133.7"},
        {43, "f4 20+1 k1", "f4 5039+1 k1", "136.0"},
    };
    set(JmtArray::modelCode, 0, 2);
    for (const bool narrow : {false, true}) {
        set(CommRegister::registerFormat, narrow ? 0x41 : 0x40);
        std::vector<std::string> last;
        // Exactly 45 passes bring the cycle back to its start, so the second map is checked from
        // step 0 too. The 45th has no setting to read, and its last request is the value poll.
        for (int i = 0; i < 45; ++i)
            last.push_back(pass().back());
        for (const Step& step : steps)
            EXPECT_EQ(last[step.number],
                      fmt::format("1 {} {} 140.0", narrow ? step.in16BitMap : step.in32BitMap, step.into));
        EXPECT_EQ(last.back(), "1 f4 21+8 k1 204.0 206.0");
    }
}

TEST_F(Transmitters, ADescriptionAppearsWholeAndItsUnitCodesDecide)
{
    set(JmtArray::modelCode, 0, 2);
    set(JmtArray::tagWords, 0, 0x57454C4C);
    set(JmtArray::tagWords, 1, 0x20370000);
    set(JmtArray::identityBytes, 1, 0xFF010203);
    set(JmtArray::sensorLimits, 2, 10);
    set(JmtArray::ranges, 4, 10);
    set(JmtArray::ranges, 6, 250);
    writeRegString(at(JmtArray::tag, 0), "NEW");
    for (const auto& [k, code] : {std::pair{0, 17}, {1, 6}, {2, 33}})
        set(JmtArray::unitCodes, k, code);
    // The replies written above are held back while the description is incomplete. After 44 passes
    // the tag is still empty, and the 45th makes everything appear together.
    for (int i = 0; i < 44; ++i)
        pass();
    EXPECT_EQ(regString(at(JmtArray::tag, 0)), "");
    pass();
    EXPECT_EQ(regString(at(JmtArray::tag, 0)), "WELL 7");
    // A word brings three identity bytes and its top byte is dropped: word 1 fills bytes 3 to 5,
    // so 0xFF010203 gives 1, 2, 3.
    EXPECT_THAT(
        (std::array{get(JmtArray::identityBytes, 3), get(JmtArray::identityBytes, 4), get(JmtArray::identityBytes, 5)}),
        ElementsAre(1, 2, 3));
    EXPECT_NEAR(regFloat(at(JmtArray::sensorLimits, 2)), 145.038, 0.0005);
    EXPECT_EQ(regFloat(at(JmtArray::ranges, 4)), 10);
    EXPECT_EQ(regFloat(at(JmtArray::ranges, 6)), 482) << "250 deg C";
    EXPECT_EQ(regFloat(at(JmtArray::rangesToSend, 6)), 250) << "what a range command sends the metric device";
    EXPECT_EQ(get(JmtArray::configurationReadAt, 0), localTime());
    // Reading this register gives the tag waiting to be sent, "NEW" in ASCII, and not the words of
    // the reply that were written to it.
    EXPECT_EQ(get(JmtArray::tagWords, 0), 0x4E455700u);
    device.restart();
    // Nothing in this test sets usUnits, and a new device is taken as metric; the 1 comes from the
    // unit codes in its description.
    EXPECT_EQ(get(JmtArray::usUnits, 0), 1u);
}

// A float read in the wrong word order, or a device's own word for "no value", must not reach a meter run as a good
// reading: it fails that value alone, and the last good value stands.
TEST_F(Transmitters, AValueThatNoDeviceCanReadFailsThatValueAndIsToldInTheSystemLog)
{
    // Age 0 is the newest entry. A refused reading adds two, the reason and then a hint, so the
    // reason is found at age 1 and whatever came before at age 2.
    const auto line = [](u32 age) { return std::string(readSystemLog(age).value().message()); };
    const float good[3] = {150, 10, 20}; // mbar, bar, deg C
    const struct {
        u32 quantity;
        float raw;
        std::string told;
    } cases[] = {
        {0, NAN, "differential pressure nan is no number"},
        {1, INFINITY, "static pressure inf is no number"},
        {1, -INFINITY, "static pressure -inf is no number"},
        {0, 4.0e37f, "differential pressure 4e+37 is beyond any process"},
        {0, -1.37e38f, "differential pressure -1.37e+38 is beyond any process"},
        {1, 1e38f, "static pressure 1e+38 is beyond any process"},
        {2, 3.4e38f, "temperature 3.4e+38 is beyond any process"},
        {2, -300, "temperature -300 is beyond any process"}, // below absolute zero
    };
    for (const auto& [k, raw, told] : cases) {
        // A good answer first gives the value a last good reading to fall back on, and ends the
        // failure of the previous case, so that the next one is told again.
        answer({good[0], good[1], good[2]});
        const float before = value(k);
        std::array<float, 3> polled{good[0], good[1], good[2]};
        polled[k] = raw;
        writeSystemLog("before");
        answer(polled);
        EXPECT_EQ(status(k), 0) << told;
        EXPECT_EQ(status((k + 1) % 3), 1) << told;
        EXPECT_EQ(value(k), before) << told;
        EXPECT_EQ(line(1), "JMT 1: " + told + ", and no reading");
        answer(polled);
        EXPECT_EQ(line(2), "before") << "told once";
    }
    answer({good[0], good[1], good[2]});
    EXPECT_THAT((std::array{status(0), status(1), status(2)}), ElementsAre(1, 1, 1));
    // Within those bounds a value is not judged, however unusual.
    answer({-60000, -900, -40});
    EXPECT_THAT((std::array{status(0), status(1), status(2)}), ElementsAre(1, 1, 1));
}

TEST_F(Transmitters, AValueFarOutsideTheDevicesOwnRangeFailsAndIsToldOnceInTheSystemLog)
{
    const auto line = [](u32 age) { return std::string(readSystemLog(age).value().message()); };
    set(JmtArray::modelCode, 0, 2);
    set(JmtArray::ranges, 2, 0);
    set(JmtArray::ranges, 3, 100); // bar
    // The range counts once the description is complete, which takes the full cycle of 45 passes.
    for (int i = 0; i < 45; ++i)
        pass();
    writeSystemLog("before");
    answer({50, 190, 20});
    EXPECT_EQ(line(0), "before") << "a device reads past the ends of its range";
    EXPECT_EQ(status(1), 1);
    const float lastGood = value(1);
    answer({50, 600, 20});
    EXPECT_EQ(line(1), "JMT 1: static pressure 600 is far outside its range 0 to 100, and no reading");
    EXPECT_EQ(line(0), fmt::format("JMT 1: check its units ({}.208.0) and model ({}.213.0)", slot, slot));
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(value(1), lastGood);
    // The range is the device's own, so a meter run that publishes in other units does not move it.
    set(JmtArray::unusedValueUnits, 1, 0); // kPa
    // This good reading ends the failure, so the next 600 is told anew and its two entries push
    // "after" to age 2. The repeat right behind it adds none.
    answer({50, 190, 20});
    EXPECT_EQ(status(1), 1);
    writeSystemLog("after");
    answer({50, 600, 20});
    EXPECT_EQ(line(2), "after");
    answer({50, 600, 20});
    EXPECT_EQ(line(2), "after");
}

TEST_F(Transmitters, CommandsGoOneAPassInTheirOrder)
{
    set(JmtArray::addressBeforeChange, 0, 9);
    set(JmtArray::commandsToSend, 0, 0xFFFF);
    // A command stays at the front of the pass until its status reads 0; the 42 written beforehand
    // does not use it up. The first request goes to station 0, the Modbus broadcast, and the next
    // to 9, the address from before the change.
    for (const std::string request :
         {"0 f6 502+1 k0 149.0", "9 f6 503+1 k0 200.0", "0 f6 504+1 k0 150.0", "1 f16 481+3 k0 153.0",
          "1 f16 51+1 k2 145.0", "1 f16 52+1 k2 145.1", "1 f16 53+1 k2 145.2", "1 f16 1+8 k1 133.0",
          "1 f16 5549+1 k2 146.0", "1 f16 5550+1 k2 146.1", "1 f16 5551+1 k2 146.2", "1 f16 5552+1 k2 146.3",
          "1 f16 5555+1 k2 146.6", "1 f16 5556+1 k2 146.7"}) {
        set(JmtArray::commandStatus, 0, 42);
        EXPECT_EQ(pass().front(), request + " 147.0");
        set(JmtArray::commandStatus, 0, 0);
    }
    EXPECT_EQ(pass().front(), "1 f4 21+3 k1 204.0 206.0");
    EXPECT_EQ(get(JmtArray::unitCodes, 2), 32u);
}

TEST_F(Transmitters, AFailedAddressChangeGivesEachDeviceItsOwnAddressBack)
{
    set(TransmitterRegister::deviceCount, 2);
    set(JmtArray::address, 0, 30);
    set(JmtArray::address, 1, 40);
    set(JmtArray::commandsToSend, 1, 0x02);
    set(JmtArray::commandStatus, 1, 0);
    set(TransmitterRegister::allCommands, 0x86);
    set(TransmitterRegister::allCommandStatus, 255);
    // The first change, to 40, was reported done and the second, to all devices, failed. Either
    // way no command is left waiting.
    EXPECT_EQ(get(JmtArray::commandsToSend, 0) | get(JmtArray::commandsToSend, 1) |
                  get(TransmitterRegister::allCommands),
              0u);
    device.restart();
    // Device 0 never had its 30 confirmed and returns to 1, while device 1 keeps the 40 that its
    // own command had settled before the common one failed.
    EXPECT_EQ(get(JmtArray::address, 0), 1u);
    EXPECT_EQ(get(JmtArray::address, 1), 40u);
}

TEST_F(Transmitters, ThePortFollowsABaudChangeToCodesThatItHas)
{
    set(portPolling, 0);
    writeRegString(at(CommRegister::portName), "COM1:");
    set(TransmitterRegister::allBaudCodes, 10);
    set(TransmitterRegister::allCommands, 1);
    pass();
    EXPECT_EQ(get(CommRegister::baudRate), 3u) << "the devices' present code is 0";
    set(TransmitterRegister::allBaudCodesBefore, 2);
    pass();
    // While the command is waiting, the port must speak at the rate the devices still use: their
    // code 2 is the port's code 1. Once the command has succeeded it moves to the new rate, code
    // 10 being the port's 5.
    EXPECT_EQ(get(CommRegister::baudRate), 1u);
    set(JmtArray::commandStatus, 0, 0);
    EXPECT_EQ(get(CommRegister::baudRate), 5u);
    EXPECT_EQ(get(TransmitterRegister::allCommands), 0u);
}

TEST_F(Transmitters, TheModeWordIsWrittenAndReadBack)
{
    // A word that is refused must not leave a write due, or the next pass would send it.
    EXPECT_EQ(set(JmtArray::modeWord, 0, 7), 0u);
    EXPECT_EQ(get(JmtArray::modeWriteDue, 0), 0u);
    set(JmtArray::modeWord, 0, 2456);
    EXPECT_THAT(pass(), Contains("1 f16 492+1 k0 125.0 127.0"));
    set(JmtArray::modeWriteStatus, 0, 0);
    EXPECT_THAT(pass(), Contains("1 f3 492+1 k0 126.0 128.0"));
    // The mode reads as the word itself when the device returns what was written, as 1 when it
    // returns another word, and as 2 when the read failed.
    for (const auto [readBack, pollStatus, mode] : {std::array{2456, 0, 2456}, {2457, 0, 1}, {2456, 255, 2}}) {
        set(JmtArray::modeReadBack, 0, readBack);
        set(JmtArray::modeReadStatus, 0, pollStatus);
        EXPECT_EQ(regS32(at(JmtArray::modeWord, 0)), mode);
    }
    set(JmtArray::polling, 0, 0);
    EXPECT_THAT(pass(), ElementsAre());
    EXPECT_EQ(get(JmtArray::modeReadDue, 0), 0u);
}

TEST_F(Transmitters, StatisticsTimeTheRequestsOfAPassTogether)
{
    pass();
    sleepMs(30);
    set(TransmitterRegister::pollStatus, 0);
    set(JmtArray::groupStatus, 0, 0);
    // Two requests of the pass are each reported after 30 ms. The shortest time is that of a
    // single request, while the last and the average count the pass as a whole, 30 + 30 = 60.
    EXPECT_THAT((std::array{get(JmtArray::lastResponse, 0), get(JmtArray::shortestResponse, 0),
                            get(JmtArray::averageResponse, 0), get(JmtArray::overrunCount, 0)}),
                ElementsAre(60, 30, 60, 0));
    device.step(3);
    pass();
    set(TransmitterRegister::pollStatus, 255);
    // The successes are the two reports of the first pass, and the failure is the poll of the
    // second.
    EXPECT_THAT(
        (std::array{get(JmtArray::successCount, 0), get(JmtArray::failureCount, 0), get(JmtArray::overrunCount, 0)}),
        ElementsAre(2, 1, 1));
    set(goodPolls, 7);
    // The success count is the port's own counter of good polls, so writing one changes the other.
    EXPECT_EQ(get(JmtArray::successCount, 0), 7u);
    set(JmtArray::resetStatistics, 0, 1);
    // The shortest time restarts at the largest number, so that the first response after a reset
    // is sure to replace it.
    EXPECT_THAT((std::array{get(JmtArray::successCount, 0), get(JmtArray::longestResponse, 0),
                            get(JmtArray::shortestResponse, 0)}),
                ElementsAre(0, 0, UINT32_MAX));
}

} // namespace
} // namespace qd::test
