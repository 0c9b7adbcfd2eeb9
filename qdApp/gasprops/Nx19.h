#pragma once

#include "platform/Bytes.h"

/// \file
/// Supercompressibility by the AGA manual of PAR project NX-19.

namespace qd {

struct Nx19Method {
    enum : int {
        Automatic = 1,
        Gcn = 2,  ///< from gravity, carbon dioxide and nitrogen
        Gcnm = 3, ///< and methane
    };
};

/// Sets the pressure and temperature adjustment factors and returns the method used. Both are 1 when either fails, and
/// for a method that is none of the three.
int calcNx19AdjustFactors(int method, float co2Percent, float n2Percent, float relativeDensity, float c1Percent,
                          float& Fp, float& Ft);

/// Returns Fpv. Outside the method's ranges it returns 1 and sets `status` to 1; it never clears it. `Z` may be null.
float calcNx19Fpv(float Fp, float Ft, float psia, float degF, float* Z, u32& status);

/// The method's own estimate of the base compressibility, (1 + 0.00132 / tau^3.25)^-2.
float calcNx19BaseTerm(float Ft, float degF);

/// One factor each. `status` becomes 0, or -1 with a result of 1.
float calcNx19FpGcn(float relativeDensity, float co2Percent, float n2Percent, int& status);
float calcNx19FtGcn(float relativeDensity, float co2Percent, float n2Percent, int& status);
float calcNx19FpGcnm(float relativeDensity, float co2Percent, float n2Percent, float c1Percent, int& status);
float calcNx19FtGcnm(float relativeDensity, float co2Percent, float n2Percent, float c1Percent, int& status);

/// The E function of range 1 to 5, at adjusted pressure `pi` and adjusted temperature `tau`.
float calcNx19ETerm(double pi, double tau, int range);

} // namespace qd
