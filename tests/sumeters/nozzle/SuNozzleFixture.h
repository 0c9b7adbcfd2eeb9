#pragma once

#include "sumeters/nozzle/SuNozzleApp.h"

#include "measurement/orifice/OrificeFixture.h"

namespace qd::test {

/// A nozzle run that reads its own fixed differential, on the gas of the reference nozzle: 4.026 by 2 inches at
/// 500 psia, 60 deg F and 100 inH2O.
struct SuNozzle : OrificeFixture {
    SuNozzle() : OrificeFixture(addNozzleApps, AppType::NozzleRun)
    {
        connect(1, at(7, 55));
        set(0, 7, 40);
        set(0, 8, 2);
        set(3, 13, 0.99959);
        set(7, 9, 4.026);
        set(7, 8, 2.0);
        set(3, 78, 500);
        set(3, 4, 60);
        set(7, 55, 100);
        set(3, 20, 0.6);
        set(7, 13, 1.3);
        set(7, 14, 0.0103);
    }
};

} // namespace qd::test
