#pragma once

#include "measurement/equations/Cone.h"
#include "measurement/equations/Expansion.h"

/// \file
/// The flow through a wedge meter, in US customary units: inches, degrees Fahrenheit, psia, inches of water,
/// centipoise and lbm/h. Its flow coefficient is called KD2.

namespace qd {

enum class Kd2FindMethod : u8 { Fixed = 0, TableMean = 1, TableAgainstReynolds = 2 };

/// The coefficient settings of a wedge meter as it stores them.
struct [[gnu::packed]] WedgeCoefficientBlock {
    static constexpr u8 capacity = 16;

    Kd2FindMethod findMethod;
    float fixedKd2;
    float heightRatio; ///< H/D, at least 0 and below 1
    u8 volumeAccumulationMethod;
    u8 pointCount;
    ConeCoefficientPoint points[capacity]; ///< (Reynolds number, KD2), ascending in Reynolds number
    u8 spare;

    std::span<const ConeCoefficientPoint> used() const
    {
        return {points, pointCount < capacity ? pointCount : capacity};
    }
};
static_assert(sizeof(WedgeCoefficientBlock) == 140);
static_assert(offsetof(WedgeCoefficientBlock, pointCount) == 10);
static_assert(offsetof(WedgeCoefficientBlock, points) == 11);

/// The beta of a round orifice equivalent to a segment of height H in a pipe of diameter D, from H / D.
float wedgeBeta(float heightOverDiameter);

struct WedgeGeometryInputs {
    MeasuredDiameter pipe{};    ///< D, with its expansion in millionths a deg F
    float segmentHeight = 0;    ///< H as set, which must fit in D
    float heightRatio = 0;      ///< H / D as set
    float elementExpansion = 0; ///< millionths a deg F
    float elementReferenceDegF = 0;
};

struct WedgeGeometry {
    float pipe;              ///< D at flowing temperature
    float segmentHeight;     ///< H at flowing temperature
    float temperatureFactor; ///< Fa
    float beta;
    CalcStatus status;
};

/// D and H at flowing temperature. Settings that describe no wedge are reported, and a 1" segment in a 4.026" pipe
/// is measured in their place.
WedgeGeometry wedgeGeometryAt(const WedgeGeometryInputs& wedge, float flowingDegF);

/// Y = 1 - (0.41 + 0.35 beta^4) x / k, the form of an orifice with the static pressure taken upstream.
float wedgeExpansionFactor(const WedgeGeometry& geometry, PressureDrop dropPsi, float isentropicExponent,
                           CalcStatus& status);

/// The pipe Reynolds number of a flow of 1 lbm/h.
float wedgeReynoldsPerMass(float viscosityCp, float pipeInches);

/// KD2 from the table by iteration on the Reynolds number, from the last period's KD2. `reynoldsAtUnitKd2` is the
/// Reynolds number that a KD2 of 1 would give. One that does not settle gives the mean of the first and last points.
SolvedCoefficient solveWedgeCoefficient(std::span<const ConeCoefficientPoint> table, float reynoldsAtUnitKd2,
                                        float lastKd2, CalcStatus& status);

/// KD2 by the block's find method. A table that gives none, or a find method that is not known, is reported.
SolvedCoefficient findWedgeCoefficient(const WedgeCoefficientBlock& block, float reynoldsAtUnitKd2, float lastKd2,
                                       CalcStatus& status);

struct WedgeFlowInputs {
    WedgeGeometryInputs wedge{};
    WedgeCoefficientBlock coefficients{};
    float lastKd2 = 1;
    float flowingDegF = 0;
    PressureDrop dropPsi{}; ///< the static pressure at the upstream tap
    float isentropicExponent = 0;
    float viscosityCp = 0;
    float flowTerm = 0; ///< the orifice equation's factor of density and differential, with Fpv
    bool useExpansion = true;
    float meterFactor = 1; ///< 1 where it is not used, as the water-vapour factor
    float waterVapourFactor = 1;
};

struct WedgeFlow {
    WedgeGeometry geometry;
    float expansion;
    SolvedCoefficient kd2;
    float massLbmPerHour;
    float reynoldsNumber; ///< of the mass flow
    CalcStatus status;
};

WedgeFlow wedgeFlow(const WedgeFlowInputs& in);

} // namespace qd
