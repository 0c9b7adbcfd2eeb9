/*
 * Exercises the registers of the Coriolis interface app: defaults, device count, saved settings,
 * text fields, refused writes, status words, rate conversion, read triggers and event records. The
 * tests write through set() or the register calls and read back through word(), value() and
 * counter(), which take an index into an array; the values of a later device follow
 * valuesPerDevice further on. Tests about saving also restart the device or look into the files
 * named by appFile(), so that memory alone cannot satisfy them. File sizes and byte offsets appear
 * as plain numbers and have to follow any change of the saved layout.
 */
#include "Coriolis.h"

#include "qdCommon/Files.h"

#include <cmath>
#include <gmock/gmock.h>

namespace qd::test {
namespace {

using testing::ElementsAre;
using Entry = RunStandIn::Entry;
using namespace CoriolisRegister;

constexpr AppRegister lastRequestStatus{CoriolisArray::appWords, 1};     ///< u16, of any device; read only
constexpr AppRegister spareWord{CoriolisArray::appWords, 2};             ///< u16
constexpr AppRegister readConfiguration{CoriolisArray::deviceWords, 10}; ///< u16, 1 reads the configuration again

// Gives the name as the device knows it, with backslashes; the file calls here take it in that
// form.
std::string appFile(std::string_view name)
{
    return "\\qdData\\CDI-1\\" + std::string(name);
}

// The bit pattern as event entries carry old and new values: 1.0f gives 0x3F800000. T may have at
// most four bytes, since the copy goes into a u32.
template <class T>
u32 bitsOf(T value)
{
    u32 bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
}

TEST_F(Coriolis, AFirstStartWritesTheDefaults)
{
    for (const auto* file : {"CorData.cfg", "CorCfg.cfg", "CorDev1.CFG"})
        EXPECT_TRUE(fileExists(appFile(file))) << file;
    EXPECT_FALSE(fileExists(appFile("CorDev2.CFG")));
    EXPECT_EQ(fileReadAll(appFile("CorDev1.CFG"))->size(), 616u);
    EXPECT_EQ(regU16(at(deviceCount)), 1);
    EXPECT_EQ(regString(at(CoriolisArray::appText, 0)), "None");
    EXPECT_EQ(regU8(at(stationAddress)), 1) << "Modbus address";
    EXPECT_EQ(regU8(at(scanEnabled)), 0) << "not scanned";
    EXPECT_EQ(regU8(at(forwardRun)), 255);
    EXPECT_EQ(word(4), 1) << "US units";
    EXPECT_EQ(word(5), 1) << "the serial link is used";
    EXPECT_EQ(word(13), 7);
    EXPECT_EQ(regU8(glossary::commApp::protocol.in(slot)), 9);
    EXPECT_EQ(regU8(glossary::commApp::registerFormat.in(slot)), 66);
    EXPECT_EQ(regU16(glossary::commApp::keyDelay.in(slot)), 40);
    EXPECT_EQ(regU16(glossary::commApp::replyTimeout.in(slot)), 1000);
    EXPECT_EQ(regString(at(rateUnit)), "lbm/s");
    // The same register is read before and after the switch of units: its text is worked out from
    // the unit setting and changes without being written.
    EXPECT_EQ(regString(at(CoriolisArray::unitTexts, 3)), "lbm");
    set(usUnits, 0);
    EXPECT_EQ(regString(at(CoriolisArray::unitTexts, 3)), "Am3");
}

TEST_F(Coriolis, TheDeviceCountIsALowByteAndTheFilesOfRemovedDevicesStay)
{
    set(deviceCount, 300);
    // Only the low byte counts: 300 is 0x12C, and 0x2C is 44. That still leaves device 3 in range
    // for the writes that follow.
    EXPECT_EQ(regU16(at(deviceCount)), 44);
    EXPECT_EQ(regString(at(CoriolisArray::deviceName, 2)), "Device 3");
    EXPECT_NE(writeRegString(at(CoriolisArray::deviceName, 2), "Skid 3"), 0u);
    set(pressureEffect.next(2 * valuesPerDevice), 1.25);
    set(deviceCount, 1);
    // With one device left, registers of the third refuse to be read, though its file stays on
    // disk for the count to grow again.
    EXPECT_EQ(readRegisterAs<RegText>(at(CoriolisArray::deviceName, 2)), std::nullopt);
    EXPECT_EQ(readRegisterAs<float>(at(massFlowRate.next(valuesPerDevice))), std::nullopt);
    EXPECT_TRUE(fileExists(appFile("CorDev3.CFG")));
    set(deviceCount, 3);
    EXPECT_EQ(regString(at(CoriolisArray::deviceName, 2)), "Skid 3");
    // Item 41 of the third device: two blocks of 45 values come before it, so the index is 131.
    // The value was set before the count fell to 1, so it has come back with the device.
    EXPECT_EQ(value(2 * 45 + 41), 1.25f);

    // Growing the count again could have found the settings in memory; after a restart they can
    // only come from the files.
    device.restart();
    EXPECT_EQ(regU16(at(deviceCount)), 3);
    EXPECT_EQ(regString(at(CoriolisArray::deviceName, 2)), "Skid 3");
}

TEST_F(Coriolis, ARestartKeepsTheSettingsAndPollingGoesOn)
{
    startPolling();
    EXPECT_NE(writeRegString(at(CoriolisArray::deviceName, 0), "Meter A"), 0u);
    set(errorLimit, 9);
    set(fixedOnError, 1);
    set(pressureEffect, 0.004);
    set(calibrationPressure, 500);
    set(fixedMassFlowRate, 3);
    set(spareWord, 0x1234);
    // Reads the registers anew at each call, so one comparison of tuples covers every setting on
    // both sides of the restart.
    const auto settings = [&] {
        return std::tuple(regString(at(CoriolisArray::deviceName, 0)), word(13), word(14), value(41), value(42),
                          value(44), word(4), regU8(at(scanEnabled)), regU8(glossary::commApp::protocol.in(slot)),
                          regString(glossary::commApp::portName.in(slot)), regU16(at(deviceCount)),
                          regU16(at(spareWord)));
    };
    const auto before = settings();
    device.restart();
    EXPECT_EQ(settings(), before);
    // The spare word of the app sits in the data block, behind its text, where older files hold 0.
    const auto block = fileReadAll(appFile("CorCfg.cfg"));
    ASSERT_TRUE(block && block->size() == 168u);
    // The text fills bytes 2 to 66 of the block, which puts the word at the next even offset, 68.
    EXPECT_EQ(load<u16>(*block, 68), 0x1234);
    // Drops the requests heard before the restart; otherwise an old poll would satisfy the check
    // below.
    meter.forget();
    device.step(3);
    EXPECT_THAT(meter.requests(), testing::Contains("f3 244+6"));
    EXPECT_EQ(value(0), 24);
}

TEST_F(Coriolis, TextsFromFilesEndWithinTheirFields)
{
    // The files are altered while the device is down, because it takes them in at boot.
    device.shutDown();
    std::vector<u8> record = fileReadAll(appFile("CorDev1.CFG")).value();
    // Fills all 65 bytes of the name, its closing zero included. The device has to end the text
    // itself, which leaves 64 characters.
    std::fill_n(record.begin() + 65, 65, 'A');
    ASSERT_TRUE(fileReplace(appFile("CorDev1.CFG"), record));
    std::vector<u8> block = fileReadAll(appFile("CorCfg.cfg")).value();
    std::fill_n(block.begin() + 2, 65, 'B');
    ASSERT_TRUE(fileReplace(appFile("CorCfg.cfg"), block));
    device.boot();
    EXPECT_EQ(regString(at(CoriolisArray::deviceName, 0)), std::string(64, 'A'));
    EXPECT_EQ(regString(at(CoriolisArray::appText, 0)), std::string(64, 'B'));
}

TEST_F(Coriolis, NamesAndUnitTextsMoveAsTheirWholeField)
{
    std::vector<u8> text(65);
    EXPECT_EQ(readRegister(at(CoriolisArray::appText, 0), text), 5u) << "the data block's text, with its zero";
    EXPECT_EQ(readRegister(at(CoriolisArray::deviceName, 0), text), 65u);
    // The field is read whole, but the text ends at its first zero, so the rest of the 65 bytes
    // does not matter here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), "Device 1");
    EXPECT_EQ(readRegister(at(rateUnit), text), 65u);
    EXPECT_EQ(writeRegString(at(CoriolisArray::deviceName, 0), "Meter A"), 65u);
    EXPECT_EQ(regString(at(CoriolisArray::deviceName, 0)), "Meter A");
    EXPECT_EQ(getRegisterType(slot, 104), RegTypeUCHAR);
    EXPECT_EQ(getRegisterType(slot, 105), RegTypeSTRING);
}

TEST_F(Coriolis, RegistersThatDoNotExistRefuse)
{
    // Some of these indexes are gaps with valid registers on either side, so a check against the
    // array's length alone would let them through.
    for (const RegAddr address :
         {at(CoriolisArray::triggers, 22), at(CoriolisArray::triggers, 49), at(CoriolisArray::triggers, 52),
          at(CoriolisArray::deviceBytes, 4), at(CoriolisArray::deviceWords, 16), at(CoriolisArray::deviceCounters, 10)})
        EXPECT_EQ(writeRegU16(address, 1), 0u) << +address.array << "." << address.index;
    EXPECT_EQ(writeRegFloat(at(CoriolisArray::deviceValues, 40), 1), 0u);
    EXPECT_EQ(readRegisterAs<float>(at(CoriolisArray::deviceValues, 40)), std::nullopt);
    EXPECT_EQ(writeRegU16(at(lastRequestStatus), 3), 0u) << "the status of the last request";
    EXPECT_EQ(writeRegString(at(rateUnit), "kg"), 0u);
    // The plus sign in the loop above prints the array as a number, not as a character. Here NaN
    // is refused for the rates, where it would otherwise spread into whatever is computed from
    // them.
    for (const u32 rate : {0, 1, 2, 44})
        EXPECT_EQ(writeRegFloat(at(CoriolisArray::deviceValues, rate), NAN), 0u) << "110." << rate;
}

// The status value is a word of 32 bits carried as a float: anything else is no status, and is refused.
TEST_F(Coriolis, TheStatusValueIsAWordOf32BitsInItsTwoHalves)
{
    struct Case {
        float status;
        u16 high, low;
    };
    // The value is split at bit 16: 65537 is 0x10001 and gives 1 and 1. 4294967040 is 0xFFFFFF00,
    // the largest float below 2^32. The case of 2 has to stay last, as the refusals below expect
    // to find it unchanged.
    for (const Case& c : {Case{65537, 1, 1}, {4294967040.0f, 0xFFFF, 0xFF00}, {0, 0, 0}, {2, 0, 2}}) {
        set(meterStatus, c.status);
        EXPECT_EQ(word(8), c.high) << c.status;
        EXPECT_EQ(word(9), c.low) << c.status;
    }
    // Below zero, far too large, exactly 2^32 and so one past the range, not whole, and not a
    // number. A refused write must leave the float and both of its halves alone.
    for (const float refused : {-5.0f, 1e12f, 4294967296.0f, 3.9f, NAN}) {
        EXPECT_EQ(writeRegFloat(at(meterStatus), refused), 0u) << refused;
        EXPECT_EQ(value(39), 2) << refused;
        EXPECT_EQ(word(9), 2) << refused;
    }
}

// A meter run writes 0 to the status word and to both halves of the status value after each of its periods.
TEST_F(Coriolis, ClearingTheStatusWordsKeepsTheLimitBitAndSavesNothing)
{
    constexpr u32 limitMetBit = 0x10000;
    constexpr size_t statusWordAt = 144, pollsAt = 468;
    set(errorLimitMet, 1);
    set(deviceStatus, limitMetBit | 0x4);
    set(pollCounters.next(3), 5);
    for (const u32 half : {8, 9})
        set(CoriolisArray::deviceWords, half, 0);
    set(deviceStatus, 0);
    // Writing 0 clears bit 0x4 but not 0x10000, which follows errorLimitMet and goes only once
    // that is 0 again.
    EXPECT_EQ(counter(9), limitMetBit) << "while the limit is met";
    const std::vector<u8> saved = fileReadAll(appFile("CorDev1.CFG")).value();
    // The poll counter serves as a marker: it is 5 in memory, so a save made by any of the
    // clearing writes would have put 5 in the file.
    EXPECT_EQ(load<u32>(saved, pollsAt), 0u) << "the file is as the write of 108.15 left it";
    EXPECT_EQ(load<u32>(saved, statusWordAt), 0u);
    set(errorLimitMet, 0);
    set(deviceStatus, 0);
    EXPECT_EQ(counter(9), 0u);
}

TEST_F(Coriolis, TheRateSplitsByDirectionIntoKilogramsASecond)
{
    set(scanEnabled, 1);
    struct Case {
        u16 usUnits, serialLink;
        float rate;
        u16 direction;
        float forward, reverse, shownForward;
    };
    // The pages show a metric rate as though per cubic foot.
    for (const Case& c : {Case{1, 1, -2, 1, 0, 0.907184f, 0},
                          {1, 1, 24, 0, 10.886208f, 0, 10.886208f},
                          {0, 1, 3, 0, 3, 0, 3 * 0.028316852f},
                          {0, 0, 3, 0, 0, 0, 0}}) {
        set(usUnits, c.usUnits);
        set(useSerialLink, c.serialLink);
        set(massFlowRate, c.rate);
        // With the serial link off, a written rate of 3 reads back as 0, and both directions stay
        // 0 too.
        EXPECT_EQ(value(0), c.serialLink ? c.rate : 0) << c.rate;
        EXPECT_EQ(word(0), c.direction) << c.rate;
        // In US units the factor is 0.453592, so 24 lb/s gives 10.886208. The tolerance is narrow
        // enough to notice 0.45359237, which would give 10.886217. Metric rates pass unchanged,
        // and a negative rate goes to the reverse side as a positive number.
        EXPECT_NEAR(value(1), c.forward, 1e-6) << c.rate;
        EXPECT_NEAR(value(2), c.reverse, 1e-6) << c.rate;
        EXPECT_NEAR(value(7), c.shownForward, 1e-6) << c.rate;
    }
}

TEST_F(Coriolis, TheConfigurationReadTriggersEveryReadOfParameters)
{
    set(readConfiguration, 2);
    // The register reads 0 after either write, so the triggers are what tells an accepted 1 from
    // an ignored 2.
    EXPECT_EQ(word(10), 0);
    EXPECT_EQ(regU16(at(CoriolisArray::triggers, 2)), 0);
    set(readConfiguration, 1);
    EXPECT_EQ(word(10), 0);
    std::vector<u32> triggered;
    for (u32 i = 0; i < 52; ++i)
        if (regU16(at(CoriolisArray::triggers, i)) != 0)
            triggered.push_back(i);
    EXPECT_THAT(triggered, ElementsAre(2, 3, 6, 9, 11, 17, 19, 21, 32, 34, 37, 39, 40, 43, 45, 46, 48, 51))
        << "and 3, the unit codes' write that the start asked for";
}

TEST_F(Coriolis, AChangedParameterIsRecordedByBothRunsOnceTheInterfaceLetsGo)
{
    const u8 forward = device.addApp(AppType::OrificeRun);
    const u8 reverse = device.addApp(AppType::OrificeRun);
    // Takes the run's events and leaves its list empty, so each check sees only what was recorded
    // since the one before.
    const auto events = [](u8 run) { return std::exchange(getAppAs<RunStandIn>(run)->events, {}); };
    set(forwardRun, forward);
    set(reverseRun, reverse);
    set(meterFactor, 1.0);
    // Assigning the runs and setting the first factor may have left events; they are dropped so
    // that the checks start from none.
    events(forward);
    events(reverse);

    set(meterFactor, 1.0);
    EXPECT_THAT(events(forward), ElementsAre());
    set(meterFactor, 1.01);
    // The last two fields are the old and the new value. A float is carried as its bits, while the
    // u16 settings below appear as plain numbers, such as 7 and 8.
    const Entry meterFactor{613, 0, bitsOf(1.0f), bitsOf(1.01f)};
    EXPECT_THAT(events(forward), ElementsAre(meterFactor));
    EXPECT_THAT(events(reverse), ElementsAre(meterFactor));

    set(reverseRun, 255);
    set(errorLimit, 8);
    EXPECT_THAT(events(forward), ElementsAre(Entry{659, 0, 7, 8}));
    // The reverse run was detached by writing 255, so only the forward run hears of the new limit.
    EXPECT_THAT(events(reverse), ElementsAre());
    set(fixedOnError, 1);
    set(fixedOnError, 1);
    // Two equal writes leave one entry, because the second changes nothing.
    EXPECT_THAT(events(forward), ElementsAre(Entry{657, 0, 0, 1}));
}

} // namespace
} // namespace qd::test
