#include "gasprops/steam/SteamGrid.h"
#include "gasprops/steam/WaterProperties.h"

#include <algorithm>
#include <span>

namespace qd::steam {

float interpolateLinear(float x1, float y1, float x2, float y2, float x)
{
    if (x1 == x2)
        return y1;
    const float slope = (y1 - y2) / (x1 - x2);
    return (y1 - slope * x1) + slope * x;
}

namespace {

constexpr float saturationMargin = 0.5f; // deg F

/// The index i of the pair (i - 1, i) of axis values around x, which the caller keeps within the axis.
std::size_t upperIndex(std::span<const float> axis, float x)
{
    const auto above = std::lower_bound(axis.begin() + 1, axis.end() - 1, x);
    return static_cast<std::size_t>(above - axis.begin());
}

/// One cell of the grid, with the saturation line at its two pressures.
class Cell {
public:
    Cell(std::size_t row, std::size_t column)
        : tl_(gridTemperaturesDegF[row - 1]), th_(gridTemperaturesDegF[row]), pl_(gridPressuresPsia[column - 1]),
          ph_(gridPressuresPsia[column]), low_(gridDensitiesLbmPerFt3[row - 1]), high_(gridDensitiesLbmPerFt3[row]),
          column_(column), sl_(saturationLine[column - 1]), sh_(saturationLine[column])
    {
    }

    float saturationDegF(float psia) const { return line(psia, pl_, sl_.degF, ph_, sh_.degF); }
    float density(float degF, float psia) const;

private:
    static float line(float x, float x1, float y1, float x2, float y2) { return interpolateLinear(x1, y1, x2, y2, x); }

    float liquid(float psia) const { return line(psia, pl_, sl_.liquidLbmPerFt3, ph_, sh_.liquidLbmPerFt3); }
    float vapour(float psia) const { return line(psia, pl_, sl_.vapourLbmPerFt3, ph_, sh_.vapourLbmPerFt3); }
    /// The pressure at which the saturation line crosses the temperature of a row.
    float crossing(float degF) const { return line(degF, sl_.degF, pl_, sh_.degF, ph_); }

    /// Along the low-temperature and the high-temperature row of the cell, between its corners.
    float acrossLow(float psia) const { return line(psia, ph_, low_[column_], pl_, low_[column_ - 1]); }
    float acrossHigh(float psia) const { return line(psia, ph_, high_[column_], pl_, high_[column_ - 1]); }

    float doublyCrossed(float degF, float psia, float saturation) const;

    float tl_, th_, pl_, ph_;
    const std::array<float, gridPressureCount>& low_;
    const std::array<float, gridPressureCount>& high_;
    std::size_t column_;
    SaturationPoint sl_, sh_;
};

float Cell::density(float degF, float psia) const
{
    const float ts = saturationDegF(psia);
    const float sl = sl_.degF;
    const float sh = sh_.degF;

    // The saturation line misses the cell: all water or all steam.
    if (sl >= th_ || sh <= tl_)
        return line(degF, th_, acrossHigh(psia), tl_, acrossLow(psia));

    // It enters through the low-pressure side and leaves through the high-pressure side.
    if (sl >= tl_ && sh <= th_) {
        if (degF > ts)
            return line(degF, th_, acrossHigh(psia), ts, vapour(psia));
        return line(degF, ts, liquid(psia), tl_, acrossLow(psia));
    }

    // It enters through the low-temperature row and leaves through the high-pressure side.
    if (sl <= tl_ && sh <= th_) {
        const float pc = crossing(tl_);
        if (psia <= pc)
            return line(degF, th_, acrossHigh(psia), tl_, line(psia, pc, vapour(pc), pl_, low_[column_ - 1]));
        if (degF > ts)
            return line(degF, th_, acrossHigh(psia), ts, vapour(psia));
        return line(degF, ts, liquid(psia), tl_, line(psia, ph_, low_[column_], pc, liquid(pc)));
    }

    // It enters through the low-pressure side and leaves through the high-temperature row.
    if (sl >= tl_) {
        const float pc = crossing(th_);
        if (psia >= pc)
            return line(degF, th_, line(psia, ph_, high_[column_], pc, liquid(pc)), tl_, acrossLow(psia));
        if (degF > ts)
            return line(degF, th_, line(psia, pc, vapour(pc), pl_, high_[column_ - 1]), ts, vapour(psia));
        return line(degF, ts, liquid(psia), tl_, acrossLow(psia));
    }

    return doublyCrossed(degF, psia, ts);
}

/// The saturation line enters through the low-temperature row and leaves through the high-temperature row: steam on
/// the low-pressure side of it, water on the other. Each phase is interpolated between its own corners, the points
/// where the line crosses the rows and the saturation value at the point's pressure, so that the value on each edge
/// is the one that the neighbouring cell gives there.
float Cell::doublyCrossed(float degF, float psia, float saturation) const
{
    const float lowCrossing = crossing(tl_);
    const float highCrossing = crossing(th_);
    if (degF > saturation) {
        const float high = line(psia, pl_, high_[column_ - 1], highCrossing, vapour(highCrossing));
        if (psia <= lowCrossing)
            return line(degF, th_, high, tl_, line(psia, pl_, low_[column_ - 1], lowCrossing, vapour(lowCrossing)));
        return line(degF, th_, high, saturation, vapour(psia));
    }
    const float low = line(psia, ph_, low_[column_], lowCrossing, liquid(lowCrossing));
    if (psia >= highCrossing)
        return line(degF, th_, line(psia, ph_, high_[column_], highCrossing, liquid(highCrossing)), tl_, low);
    return line(degF, saturation, liquid(psia), tl_, low);
}

} // namespace

WaterDensity lookupWaterDensity(float degF, float psia)
{
    std::uint32_t flags = 0;
    if (degF > 710) {
        degF = 710;
        flags |= TemperatureAboveTable;
    } else if (!(degF >= 32.053f)) { // NaN too
        degF = 32.0533f;
        flags |= TemperatureBelowTable;
    }
    if (psia > 3000) {
        psia = 3000;
        flags |= PressureAboveTable;
    } else if (!(psia >= 5.0001f)) {
        psia = 5.00015f;
        flags |= PressureBelowTable;
    }

    const std::size_t column = upperIndex(gridPressuresPsia, psia);
    const Cell around(upperIndex(gridTemperaturesDegF, degF), column);
    // Keep half a degree from the saturation line, where the table has no values.
    const float off = around.saturationDegF(psia) - degF;
    if (off > -saturationMargin && off < 0)
        degF += off + saturationMargin;
    else if (off >= 0 && off < saturationMargin)
        degF += off - saturationMargin;

    const Cell cell(upperIndex(gridTemperaturesDegF, degF), column);
    return {cell.density(degF, psia), flags};
}

FlowingWaterDensity flowingWaterDensity(float degF, float psia, const WaterDensityChoice& choice)
{
    if (choice.useFixed)
        return {choice.fixedLbmPerFt3, false};
    const WaterDensity looked = lookupWaterDensity(degF, psia);
    if (looked.rangeFlags == 0)
        return {looked.lbmPerFt3, false};
    return {choice.useFixedOnError ? choice.fixedLbmPerFt3 : looked.lbmPerFt3, true};
}

} // namespace qd::steam
