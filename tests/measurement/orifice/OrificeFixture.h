#pragma once

#include "measurement/RunFixture.h"

namespace qd::test {

/// A differential-pressure run.
class OrificeFixture : public RunFixture {
protected:
    // The default plate at 50 inH2O, 100 psia and 68 deg F without Fpv, by a calculation in double precision.
    static constexpr double referenceCd = 0.60459949;
    static constexpr double referenceY = 0.99404241;
    static constexpr double referenceLbmPerHour = 869.64202;
    static constexpr double referenceScfPerHour = 18939.325;

    explicit OrificeFixture(TestDevice::Library library, AppType type = AppType::OrificeRun) : RunFixture(library, type)
    {
    }

    /// The run reads its own fixed differential.
    void startReferenceFlow()
    {
        connect(1, at(7, 55));
        set(7, 55, 50);
        set(3, 78, 100);
        set(3, 4, 68);
        set(0, 8, 2);
    }

    /// What host software makes of a configuration record to send it back: its first `length` bytes, without the
    /// masks, the calibration points and the state of the live analysis.
    static std::vector<u8> downloadFrom(ConstBytes record, size_t length)
    {
        const std::pair<size_t, size_t> kept[] = {{0, 3},   {10, 11},   {13, 14},   {16, 17},   {19, 20},
                                                  {22, 88}, {108, 116}, {136, 174}, {179, 180}, {181, length}};
        std::vector<u8> bytes;
        for (const auto& [from, to] : kept)
            bytes.insert(bytes.end(), record.data() + from, record.data() + to);
        return bytes;
    }
};

} // namespace qd::test
