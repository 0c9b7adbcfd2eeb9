#pragma once

namespace qd {

/// A conversion from one unit to another, worked out once so that no second has to consult the unit table.
struct UnitScale {
    double scale = 1;
    double offset = 0;

    float operator()(float value) const { return static_cast<float>(value * scale + offset); }
    float back(float value) const { return static_cast<float>((value - offset) / scale); }
};

} // namespace qd
