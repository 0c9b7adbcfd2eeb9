#include "devices/enron/EnronApp.h"
#include "comm/Peer.h"
#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "io/IoApps.h"
#include "measurement/TubeRecords.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "sumeters/linear/SuAga7App.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/Glossary.h"
#include "system/SystemApps.h"

#include <cmath>
#include <fmt/core.h>
#include <gmock/gmock.h>

namespace qd::test {
namespace {

namespace run = glossary::meterRun;

void addApps(AppCatalog& catalog)
{
    addCommApps(catalog);
    addSystemApps(catalog);
    addEnronApps(catalog);
    addOrificeApps(catalog);
    addLinearApps(catalog);
    addIoApps(catalog);
}

/// Big-endian bytes of a float, as the host reads them.
std::string be(float value)
{
    return fmt::format("{:08X}", std::bit_cast<u32>(value));
}

/// The host's view of the sample site: an orifice run and a turbine run, one device each, over Modbus TCP with a
/// register for each 32-bit value.
struct Enron : CommTest {
    Enron() : CommTest(addApps)
    {
        orifice = device.addApp(AppType::OrificeRun);
        turbine = device.addApp(AppType::LinearRun);
        enron = device.addApp(AppType::EnronInterface);
        EXPECT_EQ(writeRegU8({enron, 100, 0}, 2), 1u);
        EXPECT_EQ(writeRegU8({enron, 100, 1}, 1), 1u);
        EXPECT_EQ(writeRegU8({enron, 104, 4}, orifice), 1u);
        EXPECT_EQ(writeRegU8({enron, 104, 7 + 4}, turbine), 1u);
        writeRegString({enron, 3, 3}, "502");
        writeRegU8({enron, 0, 6}, static_cast<u8>(ProtocolType::ModbusTcpServer));
        settle();
        device.step();
    }

    /// Function 3 from `first` on, `count` registers of 32 bits; the reply's data, or the exception as "83 nn".
    std::string read(const Peer& peer, u16 first, u16 count) const
    {
        const std::vector<u8> request = hex(fmt::format("0001 0000 0006 01 03 {:04X} {:04X}", first, count));
        const std::vector<u8> head = peer.ask(request, 9);
        if (head.size() < 9)
            return "silent";
        if (head[7] & 0x80)
            return fmt::format("83 {:02X}", head[8]);
        return hexEncode(peer.receive(head[8]));
    }
    Peer host() const { return Peer::connectedTo(hostPortOf502); }

    u8 orifice = 0, turbine = 0, enron = 0;
};

float mmddyy(const DateRecord& d)
{
    return static_cast<float>(d.month * 10000 + d.day * 100 + d.year % 100);
}

float hhmmss(const DateRecord& d)
{
    return static_cast<float>(d.hour * 10000 + d.minute * 100 + d.second);
}

TEST_F(Enron, AHostReadsEachDevicesValuesFromItsOwnBlockOfRegisters)
{
    const u8 contractHour = regU8(run::contractHour.in(orifice));
    const Peer peer = host();
    const DateRecord now = secondsToDate(nowSeconds());
    // Host value, part number, revision, date, time, contract hour: 7001 to 7006; 7009 pending events.
    const std::string block = read(peer, 7001, 9);
    ASSERT_EQ(block.size(), 9u * 8);
    EXPECT_EQ(block.substr(0, 8), be(6000.0f));
    EXPECT_EQ(block.substr(24, 8), be(mmddyy(now)));
    EXPECT_EQ(block.substr(32, 8), be(hhmmss(now)));
    EXPECT_EQ(block.substr(40, 8), be(static_cast<float>(contractHour)));
    EXPECT_EQ(read(peer, 7009, 1), be(0.0f));
    EXPECT_EQ(read(peer, 8001, 1), be(6000.0f));
    EXPECT_EQ(read(peer, 9001, 1), "83 02") << "a third device does not exist";
}

/// One event as the host reads it: status, register, time, date, old and new value, most significant byte first.
std::string eventOnWire(u16 enronRegister, const DateRecord& when, float oldValue, float newValue)
{
    return fmt::format("0208{:04X}{}{}{}{}", enronRegister, be(hhmmss(when)), be(mmddyy(when)), be(oldValue),
                       be(newValue));
}

TEST_F(Enron, EventsAreAnsweredOldestFirstUntilTheHostAcknowledgesThem)
{
    const u8 oldHour = regU8(run::contractHour.in(orifice));
    const u32 oldPeriod = regU32(run::logPeriod.in(orifice));
    const DateRecord when = secondsToDate(nowSeconds());
    writeRegU32(run::logPeriod.in(orifice), 60);
    writeRegU8(run::contractHour.in(orifice), 9);
    writeRegU8(run::contractHour.in(turbine), 6);
    device.step(2);

    const Peer peer = host();
    // Log period and contract hour by their registers of device 0; device 1's are shifted by its block.
    const std::string first = eventOnWire(5002, when, static_cast<float>(oldPeriod), 60.0f) +
                              eventOnWire(7006, when, static_cast<float>(oldHour), 9.0f);
    EXPECT_EQ(read(peer, 32, 1), first);
    EXPECT_EQ(read(peer, 32, 1), first) << "repeated until acknowledged";
    EXPECT_EQ(read(peer, 7009, 1), be(2.0f));
    EXPECT_HEX(peer.ask(hex("0002 0000 0006 01 05 0020 0000"), 12), "0002 0000 0006 01 05 0020 0000");
    EXPECT_EQ(read(peer, 32, 1), first) << "a coil written off acknowledges nothing";
    EXPECT_EQ(writeRegU8({enron, 109, 0}, 0), 1u);
    EXPECT_EQ(read(peer, 32, 1), first) << "nor does a 0 written to the device's event block";
    EXPECT_EQ(writeRegU16({enron, 105, 1}, 0), 2u);
    EXPECT_EQ(read(peer, 32, 1), first) << "nor a 0 written to the device's acknowledge word";
    EXPECT_HEX(peer.ask(hex("0002 0000 0006 01 05 0020 FF00"), 12), "0002 0000 0006 01 05 0020 FF00");
    EXPECT_EQ(read(peer, 32, 1), "") << "none pending is an answer";
    EXPECT_EQ(read(peer, 7009, 1), be(0.0f));

    const std::string second = read(peer, 33, 1);
    ASSERT_EQ(second.size(), 40u);
    EXPECT_EQ(second.substr(0, 8), "02081F46") << "8006: the contract hour in device 1's block";
    EXPECT_EQ(second.substr(32, 8), be(6.0f));
}

// A run tells of its events at its next file pass. A new run given to a device before that pass has already recorded
// its cold start, which is behind the device's positions: the host sees only what the run records afterwards.
TEST_F(Enron, OnlyEventsRecordedAfterTheMeterIsAssignedReachTheHost)
{
    u8 fresh = enron + 1;
    while (getAppType(fresh) != AppType::None)
        ++fresh;
    createAppInSlot(fresh, AppType::LinearRun);
    ASSERT_EQ(writeRegU8({enron, 104, 4}, fresh), 1u);
    device.step(3);
    EXPECT_EQ(regU16({enron, 105, 4}), 0) << "the cold start";

    // The contract hour is a byte: its old value is that byte, not the four bytes that the run keeps it in.
    const DateRecord when = secondsToDate(nowSeconds());
    const u8 oldHour = regU8(run::contractHour.in(fresh));
    writeRegU8(run::contractHour.in(fresh), 7);
    writeRegU8(run::contractHour.in(fresh), 9);
    device.step(2);
    EXPECT_EQ(read(host(), 32, 1),
              eventOnWire(7006, when, static_cast<float>(oldHour), 7.0f) + eventOnWire(7006, when, 7.0f, 9.0f));
}

TEST_F(Enron, TwentyChangesComeInBlocksOfTwelveWhileAnotherHostReadsArchives)
{
    const RegAddr period = run::logPeriod.in(orifice);
    for (u32 i = 0; i < 20; ++i)
        writeRegU32(period, 60 * (i % 2 == 0 ? 2 : 1));
    std::atomic<bool> done = false;
    std::jthread archives([&] {
        const Peer other = host();
        while (!done)
            read(other, 702, 1);
    });
    device.step(2);
    const Peer peer = host();
    EXPECT_EQ(read(peer, 7009, 1), be(20.0f));
    EXPECT_EQ(read(peer, 32, 1).size(), 12u * 40);
    peer.ask(hex("0002 0000 0006 01 05 0020 FF00"), 12);
    EXPECT_EQ(read(peer, 32, 1).size(), 8u * 40);
    done = true;
}

/// The archive record that the host should see for a log record, worked out here from the record's fields.
std::string hourlyOnWire(const TubeLogRecord& r, float barometric)
{
    const LocalSeconds end = r.time + r.periodSeconds;
    const DateRecord at = secondsToDate(end);
    const float flowMinutes = static_cast<float>(r.flowSeconds / 60) + static_cast<float>(r.flowSeconds % 60) / 100;
    const auto root = static_cast<float>(std::sqrt(double{r.temperature} + 459.67));
    return be(mmddyy(at)) + be(hhmmss(at) * 0.01f) + be(r.meterAverage) + be(r.pressure - barometric) +
           be(r.temperature) + be(r.meterValue * root) + be(r.volume) + be(r.energy) + be(flowMinutes);
}

std::string dailyOnWire(const TubeDailyRecord& r, float barometric)
{
    if (r.time == 0)
        return std::string(72, '0');
    const DateRecord at = secondsToDate(r.time + r.periodSeconds);
    const float flowMinutes = static_cast<float>(r.flowSeconds / 60) + static_cast<float>(r.flowSeconds % 60) / 100;
    const auto root = static_cast<float>(std::sqrt(double{r.temperature.average} + 459.67));
    return be(mmddyy(at)) + be(hhmmss(at) * 0.01f) + be(r.meter.average) + be(r.pressure.average - barometric) +
           be(r.temperature.average) + be(r.meterValue * root) + be(r.volume) + be(r.energy) + be(flowMinutes);
}

TEST_F(Enron, HourlyArchiveRecordsAreTheRunsLogRecords)
{
    writeRegU32(run::logPeriod.in(orifice), 60);
    writeRegFloat(run::staticPressure.in(orifice), 114.7f);
    writeRegFloat(run::temperature.in(orifice), 60.0f);
    device.step(2 * 3600);

    const Peer peer = host();
    const std::string pointerText = read(peer, 7008, 1);
    const float pointer = std::bit_cast<float>(static_cast<u32>(std::stoul(pointerText, nullptr, 16)));
    const auto capacity = regU16(run::logCapacity.in(orifice));
    ASSERT_GT(pointer, 100.0f);
    const u16 index = static_cast<u16>(pointer);
    std::array<u8, 256> raw{};
    ASSERT_GE(readRegister(run::logRecords.next(index - 1).in(orifice), raw), sizeof(TubeLogRecord));
    const auto record = load<TubeLogRecord>(raw);
    ASSERT_NE(record.time, 0u);
    const float barometric = regFloat(run::barometricPressure.in(orifice));

    EXPECT_EQ(read(peer, 702, index), hourlyOnWire(record, barometric));
    EXPECT_EQ(read(peer, 702, 0), read(peer, 702, 1)) << "index 0 reads as 1";
    EXPECT_EQ(read(peer, 702, capacity), std::string(72, '0')) << "a record never written";
    EXPECT_EQ(read(peer, 702, static_cast<u16>(capacity + 1)), "83 02");
    EXPECT_EQ(read(peer, 704, 1).size(), 64u) << "the turbine's records have no differential pressure";

    const std::string dailyText = read(peer, 7007, 1);
    const auto daily = static_cast<u16>(std::bit_cast<float>(static_cast<u32>(std::stoul(dailyText, nullptr, 16))));
    ASSERT_GT(daily, 0);
    ASSERT_GE(readRegister(run::dailyRecords.next(daily - 1).in(orifice), raw), sizeof(TubeDailyRecord));
    EXPECT_EQ(read(peer, 701, daily), dailyOnWire(load<TubeDailyRecord>(raw), barometric));
}

TEST_F(Enron, RefusesWhatItCannotCarryOutAndChangesNothing)
{
    const RegAddr date{enron, 106, 10};
    const u32 before = regU32(glossary::systemApp::currentTime);
    for (const float bad : {131026.0f, 123226.0f, 22926.0f, NAN, -1.0f})
        EXPECT_EQ(writeRegFloat(date, bad), 0u) << bad;
    EXPECT_EQ(regU32(glossary::systemApp::currentTime), before);
    EXPECT_EQ(writeRegFloat(date, 121026.0f), 4u);
    const DateRecord set = secondsToDate(regU32(glossary::systemApp::currentTime));
    EXPECT_EQ(std::tuple(set.month, set.day, set.fullYear()), std::tuple(12, 10, 2026u));

    for (const float bad : {-1.0f, 24.0f, 24.5f, 6.5f, NAN})
        EXPECT_EQ(writeRegFloat({enron, 106, 4}, bad), 0u) << bad;
    EXPECT_EQ(writeRegFloat({enron, 106, 4}, 8.0f), 4u);
    EXPECT_EQ(regU8(run::contractHour.in(orifice)), 8);

    EXPECT_EQ(writeRegU8({enron, 100, 0}, 9), 0u);
    EXPECT_EQ(regU8({enron, 100, 0}), 2);
    const u16 capacity = regU16(run::eventCapacity.in(orifice));
    const u16 wrap = static_cast<u16>(capacity * (65535 / capacity));
    EXPECT_EQ(writeRegU16({enron, 105, 3}, wrap), 0u);
    EXPECT_EQ(writeRegU16({enron, 105, 3}, static_cast<u16>(wrap - 1)), 2u);
}

TEST_F(Enron, UnacknowledgedEventsAndTheDeviceComeBackAfterARestart)
{
    writeRegU8(run::contractHour.in(orifice), 3);
    writeRegU8(run::contractHour.in(orifice), 4);
    device.step(2);
    std::vector<u8> events(240);
    events.resize(readRegister({enron, 137, 0}, events));
    ASSERT_EQ(events.size(), 40u);
    const auto deviceFile = fileReadAll("\\qdData\\EnronIfcApp-1\\EnronIfcDev-1.CFG");
    ASSERT_TRUE(deviceFile);
    EXPECT_EQ(deviceFile->size(), 700u);
    const auto logFile = fileReadAll("\\qdData\\EnronIfcApp-1\\EnronIfcEvt1.log");
    ASSERT_TRUE(logFile);

    device.restart();
    std::vector<u8> again(240);
    again.resize(readRegister({enron, 137, 0}, again));
    EXPECT_EQ(again, events);
    EXPECT_EQ(fileReadAll("\\qdData\\EnronIfcApp-1\\EnronIfcEvt1.log"), logFile);
    EXPECT_EQ(fileReadAll("\\qdData\\EnronIfcApp-1\\EnronIfcDev-1.CFG"), deviceFile);
    EXPECT_EQ(writeRegU8({enron, 104, 4}, orifice), 1u) << "the same meter again";
    EXPECT_EQ(regU16({enron, 105, 4}), 2);
    std::vector<u8> still(240);
    still.resize(readRegister({enron, 137, 0}, still));
    EXPECT_EQ(still, events);
}

TEST_F(Enron, MeterValuesFollowTheMeterType)
{
    writeRegFloat(run::temperature.in(orifice), 60.0f);
    device.step(3);
    namespace dp = glossary::differentialRun;
    namespace linear = glossary::linearRun;
    // Compressibility in field 7 of a differential run; a turbine's field 3 is its volume in thousands.
    EXPECT_EQ(regFloat({enron, 131, 7}), regFloat(dp::compressibility.in(orifice)));
    EXPECT_FLOAT_EQ(regFloat({enron, 131, 34 + 3}), regFloat(linear::volume.in(turbine)) * 0.001f);
    EXPECT_EQ(readRegisterAs<float>({enron, 131, 27}), std::nullopt);

    // The register that field 3 of the 16-bit values reads is the one that its write changes; a type that keeps
    // none refuses the write.
    const u16 one = 1;
    EXPECT_EQ(writeRegister({enron, 129, 3}, bytesOf(one)), 2u);
    EXPECT_EQ(regU16({enron, 129, 3}), 1);
    EXPECT_EQ(writeRegister({enron, 129, 5 + 3}, bytesOf(one)), 0u);
    EXPECT_EQ(regU16({enron, 129, 5 + 3}), 0);
}

// While the devices share one log, device 1's changes land in device 0's log, under device 1's register numbers.
TEST_F(Enron, ASharedLogHoldsEveryDevicesEventsUnderItsOwnRegisters)
{
    ASSERT_EQ(writeRegU8({enron, 100, 1}, 0), 1u);
    writeRegU8(run::contractHour.in(turbine), 6);
    device.step(2);
    std::vector<u8> block(240);
    block.resize(readRegister({enron, 137, 0}, block));
    ASSERT_EQ(block.size(), 20u);
    const std::vector<u8> wire(block.rbegin(), block.rend());
    EXPECT_EQ(wire[0] << 8 | wire[1], 0x0208);
    EXPECT_EQ(wire[2] << 8 | wire[3], 8006) << "the contract hour in device 1's block";
    EXPECT_EQ(regU16({enron, 105, 4}), 1);
    EXPECT_EQ(regU16({enron, 105, 10 + 4}), 0) << "device 1's own positions are not in use";
}

// Once the run has recorded more events than it keeps, only the newest of them, as many as it keeps, wait for the host.
TEST_F(Enron, NoMoreEventsWaitThanTheRunKeeps)
{
    constexpr u16 kept = 10;
    ASSERT_NE(writeRegU16(run::eventCapacity.in(orifice), kept), 0u);
    device.step(2);
    const Peer peer = host();
    peer.ask(hex("0002 0000 0006 01 05 0020 FF00"), 12);
    const u8 hour = regU8(run::contractHour.in(orifice));
    std::vector<u16> waiting;
    for (u8 k = 1; k <= kept + 3; ++k) { // more changes than the run keeps, each recorded before the next
        writeRegU8(run::contractHour.in(orifice), static_cast<u8>((hour + k) % 24));
        device.step(2);
        waiting.push_back(regU16({enron, 105, 4}));
    }
    EXPECT_EQ(*std::ranges::max_element(waiting), kept) << testing::PrintToString(waiting);
    EXPECT_EQ(read(peer, 7009, 1), be(float{kept}));
    const std::string block = read(peer, 32, 1);
    ASSERT_EQ(block.size(), kept * 40u);
    EXPECT_EQ(block.substr(32, 8), be(static_cast<float>((hour + 4) % 24))) << "the first three have dropped out";
}

// A new event capacity refits the log file, so the positions start again at the run's newest event: the events
// pending before it would be read from other slots.
TEST_F(Enron, ANewEventCapacityStartsThePositionsAgain)
{
    writeRegU8(run::contractHour.in(orifice), 3);
    writeRegU8(run::contractHour.in(orifice), 4);
    device.step(2);
    ASSERT_EQ(regU16({enron, 105, 4}), 2);
    const u16 capacity = regU16(run::eventCapacity.in(orifice));
    ASSERT_NE(writeRegU16(run::eventCapacity.in(orifice), static_cast<u16>(capacity + 10)), 0u);
    device.step(2);
    EXPECT_EQ(regU16({enron, 105, 4}), 1) << "only the change of capacity itself";
    const auto log = fileReadAll("\\qdData\\EnronIfcApp-1\\EnronIfcEvt1.log");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->size(), (capacity + 10) * 20u);
}

// The run's own state, as the host knows it: its software revision ("gA", the first character in the low byte), whether
// it has taken its first analysis, and the rollover limit of its accumulated volume (a million by default).
TEST_F(Enron, TheRunsRevisionAnalysisStateAndRolloverLimitReadThroughTheDevice)
{
    EXPECT_EQ(regU16({enron, 114, 0}), 'g' | 'A' << 8);
    EXPECT_EQ(readRegisterAs<u16>({enron, 114, 2 + 0}), regU16({enron, 114, 0})) << "the turbine runs the same program";
    EXPECT_EQ(regU8({enron, 124, 0}) & 1, 0);
    EXPECT_EQ(writeRegFloat({orifice, 3, 46}, 0.5f), 4u);
    EXPECT_EQ(regU8({enron, 124, 0}) & 1, 1);
    EXPECT_EQ(writeRegU8({enron, 124, 0}, 1), 0u);
    EXPECT_EQ(regFloat({enron, 130, 1}), 1e6f);
    EXPECT_EQ(regFloat({enron, 130, 5 + 1}), 1e6f);
    EXPECT_EQ(writeRegister({enron, 114, 0}, bytesOf(u16{1})), 0u);
}

// The temperature input's I/O point lends its parameter 6; an input that is no I/O point has none.
TEST_F(Enron, TheTemperaturePointsParameterIsReadFromTheIoApp)
{
    namespace io = glossary::ioApp;
    EXPECT_EQ(readRegisterAs<float>({enron, 130, 0}), std::nullopt) << "a fixed temperature";
    const u8 board = device.addApp(AppType::Io);
    const RegAddr point = io::temperature.in(board);
    ASSERT_EQ(writeRegister(run::temperatureInput.in(orifice), bytesOf(point)), sizeof point);
    const RegAddr parameter = io::inputParameters.next(16 * 2 + 6).in(board);
    const auto expected = readRegisterAs<float>(parameter);
    ASSERT_TRUE(expected);
    EXPECT_EQ(readRegisterAs<float>({enron, 130, 0}), expected);
    EXPECT_EQ(writeRegFloat({enron, 130, 0}, 1.0f), writeRegFloat(parameter, 1.0f)) << "the I/O app's answer";
    EXPECT_EQ(readRegisterAs<float>({enron, 130, 5 + 0}), std::nullopt) << "the turbine's input is fixed";
}

// A turbine counting ten pulses a second: a one-minute log period holds 600 of them; an orifice run counts none.
TEST_F(Enron, ALinearRunsPulseCountsAndItsVolumeBeforeAReset)
{
    namespace linear = glossary::linearRun;
    const u8 source = device.addApp(AppType::HoldingRegisters);
    writeRegU16({source, 255, 255}, 1);
    writeRegU16({source, 255, 0}, 1);
    const RegAddr pulses{source, 0, 0};
    ASSERT_EQ(writeRegFloat(pulses, 10.0f), 4u);
    ASSERT_EQ(writeRegister(linear::pulseInput.in(turbine), bytesOf(pulses)), sizeof pulses);
    writeRegU32(run::logPeriod.in(turbine), 60);
    device.step(60 - nowSeconds() % 60);
    device.step(60);
    EXPECT_EQ(regFloat({enron, 132, 6 + 1}), 600.0f) << "the last log period";
    EXPECT_GE(regFloat({enron, 132, 6 + 3 - 1}), 600.0f) << "the contract day so far";
    EXPECT_EQ(readRegisterAs<float>({enron, 132, 0}), std::nullopt) << "an orifice run";

    EXPECT_EQ(regFloat({enron, 130, 5 + 2}), 0.0f);
    device.step(5);
    const float volume = regFloat(linear::volume.in(turbine));
    ASSERT_GT(volume, 0.0f);
    ASSERT_NE(writeRegU8(run::resetVolume.in(turbine), 1), 0u);
    device.step(2);
    EXPECT_NEAR(regFloat({enron, 130, 5 + 2}), volume, volume * 0.05f);
}

// A log period that the run closed early began then, not on the clock's hour; 128.5 counts from that start.
TEST_F(Enron, TheLogPeriodsStartAndTheCarryFlagAreTheRunsOwn)
{
    writeRegU32(run::logPeriod.in(orifice), 3600);
    device.step(3600 - nowSeconds() % 3600 + 1000);
    ASSERT_NE(writeRegU8({orifice, 0, 2}, 1), 0u);
    device.step(3);
    const u32 start = regU32({enron, 128, 1});
    const u32 now = regU32({enron, 128, 0});
    EXPECT_NE(start % 3600, 0u);
    EXPECT_LE(now - start, 3u);
    EXPECT_EQ(regU32({enron, 128, 5}), now - start);

    EXPECT_EQ(regU8({enron, 104, 6}), 0);
    EXPECT_EQ(writeRegU8({enron, 104, 6}, 1), 1u);
    EXPECT_EQ(regU8({enron, 104, 6}), 1);
    EXPECT_EQ(regU8({enron, 104, 7 + 6}), 0) << "the turbine's own";
}

// The event bookkeeping at its edges: a reader with room for less than the waiting block is refused and takes
// nothing; a log of more than 3276 events keeps its full size; a shared log whose device 0 has no run takes nothing.
TEST_F(Enron, EventBookkeepingHoldsAtItsLimits)
{
    for (const u8 hour : {1, 2, 3, 4})
        writeRegU8(run::contractHour.in(orifice), hour);
    device.step(2);
    std::vector<u8> small(65);
    EXPECT_EQ(readRegister({enron, 137, 0}, small), 0u);
    EXPECT_EQ(regU16({enron, 105, 2}), regU16({enron, 105, 3})) << "nothing was handed over";

    ASSERT_NE(writeRegU16(run::eventCapacity.in(orifice), 4000), 0u);
    writeRegU8(run::contractHour.in(orifice), 5);
    device.step(2);
    const auto log = fileReadAll("\\qdData\\EnronIfcApp-1\\EnronIfcEvt1.log");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->size(), 4000u * 20);

    ASSERT_EQ(writeRegU8({enron, 100, 1}, 0), 1u);
    ASSERT_EQ(writeRegU8({enron, 104, 4}, 0), 1u);
    writeRegU8(run::contractHour.in(turbine), 6);
    device.step(2);
    EXPECT_EQ(regU16({enron, 105, 4}), 0);
    EXPECT_EQ(readRegisterAs<u16>({enron, 122, 0}), u16{0});
}

// A period in which the power was off for a while is shorter than its span, and closes all the same at its end.
// A cut within the hour, and one that outlasts it: the hour it cut short ends at its boundary all the same, not at its
// start plus the seconds it counted, nor where the meter began again.
TEST_F(Enron, AnHourThatAPowerCutShortenedIsDatedAtItsEnd)
{
    writeRegU32(run::logPeriod.in(orifice), 3600);
    writeRegFloat(run::staticPressure.in(orifice), 114.7f);
    for (const u32 outage : {313u, 3 * 3600u + 313u}) {
        SCOPED_TRACE(outage);
        device.step(3600 - nowSeconds() % 3600 + 1800);
        const LocalSeconds hourEnd = nowSeconds() - nowSeconds() % 3600 + 3600;
        device.options().startClock = nowSeconds() + outage;
        device.cutPower();
        device.boot();
        device.options().startClock = 0;
        device.step(3600 - nowSeconds() % 3600 + 5);

        const Peer peer = host();
        const std::string pointerText = read(peer, 7008, 1);
        const auto newest =
            static_cast<u16>(std::bit_cast<float>(static_cast<u32>(std::stoul(pointerText, nullptr, 16))));
        u16 index = newest;
        TubeLogRecord record{};
        for (; index > 0; --index) {
            std::array<u8, 256> raw{};
            ASSERT_GE(readRegister(run::logRecords.next(index - 1).in(orifice), raw), sizeof(TubeLogRecord));
            record = load<TubeLogRecord>(raw);
            if (record.time <= hourEnd - 3600)
                break;
        }
        ASSERT_EQ(record.time, hourEnd - 3600);
        ASSERT_LT(record.periodSeconds, 3600 - 300) << "the seconds that the cut took";
        const DateRecord end = secondsToDate(hourEnd);
        EXPECT_EQ(read(peer, 702, index).substr(0, 16), be(mmddyy(end)) + be(hhmmss(end) * 0.01f));
        EXPECT_EQ(read(peer, 702, static_cast<u16>(newest + 1)), std::string(72, '0')) << "the hour in progress";
    }
}

// The same for a day: one that a cut shortened, or that a cut outlasted, ends at its contract hour, not at its start
// plus the seconds it counted.
TEST_F(Enron, ADayThatAPowerCutShortenedIsDatedAtItsContractHour)
{
#ifdef __SANITIZE_THREAD__
    // Some three days of stepped seconds, more than the thread sanitizer's build steps in a test's time; the dates
    // depend on no order of threads, and the other builds hold them.
    GTEST_SKIP() << "too long under the thread sanitizer";
#endif
    writeRegU32(run::logPeriod.in(orifice), 3600);
    writeRegFloat(run::staticPressure.in(orifice), 114.7f);
    constexpr LocalSeconds day = 86400;
    const u8 contractHour = regU8(run::contractHour.in(orifice));
    const auto nextContractHour = [&](LocalSeconds t) {
        const LocalSeconds offset = contractHour * 3600u;
        return (t - offset) / day * day + day + offset;
    };
    // Into the second contract day, so that the day cut is one that began at its contract hour.
    device.step(nextContractHour(nowSeconds()) - nowSeconds() + 5);
    for (const u32 outage : {2000u, day + 2000u}) {
        SCOPED_TRACE(outage);
        device.step(day / 2);
        const LocalSeconds dayEnd = nextContractHour(nowSeconds());
        device.options().startClock = nowSeconds() + outage;
        device.cutPower();
        device.boot();
        device.options().startClock = 0;
        device.step(nextContractHour(nowSeconds()) - nowSeconds() + 5);

        const Peer peer = host();
        const std::string pointerText = read(peer, 7007, 1);
        u16 index = static_cast<u16>(std::bit_cast<float>(static_cast<u32>(std::stoul(pointerText, nullptr, 16))));
        TubeDailyRecord record{};
        for (; index > 0; --index) {
            std::array<u8, 256> raw{};
            ASSERT_GE(readRegister(run::dailyRecords.next(index - 1).in(orifice), raw), sizeof(TubeDailyRecord));
            record = load<TubeDailyRecord>(raw);
            if (record.time <= dayEnd - day)
                break;
        }
        ASSERT_EQ(record.time, dayEnd - day);
        ASSERT_LT(record.periodSeconds, day - 1000) << "the seconds that the cut took";
        const DateRecord end = secondsToDate(dayEnd);
        EXPECT_EQ(read(peer, 701, index).substr(0, 16), be(mmddyy(end)) + be(hhmmss(end) * 0.01f));
    }
}

} // namespace
} // namespace qd::test
