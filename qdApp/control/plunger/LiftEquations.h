#pragma once

/// \file
/// What a plunger lifts and what it takes to lift it. Plain values, in the oilfield units that the names carry.

namespace qd {

/// The liquid that stands on the plunger, as the casing's pressure above the tubing's tells it.
struct Slug {
    float heightFt = 0;
    float volumeBbl = 0;
};

/// A zero gradient is not caught: it gives an infinite height and volume.
Slug slugOnPlunger(float casingLessTubingPsi, float liquidGradientPsiPerFt, float tubingDiameterInches);

struct FossGaulInputs {
    float slugVolumeBbl = 0;
    float linePsi = 0;
    float plungerPsi = 0;        ///< to lift the plunger itself
    float psiPerBarrel = 0;      ///< to lift a barrel of the slug
    float gasFrictionLength = 0; ///< K, in the unit of the tubing length; 0 leaves friction out
    float tubingLength = 0;
    float tubingDiameterInches = 0; ///< inside
    float tubingOuterDiameterInches = 0;
    float casingDiameterInches = 0; ///< inside
};

struct FossGaulPressures {
    float annulusAreaIn2 = 0;
    float tubingAreaIn2 = 0;
    float minCasingPsi = 0; ///< as the slug surfaces
    float maxCasingPsi = 0; ///< of the same gas before it left the annulus; the minimum when there is no annulus
};

/// Foss and Gaul, "Plunger-Lift Performance Criteria with Operating Experience - Ventura Avenue Field", 1965.
FossGaulPressures fossGaulPressures(const FossGaulInputs& well);

} // namespace qd
