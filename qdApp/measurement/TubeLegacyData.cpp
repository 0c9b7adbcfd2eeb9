/*
 * Carries a run's saved state over from the older block into the current struct. The front part,
 * up to `spare428`, goes over as raw bytes; the rest is read field by field, because the doubles
 * there were stored as floats. The reader takes bytes off the front of what is left, so the order
 * of the read calls is itself the layout: a field added, dropped or moved shifts all that follow.
 */
#include "measurement/TubeLegacyData.h"

namespace qd {
namespace {

/// Reads the older block from front to back, into the fields that it is given.
class LegacyReader {
public:
    explicit LegacyReader(ConstBytes block) : left_(block) {}

    void copy(Bytes into)
    {
        // The destination's size decides how much is taken, so a member that changes its type
        // moves the place of all later ones.
        copyBytes(into, left_.first(into.size()));
        left_ = left_.subspan(into.size());
    }
    template <class... Fields>
    void read(Fields&... fields)
    {
        (readField(fields), ...);
    }

private:
    template <class T>
    void readField(T& field)
    {
        copy(writableBytesOf(field));
    }
    void readField(double& field)
    {
        // Takes 4 bytes and not 8: the inner call picks the raw copy for a float, and widening it
        // loses nothing.
        float narrow;
        readField(narrow);
        field = narrow;
    }
    void readField(VolumePair& pair) { read(pair.corrected, pair.uncorrected); }
    void readField(MonthTotal& total) { read(total.sinceReset, total.whole); }
    template <class T>
    void readField(Rolling<T>& both)
    {
        read(both.current, both.previous);
    }
    template <class Count>
    void readField(BasicPeriodTotals<Count>& t)
    {
        read(t.pressure, t.temperature, t.extension, t.volume, t.energy, t.pressureRange, t.temperatureRange, t.alarms,
             t.flowSeconds, t.backFlowSeconds, t.pressureHighSeconds, t.pressureLowSeconds, t.temperatureHighSeconds,
             t.temperatureLowSeconds, t.meterHighSeconds, t.meterLowSeconds, t.meterSum, t.meterRootSum, t.meterRange);
    }

    ConstBytes left_;
};

} // namespace

void importLegacyTubeData(const LegacyTubeData& legacy, TubeData& data)
{
    LegacyReader reader(legacy);
    reader.copy(writableBytesOf(data).first(offsetof(TubeData, spare428)));
    // These were padding.
    for (RevisionTag* const tag : {&data.revision, &data.previousRevision}) {
        tag->flags = {};
        tag->spare = 0;
    }
    // Cleared after the raw copy, which filled these too with whatever the older block had there.
    data.spare9 = data.requests.spare31 = data.spare45[0] = data.spare45[1] = data.spare45[2] = 0;

    TubeCalcState& c = data.calc;
    reader.read(c.status, c.settingsChanged, c.analysisChanged, c.legacyValue, c.cPrime, c.periodVolume,
                c.correctedRate, c.periodPulses, c.uncorrectedRate, c.lastRecordVolume, c.periodUncorrectedVolume,
                c.lastRecordUncorrectedVolume, c.closedVolume, c.accumulatedVolume, c.todayVolume, c.yesterdayVolume,
                c.closedEnergy, c.accumulatedEnergy, c.todayEnergy, c.yesterdayEnergy);
    reader.read(data.minuteSeconds, data.calcSeconds, data.logSeconds, data.daySeconds);
    reader.read(data.flowPeriod, data.minute, data.calcPeriod, data.logPeriod, data.day);
    reader.read(data.live, data.monthVolume, data.monthEnergy, data.volumeBeforeReset, data.minuteVolumeTotal);
}

} // namespace qd
