#include "Chromatograph.h"

#include "measurement/GasAnalysis.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <cmath>

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Of the orifice runs that take their analysis from a chromatograph.
namespace run {
constexpr AppRegister periodDone{0, 58}; ///< u8, not 0 once a calculation period has ended
constexpr AppRegister stream{0, 41};     ///< u8, the analyser's stream: 0 none, 1 to 4
constexpr AppRegister sourceSlot{0, 66}; ///< u8, of the analyser app
constexpr AppRegister analyserId{1, 14}; ///< u16
constexpr AppRegister fixedDp{7, 55};    ///< f32
} // namespace run

constexpr u16 statusBlock = 3001;
constexpr u16 valueBlock = 7001;

/// The example of the assembly rules: nitrogen, carbon dioxide, methane to n-pentane and hexanes-plus (code 8),
/// 99.35 % in all.
const std::pair<u16, float> example[] = {{14, 1.5f}, {17, 0.8f}, {0, 85},   {1, 7},     {2, 3},
                                         {3, 0.5f},  {4, 0.8f},  {5, 0.2f}, {6, 0.25f}, {8, 0.3f}};

// Ready to use once constructed: stream 3 is taken, and one forwarding record sends it on. The
// base has built the device and the app by then, so the constructor can write registers.
struct Master : MasterTest {
    Master()
    {
        writeRegU16(at(107, 0), 0b0100); // stream 3 is counted
        writeRegU16(at(107, 1), 1);
        writeRegU16(at(111, 0), 0b0100);
        // Station of the first forwarding record, the 5 in "5 f16 2001+44".
        writeRegU8(at(121, 0), 5);
        writeRegU8(at(122, 0), 1);
    }

    /// The chromatograph announces an analysis of stream 3.
    void announce(std::span<const std::pair<u16, float>> components, float heatingValue = 1020.5f, float density = 0.6f,
                  u16 flags = 0)
    {
        // All 16 positions are written, unused ones with code 255 and value 0, so nothing of an
        // earlier announcement remains.
        for (u16 j = 0; j < 16; ++j) {
            const bool used = j < components.size();
            chromatograph.words[statusBlock + j] = used ? components[j].first : 255;
            chromatograph.floats[valueBlock + j] = used ? components[j].second : 0;
        }
        // Values 32 and 34 are registers 7033 and 7035, which fall in the second value request,
        // 7017 to 7040.
        chromatograph.floats[valueBlock + 32] = heatingValue;
        chromatograph.floats[valueBlock + 34] = density;
        chromatograph.words[statusBlock + 33] = 3;
        chromatograph.words[statusBlock + 45] = flags;
        // Register 3058 tells that an analysis is waiting; the master's acknowledgement sets it
        // back to 0.
        chromatograph.words[statusBlock + 57] = 2;
        chromatograph.words[statusBlock + 58] = 1;
    }

    // Status, values in two parts, acknowledgement, forwarding. The acknowledgement has to follow
    // both value reads, because an analysis that could not be read must stay announced.
    const std::vector<std::string> fullCycle{"1 f3 3001+88", "1 f3 7001+16", "1 f3 7017+24", "1 f16 3058+1",
                                             "5 f16 2001+44"};
};

TEST_F(Master, TakesAnAnnouncedAnalysisAcknowledgesItOnceAndForwardsIt)
{
    announce(example);
    EXPECT_EQ(cycle(), fullCycle);
    EXPECT_EQ(chromatograph.words[3058], 0) << "acknowledged";

    const std::vector<float> stored = record(105);
    EXPECT_FLOAT_EQ(stored[GasComponentCode::C1], 85);
    EXPECT_FLOAT_EQ(stored[GasComponentCode::nC6], 0.142398f);
    EXPECT_FLOAT_EQ(stored[AnalysisItem::HeatingValue], 1020.5f);
    EXPECT_NEAR(stored[AnalysisItem::RootRelativeDensity], 0.774597f, 5e-7f);
    EXPECT_EQ(stored[42], 3);
    // The record holds the time as a float, which cannot represent every 32-bit count of seconds,
    // so the register is rounded the same way before comparing.
    EXPECT_EQ(stored[43], static_cast<float>(regU32(at(108, 3))));
    float sum = 0;
    // The polled total of 99.35 is kept, not normalised to 100. The hexanes-plus is not counted
    // twice, because its own word lies outside the components summed here.
    for (u32 k = 0; k < gasComponentCount; ++k)
        sum += stored[k];
    EXPECT_NEAR(sum, 99.35f, 1e-4f);

    // What meter runs see, and what the receiving device got: the record, whole.
    EXPECT_EQ(regU32(at(117, 2)), 1u);
    EXPECT_EQ(regFloat(at(110, 42)), 3);
    EXPECT_EQ(record(110), stored);
    ASSERT_EQ(chromatograph.forwarded.size(), 1u);
    EXPECT_EQ(chromatograph.forwarded[0], stored);
    EXPECT_EQ(regString(at(112, 2)).size(), 17u);

    // Nothing new: only the status read, and only once it is due again.
    EXPECT_THAT(cycle(), IsEmpty());
    device.step(10);
    EXPECT_THAT(cycle(), ElementsAre("1 f3 3001+88"));
    EXPECT_EQ(regU32(at(117, 2)), 1u);
}

// The composition of the example, normalised by the run's detail method, at 815.3 psia and 58.7 deg F; a second run
// takes it from the slave that the master forwarded it to.
TEST_F(Master, MeterRunsOnTheStreamShowTheAnalysisAndMeasureWithIt)
{
    const u8 slave = device.addApp(AppType::ThermsSlave);
    const auto addRun = [&](u8 source) {
        const u8 run = device.addApp(AppType::OrificeRun);
        const auto set = [&](AppRegister reg, double value) { EXPECT_NE(writeRegDouble(reg.in(run), value), 0u); };
        set(run::periodDone, 0);
        // The flag is cleared first, so that the wait ends with a newly finished period and not
        // with a flag already set.
        EXPECT_TRUE(device.stepUntil([&] { return regU8(run::periodDone.in(run)) != 0; }, 100));
        // The input register holds the address of another register; pointing it at the run's own
        // fixedDp gives a constant dp of 50.
        writeRegister(DpRegister::differentialPressureInput.in(run), bytesOf(run::fixedDp.in(run)));
        set(run::fixedDp, 50);
        set(TubeRegister::fpvMethod, 12); // the detail method
        set(TubeRegister::factors1992, 0x12);
        set(TubeRegister::fixedPressure, 815.3);
        set(TubeRegister::fixedTemperature, 58.7);
        set(run::sourceSlot, source);
        set(run::analyserId, 1);
        set(run::stream, 3);
        return run;
    };
    const u8 runs[] = {addRun(slot), addRun(slave)};
    const std::vector<float> fixed = [&] {
        std::vector<float> words;
        for (u16 i = 0; i < 21; ++i)
            words.push_back(regFloat({runs[0], 3, 21u + i}));
        return words;
    }();

    announce(example);
    cycle();
    ASSERT_EQ(chromatograph.forwarded.size(), 1u);
    // No link joins the master to the slave here, so the test carries the 44 forwarded words over
    // itself.
    for (u16 i = 0; i < 44; ++i)
        writeRegFloat({slave, 100, i}, chromatograph.forwarded[0][i]);
    device.step(3);
    const std::vector<float> stored = record(105);
    for (const u8 run : runs) {
        for (u16 i = 0; i < 21; ++i) {
            EXPECT_EQ(regFloat({run, 3, 46u + i}), stored[i]) << "component " << i;
            EXPECT_EQ(regFloat({run, 3, 21u + i}), fixed[i]) << "the fixed analysis stays, component " << i;
        }
        EXPECT_EQ(regFloat({run, 3, 45}), 1020.5f);
        EXPECT_EQ(regFloat({run, 3, 44}), 0.6f);
        EXPECT_NEAR(regFloat({run, 7, 50}), 0.839601, 2e-6);
    }
}

// An analyser app of the same device gives the analysis of its stream when its slot is written; nothing checks or
// counts it, and the hexanes-plus that its own heavies leave go to the heaviest component it did not give.
TEST_F(Master, TakesTheAnalysesOfAnalyserAppsWhenTold)
{
    const u8 analyser = device.addApp(AppType::Type41);
    const auto offer = [&](std::initializer_list<std::pair<u16, float>> words, u32 method) {
        // Clears all 44 words first, so that a component missing from the list reads 0 and counts
        // as not given.
        for (u16 i = 0; i < 44; ++i)
            writeRegFloat({analyser, 36, i}, 0);
        for (const auto& [word, value] : words)
            writeRegFloat({analyser, 36, word}, value);
        writeRegU32({analyser, 1, 18}, 1);
        writeRegU32({analyser, 1, 24}, method);
    };
    using Gas = GasComponentCode;
    constexpr u16 heavies = AnalysisItem::HexanesPlus, density = AnalysisItem::RelativeDensity;
    offer({{Gas::C1, 90}, {Gas::neoC5, 0.1f}, {Gas::iC5, 0.2f}, {heavies, 0.3f}, {density, 0.64f}}, 108);
    // Writing the analyser's slot here is the signal to take its analysis. It has no effect until
    // (119, 4) is set to 0.
    writeRegU8(at(119, 5), analyser);
    EXPECT_EQ(record(103), std::vector<float>(44)) << "the source is still the chromatograph";

    writeRegU8(at(119, 4), 0);
    EXPECT_EQ(regU8(at(119, 0)), analyser);
    EXPECT_EQ(regU8(at(119, 1)), slot);
    // The slot written must be the one shown at (119, 0); the master's own slot is ignored.
    writeRegU8(at(119, 5), slot);
    EXPECT_EQ(record(103), std::vector<float>(44)) << "not the stream's analyser";
    writeRegU8(at(119, 5), analyser);
    // Method 108 splits the 0.3 of hexanes-plus by the same shares as polled code 8, which use it
    // up. Neopentane is folded into isopentane, 0.1 + 0.2 = 0.3, and the root of 0.64 is 0.8.
    std::vector<float> stream1 = record(103);
    EXPECT_FLOAT_EQ(stream1[Gas::nC6], 0.142398f);
    EXPECT_FLOAT_EQ(stream1[Gas::nC7], 0.10602f);
    EXPECT_FLOAT_EQ(stream1[Gas::nC8], 0.051582f);
    EXPECT_EQ(stream1[Gas::nC9], 0) << "no remainder from shares";
    EXPECT_FLOAT_EQ(stream1[Gas::iC5], 0.3f);
    EXPECT_NEAR(stream1[AnalysisItem::RootRelativeDensity], 0.8f, 1e-6f);
    EXPECT_EQ(regU16(at(101, 58)), 1);
    EXPECT_EQ(regU32(at(117, 0)), 0u);
    EXPECT_EQ(regFloat(at(110, 5)), 90);

    // Method 0 subtracts what was given: 0.5 - 0.35 = 0.15 goes to nonane. If nonane was given
    // too, 0.5 - 0.39 = 0.11 goes on to decane. Where the parts exceed the total, 0.35 against
    // 0.3, nothing is left over and no value turns negative. Method 255 makes no remainder at all.
    const struct {
        std::initializer_list<std::pair<u16, float>> heavies;
        u32 method;
        float nC9, nC10;
    } cases[] = {
        {{{heavies, 0.5f}, {Gas::nC6, 0.2f}, {Gas::nC7, 0.1f}, {Gas::nC8, 0.05f}}, 0, 0.15f, 0},
        {{{heavies, 0.5f}, {Gas::nC6, 0.2f}, {Gas::nC7, 0.1f}, {Gas::nC8, 0.05f}, {Gas::nC9, 0.04f}}, 0, 0.04f, 0.11f},
        {{{heavies, 0.3f}, {Gas::nC6, 0.2f}, {Gas::nC7, 0.1f}, {Gas::nC8, 0.05f}}, 0, 0, 0},
        {{{heavies, 0.5f}, {Gas::nC6, 0.2f}, {Gas::nC7, 0.1f}, {Gas::nC8, 0.05f}}, 255, 0, 0},
    };
    for (const auto& c : cases) {
        offer(c.heavies, c.method);
        writeRegU8(at(119, 5), analyser);
        stream1 = record(103);
        EXPECT_NEAR(stream1[Gas::nC9], c.nC9, 1e-6f) << c.method;
        EXPECT_NEAR(stream1[Gas::nC10], c.nC10, 1e-6f) << c.method;
    }
    EXPECT_EQ(stream1[heavies], 0) << "dropped by method 255";
}

TEST_F(Master, RefusesBadAnalysesButAcknowledgesThem)
{
    announce(example);
    cycle();
    const std::vector<float> good = record(105);
    const u32 goodTime = regU32(at(108, 3));

    struct Case {
        const char* what;
        u32 position; ///< of the example's values
        float value;
        float heatingValue = 1020.5f;
        float density = 0.6f;
        u16 flags = 0;
    };
    // Position 0 with 1.5 writes back nitrogen's own value, so those rows spoil just the flag, the
    // density or the heating value.
    const Case cases[] = {
        {"flagged as not to be taken", 0, 1.5f, 1020.5f, 0.6f, 0x4000},
        {"a component that is no number", 1, NAN},
        {"methane at 101.5 %", 2, 101.5f},
        {"a relative density of 1.3", 0, 1.5f, 1020.5f, 1.3f},
        {"a heating value that is no number", 0, 1.5f, NAN},
    };
    for (const Case& c : cases) {
        device.step(10);
        auto components = std::vector(std::begin(example), std::end(example));
        components[c.position].second = c.value;
        announce(components, c.heatingValue, c.density, c.flags);
        // The flag is in the status block, so a flagged analysis is turned down before its values
        // are read. Either way register 3058 is reset, or the same bad analysis would still be
        // announced at the next status read.
        const std::vector<std::string> flagged{"1 f3 3001+88", "1 f16 3058+1"};
        const std::vector<std::string> read{"1 f3 3001+88", "1 f3 7001+16", "1 f3 7017+24", "1 f16 3058+1"};
        EXPECT_EQ(cycle(), c.flags ? flagged : read) << c.what;
        EXPECT_EQ(chromatograph.words[3058], 0) << c.what;
        EXPECT_EQ(record(105), good) << c.what;
        EXPECT_EQ(regU32(at(108, 3)), goodTime) << c.what << ": the old analysis must not look new";
        EXPECT_EQ(regU32(at(117, 2)), 1u) << c.what;
        EXPECT_EQ(regU8(at(100, 11)), c.flags ? 0 : 1) << c.what;
    }
    EXPECT_EQ(chromatograph.forwarded.size(), 1u);
    const auto log = fileReadAll("\\qdData\\Therms-1\\Error.log");
    ASSERT_TRUE(log);
    const std::string text(log->begin(), log->end());
    EXPECT_NE(text.find("Component 5 (C1) limit violation: 101.5000 (0.0000,101.0000)"), std::string::npos);
}

TEST_F(Master, AnAnalysisWhoseValuesCannotBeReadIsReadAgainNotAcknowledged)
{
    announce(example);
    chromatograph.failing = {valueBlock};
    // The failure ends the sequence: neither the second part of the values nor the acknowledgement
    // is asked for.
    EXPECT_THAT(cycle(), ElementsAre("1 f3 3001+88", "1 f3 7001+16"));
    EXPECT_EQ(chromatograph.words[3058], 2) << "the chromatograph keeps it";
    EXPECT_EQ(regU32(at(124, 3)), 1u);

    chromatograph.failing.clear();
    device.step(10);
    EXPECT_EQ(cycle(), fullCycle);
    EXPECT_EQ(regU32(at(117, 2)), 1u);
    // 6 is the status read before the failure plus the 5 requests of the full cycle; the failed
    // one is counted at (124, 3).
    EXPECT_EQ(regU32(at(124, 2)), 6u);
}

TEST_F(Master, TwoStreamsOfOneCycleAreEachForwardedWithTheirOwnRecord)
{
    writeRegU8(at(119, 15), 2);
    writeRegU16(at(111, 0), 0b0011);
    writeRegU16(at(107, 0), 0b0011);
    // The last two digits are the component codes: 14, 17, 0, 1 and 2.
    const u16 codeWords[] = {1014, 1017, 1000, 1001, 1002};
    for (u16 j = 0; j < 16; ++j)
        chromatograph.words[3140 + j] = j < std::size(codeWords) ? codeWords[j] : 1255;
    for (u16 s = 0; s < 2; ++s) {
        // Tables lie 20 registers apart, 7621 and 7641: date, time, component values from offset
        // 2, then the heating value at 15 and the density at 16.
        const u16 table = static_cast<u16>(7621 + 20 * s);
        chromatograph.floats[table] = 240307;
        chromatograph.floats[table + 1] = 1405;
        const float values[] = {1.5f, 0.8f, 90.0f - s, 5.0f + s, 2.7f};
        for (u16 j = 0; j < std::size(values); ++j)
            chromatograph.floats[table + 2 + j] = values[j];
        chromatograph.floats[table + 15] = 1010;
        chromatograph.floats[table + 16] = 0.58f;
    }
    // All four tables are read before the first forwarding, so the two writes must not both be
    // filled from the analysis taken last. The tables of streams 3 and 4 are read too, but bring
    // nothing to forward.
    EXPECT_THAT(cycle(), ElementsAre("1 f3 3140+16", "1 f3 7621+20", "1 f3 7641+20", "1 f3 7661+20", "1 f3 7681+20",
                                     "5 f16 2001+44", "5 f16 2001+44"));
    ASSERT_EQ(chromatograph.forwarded.size(), 2u);
    EXPECT_EQ(chromatograph.forwarded[0], record(103));
    EXPECT_EQ(chromatograph.forwarded[1], record(104));
    EXPECT_EQ(record(103)[GasComponentCode::C1], 90);
    EXPECT_EQ(record(104)[GasComponentCode::C1], 89);
    EXPECT_THAT((std::array{regU32(at(117, 0)), regU32(at(117, 1))}), ElementsAre(1, 1));

    // The same tables again are nothing new.
    device.step(10);
    // No acknowledgement was sent for the tables, so the master itself has to recognise that it
    // has already taken them.
    cycle();
    EXPECT_EQ(chromatograph.forwarded.size(), 2u);
}

TEST_F(Master, ByTimeStampTheFirstStatusReadAnnouncesNothing)
{
    writeRegU8(at(119, 16), 1);
    announce(example);
    // The new-analysis register is 0, so just a change in the time words can announce one.
    chromatograph.words[statusBlock + 57] = 0;
    chromatograph.words[statusBlock + 42] = 1405;
    // The first read gives a stamp to compare with, nothing more; otherwise an analysis of unknown
    // age would be taken as new.
    EXPECT_THAT(cycle(), ElementsAre("1 f3 3001+88"));
    device.step(10);
    chromatograph.words[statusBlock + 44] = 9;
    EXPECT_THAT(cycle(), ElementsAre("1 f3 3001+88", "1 f3 7001+16", "1 f3 7017+24", "5 f16 2001+44"));
    EXPECT_EQ(regU32(at(117, 2)), 1u);
}

TEST_F(Master, Map2ReadsTheExtraValuesOfAStreamBeforeItTakesItsTable)
{
    writeRegU8(at(119, 15), 2);
    writeRegU8(at(119, 27), 1);
    writeRegU16(at(107, 2), 7700);
    writeRegU16(at(107, 3), 7702);
    for (const u8 k : {1, 2, 3})
        writeRegU8(at(119, 23 + k), 0);
    writeRegU16(at(107, 0), 0b0001);
    writeRegU16(at(107, 1), 0);
    chromatograph.words[3140] = 1000;
    // A table has room for 13 values, positions 0 to 12, before the heating value at offset 15.
    // Nitrogen at position 13 can therefore come just from an extra value.
    for (u16 j = 1; j < 16; ++j)
        chromatograph.words[3140 + j] = j == 13 ? 1014 : 1255;
    chromatograph.floats[7621] = 240307;
    chromatograph.floats[7622] = 1405;
    chromatograph.floats[7623] = 97;
    chromatograph.floats[7700] = 3;
    chromatograph.floats[7701] = 0.25f; // two values from the first register on: the second entry only counts
    EXPECT_THAT(cycle(), ElementsAre("1 f3 3140+16", "1 f3 7621+20"));
    EXPECT_EQ(regU32(at(117, 0)), 0u) << "the extra values are still to come";
    EXPECT_THAT(cycle(), ElementsAre("1 f3 7700+2"));
    EXPECT_FLOAT_EQ(regFloat(at(133, 1)), 0.25f);
    EXPECT_EQ(regU32(at(117, 0)), 1u);
    EXPECT_FLOAT_EQ(regFloat(at(103, GasComponentCode::C1)), 97);
    EXPECT_FLOAT_EQ(regFloat(at(103, GasComponentCode::N2)), 3) << "extra value 0 is polled value 13";
}

// The requests are kept from cycle to cycle: a setting that they are made from must still reach the next one.
TEST_F(Master, ASettingChangedBetweenCyclesReachesTheRequests)
{
    EXPECT_THAT(cycle(), ElementsAre("1 f3 3001+88"));
    writeRegU8(at(119, 15), 1);
    device.step(10);
    // 59 words from 3001 end at 3059, so register 3058 is still covered.
    EXPECT_THAT(cycle(), ElementsAre("1 f3 3001+59"));
    writeRegU8(at(119, 9), 7);
    device.step(10);
    EXPECT_THAT(cycle(), ElementsAre("7 f3 3001+59"));
}

TEST_F(Master, RegistersRefuseWhatLiesBeyondThem)
{
    // A refused read returns 0 bytes. (119, 5) is among them though other tests write to it: it
    // acts as a signal and holds nothing to read.
    for (const RegAddr refused : {at(100, 31), at(119, 5), at(101, 60), at(102, 40), at(103, 44), at(110, 44),
                                  at(108, 0), at(109, 1), at(251, 26), at(107, 14)}) {
        u8 buffer[regValueSize] = {};
        EXPECT_EQ(readRegister(refused, buffer), 0u) << +refused.array << "." << refused.index;
    }
    EXPECT_EQ(writeRegU16(at(107, 1), 101), 0u);
    EXPECT_EQ(writeRegU8(at(100, 12), 1), 0u);

    writeRegU16(at(101, 59), 4);
    EXPECT_EQ(regString(at(114, 5)), "Abort");
    writeRegU16(at(101, 59), 9);
    EXPECT_EQ(regString(at(114, 5)), "");

    writeRegU32(at(108, 3), static_cast<u32>(parseDateTime("03/07/24 14:05:09")));
    EXPECT_EQ(regString(at(112, 2)), "03/07/24 14:05:09");
}

TEST_F(Master, ForwardingRecordsKeepTheirFiles)
{
    const auto file = [](u32 i) { return fmt::format("\\qdData\\Therms-1\\SVar{:02}.cfg", i); };
    writeRegFloat(at(102, 3), 7.5f);
    writeRegU16(at(107, 1), 5);
    EXPECT_EQ(regFloat(at(102, 3)), 7.5f) << "a new count keeps what was polled";
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(fileSizeOf(file(i)), 76u) << i;
    // Lowering the count deletes the files past it: 2 leaves SVar00 and SVar01.
    writeRegU16(at(107, 1), 2);
    EXPECT_TRUE(fileExists(file(1)));
    EXPECT_FALSE(fileExists(file(2)));
    EXPECT_FALSE(fileExists(file(4)));

    // A missing file is made again, and holds what was written.
    fileDelete(file(1));
    // Station of the second record; the write makes the whole file of 76 bytes again, not just the
    // changed byte at offset 3.
    writeRegU8(at(121, 1), 9);
    u8 stored[4] = {};
    fileReadFrom(file(1), stored);
    EXPECT_EQ(stored[3], 9);
    EXPECT_EQ(fileSizeOf(file(1)), 76u);
}

TEST_F(Master, SettingsDownloadedInOrderChangeNothingAndOutliveARestart)
{
    // The settings are moved away from what the fixture starts with, so that a download or restart
    // that resets one shows up.
    writeRegU8(at(119, 9), 7);
    writeRegU8(at(119, 27), 1);
    writeRegU16(at(107, 2), 7700);
    writeRegU16(at(107, 3), 7702);
    writeRegFloat(at(125, 0), 100);
    writeRegU16(at(118, 4), 39);
    writeRegU8(at(119, 16), 1);
    announce(example);
    cycle();
    device.step(10);
    cycle();

    struct Setting {
        u8 array;
        u16 count;
    };
    const Setting settings[] = {{107, 14}, {111, 1}, {118, 32}, {119, 28}, {121, 1}, {122, 1}, {125, 26}, {127, 1}};
    std::map<std::pair<u8, u16>, std::vector<u8>> before;
    for (const Setting& s : settings)
        for (u16 i = 0; i < s.count; ++i) {
            std::vector<u8> value(regValueSize);
            // A refused read shrinks the value to nothing; such registers are skipped when writing
            // back and have to be refused again after the restart.
            value.resize(readRegister(at(s.array, i), value));
            before[{s.array, i}] = value;
        }
    const auto triggers = [&] {
        std::vector<u8> bytes;
        for (u16 i = 0; i < 31; ++i)
            bytes.push_back(regU8(at(100, i)));
        return bytes;
    };
    const std::vector<u8> triggersBefore = triggers();
    // The map is sorted, so arrays and indexes are written in ascending order. Writing a value
    // that is already there must not set a trigger, or a plain download would start requests.
    for (const auto& [where, value] : before)
        if (!value.empty())
            writeRegister(at(where.first, where.second), value);
    EXPECT_EQ(triggers(), triggersBefore);
    // Array 119 is written after 107, and setting (119, 27) again must not replace the register
    // number kept here.
    EXPECT_EQ(regU16(at(107, 2)), 7700);
    EXPECT_THAT(cycle(), IsEmpty()) << "nothing is sent to the chromatograph";

    const std::vector<float> stored = record(105);
    device.restart();
    for (const auto& [where, value] : before) {
        std::vector<u8> now(regValueSize);
        now.resize(readRegister(at(where.first, where.second), now));
        EXPECT_EQ(now, value) << +where.first << "." << where.second;
    }
    EXPECT_EQ(record(105), stored);
}

} // namespace
} // namespace qd::test
