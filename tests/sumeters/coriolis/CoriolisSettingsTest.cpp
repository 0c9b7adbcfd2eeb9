/*
 * Checks how a Coriolis run takes, scales, packs, files and logs its settings, and what it
 * refuses. A refusal shows as a write that answers 0 bytes, after which the register keeps its
 * earlier value. Expected measurements rest on the fixture's flow of 24 lbm/s and calculation
 * period of 10 s, so a change there moves the figures here.
 */
#include "framework/AppTable.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "qdCommon/Files.h"
#include "sumeters/coriolis/CoriolisRunRegisters.h"
#include "sumeters/coriolis/SuCoriolisFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

using namespace coriolisRun;
using namespace TubeRegister;
constexpr AppRegister uncorrectedVolumePower{6, 2}; ///< u8, a field of 6.5
constexpr AppRegister correctedVolumePower{6, 3};   ///< u8, a field of 6.5
constexpr AppRegister rateTimeBase{6, 4};           ///< u8, a field of 6.5
constexpr AppRegister volumeUnits{6, 5};            ///< u8, the byte of 6.2 to 6.4
constexpr AppRegister energyRate{7, 37};            ///< f32, units row 30

using namespace glossary::coriolisInterface;
using testing::ElementsAre;

TEST_F(SuCoriolis, StartsWithTheSettingsOfAMassMeter)
{
    // The fixture has already changed the settings of its own run, so the defaults are read from a
    // newly added one.
    const u8 fresh = device.addApp(AppType::CoriolisRun);
    const auto of = [fresh](u32 array, u32 index) { return readRegisterAs<double>({fresh, array, index}).value(); };
    EXPECT_EQ(of(7, 3), 1);
    EXPECT_EQ(of(0, 9), 4);
    EXPECT_EQ(of(0, 12), 11);
    EXPECT_EQ(of(7, 4), of(1, 6));
    EXPECT_EQ(of(7, 1), 0);
    EXPECT_EQ(of(6, 0) != 0, true);
    EXPECT_EQ(getRegisterSize(fresh, TubeArray::LogsByAge), 70u);
    EXPECT_EQ(getRegisterSize(fresh, TubeArray::DaysByAge), 141u);
}

TEST_F(SuCoriolis, TakesOnlyFlowPeriodsThatDivideTheCalculationPeriod)
{
    set(calcPeriod, 60);
    // The pairs run in order, each refused value leaving the last accepted one: 7 does not divide
    // 60, 0.5 and 120 are refused too, and 15 stays until 20 replaces it. An accepted write
    // answers the 4 bytes of a float.
    for (const auto& [written, kept] : {std::pair{15.0, 15.0}, {7.0, 15.0}, {0.5, 15.0}, {120.0, 15.0}, {20.0, 20.0}}) {
        EXPECT_EQ(writeRegFloat(at(LinearRegister::flowPeriod), static_cast<float>(written)), written == kept ? 4u : 0u)
            << written;
        EXPECT_EQ(get(LinearRegister::flowPeriod), kept) << written;
    }
}

TEST_F(SuCoriolis, ShowsItsVolumeUnitsByteWholeBesideItsFields)
{
    set(uncorrectedVolumePower, 3);
    set(correctedVolumePower, 3);
    set(rateTimeBase, 1);
    // The uncorrected power counts 32, the corrected one 4 and the time base 1, which makes 96 +
    // 12 + 1 = 109.
    EXPECT_EQ(get(volumeUnits), 3 * 32 + 3 * 4 + 1);
    EXPECT_EQ(writeRegU8(at(volumeUnits), 0), 0u) << "written through its fields";
    RegValueBuffer value{};
    EXPECT_EQ(readRegister(at(6, 13), value), 0u) << "no such option";
}

TEST_F(SuCoriolis, ReadsItsMassLimitsAsTheyWereWritten)
{
    set(uncorrectedVolumePower, 3);
    set(massHighLimit, 5);
    set(massLowLimit, 2);
    // The second pass reads what the first wrote back. A scale applied only on reading or only on
    // writing would shift the limits by a factor of 1000.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(get(massHighLimit), 5);
        EXPECT_EQ(get(massLowLimit), 2);
        set(massHighLimit, get(massHighLimit)); // written back as read
        set(massLowLimit, get(massLowLimit));
    }
    const std::vector<u8> record = bytesAt(TubeArray::Configuration);
    // The record holds the limits unscaled: 5 shown with a power of 3 is 5 x 1000.
    EXPECT_EQ(load<float>(record, offsetof(Aga7ConfigHead, limits.volumeHigh)), 5000);
    EXPECT_EQ(load<float>(record, offsetof(Aga7ConfigHead, limits.volumeLow)), 2000);
}

TEST_F(SuCoriolis, KeepsItsSettingsInOneBlock)
{
    set(LinearRegister::kFactor, 0.25);
    device.step();
    const std::optional<std::vector<u8>> file = fileReadAll(getApp(slot)->MakeAppPath("SUCOR.CFG"));
    ASSERT_TRUE(file);
    // Seven bytes lead the block: one byte, a u16 and the u32 length of what follows, so the file
    // has 735 bytes and offsets into the block start at 7.
    ASSERT_EQ(file->size(), 3u + 4 + 728);
    EXPECT_EQ((*file)[0], 55);
    EXPECT_EQ(load<u16>(*file, 1), 3);
    EXPECT_EQ(load<u32>(*file, 3), 728u);
    EXPECT_EQ(load<float>(*file, 7 + 16), 0.25f);                            // the K factor
    EXPECT_EQ(load<RegAddr>(*file, 7 + 720), forwardMassFlow.in(interface)); // the flow register
}

TEST_F(SuCoriolis, KeepsItsCalculationFlagsOverARestart)
{
    set(staticFactors, 0x08);
    device.restart();
    awaitMeasurement();
    EXPECT_EQ(static_cast<int>(get(staticFactors)) & 0x0F, 0x08); // bit 6 tells only that it was written
}

TEST_F(SuCoriolis, RecordsTheChangeOfItsPulseInputButNotOfItsFlowRegister)
{
    const RegAddr other = forwardMassFlow.next(45).in(interface);
    // The same address goes to both registers, so the difference in events comes from the register
    // and not from the value.
    EXPECT_THAT(eventsOf([&] { writeRegister(at(CoriolisRunRegister::flowRegister), bytesOf(other)); }), ElementsAre());
    EXPECT_THAT(eventsOf([&] { writeRegister(at(4, 3), bytesOf(other)); }), ElementsAre(346));
    EXPECT_THAT(eventsOf([&] { set(heatingValueByMass, 1); }), ElementsAre(197));
}

TEST_F(SuCoriolis, TakesTheHeatingValueByMassOrByVolume)
{
    set(heatingValueByMass, 1);
    set(heatingValue, 20); // Btu/lbm
    settle();
    // 24 lbm/s over 10 s is 240 lbm, at 20 Btu/lbm 4800 Btu. A day at that rate gives 41472 MBtu.
    EXPECT_THAT(get(7, 46), WithinPpm(20 * 240.0, 20));
    EXPECT_THAT(get(energyRate), WithinPpm(20 * 86400.0 * 24 / 1000, 20)); // MBtu a day
    set(heatingValueByMass, 0);
    set(heatingValue, 1000);
    settle();
    // One period passes 5226.81 SCF and a day has 360 x 24 = 8640 periods. At 1000 Btu/SCF each
    // SCF is one MBtu, so no further factor appears.
    EXPECT_THAT(get(energyRate), WithinPpm(5226.810812 * 360 * 24, 20));
}

TEST_F(SuCoriolis, ConvertsEachInputByItsOwnSource)
{
    const u8 io = device.addApp(AppType::Io);
    set(UnitsRegister::code.next(SuRow::temperatureSource), UnitCode::degC);
    connect(0, forwardMassFlow.in(io));
    connect(2, forwardMassFlow.in(interface));
    // This register also feeds the run's mass flow, which becomes 20 kg/s. As a temperature, 20
    // deg C has to show as 68 deg F, while the 300 from the other app passes unconverted.
    setOfInterface(forwardMassFlow, 20);
    writeRegFloat(forwardMassFlow.in(io), 300);
    device.step(2);
    EXPECT_THAT(get(7, 80), WithinPpm(68.0, 5));
    EXPECT_THAT(get(7, 79), WithinPpm(300.0, 1));
}

TEST_F(SuCoriolis, LabelsItsKFactorInKilograms)
{
    EXPECT_EQ(regString(at(UnitsRegister::label.next(SuRow::kFactor))), "kg/pls");
    set(30, 0, 1);
    EXPECT_EQ(regString(at(UnitsRegister::label.next(SuRow::kFactor))), "pls/kg");
}

} // namespace
} // namespace qd::test
