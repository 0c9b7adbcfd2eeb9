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

    void restart()
    {
        device.restart();
        awaitMeasurement();
    }
};

} // namespace qd::test
