/*
 * Fills in and adjusts a live analysis record in place: the heavy components from the hexanes-plus
 * total, the nitrogen, the i-pentane and the root of the density.
 */
#include "measurement/GasAnalysis.h"

#include <cmath>

namespace qd {

using namespace AnalysisItem;
using Gas = GasComponentCode;

void splitHexanesPlus(u16 method, LiveAnalysisRecord& record)
{
    struct Split {
        u16 method;
        float shares[3]; ///< hexane, heptane, octane
    };
    static constexpr Split splits[] = {
        {108, {0.47466f, 0.3534f, 0.17194f}},
        {109, {0.5f, 0.5f, 0}},
        {110, {0.5f, 0.25f, 0.25f}},
        {111, {0.57143f, 0.28572f, 0.14285f}},
    };

    const float heavies = record[HexanesPlus];
    if (heavies != 0 && record[Gas::nC6] != 0 && record[Gas::nC7] != 0 && record[Gas::nC8] != 0)
        record[Gas::nC10] = heavies - record[Gas::nC6] - record[Gas::nC7] - record[Gas::nC8] - record[Gas::nC9];

    // With 0.8 of hexanes-plus and method 110, empty components get 0.4, 0.2 and 0.2; a method not
    // in the table changes nothing here.
    for (const Split& split : splits)
        for (size_t i = 0; i < std::size(split.shares); ++i)
            if (split.method == method && record[Gas::nC6 + i] == 0)
                record[Gas::nC6 + i] = heavies * split.shares[i];
}

void finishAnalysisRecord(LiveAnalysisRecord& record)
{
    if (record[Inerts] > 0)
        record[Gas::N2] = record[Inerts];
    // Adds in place, so a second call on the same record would count the neo-pentane twice.
    record[Gas::iC5] += record[Gas::neoC5];
    record[RootRelativeDensity] = std::sqrt(record[RelativeDensity]);
}

} // namespace qd
