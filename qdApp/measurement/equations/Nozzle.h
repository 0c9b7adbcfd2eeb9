#pragma once

#include "measurement/equations/Aga3Coefficient.h"
#include "measurement/equations/Expansion.h"
#include "measurement/equations/Iso5167Coefficient.h"

/// \file
/// The flow through a long-radius nozzle, or through an orifice plate by ISO 5167-2:2003, of natural gas or of water
/// and steam, in metric units: millimetres, degrees Celsius, bar, millibar, kg/m3, centipoise and kg/h.

namespace qd {

enum class NozzleMethod : u8 { Nozzle = 2, Iso5167Orifice = 10 };

/// Y of a long-radius nozzle, from the isentropic expansion of the gas through it, at most 0.9996. A pressure that is
/// not above 0 gives 1; a differential that is not below it, or an exponent that is not above 1, gives 1 and
/// CalcStatusBit::InvalidExpansionInputs.
float nozzleExpansibility(float beta4, PressureDrop drop, float isentropicExponent, CalcStatus& status);

/// Cd = 0.9975 - 0.00653 (10^6 beta / Re)^0.5, solved against the Reynolds number from 0.99. `reynoldsAtUnitCd` is
/// the pipe Reynolds number that a coefficient of 1 would give; without flow the start value stands. The Reynolds
/// number returned is that of the final coefficient.
SolvedCoefficient solveNozzleCoefficient(float beta, float reynoldsAtUnitCd, CalcStatus& status);

/// The flow term (Fip) of a gas known by its relative density, with the differential in mbar.
float gasNozzleFlowTerm(float upstreamBar, float differentialMbar, float kelvin, float relativeDensity, float zOfAir,
                        float fpv);

/// The flow term (Fip) of water or steam of known flowing density.
float waterNozzleFlowTerm(float differentialMbar, float flowingKgPerM3);

/// The ideal-gas density in kg/m3 at a temperature in kelvin and a pressure in bar.
float idealGasDensityKgPerM3(float bar, float kelvin, float relativeDensity, float compressibility);

struct NozzleFlowInputs {
    NozzleMethod method = NozzleMethod::Nozzle;
    bool waterOrSteam = false;      ///< no expansion through the element
    TapType taps = TapType::Flange; ///< of the orifice plate
    MeasuredDiameter boreMm{};      ///< expansion in millionths a deg C, reference temperature in deg C
    MeasuredDiameter pipeMm{};
    float flowingDegC = 0;
    PressureDrop dropBar{}; ///< the static pressure at the upstream tap
    float isentropicExponent = 0;
    float viscosityCp = 0;
    float flowTerm = 0; ///< Fip, from gasNozzleFlowTerm() or waterNozzleFlowTerm()
    bool useExpansion = true;
    bool calculateCoefficient = true;
    float fixedCoefficient = 0;
    float fixedReynolds = 0; ///< above 0, the orifice coefficient is evaluated once at it
    float meterFactor = 1;   ///< 1 where it is not used, as the water-vapour factor
    float waterVapourFactor = 1;
};

struct NozzleFlow {
    MeterGeometry geometry; ///< at flowing temperature
    float expansion;
    float aga3ReynoldsTerm; ///< of a nozzle: X times Cd of the orifice equation of 1992, kept for the records
    SolvedCoefficient cd;   ///< with the Reynolds number of the last evaluation
    float reynoldsPerKgPerHour;
    float massKgPerHour;
    CalcStatus status;
};

NozzleFlow nozzleFlow(const NozzleFlowInputs& in);

} // namespace qd
