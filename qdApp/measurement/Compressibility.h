#pragma once

#include "gasprops/Aga8Detail.h"
#include "gasprops/FpvCoefficients.h"
#include "measurement/GasAnalysis.h"

#include <optional>

namespace qd {

constexpr bool isNx19(FpvMethod method)
{
    return method <= FpvMethod::Nx19Gcnm;
}

/// False for the methods that `Compressibility` does not serve.
bool isCompressibilityMethod(FpvMethod method);

struct BaseCompressibility {
    float z = 1; ///< NX-19 gives its own with each flowing result instead
    bool failed = false;
    FpvMethod method{}; ///< the variant, where automatic NX-19 chose one
    bool choseGcnm = false;
};

struct FlowingCompressibility {
    float fpv = 1;
    float z = 1;
    bool failed = false;
    std::optional<float> nx19BaseZ;

    /// After a failure, the factors of an ideal gas in place of whatever the method had reached.
    FlowingCompressibility orIdeal() const { return failed ? FlowingCompressibility{.failed = true} : *this; }
};

/// The compressibility of a run's gas by the method of register 0.12: a view of the run's own blocks, put together for
/// a call. Characterise after every change of the gas or the base conditions, then ask for flowing values as often as
/// needed.
struct Compressibility {
    FpvMethod method;
    std::span<float, gasComponentCount> composition; ///< the detail method scales it to 100 percent
    float relativeDensity;
    float btuPerScf;
    float baseDegF;
    float basePsia;
    float& ft; ///< the adjustment factors of NX-19
    float& fp;
    Aga8GrossState& gross;
    Aga8DetailState& detail;
    FpvCoefficients& sgerg;

    /// With a live analysis, NX-19 calculates its adjustment factors even where they are meant to be fixed.
    BaseCompressibility characterize(bool liveAnalysis) const;
    /// A method that is not served fails.
    FlowingCompressibility at(float degF, float psia) const;
};

} // namespace qd
