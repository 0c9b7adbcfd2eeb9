#include "AllApps.h"
#include "comm/CommApps.h"
#include "comm/DeviceBus.h"
#include "comm/modbus/Responder.h"
#include "control/iec/IecRequests.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TubeRequests.h"
#include "platform/FileSystem.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"
#include "web/Api.h"
#include "web/facility/FacilityApp.h"
#include "web/facility/FacilityRegisters.h"

#include <bit>
#include <fmt/core.h>
#include <gtest/gtest.h>

/// \file
/// A write that has been answered is on the flash: the power may go the moment after the answer, and the write is
/// there when the device comes back. Each way in, for the apps that keep their saves for a pass of their threads.

namespace qd::test {
namespace {

constexpr RegAddr boreIn(u8 run)
{
    return {run, 7, 8};
}
constexpr RegAddr logPeriodIn(u8 run)
{
    return {run, 2, 0};
}

/// A meter run and the facility app, past their threads' first passes, so that they save on their passes from now.
struct AnsweredWrites : testing::Test {
    AnsweredWrites()
    {
        facility = device.addApp(AppType::Facility);
        run = device.addApp(AppType::OrificeRun);
        device.step(3);
    }

    /// Cuts the power before any thread has had a turn, and starts again.
    void cutPowerAndBoot()
    {
        device.cutPower();
        device.boot();
    }

    /// What host software sends back of the run's configuration record: its leading fields, without the masks, the
    /// calibration points and the state of the live analysis.
    std::vector<u8> configDownload() const
    {
        std::vector<u8> record(getRegisterSize(run, 82));
        record.resize(readRegister({run, 82, 0}, record));
        const std::pair<size_t, size_t> kept[] = {{0, 3},   {10, 11},   {13, 14},   {16, 17},   {19, 20},
                                                  {22, 88}, {108, 116}, {136, 174}, {179, 180}, {181, 358}};
        std::vector<u8> bytes;
        for (const auto& [from, to] : kept)
            bytes.insert(bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(from),
                         record.begin() + static_cast<std::ptrdiff_t>(to));
        return bytes;
    }

    TestDevice device{{addSystemApps, addCommApps, addOrificeApps, addFacilityApps}};
    u8 facility = 0, run = 0;
};

TEST_F(AnsweredWrites, AMeterRunKeepsASettingByEveryWayIn)
{
    const auto modbus = [&](float bore) {
        DeviceBus bus;
        const std::vector<ModbusMap> maps{{MapDataType::Float, 7000, {boreIn(run)}}};
        const modbus::Responder slave{bus, maps};
        const u32 bits = std::bit_cast<u32>(bore);
        const std::vector<u8> request{0x10,           0x1B,           0x58,          0,       2, 4,
                                      u8(bits >> 24), u8(bits >> 16), u8(bits >> 8), u8(bits)};
        return slave.answer(request) == modbus::Pdu(request.begin(), request.begin() + 5);
    };
    const struct {
        const char* way;
        std::function<bool(float)> write;
    } ways[] = {
        {"register", [&](float bore) { return writeRegFloat(boreIn(run), bore) != 0; }},
        {"web", [&](float bore) { return webAppSetValues(fmt::format("{}.7.8={}", run, bore)); }},
        {"Modbus", modbus},
    };
    float bore = 1.5f;
    for (const auto& [way, write] : ways) {
        bore += 0.25f;
        ASSERT_TRUE(write(bore)) << way;
        cutPowerAndBoot();
        EXPECT_EQ(regFloat(boreIn(run)), bore) << way;
    }
}

TEST_F(AnsweredWrites, AMeterRunKeepsAHostsDownloads)
{
    std::vector<u8> download = configDownload();
    store(download, u32{900}, 7);
    ConfigDownloadRequest request(download);
    ASSERT_NE(requestRegister(run, 90, 0, request), 0u);
    ASSERT_EQ(regU32(logPeriodIn(run)), 900u);
    cutPowerAndBoot();
    EXPECT_EQ(regU32(logPeriodIn(run)), 900u);

    // The fixed analysis as a host sends it, with a new heating value.
    const RegAddr heatingValue{run, 3, 19};
    TubeAnalysisDownload analysis{};
    for (u32 item = 0; item < std::size(analysis.values); ++item)
        analysis.values[item] = regFloat({run, 3, heatingValue.index + item});
    analysis.values[0] = 1040.5f;
    ASSERT_NE(writeRegisterV(run, 88, 0, analysis), 0u);
    cutPowerAndBoot();
    EXPECT_EQ(regFloat(heatingValue), 1040.5f);
}

TEST_F(AnsweredWrites, TheFacilityKeepsItsNameAndThePlacesOfItsApps)
{
    const RegAddr name = FacilityRegister::facilityName.in(facility);
    ASSERT_NE(writeRegString(name, "North"), 0u);
    cutPowerAndBoot();
    EXPECT_EQ(regString(name), "North");

    ASSERT_TRUE(webAppSetValues(fmt::format("{}.{}.{}=South", facility, name.array, name.index)));
    cutPowerAndBoot();
    EXPECT_EQ(regString(name), "South");

    // A page's command that reaches the app without its registers.
    const auto placed = [&] { return getApp(facility)->MakeAppPath("Application.cfg"); };
    const auto before = fileSizeOf(placed());
    ASSERT_TRUE(webAppSetApplications(fmt::format("{}^South^TRUE", run)));
    cutPowerAndBoot();
    EXPECT_GT(fileSizeOf(placed()), before);
}

/// A request that writes several settings of a run writes the run's files once, as a request of one setting does.
TEST_F(AnsweredWrites, ARequestOfManySettingsSavesTheAppOnce)
{
    // The flow rate's high and low limits, whose changes log no event that would write files of its own.
    const RegAddr limits[] = {{run, 7, 24}, {run, 7, 25}};
    const auto modbus = [&](std::span<const float> values) {
        DeviceBus bus;
        const std::vector<ModbusMap> maps{{MapDataType::Float, 7000, {std::begin(limits), std::end(limits)}}};
        const modbus::Responder slave{bus, maps};
        std::vector<u8> request{0x10, 0x1B, 0x58, 0, u8(2 * values.size()), u8(4 * values.size())};
        for (const float value : values)
            for (int shift = 24; shift >= 0; shift -= 8)
                request.push_back(u8(std::bit_cast<u32>(value) >> shift));
        slave.answer(request);
    };
    const auto iec = [&](std::span<const float> values) {
        std::vector<u8> request(sizeof(iec::RequestHeader) + 8 * values.size());
        store(request, iec::RequestHeader{1, 1, 5, static_cast<u16>(values.size())});
        for (size_t i = 0; i < values.size(); ++i) {
            store(request, limits[i], sizeof(iec::RequestHeader) + 8 * i);
            store(request, values[i], sizeof(iec::RequestHeader) + 8 * i + 4);
        }
        iec::serveRequest(request, 0);
    };
    const struct {
        const char* way;
        std::function<void(std::span<const float>)> write;
    } ways[] = {{"Modbus", modbus}, {"IEC runtime", iec}};
    float high = 90000;
    for (const auto& [way, write] : ways) {
        const auto writesOf = [&](std::vector<float> values) {
            const u64 before = fileSystem().faults().writeCount();
            write(values);
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_EQ(regFloat(limits[i]), values[i]) << way;
            return fileSystem().faults().writeCount() - before;
        };
        const u64 ofOne = writesOf({high += 100});
        EXPECT_GT(ofOne, 0u) << way;
        EXPECT_EQ(writesOf({high += 100, high / 1000}), ofOne) << way;
    }
}

/// A write whose save fails has not been kept, and is not answered as if it had.
TEST_F(AnsweredWrites, AWriteThatCannotBeSavedIsRefused)
{
    fileSystem().faults().setDiskFull(true);
    EXPECT_EQ(writeRegFloat(boreIn(run), 2.5f), 0u);
    EXPECT_FALSE(webAppSetValues(fmt::format("{}.7.8=2.75", run)));
    fileSystem().faults().setDiskFull(false);
    EXPECT_NE(writeRegFloat(boreIn(run), 3.0f), 0u);
}

/// The apps that save on their threads' passes, a setting of each, written as a host would and cut off at once; on a
/// full flash, refused.
TEST(AnsweredWritesOfEveryApp, OutliveACutThatFollowsAtOnce)
{
    TestDevice device{{addAllApps}};
    const struct {
        AppType type;
        u32 array, index;
        double value;
    } settings[] = {
        {AppType::Plunger, 4, 3, 1234},     // fall time limit
        {AppType::Shutdown, 1, 7, 1},       // manual time-out
        {AppType::Valve, 1, 7, 1234},       // gain
        {AppType::OilTransfer, 1, 1, 12.5}, // start level of tank 1
        {AppType::Alarms, 103, 6, 5},       // call-out retries
    };
    std::vector<RegAddr> written;
    for (const auto& [type, array, index, value] : settings) {
        const u8 slot = device.addApp(type);
        ASSERT_EQ(getAppType(slot), type);
        written.push_back({slot, static_cast<u8>(array), static_cast<u16>(index)});
    }
    device.step(3);
    fileSystem().faults().setDiskFull(true);
    for (size_t i = 0; i < std::size(settings); ++i)
        EXPECT_EQ(writeRegDouble(written[i], settings[i].value + 1), 0u) << static_cast<int>(settings[i].type);
    fileSystem().faults().setDiskFull(false);
    for (size_t i = 0; i < std::size(settings); ++i)
        ASSERT_NE(writeRegDouble(written[i], settings[i].value), 0u) << static_cast<int>(settings[i].type);
    device.cutPower();
    device.boot();
    for (size_t i = 0; i < std::size(settings); ++i)
        EXPECT_EQ(regDouble(written[i]), settings[i].value) << static_cast<int>(settings[i].type);
}

/// A setting of every kind of app, written from a page and cut off at once. On a full flash the write is refused, and
/// once there is room, the same value written again is saved, though the app already holds it.
TEST(AnsweredWritesOfEveryApp, OutliveACutAfterAPagesWrite)
{
    TestDevice device{{addAllApps}};
    const struct {
        AppType type;
        const char* address; ///< array and index
        const char* value;
    } settings[] = {
        {AppType::System, "0.4", "NORTHFIELD"},
        {AppType::Communications, "1.0", "1500"},
        {AppType::HoldingRegisters, "255.255", "1"},
        {AppType::Transmitters, "1.0", "1500"},
        {AppType::Operations, "8.0", "1"},
        {AppType::OrificeRun, "2.0", "900"},
        {AppType::ConeRun, "2.0", "900"},
        {AppType::LinearRun, "2.0", "900"},
        {AppType::LiquidRun, "2.0", "900"},
        {AppType::NozzleRun, "2.0", "900"},
        {AppType::Nist14GasRun, "2.0", "900"},
        {AppType::Nist14LiquidRun, "2.0", "900"},
        {AppType::WedgeRun, "2.0", "900"},
        {AppType::CoriolisRun, "2.0", "900"},
        {AppType::UnitsConversion, "255.0", "3"},
        {AppType::Pid, "252.2", "2.5"},
        {AppType::GasLift, "1.4", "1234"},
        {AppType::PadController, "0.0", "PadA"},
        {AppType::Web, "102.0", "45"},
        {AppType::PulseAccumulator, "0.0", "7"},
        {AppType::CoriolisInterface, "100.0", "3"},
        {AppType::HostInterface, "0.1", "North"},
        {AppType::TankGauge, "107.0", "2"},
        {AppType::ThermsMaster, "1.0", "1500"},
        {AppType::KroClient, "1.0", "1500"},
        {AppType::ThermsSlave, "1.0", "1500"},
        {AppType::EnronInterface, "100.0", "2"},
        {AppType::Pump, "1.0", "1500"},
    };
    std::vector<std::string> written;
    for (const auto& [type, address, value] : settings) {
        const u8 slot = type == AppType::System ? 0 : device.addApp(type);
        ASSERT_EQ(getAppType(slot), type);
        written.push_back(fmt::format("{}.{}", slot, address));
    }
    device.step(3);
    fileSystem().faults().setDiskFull(true);
    for (size_t i = 0; i < std::size(settings); ++i)
        EXPECT_FALSE(webAppSetValues(fmt::format("{}={}", written[i], settings[i].value)))
            << static_cast<int>(settings[i].type);
    fileSystem().faults().setDiskFull(false);
    for (size_t i = 0; i < std::size(settings); ++i)
        EXPECT_TRUE(webAppSetValues(fmt::format("{}={}", written[i], settings[i].value))) << written[i];
    device.cutPower();
    device.boot();
    // A page reads a float back in its own format: " 2.500000" for 2.5.
    const auto same = [](const std::string& read, const char* value) {
        char* end = nullptr;
        const double number = std::strtod(value, &end);
        return *end == '\0' ? std::strtod(read.c_str(), nullptr) == number : read == value;
    };
    for (size_t i = 0; i < std::size(settings); ++i)
        EXPECT_PRED2(same, webAppGetValues(written[i]), settings[i].value) << static_cast<int>(settings[i].type);
}

} // namespace
} // namespace qd::test
