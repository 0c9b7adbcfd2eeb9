#include "gasprops/gasfactors/GasFactors.h"
#include "measurement/PeriodTotals.h"
#include "sumeters/wedge/SuWedgeApp.h"

namespace qd {
namespace {

// The sum of a group's KD2 in double lives in the group's first spare double; the float field, which the files have
// always held, is its saved form. A file in which the two disagree (one that a program of float sums wrote) continues
// from the float.
double kd2Sum(const SuPeriodGroup& group)
{
    return static_cast<float>(group.further[0]) == group.meterSum ? group.further[0] : double{group.meterSum};
}

void addKd2(SuPeriodGroup& group, double amount)
{
    group.further[0] = kd2Sum(group) + amount;
    group.meterSum = static_cast<float>(group.further[0]);
}

} // namespace

void CsuWedgeGasApp::GetCalcInputs()
{
    SuDpMeterRun::GetCalcInputs();
    periodCoefficients_ = wedge_.coefficients;
}

/// The orifice family's gas properties and flow term, then the wedge's own geometry, Y and KD2. A segment that does
/// not fit the pipe is measured as a 1" segment in a 4.026" pipe for this period only: the settings stay as they were
/// entered, and the status tells.
void CsuWedgeGasApp::CalculateAga3Flow(const EquationUnits& units)
{
    ComputeGasFactors();
    CalculateGasProperties(units);
    calc_.baseDensity = volumeState_.baseDensity;
    calc_.flowTerm = FlowTerm(units);

    const TubeCalcSettings& settings = config_.calc;
    const float lastKd2 = wedgeResults_.used.fixedKd2;
    const WedgeFlow flow = wedgeFlow(
        {.wedge = {.pipe = {units.length(settings.pipeDiameter), units.expansion(settings.pipeExpansion),
                            units.pipeReferenceTemperature(calc_.pipeReferenceTemperature)},
                   .segmentHeight = units.length(settings.orificeDiameter),
                   .heightRatio = periodCoefficients_.heightRatio,
                   .elementExpansion = units.expansion(settings.orificeExpansion),
                   .elementReferenceDegF = units.orificeReferenceTemperature(calc_.orificeReferenceTemperature)},
         .coefficients = periodCoefficients_,
         .lastKd2 = lastKd2 > 0 && std::isfinite(lastKd2) ? lastKd2 : 1,
         .flowingDegF = units.temperature(calc_.temperature),
         .dropPsi = {units.psia(units.dpToPressure(calc_.dp)), units.psia(calc_.pressure)},
         .isentropicExponent = calc_.specificHeatRatio,
         .viscosityCp = units.viscosity(calc_.viscosity),
         .flowTerm = calc_.flowTerm,
         .useExpansion = calc_.factors.has(Factor1992::UseY),
         .meterFactor = calc_.options.has(Option1992::UseFaux) ? settings.faux : 1,
         .waterVapourFactor = calc_.fw = calc_.factors.has(Factor1992::UseFw) ? WaterVapourFactor(units) : 1});

    calc_.status.set(flow.status);
    calc_.pipeDiameter = units.length.back(flow.geometry.pipe);
    calc_.orificeDiameter = units.length.back(flow.geometry.segmentHeight);
    calc_.beta = flow.geometry.beta;
    calc_.beta2 = flow.geometry.beta * flow.geometry.beta;
    calc_.beta4 = calc_.beta2 * calc_.beta2;
    calc_.expansionTerm = 1;
    calc_.expansionFactor = flow.expansion;
    calc_.dischargeCoefficient = flow.kd2.value;
    calc_.iterations = flow.kd2.iterations;
    periodCoefficients_.fixedKd2 = flow.kd2.value;
    calc_.massRate = flow.massLbmPerHour;
    calc_.volumeRate = flow.massLbmPerHour / units.density(calc_.baseDensity);
    results_.reynoldsNumber = finiteOrZero(flow.reynoldsNumber);
}

void CsuWedgeGasApp::StoreCalcResults(const PeriodAmounts& amounts)
{
    SuDpMeterRun::StoreCalcResults(amounts);
    wedgeResults_.used = periodCoefficients_;
}

/// The log period's KD2 is weighted by the seconds of flow of each period.
void CsuWedgeGasApp::AddToLogPeriod(const PeriodAmounts& amounts)
{
    SuDpMeterRun::AddToLogPeriod(amounts);
    const u32 flowSeconds = data_.calcPeriod.previous.flowSeconds;
    addKd2(accumulators_.sums.logPeriod.current, flowSeconds * double{calc_.dischargeCoefficient});
}

void CsuWedgeGasApp::AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily)
{
    SuDpMeterRun::AccumulateDaily(log, daily);
    SuSums& sums = accumulators_.sums;
    addKd2(sums.day.current, kd2Sum(sums.logPeriod.previous));
    dayKd2Average_ = perSecond(kd2Sum(sums.day.current), data_.day.current.flowSeconds);
}

float CsuWedgeGasApp::RecordMeterValue(TotalsGroup group) const
{
    const SuSums& sums = accumulators_.sums;
    if (group == TotalsGroup::Day)
        return static_cast<float>(perSecond(kd2Sum(sums.day.current), data_.day.current.flowSeconds));
    return static_cast<float>(perSecond(kd2Sum(sums.logPeriod.previous), data_.logPeriod.previous.flowSeconds));
}

} // namespace qd
