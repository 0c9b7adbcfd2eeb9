/*
 * Checks what the cone run keeps on disk and takes back at the next boot. The tests run the
 * device, shut it down, and then read SuVCone.CFG, .DAT and .VOL by offset, or put hand-made files
 * of older layouts in their place before booting. Current files carry a header, a length and one
 * block; the older ones have no length and keep the calculation block inside the data file.
 * Registers read after the boot show that each value found its place.
 */
#include "framework/AppTable.h"
#include "framework/CfgHeaders.h"
#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "measurement/orifice/Aga3Blocks.h"
#include "qdCommon/Files.h"
#include "sumeters/cone/ConeFixture.h"

namespace qd::test {
namespace {

using namespace coneRun;
constexpr AppRegister secondPointReynolds{7, 83}; ///< f32; its coefficient follows
constexpr AppRegister betaRatio{7, 59};           ///< f32
constexpr AppRegister reynoldsNumber{7, 62};      ///< f32
constexpr AppRegister periodMass{7, 68};          ///< f32

struct ConeFiles : Cone {
    std::string path(std::string_view name) const { return directory + "\\" + std::string(name); }
    std::vector<u8> file(std::string_view name) const { return fileReadAll(path(name)).value(); }

    /// A head of the cone's type, as the device writes it.
    static std::vector<u8> headed(u16 version, std::vector<u8> body)
    {
        std::vector<u8> bytes(sizeof(CfgHeader3));
        store(bytes, CfgHeader3{AppType::ConeRun, version});
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }

    // The base class has added the run by now, so its folder can be asked for.
    const std::string directory = getApp(slot)->AppDir();
};

template <Stored T>
void put(std::vector<u8>& bytes, size_t offset, const T& value)
{
    // The value has to fit inside bytes, which does not grow; an array goes in whole.
    store(std::span(bytes).subspan(offset, sizeof value), value);
}

// The type is byte 0, the version bytes 1 and 2, and the length starts at byte 3, so the block
// begins at byte 7.
constexpr size_t head = sizeof(CfgHeader3) + sizeof(u32);

TEST_F(ConeFiles, ASourceThatFailsAtOnceAfterAStartGivesWayToTheLastDifferentialKept)
{
    // These seconds run at the fixture's differential of 100, the value that has to survive the
    // restart.
    device.step(3);
    connect(1, {200, 7, 0});    // a source that does not answer, from the start on
    set(fixedDifferential, 40); // and a fixed differential that is not the last good one
    device.restart();
    device.step(5);
    EXPECT_EQ(get(DifferentialResults::differentialPressure), 100);
    EXPECT_GT(get(DifferentialResults::flowRate), 0) << "flowing";
}

TEST_F(ConeFiles, KeepsEachAreaAsOneBlockBehindItsLength)
{
    set(DpRegister::dpZeroCutoff, 1.5);
    set(pointCount, 2);
    set(secondPointReynolds, 5e6);
    device.step(3);
    // Read before the shutdown, to compare with what the files then hold.
    const double reynolds = get(reynoldsNumber), mass = get(periodMass), beta = get(betaRatio);
    device.shutDown();

    const auto cfg = file("SuVCone.CFG");
    ASSERT_EQ(cfg.size(), head + 216);
    EXPECT_EQ(cfg[0], 53);
    EXPECT_EQ(load<u16>(cfg, 1), 2);
    EXPECT_EQ(load<u32>(cfg, 3), 216u);
    EXPECT_EQ(load<u32>(cfg, head + 60), load<u32>(bytesOf(at(fixedDifferential)))) << "the differential's input";
    EXPECT_FLOAT_EQ(load<float>(cfg, head + 36), 68) << "the cone's reference temperature";
    EXPECT_FLOAT_EQ(load<float>(cfg, head + 76), 1.5f) << "the zero cut-off";
    EXPECT_FLOAT_EQ(load<float>(cfg, head + 80), -3) << "the low-low limit";
    EXPECT_EQ(load<u16>(cfg, head + 86), 2) << "the table's length";
    // A point is two floats, Reynolds number and coefficient, so the second begins 8 bytes into
    // the table at 88.
    EXPECT_FLOAT_EQ(load<float>(cfg, head + 88 + 8), 5e6f);

    const auto dat = file("SuVCone.DAT");
    ASSERT_EQ(dat.size(), head + 776);
    EXPECT_EQ(load<u32>(dat, 3), 776u);
    // The file keeps the mass as a double but the register is a float, so both are compared in
    // single precision.
    EXPECT_DOUBLE_EQ(static_cast<float>(load<double>(dat, head + 72)), static_cast<float>(mass));

    const auto vol = file("SuVCone.VOL");
    ASSERT_EQ(vol.size(), head + 1000);
    EXPECT_FLOAT_EQ(load<float>(vol, head + 558), static_cast<float>(reynolds));
    EXPECT_FLOAT_EQ(load<float>(vol, head + offsetof(Aga3CalcBlock, beta)), static_cast<float>(beta));

    device.boot();
    EXPECT_EQ(get(DpRegister::dpZeroCutoff), 1.5);
    EXPECT_EQ(get(secondPointReynolds), 5e6);
    EXPECT_EQ(get(reynoldsNumber), static_cast<float>(reynolds));
}

/// The layouts before lengths: the settings whole, then the accumulators and the calculation block in single
/// precision in the data file alone.
TEST_F(ConeFiles, ReadsTheOlderLayouts)
{
    device.step(3);
    // The files are exchanged while the device is down, so that boot() below reads the
    // replacements.
    device.shutDown();

    // Zero-filled, so every field that is not put below reads as 0.
    std::vector<u8> settings(216);
    put(settings, 32, 70.f);
    put(settings, 36, 71.f);
    put(settings, 72, 2047.f);
    put(settings, 76, 0.5f);
    put(settings, 80, -3.f);
    put(settings, 84, u16{1});
    put(settings, 86, u16{2});
    const float points[] = {1e6f, 0.78f, 1e7f, 0.82f};
    put(settings, 88, points);
    // Version 1, against the 2 of a current file, and no length behind the header.
    ASSERT_TRUE(fileReplace(path("SuVCone.CFG"), headed(1, settings)));

    // The accumulators take the first 472 bytes and the calculation block the other 904, so
    // offsets within the block count from 472.
    std::vector<u8> data(472 + 904);
    put(data, 20, 12.5f);  // the day's share with the differential low
    put(data, 24, 7.5f);   // and high
    put(data, 48, 1000.f); // closed mass
    put(data, 52, 1234.5f);
    put(data, 68, 55.f);  // the last day's mass
    put(data, 316, 77.f); // this month's mass since the reset
    put(data, 352, 99.f); // the newest daily record's mass
    put(data, 472 + offsetof(Aga3CalcBlock, beta), 0.65f);
    // A current file has this number 32 bytes further into its block, at 558.
    put(data, 472 + 526, 4.5e6f); // the Reynolds number
    put(data, 472 + 530, 12.25f); // the last period's mass
    ASSERT_TRUE(fileReplace(path("SuVCone.DAT"), headed(0, data)));
    // With the volume file gone, the block's values can come only from the data file.
    ASSERT_TRUE(fileDelete(path("SuVCone.VOL")));

    device.boot();
    EXPECT_EQ(get(pipeReferenceTemperature), 70);
    EXPECT_EQ(get(coneReferenceTemperature), 71);
    EXPECT_FLOAT_EQ(get(DpRegister::dpZeroCutoff), 0.5f);
    EXPECT_EQ(get(coneType), 1);
    EXPECT_EQ(get(pointCount), 2);
    EXPECT_FLOAT_EQ(get(secondPointReynolds), 1e7f);
    // 0.82 has no exact float, hence the comparison as floats; values such as 12.5 and 1234.5 are
    // exact and may be compared directly.
    EXPECT_FLOAT_EQ(get(7, 84), 0.82f);
    EXPECT_EQ(get(7, 115), 12.5);
    EXPECT_EQ(get(7, 114), 7.5);
    EXPECT_EQ(get(7, 116), 1000);
    EXPECT_EQ(get(periodMass), 1234.5);
    EXPECT_EQ(get(7, 35), 55);
    EXPECT_EQ(get(7, 132), 77);
    EXPECT_EQ(get(7, 36), 99);
    EXPECT_FLOAT_EQ(get(betaRatio), 0.65f);
    EXPECT_FLOAT_EQ(get(reynoldsNumber), 4.5e6f);
    EXPECT_EQ(get(7, 33), 12.25);
}

} // namespace
} // namespace qd::test
