#pragma once

#include "framework/AppTable.h"
#include "measurement/MeterResults.h"
#include "measurement/RunFixture.h"
#include "measurement/TubeApp.h"
#include "qdCommon/Files.h"

namespace qd::test {

/// A linear run at ten times the base pressure, whose pulses come from a spare register of its own.
class LinearFixture : public RunFixture {
protected:
    LinearFixture(TestDevice::Library library, u8 pulseArray, u16 pulseIndex)
        : RunFixture(library, AppType::LinearRun), pulseInput(at(pulseArray, pulseIndex))
    {
        connect(3, pulseInput);
        set(TubeRegister::fixedPressure, 147.3);
        set(TubeRegister::staticFactors, 3);
        setPulses(10);
    }

    void setPulses(float perSecond) { writeRegFloat(pulseInput, perSecond); }
    std::string path(std::string_view name) const { return getApp(slot)->MakeAppPath(name); }

    /// Up to the next multiple of `period`, with the device's threads woken only for the last second.
    void rushToEndOf(u32 period)
    {
        const LocalSeconds end = (nowSeconds() / period + 1) * period;
        for (LocalSeconds second = nowSeconds() + 1; second < end; ++second)
            getAppAs<CtubeApp>(slot)->OnSecond(second);
        setLocalTimeSeconds(end - 1);
        device.step();
    }

    /// What host software makes of a configuration record to send it back: its first `length` bytes, without the
    /// masks, the calibration points and the state of the live analysis.
    static std::vector<u8> downloadFrom(ConstBytes record, size_t length)
    {
        const std::pair<size_t, size_t> kept[] = {{0, 3},   {10, 11},  {13, 14},   {16, 17},     {19, 20},
                                                  {22, 78}, {98, 153}, {158, 159}, {160, length}};
        std::vector<u8> bytes;
        for (const auto& [from, to] : kept)
            bytes.insert(bytes.end(), record.data() + from, record.data() + to);
        return bytes;
    }

    RegAddr pulseInput;
};

} // namespace qd::test
