/*
 * Tests the side of the communications app that polls other devices, against scripted peers on a
 * line, a server in slot 2 of the same device, and a small app that hands out requests from a
 * queue. Request files tell the host in slot 1 what to ask and where values and status go. The
 * tests then judge a pass by the holding registers, the poll counters and what is left in the
 * queue. The parser of gauge replies is also tested alone.
 */
#include "Peer.h"

#include "comm/GaugeProtocol.h"
#include "comm/ModbusHost.h"
#include "comm/modbus/ModbusMap.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Files.h"

#include <deque>
#include <gmock/gmock.h>

namespace qd {
namespace {

using namespace test;
using testing::HasSubstr;

/// A device app in small: it hands out the requests of its queue, and hears of gauges that failed.
struct DeviceApp : CcommApp {
    // Filled by a test and emptied from the front by NextRequest(), so what remains shows how far
    // a pass went.
    std::deque<PollRequest> queue;
    std::vector<u32> failedTanks;

    explicit DeviceApp(const AppSetup& setup) : CcommApp(setup, {AppType::Pump, 1, "Pump", "\\Pump.cfg"}) {}

    void Initialize() override
    {
        // The host's one entry points back at register 254,0 of this same app, so each request it
        // sends comes from NextRequest().
        UseModbusHost(ProtocolType::ModbusAsciiHost, PollRequest::fetchedFrom({Slot(), 254, 0}));
        portSettings_.timeoutMs = 5000;
        GetProtocol()->EnsureThread();
    }
    // Reading the register has an effect: each read takes one request off the queue and offers it
    // under a new handle. A handle of 0 means that there is nothing to send.
    u32 NextRequest()
    {
        if (queue.empty())
            return 0;
        const u32 handle = OfferRequest(queue.front());
        queue.pop_front();
        return handle;
    }
    const RegisterMap& Registers() const override
    {
        const auto fail = [](DeviceApp& app, u32 tank) { app.failedTanks.push_back(tank); };
        // Built on the first call and shared by all apps of this type, so the actions receive the
        // app as an argument and capture nothing.
        static const RegisterMap map(
            CcommApp::Registers(),
            {registerColumn<u32>(254, reg(0, "Next request").reads(&DeviceApp::NextRequest)).reportedAs(RegTypeBLOCK),
             registerColumn<u8>(105, anyReg("Poll byte").runs([](DeviceApp&) {})),
             registerColumn<u8>(126, anyReg("Poll failure").runs(fail))});
        return map;
    }
};

struct Host : CommTest {
    // Station 1 is asked for one register at address 0 and answers 7. The last byte makes the sum
    // zero: 01+03+01 is 05, so FB; 01+03+02+07 is 0D, so F3.
    const std::vector<u8> question = ascii(":010300000001FB\r\n");
    const std::vector<u8> answer = ascii(":0103020007F3\r\n");
    PollRequest read{{.status = byteAt(0), .station = 1, .function = ModbusFunction::ReadHoldingRegisters}, {}};

    // The pump type joins the catalog before the device boots, so that a test can add a DeviceApp
    // with addApp().
    Host()
        : CommTest([](AppCatalog& catalog) {
              addCommApps(catalog);
              catalog.add<DeviceApp>(AppType::Pump);
          })
    {
        read.add(wordAt(0));
        // 99 is none of the statuses the tests expect from a poll (0, 2 and 255), so a status that
        // was not written stays visible.
        writeRegU8(byteAt(0), 99);
    }
    u32 count(CommCounter counter) const { return regU32({1, 2, static_cast<unsigned>(counter)}); }
    // Failed polls count too, so a test can count attempts on a port that leads nowhere.
    u32 polls() const { return count(CommCounter::GoodPolls) + count(CommCounter::FailedPolls); }
    u32 pollsIn(u32 seconds)
    {
        const u32 before = polls();
        device.step(seconds);
        return polls() - before;
    }
};

TEST_F(Host, PassesOverForeignFramesAndReportsValuesAndExceptions)
{
    writeRequestFile(modbusFile("Read.MRB"), read);
    // Two passes end with one good and one failed poll in all, which leaves no room for a poll
    // from this damaged file.
    fileReplace(modbusFile("Bad.MRB"), hex("03 0201 03"));
    speak(ProtocolType::ModbusAsciiHost, "COM1:");
    // The first answer opens with a stray character and a frame of station 2 that carries 9;
    // reading 7 shows that both were passed over. In the second, 83 is function 3 with its high
    // bit set, and the 02 after it becomes the status.
    const ScriptedDevice meter(
        line, {{question, joined(ascii("?:0203020009F0\r\n"), answer)}, {question, ascii(":0183027A\r\n")}});

    device.step();
    EXPECT_EQ(regU16(wordAt(0)), 7);
    EXPECT_EQ(regU8(byteAt(0)), 0);
    device.step();
    EXPECT_EQ(regU8(byteAt(0)), 2);
    EXPECT_EQ(regString({1, 4, 1}), ":0183027A[0D][0A]");
    EXPECT_EQ(count(CommCounter::GoodPolls), 1u);
    EXPECT_EQ(count(CommCounter::FailedPolls), 1u);
}

TEST_F(Host, ASilentDeviceCostsItsRetriesAndAStatusOf255)
{
    writeRequestFile(modbusFile("Read.MRB"), read);
    speak(ProtocolType::ModbusRtuHost, "COM1:");
    // This must follow speak(), which sets the same register to 5000. The 2 in register 13 adds
    // two tries to the first: three timeouts, and three frames of 8 bytes make the 24 received.
    writeRegU16({1, 1, 0}, 10);
    writeRegU8({1, 0, 13}, 2);
    device.step();
    EXPECT_EQ(regU8(byteAt(0)), 255);
    EXPECT_EQ(count(CommCounter::Timeouts), 3u);
    EXPECT_HEX(line.receive(24), "010300000001840A 010300000001840A 010300000001840A");
}

TEST_F(Host, UsesALineAgainThatWasUnplugged)
{
    writeRequestFile(modbusFile("Read.MRB"), read);
    speak(ProtocolType::ModbusAsciiHost, "COM1:");
    for (int round = 0; round < 2; ++round) {
        {
            // The inner block joins the device's thread before the line is hung up and replaced,
            // because that thread uses `line` by reference.
            const ScriptedDevice meter(line, {{question, answer}});
            device.step();
        }
        EXPECT_EQ(regU8(byteAt(0)), 0);
        line.hangUp();
        // Without the link the device finds nothing to open, until onLine() makes a new one at the
        // same path.
        unlink(linePath.c_str());
        device.step();
        EXPECT_EQ(regU8(byteAt(0)), 255);
        line = Peer::onLine(linePath);
    }
}

TEST_F(Host, TriggersDecideWhenARequestGoes)
{
    speak(ProtocolType::ModbusRtuHost, "COM9:");
    // The file is rewritten while the host runs, so the counts below also show that a change is
    // picked up without a restart.
    const auto triggerBy = [&](TriggerKind kind, RegAddr trigger) {
        read.triggerKind = kind;
        read.trigger = trigger;
        writeRequestFile(modbusFile("Read.MRB"), read);
    };
    // Eleven seconds have room for three polls five seconds apart, as at seconds 1, 6 and 11.
    read.setInterval(5);
    triggerBy(TriggerKind::Interval, read.trigger);
    EXPECT_EQ(pollsIn(11), 3u);

    writeRegFloat(floatAt(0), 2);
    triggerBy(TriggerKind::IntervalRegister, floatAt(0));
    EXPECT_EQ(pollsIn(6), 3u);

    // The register still holds 2, which lets one request go. Sending clears it to 0, so the other
    // seconds pass without a poll.
    triggerBy(TriggerKind::Register, floatAt(0));
    EXPECT_EQ(pollsIn(5), 1u);
    EXPECT_EQ(regFloat(floatAt(0)), 0);

    triggerBy(TriggerKind{4}, {});
    EXPECT_EQ(pollsIn(3), 0u);
    triggerBy(TriggerKind::Always, {});
    writeRegU8({1, 0, 25}, 0);
    EXPECT_EQ(pollsIn(3), 0u);
    writeRegU8({1, 0, 25}, 1);
    EXPECT_EQ(pollsIn(3), 3u);
    fileDelete(modbusFile("Read.MRB"));
    EXPECT_EQ(pollsIn(3), 0u);
}

TEST_F(Host, PassesComeThePollDelayAfterEachTickAndALongerDelayCountsFromTheTick)
{
    writeRequestFile(modbusFile("Read.MRB"), read);
    speak(ProtocolType::ModbusRtuHost, "COM9:");
    writeRegU16({1, 1, 14}, 300);
    device.step();
    // Counted from here, with a delay of 300 ms: nothing at 299 ms, the first poll at 300, still
    // one at 1299, the second at 1300.
    const u32 before = polls();
    const auto pollsAfter = [&](Milliseconds wait) {
        sleepMs(wait);
        settle();
        return polls() - before;
    };
    EXPECT_EQ(pollsAfter(299), 0u);
    EXPECT_EQ(pollsAfter(1), 1u);
    EXPECT_EQ(pollsAfter(999), 1u);
    EXPECT_EQ(pollsAfter(1), 2u);
    // Now at 1300 ms. The next tick is at 2000, and 600 ms after it is 2600: still two polls at
    // 2599, three at 2600.
    writeRegU16({1, 1, 14}, 600);
    EXPECT_EQ(pollsAfter(1299), 2u);
    EXPECT_EQ(pollsAfter(1), 3u);
}

TEST_F(Host, PollsAServerAndConnectsAgainWhenItComesBack)
{
    // The device is both ends here. The 321 leaves wordAt(1) through the server in slot 2 and
    // comes back over TCP into wordAt(0).
    writeMapFile("\\qdData\\Comm-2\\Modbus\\Words.MRM", {MapDataType::UInt16, 0, {wordAt(1)}});
    writeRegU16(wordAt(1), 321);
    writeRegString({2, 3, 3}, "502");
    writeRequestFile(modbusFile("Read.MRB"), read);
    speak(ProtocolType::ModbusTcpClient, "127.0.0.1/502");
    for (int round = 0; round < 2; ++round) {
        // Protocol 0 stops the server and 12 brings it back. The second round shows that the
        // client recovers more than once.
        writeRegU8({2, 0, 6}, 0);
        EXPECT_TRUE(eventually([&] { return regU8(byteAt(0)) == 255; }));
        writeRegU8({2, 0, 6}, 12);
        EXPECT_TRUE(eventually([&] { return regU8(byteAt(0)) == 0; }));
    }
    EXPECT_EQ(regU16(wordAt(0)), 321);
}

TEST_F(Host, TakesADeviceAppsRequestsOnItsOwnPortOrThroughARequestFile)
{
    const u8 slot = device.addApp(AppType::Pump);
    PollRequest skipped{{.triggerKind = TriggerKind::Never, .status = byteAt(1), .flags = RequestFlag::MoreFollow}, {}};
    // With no station given the request goes to station 0, a broadcast, so the script has an empty
    // answer for it and the status is still 0.
    PollRequest broadcast{
        {.status = byteAt(2), .flags = RequestFlag::MoreFollow, .function = ModbusFunction::WriteRegister}, {}};
    broadcast.addData(9);
    const auto expectOnePass = [&] {
        writeRegU8(byteAt(1), 99);
        writeRegU8(byteAt(2), 99);
        writeRegU16(wordAt(0), 0);
        // MoreFollow carries the pass on to the next request. `skipped` is passed by unsent, the
        // broadcast goes out, and `read`, which lacks the flag, ends the pass with one request
        // still queued.
        getAppAs<DeviceApp>(slot)->queue = {skipped, broadcast, read, skipped};
        const ScriptedDevice pump(line, {{ascii(":000600000009F1\r\n"), {}}, {question, answer}});
        // If the script hears a wrong question its thread stops and the 7 never comes;
        // HasFailure() then ends the wait.
        while (regU16(wordAt(0)) != 7 && !HasFailure()) {
            sleepMs(100);
            settle();
        }
        EXPECT_EQ(regU8(byteAt(1)), 99);
        EXPECT_EQ(regU8(byteAt(2)), 0);
        EXPECT_EQ(getAppAs<DeviceApp>(slot)->queue.size(), 1u);
    };

    writeRegString({slot, 3, 3}, "COM1:");
    expectOnePass();

    // With no port of its own the app leaves its queue to the host in slot 1, which reaches it
    // through the request file.
    writeRegString({slot, 3, 3}, "None");
    device.step(2);
    writeRequestFile(modbusFile("Pump.MRB"), PollRequest::fetchedFrom({slot, 254, 0}));
    speak(ProtocolType::ModbusAsciiHost, "COM1:");
    expectOnePass();

    // The request file still names this slot. Nothing is polled while the slot is empty, and a new
    // app in it is asked without the file being written again.
    device.removeApp(slot);
    EXPECT_EQ(pollsIn(2), 0u);
    ASSERT_EQ(device.addApp(AppType::Pump), slot);
    writeRegString({slot, 3, 3}, "None");
    expectOnePass(); // the app that came into the slot is asked in its turn
}

// Anybody may read a request register, so offers that no host comes back for must not pile up; nor may they push out
// an offer that a host is about to take while there is room.
TEST_F(Host, AnOfferThatNoHostTakesGivesWayToNewerOnesOnly)
{
    const u8 slot = device.addApp(AppType::Pump);
    // Reading the register is what makes the offer; the value read is the handle that take()
    // needs.
    const auto offer = [&](u8 station) {
        getAppAs<DeviceApp>(slot)->queue = {PollRequest{{.station = station}, {}}};
        return readRegisterAsPointer({slot, 254, 0});
    };
    const auto take = [&](u32 handle) {
        const auto request = getAppAs<CcommApp>(slot)->TakeRequest(handle);
        return request ? request->station : u8{0};
    };
    std::vector<u32> handles;
    // There is room for eight offers, so ten of them push out stations 1 and 2 and leave 3 to 10.
    for (u8 station = 1; station <= 10; ++station)
        handles.push_back(offer(station));
    EXPECT_EQ(take(handles[0]), 0) << "pushed out by the ninth";
    EXPECT_EQ(take(handles[1]), 0) << "and by the tenth";
    EXPECT_EQ(take(handles[2]), 3);
    EXPECT_EQ(take(handles[2]), 0) << "once";
    const u32 eleventh = offer(11);
    EXPECT_EQ(take(handles[3]), 4) << "the eleventh took the place of the one taken";
    EXPECT_EQ(take(eleventh), 11);
    EXPECT_EQ(take(handles[9]), 10);
    EXPECT_EQ(take(0), 0);
}

// A host keeps the register that hands out an entry's requests, and each request's trigger by its place in the pass.
// A device app's requests change from pass to pass, and an entry may be pointed at another app: what the host kept
// must follow, or it would send by another request's trigger, or ask an app that the entry no longer names.
TEST_F(Host, FollowsATriggerOrARequestRegisterThatChangesBetweenPasses)
{
    const u8 first = device.addApp(AppType::Pump);
    const u8 second = device.addApp(AppType::Pump);
    // Queues one broadcast, which needs no peer to answer it, and runs a pass. True means that the
    // host fetched the request from this app, not that it was sent; the trigger bytes show that.
    const auto passOf = [&](u8 slot, u32 trigger) {
        PollRequest request{{.triggerKind = TriggerKind::Register,
                             .trigger = byteAt(trigger),
                             .status = byteAt(9),
                             .function = ModbusFunction::WriteRegister},
                            {}};
        request.addData(9);
        getAppAs<DeviceApp>(slot)->queue = {request};
        device.step();
        return getAppAs<DeviceApp>(slot)->queue.empty();
    };
    const auto triggers = [&] { return std::pair(regU8(byteAt(3)), regU8(byteAt(4))); };
    writeRegU8(byteAt(3), 1);
    writeRegU8(byteAt(4), 1);
    writeRequestFile(modbusFile("Pump.MRB"), PollRequest::fetchedFrom({first, 254, 0}));
    speak(ProtocolType::ModbusAsciiHost, "COM1:");

    ASSERT_TRUE(passOf(first, 3));
    EXPECT_EQ(triggers(), (std::pair<u8, u8>(0, 1))) << "sent, and its trigger cleared";
    ASSERT_TRUE(passOf(first, 4));
    EXPECT_EQ(triggers(), (std::pair<u8, u8>(0, 0))) << "the same place in the pass, another trigger";

    writeRegU8(byteAt(3), 1);
    // Only the queue of `second` is filled from here on, so finding it empty proves that the host
    // asked the newly named app.
    writeRequestFile(modbusFile("Pump.MRB"), PollRequest::fetchedFrom({second, 254, 0}));
    EXPECT_TRUE(passOf(second, 3)) << "the entry names another app";
    EXPECT_EQ(triggers(), (std::pair<u8, u8>(0, 0)));
    EXPECT_EQ(regU8(byteAt(9)), 0) << "a broadcast's status";
}

TEST(GaugeReply, IsParsedInBothFormsAndNeverInPart)
{
    EXPECT_EQ(parseGaugeReply("U07D123.45D012.50F072E0000W0002C1a2b"), (GaugeReading{7, 123.45f, 12.5f, 72, 0, 2}));
    // The broken start "U?" is skipped, and reading begins at the next U. With a single D part the
    // third field stays 0, and F-04 gives -4.
    EXPECT_EQ(parseGaugeReply("U?U31D000.25F-04E0012W0000"), (GaugeReading{31, 0.25f, 0, -4, 12, 0}));
    // Refused here are texts that end too early, a W without digits, "nan" as a number, and the
    // address 300.
    for (const char* line : {"", "U07?", "U07D1.0F072E0000", "U07D1.0F072E0000W", "U07DnanF1E0W0", "U300D1F1E0W0"})
        EXPECT_FALSE(parseGaugeReply(line)) << line;
}

TEST_F(Host, PollsATankGaugeAndLogsChangesOfItsCodes)
{
    const u8 tankApp = device.addApp(AppType::Pump);
    writeRegU8(byteAt(5), 7);
    // The 7 in the address source makes the query "U07?". The targets after the status take the
    // two D values, F, E and W in that order.
    writeGaugeRequestFile(
        modbusFile("Tank3.TRB"),
        {.addressSource = byteAt(5),
         .targets = {{tankApp, 105, 6}, byteAt(0), floatAt(0), floatAt(1), floatAt(2), wordAt(0), wordAt(1)}});
    speak(ProtocolType::TankGauge, "COM1:");
    const auto query = ascii("U07?\r\n");
    // The reply of gauge 8 must be passed over. E then goes from 3 to 0 while W goes from 0 to 1,
    // which gives the three log entries checked below.
    const ScriptedDevice gauge(line, {{query, ascii("U08D1F1E0W0\r\nU07D123.25D012.50F072E0003W0000\r\n")},
                                      {query, ascii("U07D120.00F071E0000W0001\r\n")}});
    device.step();
    EXPECT_EQ(regU8(byteAt(0)), 0);
    EXPECT_EQ(regFloat(floatAt(0)), 123.25f);
    EXPECT_EQ(regFloat(floatAt(1)), 12.5f);
    EXPECT_EQ(regFloat(floatAt(2)), 72);
    EXPECT_EQ(regU16(wordAt(0)), 3);
    device.step();
    EXPECT_THAT(textOf("\\Comm-1\\Error.log"),
                testing::ContainsRegex("Tank 3 ID: 7 Error: 3\r.*Tank 3 ID: 7 Error Cleared.*"
                                       "Tank 3 ID: 7 Warning: 1\r"));

    // The script has no third answer, so this poll times out. The log's tank 3 reaches the app as
    // number 2.
    writeRegU16({1, 1, 0}, 10);
    device.step();
    EXPECT_EQ(regU8(byteAt(0)), 255);
    EXPECT_EQ(getAppAs<DeviceApp>(tankApp)->failedTanks, std::vector<u32>{2});
}

} // namespace
} // namespace qd
