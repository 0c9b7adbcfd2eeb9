#pragma once

#include "control/operations/OperationsApps.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace qd::test {

/// An operations app whose holding cells stand for the site: a column of floats and one of whole numbers, for the
/// transmitters, switches and outputs that a control app is wired to.
struct Cells {
    static constexpr u16 count = 16;
    enum Column : u16 { Real, Whole };

    explicit Cells(TestDevice& device) : slot(device.addApp(AppType::Operations))
    {
        using namespace glossary::operationsApp;
        EXPECT_EQ(writeRegU16(cellArrayCount.in(slot), 2), 2u);
        EXPECT_NE(writeRegU8(cellType.next(Whole).in(slot), RegTypeSLONG), 0u);
        for (const u16 column : {Real, Whole})
            EXPECT_EQ(writeRegU16(cellCount.next(column).in(slot), count), 2u);
    }

    RegAddr real(u16 index) const { return cell(Real, index); }
    RegAddr whole(u16 index) const { return cell(Whole, index); }
    RegAddr cell(u16 column, u16 index) const
    {
        return {slot, glossary::operationsApp::cells.array + column + 0u, index};
    }

    const u8 slot;
};

} // namespace qd::test
