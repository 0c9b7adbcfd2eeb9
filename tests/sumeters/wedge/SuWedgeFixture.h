#pragma once

#include <vector>

#include "measurement/orifice/OrificeFixture.h"
#include "sumeters/wedge/SuWedgeApp.h"

namespace qd::test {

/// A wedge run on the gas of the worked figures: 500 psia, 60 deg F, 100 inH2O, G 0.6, k 1.3, 0.0103 cP, with Y on
/// and Fpv off, in a 4.026" pipe with H/D 0.5 and KD2 3.56.
struct SuWedge : OrificeFixture {
    explicit SuWedge(TestDevice::Library library = addWedgeApps) : OrificeFixture(library, AppType::WedgeRun)
    {
        startWorkedGas();
    }

    /// Three points ascending in Reynolds number, about the worked figure's 2.4 million.
    void setTable()
    {
        const double points[][2] = {{1e6, 3.50}, {2e6, 3.54}, {3e6, 3.58}};
        set(31, 3, 3);
        for (u32 i = 0; i < 3; ++i) {
            set(32, 24 + 2 * i, points[i][0]);
            set(32, 25 + 2 * i, points[i][1]);
        }
    }

    /// What host software sends back of a configuration record: the common part and the coefficient block.
    static std::vector<u8> wedgeDownloadFrom(ConstBytes record)
    {
        constexpr size_t wedgeInRecord = 405, wedgeSize = 140, beforeWedge = wedgeInRecord - 47;
        auto sent = downloadFrom(record, beforeWedge);
        sent.insert(sent.end(), record.begin() + wedgeInRecord, record.begin() + wedgeInRecord + wedgeSize);
        return sent;
    }

    // By an independent calculation in double precision.
    static constexpr double referenceBeta = 0.7077081;
    static constexpr double referenceY = 0.9972360;
    static constexpr double referenceLbmPerHour = 15914.09;
    static constexpr double referenceReynolds = 2424000;
};

} // namespace qd::test
