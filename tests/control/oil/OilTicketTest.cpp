#include "OilSite.h"

#include <map>
#include <numeric>

namespace qd::test {
namespace {

// Expected values of the 1980 tables worked apart from the program (a short script): API 38.5 observed at 75 deg F
// is 37.2577019 at 60 deg F, whose CTL at 85 deg F is 0.987803638.
constexpr double api38At75 = 37.2577019;
constexpr double ctlAt85 = 0.987803638;
constexpr double tolerance = 2e-5;

/// CTL of crude oil by the 1980 tables, from the API gravity at 60 deg F.
double crudeCtl(double degF, double api60)
{
    const double rho = 141360.198 / (api60 + 131.5);
    const double alpha = 341.095703125 / (rho * rho);
    const double dt = degF - 60;
    return std::exp(-alpha * dt * (1 + 0.8 * alpha * dt));
}

struct PublishedTicket {
    std::vector<double> values; ///< the published record's floats from its start temperature on
};

// Two tanks fall from 120 to 100 a level a minute, in the same minutes. The first has a steady temperature and a
// BS&W entered by hand; the second a temperature that changes each minute and a BS&W input.
TEST_F(OilSite, EveryLoadOutGetsOneTicketWithItsStandardVolumes)
{
    ASSERT_EQ(writeRegU8({slot, 255, 0}, 2), 1u);
    setUpTank(0, 85);
    setUpTank(1, 80);
    for (u32 tank : {0u, 1u}) {
        EXPECT_EQ(set(tank, Floats, 25, 38.5), 4u) << "observed API gravity";
        EXPECT_EQ(set(tank, Floats, 34, 75), 4u) << "at 75 deg F";
    }
    EXPECT_EQ(set(0, Floats, 26, 30), 4u);
    wire(1, Bsw, cells.real(6));
    writeRegFloat(cells.real(6), 0.5f);
    ASSERT_TRUE(device.stepUntil([&] { return get(0, Bytes0, HistoriesReady) && get(1, Bytes0, HistoriesReady); }, 61));
    stepToMidMinute();
    for (int minute = 0; minute < 6; ++minute)
        stepMinute();
    EXPECT_EQ(get(0, Bytes0, State), idle);

    std::vector<double> sampled; // the temperatures of the second tank's minutes in transfer
    for (int level = 119; level >= 100; --level) {
        const float degF = 80.0f + static_cast<float>(level % 4) * 2.5f;
        for (u32 tank : {0u, 1u})
            putLevel(tank, static_cast<float>(level));
        putTemperature(1, degF);
        stepMinute();
        if (get(1, Bytes0, State) == transfer)
            sampled.push_back(degF);
        if (level == 110) {
            // Neither the same count nor a new one disturbs a transfer under way.
            ASSERT_EQ(writeRegU8({slot, 255, 0}, 2), 1u);
            ASSERT_EQ(writeRegU8({slot, 255, 0}, 3), 1u);
            EXPECT_EQ(get(0, Bytes0, TransferOpen), 1);
            EXPECT_EQ(get(1, Bytes0, TransferOpen), 1);
        }
    }
    EXPECT_EQ(get(0, Bytes0, TransferOpen), 1);
    ASSERT_FALSE(sampled.empty());

    std::map<int, PublishedTicket> published;
    for (u32 second = 0; second < 1200 && published.size() < 2; ++second) {
        device.step();
        if (area(251, ticketReady) == 1) {
            PublishedTicket& ticket = published[static_cast<int>(area(253, ticketTank))];
            ticket.values.clear();
            for (u32 index = 0; index < 20; ++index)
                ticket.values.push_back(area(252, areaTicket + index));
        }
    }
    ASSERT_EQ(published.size(), 2u) << "both tickets reach the record area";
    EXPECT_EQ(get(0, Longs, 8), get(1, Longs, 8)) << "closed in the same minute";

    const double averages[] = {85, std::accumulate(sampled.begin(), sampled.end(), 0.0) / double(sampled.size())};
    const double bsw[] = {0.3, 0.005};
    for (u32 tank : {0u, 1u}) {
        SCOPED_TRACE(tank);
        EXPECT_EQ(get(tank, Longs, ticketCount), 1);
        EXPECT_EQ(get(tank, Ticket, OpeningLevel1), 120);
        EXPECT_EQ(get(tank, Ticket, ClosingLevel1), 100);
        EXPECT_EQ(get(tank, Ticket, Level1Drop), 20);
        EXPECT_NEAR(get(tank, Ticket, GrossVolume1), 20 * volumePerLevel, 1e-4);
        EXPECT_NEAR(get(tank, Ticket, AverageTemperature), averages[tank], 1e-4);
        EXPECT_NEAR(get(tank, Ticket, ApiAt60), api38At75, tolerance);
        const double ctl = crudeCtl(averages[tank], api38At75);
        EXPECT_NEAR(get(tank, Ticket, Ctl), ctl, tolerance);
        EXPECT_NEAR(get(tank, Ticket, BswPercent), bsw[tank], 1e-7);
        EXPECT_NEAR(get(tank, Ticket, GrossStandardVolume), 30 * ctl, 1e-4);
        EXPECT_NEAR(get(tank, Ticket, NetStandardVolume), (1 - bsw[tank] * 0.01) * 30 * ctl, 1e-4);
        const PublishedTicket& ticket = published[static_cast<int>(tank + 1)];
        ASSERT_EQ(ticket.values.size(), 20u);
        EXPECT_EQ(ticket.values[3], get(tank, Ticket, ApiAt60));
        EXPECT_EQ(ticket.values[8], get(tank, Ticket, NetStandardVolume));
        EXPECT_EQ(ticket.values[10], get(tank, Ticket, GrossVolume1));
        EXPECT_EQ(ticket.values[13], get(tank, Ticket, Ctl));
    }
    EXPECT_NEAR(get(0, Ticket, Ctl), ctlAt85, tolerance);

    std::vector<double> before;
    for (u32 tank : {0u, 1u})
        for (u32 index = 0; index < resultCount; ++index)
            before.push_back(get(tank, Ticket, index));
    device.restart();
    std::vector<double> after;
    for (u32 tank : {0u, 1u})
        for (u32 index = 0; index < resultCount; ++index)
            after.push_back(get(tank, Ticket, index));
    EXPECT_EQ(after, before);
    EXPECT_EQ(get(1, Longs, ticketCount), 1);
    EXPECT_EQ(regU8({slot, 255, 0}), 3);
}

// A tank that is filled again above its opening level before the ticket closes: the ticket shows no volume, and the
// day takes the rise as it was, 1.5 a level.
TEST_F(OilSite, ARefillBeforeTheTicketCountsAgainstTheDayButNotOnTheTicket)
{
    setUpTank(0, 85);
    ASSERT_TRUE(device.stepUntil([&] { return get(0, Bytes0, HistoriesReady) == 1; }, 61));
    stepToMidMinute();
    for (int minute = 0; minute < 6; ++minute)
        stepMinute();
    for (int level = 119; level >= 100; --level) {
        putLevel(0, static_cast<float>(level));
        stepMinute();
    }
    ASSERT_EQ(get(0, Bytes0, TransferOpen), 1);
    putLevel(0, 130);
    ASSERT_TRUE(device.stepUntil([&] { return get(0, Longs, ticketCount) == 1; }, 1200));
    EXPECT_EQ(get(0, Ticket, OpeningLevel1), 120);
    EXPECT_EQ(get(0, Ticket, ClosingLevel1), 130);
    EXPECT_EQ(get(0, Ticket, GrossVolume1), 0);
    EXPECT_NEAR(get(0, Floats, 44), -10 * volumePerLevel, 1e-4) << "volume 1 transferred today";
}

// Load-outs of 20 levels, a level a minute, that a cut, an orderly restart or a silent gauge interrupts 8 levels
// down, while the level goes on falling 2 more: one ticket covers the whole of each, with the ticket input that was
// entered before the interruption.
TEST_F(OilSite, AnInterruptedLoadOutIsTicketedWhole)
{
    const std::pair<std::string_view, std::function<void()>> interruptions[] = {
        {"cut",
         [&] {
             fileSystem().faults().cutPowerAfter(0);
             device.step();
             device.cutPower();
             device.boot();
         }},
        {"restart", [&] { device.restart(); }},
        {"a gauge silent for longer than the settle time",
         [&] {
             writeRegFloat(levelCell(0), NAN);
             for (int minute = 0; minute < 8; ++minute)
                 stepMinute();
         }},
    };
    setUpTank(0, 85);
    ASSERT_TRUE(device.stepUntil([&] { return get(0, Bytes0, HistoriesReady) == 1; }, 61));
    stepToMidMinute();
    for (int minute = 0; minute < 6; ++minute)
        stepMinute();
    int top = 120;
    for (const auto& [name, interrupt] : interruptions) {
        SCOPED_TRACE(name);
        const double tickets = get(0, Longs, ticketCount);
        for (int level = top - 1; level >= top - 8; --level) {
            putLevel(0, static_cast<float>(level));
            stepMinute();
        }
        ASSERT_EQ(get(0, Bytes0, TransferOpen), 1);
        ASSERT_EQ(writeRegU32({slot, 245, 9}, 4711), 4u) << "a ticket input";
        const double startTime = get(0, Longs, 7);
        interrupt();
        putLevel(0, static_cast<float>(top - 10));
        stepToMidMinute();
        EXPECT_EQ(get(0, Bytes0, TransferOpen), 1);
        for (int level = top - 11; level >= top - 20; --level) {
            putLevel(0, static_cast<float>(level));
            stepMinute();
        }
        ASSERT_TRUE(device.stepUntil([&] { return get(0, Longs, ticketCount) == tickets + 1; }, 1200));
        EXPECT_EQ(get(0, Longs, 7), startTime);
        EXPECT_EQ(get(0, Ticket, OpeningLevel1), top);
        EXPECT_EQ(get(0, Ticket, ClosingLevel1), top - 20);
        EXPECT_NEAR(get(0, Ticket, GrossVolume1), 20 * volumePerLevel, 1e-4);
        EXPECT_EQ(get(0, Longs, 5), 4711) << "the ticket's copy of common input 9";
        device.step(2); // to the end of the scan, which paused for the ticket to be read
        EXPECT_EQ(regU32({slot, 245, 9}), 0u) << "cleared once the transfer was ticketed";
        top -= 20;
    }
}

} // namespace
} // namespace qd::test
