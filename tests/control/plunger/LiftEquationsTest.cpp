#include "control/plunger/LiftEquations.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qd {
namespace {

TEST(Slug, StandsAsHighAsTheCasingPressesAboveTheTubing)
{
    // 50 psi of water (0.433 psi/ft) in 2 3/8" tubing of 1.995" bore:
    // 50 / 0.433 = 115.4734 ft; (1.995 / 12)^2 x 115.4734 x 0.1398 = 0.027639 x 115.4734 x 0.1398 = 0.446183 bbl.
    const Slug slug = slugOnPlunger(50, 0.433f, 1.995f);
    EXPECT_NEAR(slug.heightFt, 115.4734, 1e-3);
    EXPECT_NEAR(slug.volumeBbl, 0.446183, 1e-5);
    EXPECT_TRUE(std::isinf(slugOnPlunger(50, 0, 1.995f).volumeBbl));
}

TEST(FossGaul, GivesTheCasingPressureThatLiftsTheSlug)
{
    // Half a barrel at 165 psi/bbl, 100 psi on the line and 10 psi for the plunger, with 6000 ft of tubing and
    // K = 30000 ft: (82.5 + 100 + 10) x (1 + 6000 / 30000) = 231 psi.
    // Tubing 1.995" bore, 2.375" outside, in 4.892" casing: 3.125902 in2 inside it and
    // (4.892^2 - 2.375^2) x 0.7853975 = 14.365736 in2 around it; 231 x (3.125902 / 14.365736 + 1) = 281.2643 psi.
    FossGaulInputs well{.slugVolumeBbl = 0.5f,
                        .linePsi = 100,
                        .plungerPsi = 10,
                        .psiPerBarrel = 165,
                        .gasFrictionLength = 30000,
                        .tubingLength = 6000,
                        .tubingDiameterInches = 1.995f,
                        .tubingOuterDiameterInches = 2.375f,
                        .casingDiameterInches = 4.892f};
    const FossGaulPressures pressures = fossGaulPressures(well);
    EXPECT_NEAR(pressures.tubingAreaIn2, 3.125902, 1e-5);
    EXPECT_NEAR(pressures.annulusAreaIn2, 14.365736, 1e-4);
    EXPECT_NEAR(pressures.minCasingPsi, 231, 1e-4);
    EXPECT_NEAR(pressures.maxCasingPsi, 281.2643, 1e-3);

    // Without K there is no friction; without an annulus the gas has nowhere to expand from.
    well.gasFrictionLength = 0;
    well.casingDiameterInches = well.tubingOuterDiameterInches;
    const FossGaulPressures plain = fossGaulPressures(well);
    EXPECT_EQ(plain.annulusAreaIn2, 0);
    EXPECT_NEAR(plain.minCasingPsi, 192.5, 1e-4);
    EXPECT_EQ(plain.maxCasingPsi, plain.minCasingPsi);
}

} // namespace
} // namespace qd
