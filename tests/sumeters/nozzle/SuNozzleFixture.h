#pragma once

#include "sumeters/nozzle/SuNozzleApp.h"

#include "measurement/orifice/OrificeFixture.h"

namespace qd::test {

/// A nozzle run that reads its own fixed differential, on the gas of the reference nozzle: 4.026 by 2 inches at
/// 500 psia, 60 deg F and 100 inH2O.
struct SuNozzle : OrificeFixture {
    SuNozzle() : OrificeFixture(addNozzleApps, AppType::NozzleRun)
    {
        startWorkedGas();
        set(3, 13, 0.99959);
        set(7, 8, 2.0);
    }
};

} // namespace qd::test
