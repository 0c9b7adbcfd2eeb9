#pragma once

#include "measurement/equations/Cone.h"
#include "measurement/equations/Expansion.h"
#include "measurement/equations/Iso5167Coefficient.h"

/// \file
/// The flow through a cone meter, or through an orifice plate by ISO 5167-2:2003 with the cone's beta, in US
/// customary units: inches, degrees Fahrenheit, psia, inches of water, lbm/ft3, centipoise and lbm/h.

namespace qd {

enum class ConeMethod : u8 { Cone = 2, Iso5167Orifice = 10 };

/// F of a gas known by its relative density: sqrt(2 Mair / (R Zair)) E sqrt(G) Fpv, with E the extension, the root
/// of psia x inH2O / deg R. Pass 1 for `fpv` where it is not used.
float coneGasFlowTerm(float extension, float relativeDensity, float zOfAir, float fpv);

/// F of a fluid whose flowing density is known: sqrt(2 rho dP).
float coneDensityFlowTerm(float lbmPerFt3, float inchesOfWater);

struct ConeFlowInputs {
    ConeMethod method = ConeMethod::Cone;
    MeasuredDiameter cone{}; ///< expansions in millionths a deg F
    MeasuredDiameter pipe{};
    float flowingDegF = 0;
    float psia = 0; ///< upstream
    float inchesOfWater = 0;
    float isentropicExponent = 0;
    float viscosityCp = 0;
    float flowingLbmPerFt3 = 0; ///< of the gas by its relative density, for the cone's own coefficient iteration
    float flowTerm = 0;         ///< F
    const ConeCoefficientTable* table = nullptr; ///< the cone's calibration; none counts as no points
    bool calculateCoefficient = false;
    float fixedCoefficient = 0;
    TapType taps = TapType::Flange; ///< of the orifice plate
    float fixedReynolds = 0;        ///< above 0, the orifice coefficient is evaluated once at it
    bool useExpansion = true;       ///< the orifice plate's; the cone's Y always applies
    float auxiliaryFactor = 1;      ///< 1 where it is not used, as the water-vapour factor
    float waterVapourFactor = 1;
};

struct ConeFlow {
    MeterGeometry geometry; ///< in inches, at flowing temperature
    float expansion;
    SolvedCoefficient coefficient;
    float massLbmPerHour;
    float massKgPerHour;
    float reynoldsNumber; ///< of the mass flow: 4 qm / (pi mu D)
    CalcStatus status;
};

ConeFlow coneFlow(const ConeFlowInputs& in);

} // namespace qd
