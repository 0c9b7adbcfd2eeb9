#include "measurement/equations/CrudeOil1980.h"

#include <gtest/gtest.h>

namespace qd::test {
namespace {

// Expected values worked apart from the program (a short script of the same equations).
TEST(CrudeOil1980, GravitiesAndCtlOfCrudeOil)
{
    struct Case {
        double degF;
        double observedApi;
        double api60;
    };
    for (const Case& c : {Case{60, 40, 39.9999962}, Case{75, 38.5, 37.2577019}}) {
        SCOPED_TRACE(c.degF);
        EXPECT_NEAR(crudeApiAt60FromObservedApi(c.degF, c.observedApi), c.api60, 2e-5);
    }
    EXPECT_NEAR(crudeCtlFromApiGravity(85, 37.2577019), 0.987803638, 2e-7);
    for (const double rd : {0.7, 0.85, 1.0}) {
        EXPECT_EQ(crudeCtlFromRelativeDensity(60, rd), 1.0) << "no correction at 60 deg F";
        EXPECT_LT(crudeCtlFromRelativeDensity(61, rd), 1.0);
        EXPECT_GT(crudeCtlFromRelativeDensity(59, rd), 1.0);
    }
    // A reading of relative density 0.85 at 80 deg F.
    EXPECT_NEAR(crudeApiAt60FromReading(80, 0.85f), 33.260685, 2e-5);
    EXPECT_EQ(crudeApiAt60FromReading(80, -1.0f), -1.0f) << "no reading";
    EXPECT_EQ(crudeApiAt60FromObservedApi(1e30, 40), -1.0f) << "never settles";
}

} // namespace
} // namespace qd::test
