#include "gasprops/steam/WaterProperties.h"

#include <cmath>

namespace qd::steam {

namespace {

// IAPWS, "Revised Release on the IAPS Formulation 1985 for the Viscosity of Ordinary Water Substance": the dilute-gas
// part and the residual part, reduced by 647.27 K and 317.763 kg/m3.
constexpr float dilute[4] = {0.0181583f, 0.0177624f, 0.0105287f, -0.0036744f};
constexpr float residual[6][5] = {
    {0.501938f, 0.235622f, -0.274637f, 0.145831f, -0.0270448f},
    {0.162888f, 0.789393f, -0.743539f, 0.263129f, -0.0253093f},
    {-0.130356f, 0.673665f, -0.959456f, 0.347247f, -0.0267758f},
    {0.907919f, 1.207552f, -0.687343f, 0.213486f, -0.0822904f},
    {-0.551119f, 0.0670665f, -0.497089f, 0.100754f, 0.0602253f},
    {0.146543f, -0.084337f, 0.195286f, -0.032932f, -0.0202595f},
};

} // namespace

WaterViscosity waterViscosity(float kelvin, float bar, float kgPerM3)
{
    if (!(bar > 0 && bar < 1000 && kelvin > 0 && kelvin < 1073.15f))
        return {1, false};

    const float inverseT = 647.27f / kelvin;
    const float rho = kgPerM3 * 0.0031469995f;
    float diluteSum = 0;
    for (int k = 0; k < 4; ++k)
        diluteSum += dilute[k] * static_cast<float>(std::pow(inverseT, k));
    const float mu0 = 0.001f * std::sqrt(kelvin * 0.0015449503f) / diluteSum;

    float residualSum = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            residualSum += residual[i][j] * static_cast<float>(std::pow(inverseT - 1.0, i) * std::pow(rho - 1.0, j));
    return {mu0 * std::exp(rho * residualSum), true};
}

} // namespace qd::steam
