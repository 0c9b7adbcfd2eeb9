#pragma once

#include "../shutdown/Cells.h"
#include "control/oil/OilXferApp.h"
#include "qdCommon/Time.h"
#include "system/SystemApps.h"

#include <cmath>

namespace qd::test {

/// An oil transfer app whose tanks read their level, volume, temperature and BS&W from cells.
struct OilSite : testing::Test {
    /// Arrays of a tank: its number times 13 plus the kind.
    enum Kind : u32 { Bytes0, Floats, Words, Longs, Ticket, Inputs, Profiles = 12 };
    enum Flag : u32 { TankNumber = 1, Enabled, LinkRequest, State, TransferOpen, HistoriesReady, Profile = 9 };
    enum Input : u32 { Level1, Volume1, Level2, Volume2, RoomVolume, Temperature, Bsw = 7, Gravity, ErrorCode = 14 };
    /// Ticket results, kind 4.
    enum Result : u32 {
        StartTemperature,
        EndTemperature,
        AverageTemperature,
        ApiAt60,
        BswFraction,
        Ctl,
        OpeningLevel1,
        ClosingLevel1,
        Level1Drop,
        NetStandardVolume,
        GrossVolume1,
        GrossStandardVolume,
        resultCount = 17,
    };
    static constexpr u32 ticketCount = 9;                  // kind 3
    static constexpr u32 ticketReady = 3, ticketTank = 11; // 251.3, 253.11
    static constexpr u32 areaTicket = 26;                  // 252.26: the ticket's start temperature, then the rest
    static constexpr float volumePerLevel = 1.5f;
    static constexpr double idle = 0, rising = 1, transfer = 2, settling = 3; // transfer states

    double get(u32 tank, u32 kind, u32 index) { return regDouble(at(tank, kind, index)); }
    u32 set(u32 tank, u32 kind, u32 index, double value) { return writeRegDouble(at(tank, kind, index), value); }
    RegAddr at(u32 tank, u32 kind, u32 index) const { return {slot, 13 * tank + kind, index}; }
    double area(u32 array, u32 index) { return regDouble({slot, array, index}); }
    void wire(u32 tank, u32 input, RegAddr cell)
    {
        EXPECT_EQ(writeRegister(at(tank, Inputs, input), bytesOf(cell)), 4u);
    }

    /// Tank t reads its level, volume and temperature from cells 3t to 3t + 2, and is enabled.
    void setUpTank(u32 tank, float temperature)
    {
        wire(tank, Level1, levelCell(tank));
        wire(tank, Volume1, cells.real(3 * tank + 1));
        wire(tank, Temperature, cells.real(3 * tank + 2));
        EXPECT_EQ(set(tank, Bytes0, TankNumber, tank + 1), 1u);
        EXPECT_EQ(set(tank, Bytes0, Enabled, 1), 1u);
        putLevel(tank, 120);
        putTemperature(tank, temperature);
    }
    RegAddr levelCell(u32 tank) const { return cells.real(3 * tank); }
    void putLevel(u32 tank, float level)
    {
        writeRegFloat(levelCell(tank), level);
        writeRegFloat(cells.real(3 * tank + 1), level * volumePerLevel);
    }
    void putTemperature(u32 tank, float degF) { writeRegFloat(cells.real(3 * tank + 2), degF); }
    /// Steps a minute. Cells written between steps are read by the next minute's work, however long the app pauses
    /// after it publishes a record, once the steps keep to the middle of the minute.
    void stepMinute() { device.step(60); }
    void stepToMidMinute()
    {
        ASSERT_TRUE(device.stepUntil([] { return nowSeconds() % 60 == 30; }, 60));
    }

    TestDevice device{addOperationsApps, addOilTransferApps, addSystemApps};
    Cells cells{device};
    const u8 slot = device.addApp(AppType::OilTransfer);
};

} // namespace qd::test
