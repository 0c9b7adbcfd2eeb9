/*
 * Calculates the supercompressibility Fpv and the compressibility Z of a gas by NX-19, AGA 8
 * gross, AGA 8 detail or SGERG-88. characterize works out what depends on the gas and the base
 * conditions and leaves it in the run's blocks, which at then uses for a flowing temperature and
 * pressure. Both report trouble in a failed flag.
 */
#include "measurement/Compressibility.h"

#include "gasprops/Nx19.h"
#include "gasprops/Sgerg88.h"

namespace qd {
namespace {

using Gas = GasComponentCode;

bool isGross(FpvMethod method)
{
    return method == FpvMethod::Aga8Gross || method == FpvMethod::Aga8GrossByHeatingValue;
}

bool isDetail(FpvMethod method)
{
    return method == FpvMethod::Aga8Detail || method == FpvMethod::Iso12213Detail;
}

// Converts to the metric units of SGERG-88: 60 degF becomes 15.56 degC, 14.73 psia 1.0156 bar, and
// 1000 Btu/SCF 37.26 MJ/m3. The reference conditions are the base ones in both kinds of call.
SgergResult sgergAt(const Compressibility& gas, float degF, float psia, SgergCall call)
{
    constexpr float barPerPsi = 0.06894757f;
    constexpr float megajoulesPerM3 = 0.03725895f; // in one Btu/SCF
    const auto degC = [](float fahrenheit) { return (fahrenheit - 32) / 1.8f; };

    const SgergGas described{.co2Percent = gas.composition[Gas::CO2],
                             .h2Percent = gas.composition[Gas::H2],
                             .heatingValueMJPerM3 = gas.btuPerScf * megajoulesPerM3,
                             .relativeDensity = gas.relativeDensity,
                             .referenceDegC = degC(gas.baseDegF),
                             .referenceBar = gas.basePsia * barPerPsi};
    return sgerg88Fpv(gas.sgerg, described, degC(degF), psia * barPerPsi, call);
}

BaseCompressibility adjustNx19(const Compressibility& gas, bool liveAnalysis)
{
    const bool fixed = gas.method == FpvMethod::Nx19Fixed;
    // Leaves ft and fp as they were set.
    if (fixed && !liveAnalysis)
        return {.method = gas.method};

    // Fixed factors with a live analysis are calculated as for the automatic method, but the
    // result still names the fixed one. choseGcnm can therefore be true beside it, and stays false
    // where Gcnm was asked for outright.
    const int asked = fixed ? Nx19Method::Automatic : static_cast<int>(gas.method);
    const int used = calcNx19AdjustFactors(asked, gas.composition[Gas::CO2], gas.composition[Gas::N2],
                                           gas.relativeDensity, gas.composition[Gas::C1], gas.fp, gas.ft);
    return {.method = fixed ? gas.method : static_cast<FpvMethod>(used),
            .choseGcnm = asked == Nx19Method::Automatic && used == Nx19Method::Gcnm};
}

} // namespace

bool isCompressibilityMethod(FpvMethod method)
{
    return isNx19(method) || isGross(method) || isDetail(method) || method == FpvMethod::Sgerg88;
}

BaseCompressibility Compressibility::characterize(bool liveAnalysis) const
{
    if (isNx19(method))
        return adjustNx19(*this, liveAnalysis);

    // A method that no branch serves comes out with z 1 and no failure; at is what reports it.
    BaseCompressibility base{.method = method};
    const float co2 = composition[Gas::CO2];
    u32 status = 0;
    if (method == FpvMethod::Aga8GrossByHeatingValue) {
        status = suSgergCompute(gross, relativeDensity, co2, btuPerScf, baseDegF, basePsia, &base.z);
    } else if (method == FpvMethod::Aga8Gross) {
        status = aga8GrossCharacterize(gross, relativeDensity, co2, composition[Gas::N2], baseDegF, basePsia, &base.z);
    } else if (isDetail(method)) {
        status = CAGA8::DetailCharacterize(baseDegF, basePsia, composition, detail);
        base.z = detail.Zb;
    } else if (method == FpvMethod::Sgerg88) {
        const SgergResult result = sgergAt(*this, baseDegF, basePsia, SgergCall::Base);
        status = result.status;
        base.z = result.Z;
    }
    base.failed = status != 0;
    return base;
}

FlowingCompressibility Compressibility::at(float degF, float psia) const
{
    FlowingCompressibility flowing;
    u32 status = 0;
    if (isNx19(method)) {
        flowing.fpv = calcNx19Fpv(fp, ft, psia, degF, &flowing.z, status);
        // This base term depends on the flowing temperature, so it goes with each flowing result.
        flowing.nx19BaseZ = calcNx19BaseTerm(ft, degF);
    } else if (isGross(method)) {
        flowing.fpv = aga8GrossFpv(gross, degF, psia, &flowing.z, status);
    } else if (isDetail(method)) {
        flowing.fpv = CAGA8::DetailFpvMass(degF, psia, detail, status, composition);
        flowing.z = detail.Z;
    } else if (method == FpvMethod::Sgerg88) {
        const SgergResult result = sgergAt(*this, degF, psia, SgergCall::Flowing);
        status = result.status;
        flowing.fpv = result.Fpv;
        flowing.z = result.Z;
    }
    // The negated comparison also catches a NaN, which "fpv <= 0" would let through. An unserved
    // method needs its own test, because its fpv is still the initial 1.
    if (!isCompressibilityMethod(method) || !(flowing.fpv > 0))
        return {.failed = true};
    // A bad status with a positive fpv keeps the calculated values beside the flag; orIdeal
    // replaces them.
    flowing.failed = status != 0;
    return flowing;
}

} // namespace qd
