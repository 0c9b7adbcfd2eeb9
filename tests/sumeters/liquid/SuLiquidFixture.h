#pragma once

#include "sumeters/liquid/SuLiquidApp.h"

#include "measurement/RunFixture.h"

namespace qd::test {

/// A liquid run whose pulses come from a spare register of its own: ten pulses a second of 5 US gal each, one
/// calculation period a second, the meter factor on, at 14.7 psia of barometric pressure.
struct SuLiquid : RunFixture {
    SuLiquid() : RunFixture(addLiquidApps, AppType::LiquidRun)
    {
        set(1, 6, 1);
        set(7, 4, 1);
        set(7, 3, 5);
        set(6, 0, 8);
        set(3, 16, 14.7);
        set(36, 70, 1000000);
        connect(3, at(31, 1));
        set(31, 1, 10);
    }

    /// Density type 1 (entered), the product, how the density is entered and at which conditions.
    void enter(u8 product, u8 enteredAs, double density, bool atFlowing)
    {
        set(35, 2, product);
        set(35, 13, enteredAs);
        set(35, 6, atFlowing);
        set(36, 42, density);
    }

    void conditions(double degF, double psia)
    {
        set(3, 4, degF);
        set(3, 78, psia);
    }

    /// What host software sends back of a configuration record, as for the linear runs.
    static std::vector<u8> downloadFrom(ConstBytes record, size_t length)
    {
        const std::pair<size_t, size_t> kept[] = {{0, 3},   {10, 11},  {13, 14},   {16, 17},  {19, 20},
                                                  {22, 78}, {98, 153}, {158, 159}, {160, 272}};
        std::vector<u8> bytes;
        for (const auto& [from, to] : kept)
            bytes.insert(bytes.end(), record.data() + from, record.data() + to);
        bytes.insert(bytes.end(), record.data() + 272, record.data() + 272 + (length - bytes.size()));
        return bytes;
    }

    void restart()
    {
        device.restart();
        awaitMeasurement();
    }
};

} // namespace qd::test
