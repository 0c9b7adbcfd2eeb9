/*
 * Starts the reference flow during construction, so each test begins with an orifice run already
 * supplied.
 */
#pragma once

#include "measurement/orifice/OrificeFixture.h"
#include "sumeters/orifice/SuAga3App.h"

namespace qd::test {

struct SuOrifice : OrificeFixture {
    SuOrifice() : OrificeFixture(addOrificeApps) { startReferenceFlow(); }

    static constexpr double poundsPerTon = 2000;
};

} // namespace qd::test
