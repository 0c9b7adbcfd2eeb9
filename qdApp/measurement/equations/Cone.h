#pragma once

#include "measurement/equations/CalcStatus.h"
#include "measurement/equations/Geometry.h"

#include <span>

/// \file
/// The equations of a cone meter, in US customary units, and the calibration table that it shares with the wedge.

namespace qd {

struct [[gnu::packed]] ConeCoefficientPoint {
    float reynoldsNumber;
    float coefficient;
};

/// The coefficient on a calibration curve whose points ascend in Reynolds number. Two points give a line without
/// ends; a longer curve is held at its ends; an empty one gives `fallback`.
float lookupConeCoefficient(std::span<const ConeCoefficientPoint> points, float reynoldsNumber, float fallback);

/// Any other value counts as a wafer cone.
enum class ConeType : u16 { Precision = 0, Wafer = 1 };

struct ConeCoefficientTable {
    static constexpr u16 capacity = 16;

    ConeType coneType;
    u16 pointCount;
    ConeCoefficientPoint points[capacity];

    /// A precision cone with the one coefficient 0.7.
    static ConeCoefficientTable defaults();
    std::span<const ConeCoefficientPoint> used() const
    {
        return {points, pointCount < capacity ? pointCount : capacity};
    }
};
static_assert(sizeof(ConeCoefficientTable) == 132);

/// Y. Gives 1 when the pressure or the exponent is not above 0.
float calcConeExpansibility(ConeType type, float beta4, float inchesOfWater, float psia, float isentropicExponent);

/// In lbm/ft3.
float calcGasFlowingDensity(float relativeDensity, float psia, float degR, float compressibility);

/// In ft3/s. `k1` is the geometry's constant.
float calcConeActualFlow(float k1, float coefficient, float poundsPerCubicFoot, float inchesOfWater);

float calcConeReynoldsNumber(float cubicFeetPerSecond, float poundsPerCubicFoot, float pipeInches, float viscosityCp);

struct ConeFlowConditions {
    float inchesOfWater;
    float poundsPerCubicFoot;
    float viscosityCp;
};

/// Solves the table's coefficient against the flow that it gives. An iteration that does not settle gives
/// `fixedCoefficient`.
SolvedCoefficient calcConeFlowCoefficient(const ConeCoefficientTable& table, const MeterGeometry& geometryInches,
                                          const ConeFlowConditions& flow, float fixedCoefficient, CalcStatus& status);

} // namespace qd
