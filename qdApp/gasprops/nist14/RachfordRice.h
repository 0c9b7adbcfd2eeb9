#pragma once

#include "gasprops/nist14/Components.h"
#include "gasprops/nist14/Status.h"

namespace qd::nist14 {

/// Finds the liquid fraction beta that closes the material balance, sum z_i (1 - K_i) / (K_i + beta (1 - K_i)) = 0,
/// in each pass of one flash. It watches the passes as well: when they keep swinging about the answer, it changes from
/// Newton's method to one bisection a pass.
class RachfordRice {
public:
    RachfordRice(const PerComponent& z, size_t count, Nist14Status& status) : z_(z), count_(count), status_(status) {}

    /// Passes count from 0. The result can lie outside 0 to 1. May add LiquidFractionNotConverged to the status.
    double solve(const PerComponent& k, double start, int pass);

private:
    struct Residual {
        double value, slope;
    };
    struct Bound {
        double fraction, residual;
    };

    Residual residualAt(const PerComponent& k, double fraction) const;
    void narrowBracket(Bound seen, int pass);
    double newton(const PerComponent& k, double fraction, int pass);

    const PerComponent& z_;
    size_t count_;
    Nist14Status& status_;
    Bound positive_{0, 1000}; ///< a fraction of 0 means that this side has not been seen
    Bound negative_{0, -1000};
    bool bisecting_ = false;
};

} // namespace qd::nist14
