/*
 * Checks how the Coriolis interface polls a simulated meter over a serial line and what it
 * publishes when readings are good, impossible or absent. Most tests begin with startPolling(),
 * which returns once the rate of 24 lb/s has arrived, and then change the meter and step the
 * device. The meter logs the requests it hears as text, such as "f3 244+6" for function 3, address
 * 244 and 6 registers; forget() empties that log so that a check sees just what came later. The
 * last test needs no meter, as it takes the requests straight from the app.
 */
#include "Coriolis.h"
#include "qdCommon/Logs.h"

#include <cmath>
#include <fmt/core.h>
#include <gmock/gmock.h>

namespace qd::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

constexpr u32 limitMetBit = 0x10000;
constexpr float kgPerLb = 0.453592f;

// The unit codes must reach the meter ahead of the first read and again after a change of units,
// or a rate would be taken in the wrong unit.
TEST_F(Coriolis, SetsTheMeterUpThenReadsItOnceASecond)
{
    startPolling();
    // A rate read before the meter has its unit codes would come in the meter's units, not in those of the app.
    const auto first = meter.requests();
    ASSERT_FALSE(first.empty());
    // The words are hexadecimal: 0050 is 80 and 005E is 94, the codes found in the meter's
    // registers 38 and 39 below.
    EXPECT_EQ(first.front(), "f16 38+2 0050 005E") << "the codes before the first read";
    meter.forget();
    device.step(10);
    const auto heard = meter.requests();
    const auto reads = std::ranges::count(heard, std::string("f3 244+6"));
    EXPECT_EQ(reads, 10) << "one a second";
    EXPECT_EQ(reads, static_cast<long>(heard.size())) << "nothing else is due";

    EXPECT_EQ(value(0), 24);
    // 24 lb/s * 0.453592 = 10.886208 kg/s. Item 0 is the signed rate in lb/s, while items 1 and 2
    // hold the kg/s of forward and reverse flow, the idle one being 0.
    EXPECT_NEAR(value(1), 10.886208, 1e-5);
    EXPECT_EQ(value(2), 0);
    EXPECT_EQ(value(38), 0.05f);
    EXPECT_NEAR(value(7), 10.886208, 1e-5) << "as the pages show it in US units";
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(word(0), 0);
    EXPECT_EQ(meter.wordAt(38), 80) << "lb/s, written before the first reads";
    EXPECT_EQ(meter.wordAt(39), 94) << "lb/ft3";

    set(CoriolisRegister::usUnits, 0);
    // 73 and 92 are the 0049 and 005C of the request expected next.
    EXPECT_EQ(word(6), 73);
    EXPECT_EQ(word(7), 92);
    meter.forget();
    device.step(2);
    const auto after = meter.requests();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "f16 38+2 0049 005C") << "both codes in one request, before the next read";
    EXPECT_THAT(after, Contains("f3 244+6")) << "and the reads go on";
}

// A rate of 10 000 kg/s is beyond any Coriolis meter; no matter is denser than 30 000 kg/m3; a status value is a
// whole number of 32 bits.
TEST_F(Coriolis, AReadingThatNoMeterCanGiveFailsItsRead)
{
    startPolling();
    // Each row spoils one of the three readings. 22100 lb/s is about 10024 kg/s and 1900 lb/ft3
    // about 30400 kg/m3, both just over their limits; 4.3e9 is just over the largest 32-bit
    // number, 4294967295.
    const struct {
        float status, rate, density;
    } cases[] = {
        {0, NAN, 0.07f},   {0, INFINITY, 0.07f}, {0, 1.57e31f, 0.07f}, {0, -1.57e31f, 0.07f},
        {0, 22100, 0.07f}, {0, 30, -0.07f},      {0, 30, 1900},        {0, 30, NAN},
        {-1, 30, 0.07f},   {4.3e9f, 30, 0.07f},  {0.5f, 30, 0.07f},
    };
    const auto line = [](u32 age) { return std::string(readSystemLog(age).value().message()); };
    // A marker in the log: if it is still the line before the newest after all the cases, they
    // added a single line between them.
    writeSystemLog("before");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.rate << " lb/s " << c.density << " lb/ft3");
        meter.setFloat(245, c.status);
        meter.setFloat(247, c.rate);
        meter.setFloat(249, c.density);
        device.step(2);
        EXPECT_EQ(value(0), 24);
        EXPECT_NEAR(value(1), 10.886208, 1e-5);
        EXPECT_EQ(value(38), 0.05f) << "the read brought nothing";
        EXPECT_EQ(value(39), 0);
        EXPECT_EQ(word(0), 0);
        // 254 marks a reply that came but was refused; a meter that does not answer gives 255.
        EXPECT_EQ(status(), 254);
    }
    EXPECT_GE(counter(4), std::size(cases));
    EXPECT_EQ(line(1), "before") << "told once";
    // The text comes from the first case, whose rate is not a number; the later failures add
    // nothing.
    EXPECT_EQ(line(0), "CORDEV 1: its mass flow rate nan is none that a meter gives, and its read failed");
    // A good read with reverse flow: word 0 becomes 1, and 2 lb/s * 0.453592 = 0.907184 kg/s goes
    // to item 2 while item 1 falls to 0.
    meter.setFloat(245, 4);
    meter.setFloat(247, -2);
    meter.setFloat(249, 0.07f);
    device.step(2);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(word(0), 1);
    EXPECT_NEAR(value(2), 0.907184, 1e-6);
    EXPECT_EQ(value(1), 0);
    EXPECT_EQ(value(38), 0.07f);
    EXPECT_EQ(value(39), 4);
    // The same density was among the cases and was not logged there. It is now, because a good
    // read came in between and a new run of failures is told again.
    meter.setFloat(249, 1900);
    device.step(2);
    EXPECT_EQ(line(0), "CORDEV 1: its density 1900 is none that a meter gives, and its read failed");
}

// Counter 8 counts failures in a row. The seventh sets the alarm word and the limit bit and puts
// the fixed rate in place of the last reading; one good answer undoes all of it.
TEST_F(Coriolis, ASilentMeterReachesItsLimitAndOneAnswerClearsIt)
{
    writeRegU16(glossary::commApp::replyTimeout.in(slot), 100);
    startPolling();
    set(CoriolisRegister::fixedOnError, 1);
    set(CoriolisRegister::fixedMassFlowRate, -5);
    meter.silence(true);
    // Stops at exactly six failures, one short of the limit, to show that the last good rate is
    // still published although the status is already 255.
    ASSERT_TRUE(device.stepUntil([&] { return counter(8) == 6; }, 20));
    EXPECT_EQ(word(15), 0);
    EXPECT_EQ(counter(9) & limitMetBit, 0u);
    EXPECT_EQ(value(0), 24) << "six failures change nothing but the counters";
    EXPECT_EQ(status(), 255);

    ASSERT_TRUE(device.stepUntil([&] { return counter(8) == 7; }, 5));
    EXPECT_EQ(word(15), 1);
    EXPECT_NE(counter(9) & limitMetBit, 0u);
    EXPECT_EQ(value(44), 5);
    // The fixed rate was entered as -5, but its sign is dropped: the last good rate was +24, so +5
    // is published.
    EXPECT_EQ(value(0), 5) << "the fixed rate, in the direction of the last good one";
    EXPECT_NEAR(value(1), 5 * kgPerLb, 1e-6);

    meter.silence(false);
    ASSERT_TRUE(device.stepUntil([&] { return counter(8) == 0; }, 5));
    EXPECT_EQ(word(15), 0);
    EXPECT_EQ(counter(9) & limitMetBit, 0u);
    EXPECT_EQ(value(0), 24);
    // The total of failures stays at 7 when the count in a row goes back to 0.
    EXPECT_EQ(counter(1), 7u);

    // A last good rate in reverse: the fixed rate is published in reverse too.
    meter.setFloat(247, -2);
    ASSERT_TRUE(device.stepUntil([&] { return value(0) == -2; }, 5));
    meter.silence(true);
    // The count starts from 0 again after the good answers, so it takes seven new failures to get
    // here.
    ASSERT_TRUE(device.stepUntil([&] { return counter(8) == 7; }, 20));
    EXPECT_EQ(value(0), -5);
    EXPECT_EQ(word(0), 1);
    EXPECT_NEAR(value(2), 5 * kgPerLb, 1e-6);
    EXPECT_EQ(value(1), 0);
}

// A meter that does not answer when the interface starts misses its unit codes: once it answers, it has them before
// its rate is read, however many passes it missed.
TEST_F(Coriolis, AMeterThatMissedItsUnitCodesHasThemBeforeItsRateIsRead)
{
    writeRegU16(glossary::commApp::replyTimeout.in(slot), 100);
    // startPolling() cannot be used here, as it waits for a rate that a silent meter never gives.
    meter.setFloat(247, 24);
    meter.silence(true);
    writeRegString(glossary::commApp::portName.in(slot), "COM1:");
    set(CoriolisRegister::scanEnabled, 1);
    ASSERT_TRUE(device.stepUntil([&] { return counter(8) >= 3; }, 20));
    EXPECT_EQ(value(0), 0);

    // Emptied before the meter answers again, so that the first entry is the first request of the
    // recovery and not one from the silent time.
    meter.forget();
    meter.silence(false);
    ASSERT_TRUE(device.stepUntil([&] { return value(0) == 24; }, 5));
    const auto heard = meter.requests();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "f16 38+2 0050 005E");
    EXPECT_EQ(counter(8), 0u);
}

TEST_F(Coriolis, ADeviceThatIsNotScannedPublishesNoRate)
{
    startPolling();
    set(CoriolisRegister::scanEnabled, 0);
    // The rates must read 0 rather than keep the last reading, which could be taken for real flow.
    const auto unscanned = [&] {
        EXPECT_EQ(value(0), 0);
        EXPECT_EQ(value(1), 0);
        EXPECT_EQ(value(2), 0);
        EXPECT_EQ(status(), 255);
    };
    // No step comes between the write and this check, so clearing the rates cannot wait for the
    // next poll.
    unscanned();
    device.restart();
    unscanned();
    EXPECT_EQ(value(38), 0.05f) << "what it last read is kept";

    set(CoriolisRegister::scanEnabled, 1);
    meter.forget();
    EXPECT_TRUE(device.stepUntil([&] { return value(0) == 24; }, 5)) << "polls resume";
}

TEST_F(Coriolis, AnotherProtocolAndBackStillPolls)
{
    startPolling();
    // 8 is the other protocol and 9 the way back. The step after each write lets the device act on
    // it before the next one.
    for (const u8 protocol : {8, 9}) {
        writeRegU8(glossary::commApp::protocol.in(slot), protocol);
        device.step();
    }
    meter.forget();
    device.step(3);
    EXPECT_THAT(meter.requests(), Contains("f3 244+6"));
}

TEST_F(Coriolis, PassesOverDevicesThatAreNotScannedAndSendsOnlyWhatIsTriggered)
{
    // Takes requests until the app has no more, which is one pass over its list. Reading
    // nextRequest each time gives the place of the next one. The text holds station, function,
    // first register and count, trigger index and the index of the last register filled.
    const auto pass = [&] {
        std::vector<std::string> requests;
        while (const auto next =
                   getAppAs<CcommApp>(slot)->TakeRequest(readRegisterAsPointer(at(CoriolisArray::nextRequest, 0))))
            requests.push_back(fmt::format("{} f{} {}+{} t{} {}", next->station, int(next->function),
                                           +next->firstRegister, +next->count, +next->trigger.index,
                                           +next->list.back().index));
        return requests;
    };
    set(CoriolisRegister::deviceCount, 2);
    set(CoriolisArray::deviceBytes, 7, 1);
    const auto requests = pass();
    // Two devices are set up but the first is not scanned, so the pass has the requests of one
    // device.
    ASSERT_EQ(requests.size(), CCorDataApp::requestsPerDevice);
    // The same read appears on the line as "f3 244+6": addresses there start at 0, and three
    // floats fill six 16-bit registers. Item 83 is the second device's density, 45 after the first
    // device's item 38.
    EXPECT_EQ(requests[0], "2 f3 245+3 t52 83") << "device 2's read of status, rate and density";
    EXPECT_EQ(requests[47], "2 f3 503+9 t100 81");
    EXPECT_EQ(requests[48], "2 f16 191+1 t102 69");
    EXPECT_EQ(regU16(at(CoriolisArray::triggers, 52)), 1) << "the periodic trigger";
    EXPECT_EQ(regU16(at(CoriolisArray::triggers, 0)), 0) << "device 1 is not scanned";
    // A pass yields requests whether or not they are triggered; the host looks at the trigger to
    // decide what to send. Taking them clears no trigger, so 52 is still 1 afterwards.
    EXPECT_EQ(pass().size(), CCorDataApp::requestsPerDevice);
    EXPECT_EQ(regU16(at(CoriolisArray::triggers, 52)), 1) << "once a second";

    set(CoriolisArray::deviceBytes, 6, 9);
    const auto readdressed = pass();
    ASSERT_EQ(readdressed.size(), CCorDataApp::requestsPerDevice);
    EXPECT_TRUE(std::ranges::all_of(readdressed, [](const std::string& request) { return request.starts_with("9 "); }))
        << "a new address holds for every request from the next pass on";

    set(CoriolisRegister::deviceCount, 0);
    // With no devices the next request is 0, so a host finds nothing to take and does not search
    // on for a scanned device.
    EXPECT_EQ(readRegisterAs<u32>(at(CoriolisArray::nextRequest, 0)), 0u);
}

} // namespace
} // namespace qd::test
