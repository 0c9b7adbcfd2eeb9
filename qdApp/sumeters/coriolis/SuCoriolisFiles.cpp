/*
 * Packs the run's state into its CFG, DAT and VOL files and unpacks it again. The settings go out
 * as one block, while DAT and VOL are images with fixed offsets that DataArea and CalcArea gather
 * from the run's members. TakeDataArea and TakeCalcArea are their inverses, so a field added to
 * one of a pair needs its line in the other. On reading, the version of the DAT file decides
 * whether the data is used at all, and the first length in each file tells an image from the older
 * sequence of blocks.
 */
#include "sumeters/coriolis/SuCoriolisApp.h"

namespace qd {
namespace {

/// Every file of the run holds one block behind its length; the oldest hold no lengths.
constexpr u16 fileVersionOfCoriolis = 3;

} // namespace

/// SUCOR.DAT: what the run measured and summed, the flow period included.
struct CoriolisDataArea {
    u8 statusByte;
    u8 spare1[15];
    double periodVolume; ///< units row 16
    double periodEnergy; ///< units row 26
    double periodMass;   ///< corrected, units row 11
    u32 spare40;
    float baseDensity; ///< copies: the tube's volume file is where these two are read from
    float flowingDensity;
    u32 spare52;
    u8 unitFactors[248]; ///< room only: the factors are worked out at every start
    Latched<u32> interfaceStatus;
    float flowValue;
    float flowPeriodRate; ///< kg an hour
    // The file groups these four words by period, while memory groups them by word, so the middle
    // two change places on the way out and back.
    u16 logPeriodAlarms;
    u16 logPeriodDiagnostics;
    u16 dayAlarms;
    u16 dayDiagnostics;
    u32 spare328;
    float massRate;
    float periodUncorrectedMass;
    u32 spare340;
    double periodUncorrectedMassDouble;
    double accumulatedUncorrectedMass;
    double todayUncorrectedMass;
    double yesterdayUncorrectedMass;
    Rolling<double> logUncorrectedMass;
    double closedUncorrectedMass;
    double dayUncorrectedMass;
    double recordDayUncorrectedMass;
    u8 spare416[16];
    // The run keeps this rate as a float. Widening it for the file is exact, so narrowing it on
    // reading gives the same number back.
    double uncorrectedMassRate;
    Aga7PulseState flowPeriod;
    SuSums sums;
    SuInputKinds inputKinds;
    u8 spare1096[104];
};
// The struct is stored as it lies in memory, so these offsets are the file format. A field that
// moved would make a DAT file already written land in the wrong members; a new field has to take
// its room from spare bytes.
static_assert(sizeof(CoriolisDataArea) == 1200 && offsetof(CoriolisDataArea, baseDensity) == 44 &&
              offsetof(CoriolisDataArea, unitFactors) == 56 && offsetof(CoriolisDataArea, interfaceStatus) == 304);
static_assert(offsetof(CoriolisDataArea, flowValue) == 312 && offsetof(CoriolisDataArea, logPeriodAlarms) == 320 &&
              offsetof(CoriolisDataArea, massRate) == 332 &&
              offsetof(CoriolisDataArea, accumulatedUncorrectedMass) == 352);
static_assert(offsetof(CoriolisDataArea, logUncorrectedMass) == 376 &&
              offsetof(CoriolisDataArea, recordDayUncorrectedMass) == 408 &&
              offsetof(CoriolisDataArea, uncorrectedMassRate) == 432);
// flowPeriod begins at 440, behind the double at 432, so pulses lies 4 bytes into the linear run's
// block, openSeconds 38 and percentLow 44. A change to that shared type therefore fails here
// instead of shifting the file.
static_assert(offsetof(CoriolisDataArea, flowPeriod) + offsetof(Aga7PulseState, pulses) == 444 &&
              offsetof(CoriolisDataArea, flowPeriod) + offsetof(Aga7PulseState, openSeconds) == 478 &&
              offsetof(CoriolisDataArea, flowPeriod) + offsetof(Aga7PulseState, percentLow) == 484);
// The sums are embedded whole as well: the log period starts 144 bytes into them and the day 304.
static_assert(offsetof(CoriolisDataArea, sums) == 592 && offsetof(CoriolisDataArea, sums.logPeriod) == 736 &&
              offsetof(CoriolisDataArea, sums.day) == 896 && offsetof(CoriolisDataArea, inputKinds) == 1088);

/// The part of the work block that the VOL file keeps at its offset 1216: everything up to the compressibilities,
/// which lie at the file's start.
constexpr size_t workBytes = offsetof(Aga7WorkBlock, spare360);

/// A total of the day that a record showed in single precision, in a slot of eight bytes.
struct ShownTotal {
    float value;
    u32 spare;
};

/// SUCOR.VOL: the calculation of the last period and the totals of mass.
struct CoriolisCalcArea {
    float baseZ;
    float flowingZ;
    float carried8[2];
    u8 heatingValueByMass;
    u8 spare17[351];
    double carried368;
    u8 spare376[840];
    // Plain bytes, not the block's type, because only its first part is kept. 1216 plus 360 bytes
    // ends at 1576, where the spare begins.
    u8 work[workBytes];
    u8 spare1576[24];
    double periodMass;
    SuKeptTotals totals;
    // Single precision costs digits over a write and a read: a total of 1234567.891 comes back as
    // 1234567.875. dayMass keeps its full double.
    ShownTotal dayMeterValue;
    double dayMass;
    ShownTotal dayBaseDensity;
    ShownTotal dayFlowingDensity;
    ShownTotal dayBarometricPressure;
    float pressureEffect; ///< as the last calculation took them from the interface
    float calibrationPressure;
    u8 spare1704[72];
};
static_assert(sizeof(CoriolisCalcArea) == 1776 && offsetof(CoriolisCalcArea, heatingValueByMass) == 16 &&
              offsetof(CoriolisCalcArea, carried368) == 368 && offsetof(CoriolisCalcArea, work) == 1216);
static_assert(offsetof(CoriolisCalcArea, work) + offsetof(Aga7WorkBlock, detail) == 1284 &&
              offsetof(CoriolisCalcArea, work) + offsetof(Aga7WorkBlock, analysis) == 1428 &&
              offsetof(CoriolisCalcArea, work) + offsetof(Aga7WorkBlock, componentCount) == 1572);
// The kept totals start at 1608, behind the 8 bytes of periodMass, so closedMass lies 16 bytes
// into SuKeptTotals and yesterdayMass 40.
static_assert(offsetof(CoriolisCalcArea, periodMass) == 1600 && offsetof(CoriolisCalcArea, totals.closedMass) == 1624 &&
              offsetof(CoriolisCalcArea, totals.yesterdayMass) == 1648 && offsetof(CoriolisCalcArea, dayMass) == 1664);
static_assert(offsetof(CoriolisCalcArea, dayBarometricPressure) == 1688 &&
              offsetof(CoriolisCalcArea, pressureEffect) == 1696);

// The linear meter's 24 bytes and the run's own 704 go out together as 728 bytes.
void CsuCoriolisApp::WriteAppCfg(TubeFileSet& files)
{
    files.add(TubeFile::MeterConfig, fileVersionOfCoriolis).block(SuCoriolisConfigFile{settings_, su_});
}

/// Files before version 3 hold the block without its length.
bool CsuCoriolisApp::ReadAppCfg()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterConfig);
    // Starts from the settings in memory, so bytes that the read does not fill keep their present
    // values.
    SuCoriolisConfigFile stored{settings_, su_};
    if (!(file.version() < firstVersionWithLengths ? file.raw(stored) : file.block(stored)))
        return false;
    // Reached only after a good read; a failed one leaves settings_ and su_ as they were.
    settings_ = stored.meter;
    // A stored flow period of 0 becomes 1, while 5 stays 5, so the run never takes over an empty
    // period from the file.
    settings_.flowPeriod = std::max<u16>(settings_.flowPeriod, 1);
    su_ = stored.own;
    return true;
}

// Builds the image from scratch, with the spare areas and the room for the unit factors at zero.
// It changes nothing in the run, so ReadDataFile can also use it as a snapshot of the present
// state.
CoriolisDataArea CsuCoriolisApp::DataArea() const
{
    const SuCoriolisData& data = coriolis_;
    return {.statusByte = data.statusByte,
            .spare1 = {},
            .periodVolume = results_.periodVolume,
            .periodEnergy = results_.periodEnergy,
            .periodMass = results_.periodMass,
            .spare40 = 0,
            .baseDensity = volumeState_.baseDensity,
            .flowingDensity = volumeState_.flowingDensity,
            .spare52 = 0,
            .unitFactors = {},
            .interfaceStatus = data.interfaceStatus,
            .flowValue = data.flowValue,
            .flowPeriodRate = data.flowPeriodRate,
            .logPeriodAlarms = data.deviceAlarms.logPeriod,
            .logPeriodDiagnostics = data.diagnostics.logPeriod,
            .dayAlarms = data.deviceAlarms.day,
            .dayDiagnostics = data.diagnostics.day,
            .spare328 = 0,
            .massRate = data.massRate,
            .periodUncorrectedMass = data.periodUncorrectedMass,
            .spare340 = 0,
            .periodUncorrectedMassDouble = data.periodUncorrectedMassDouble,
            .accumulatedUncorrectedMass = data.accumulatedUncorrectedMass,
            .todayUncorrectedMass = data.todayUncorrectedMass,
            .yesterdayUncorrectedMass = data.yesterdayUncorrectedMass,
            .logUncorrectedMass = data.logUncorrectedMass,
            .closedUncorrectedMass = data.closedUncorrectedMass,
            .dayUncorrectedMass = data.dayUncorrectedMass,
            .recordDayUncorrectedMass = data.recordDayUncorrectedMass,
            .spare416 = {},
            .uncorrectedMassRate = data.uncorrectedMassRate,
            .flowPeriod = meter_,
            .sums = accumulators_.sums,
            .inputKinds = accumulators_.inputKinds,
            .spare1096 = {}};
}

// Leaves out the two densities and the unit factors, which the image holds but the run does not
// restore from here. A member of SuCoriolisData without a line below keeps its old value after a
// read.
void CsuCoriolisApp::TakeDataArea(const CoriolisDataArea& area)
{
    SuCoriolisData& data = coriolis_;
    data.statusByte = area.statusByte;
    results_.periodVolume = area.periodVolume;
    results_.periodEnergy = area.periodEnergy;
    results_.periodMass = area.periodMass;
    data.interfaceStatus = area.interfaceStatus;
    data.flowValue = area.flowValue;
    data.flowPeriodRate = area.flowPeriodRate;
    // Brings log period and day together again for each word, in the order of the members of
    // Latched.
    data.deviceAlarms = {area.logPeriodAlarms, area.dayAlarms};
    data.diagnostics = {area.logPeriodDiagnostics, area.dayDiagnostics};
    data.massRate = area.massRate;
    data.periodUncorrectedMass = area.periodUncorrectedMass;
    data.periodUncorrectedMassDouble = area.periodUncorrectedMassDouble;
    data.accumulatedUncorrectedMass = area.accumulatedUncorrectedMass;
    data.todayUncorrectedMass = area.todayUncorrectedMass;
    data.yesterdayUncorrectedMass = area.yesterdayUncorrectedMass;
    data.logUncorrectedMass = area.logUncorrectedMass;
    data.closedUncorrectedMass = area.closedUncorrectedMass;
    data.dayUncorrectedMass = area.dayUncorrectedMass;
    data.recordDayUncorrectedMass = area.recordDayUncorrectedMass;
    data.uncorrectedMassRate = static_cast<float>(area.uncorrectedMassRate);
    meter_ = area.flowPeriod;
    accumulators_.sums = area.sums;
    accumulators_.inputKinds = area.inputKinds;
}

// The period's volume, energy and mass in results_ are not in this image but in that of the DAT
// file, so the two files together restore results_.
CoriolisCalcArea CsuCoriolisApp::CalcArea() const
{
    const SuTotals& totals = results_.totals;
    // periodMass is the one inside the totals, which is a different member from
    // results_.periodMass in the DAT file. The spare and carried fields go out as zero, and
    // TakeCalcArea ignores them.
    CoriolisCalcArea area{.baseZ = calc_.baseZ,
                          .flowingZ = calc_.flowingZ,
                          .carried8 = {},
                          .heatingValueByMass = results_.heatingValueByMass,
                          .spare17 = {},
                          .carried368 = 0,
                          .spare376 = {},
                          .work = {},
                          .spare1576 = {},
                          .periodMass = totals.periodMass,
                          .totals = SuKeptTotals::of(totals),
                          .dayMeterValue = {static_cast<float>(totals.dayMeterValue), 0},
                          .dayMass = totals.dayMass,
                          .dayBaseDensity = {static_cast<float>(totals.dayBaseDensity), 0},
                          .dayFlowingDensity = {static_cast<float>(totals.dayFlowingDensity), 0},
                          .dayBarometricPressure = {static_cast<float>(totals.dayBarometricPressure), 0},
                          .pressureEffect = results_.pressureEffect,
                          .calibrationPressure = results_.calibrationPressure,
                          .spare1704 = {}};
    // Copies from the start of calc_ up to spare360. The compressibilities lie beyond that, which
    // is why they have fields of their own.
    std::copy_n(bytesOf(calc_).data(), workBytes, area.work);
    return area;
}

void CsuCoriolisApp::TakeCalcArea(const CoriolisCalcArea& area)
{
    // Overwrites only the first workBytes of calc_; what lies behind them stays, apart from the
    // two compressibilities set next.
    std::copy_n(area.work, workBytes, writableBytesOf(calc_).data());
    calc_.baseZ = area.baseZ;
    calc_.flowingZ = area.flowingZ;
    results_.heatingValueByMass = area.heatingValueByMass;
    results_.pressureEffect = area.pressureEffect;
    results_.calibrationPressure = area.calibrationPressure;
    SuTotals& totals = results_.totals;
    totals.periodMass = area.periodMass;
    area.totals.into(totals);
    // The day's averages go on from the rounded single-precision values, since the file holds no
    // others.
    totals.dayMeterValue = area.dayMeterValue.value;
    totals.dayMass = area.dayMass;
    totals.dayBaseDensity = area.dayBaseDensity.value;
    totals.dayFlowingDensity = area.dayFlowingDensity.value;
    totals.dayBarometricPressure = area.dayBarometricPressure.value;
}

void CsuCoriolisApp::WriteAppData(TubeFileSet& files)
{
    // Has to come before DataArea, which copies inputKinds into the image; a later refresh would
    // miss the file.
    RefreshInputStatus(accumulators_.inputKinds, TubeInput::Pressure);
    files.add(TubeFile::MeterData, fileVersionOfCoriolis).block(DataArea());
    files.add(TubeFile::MeterVolume, fileVersionOfCoriolis).block(CalcArea());
}

/// Data files before version 3 are of a layout that this run does not convert: it starts its totals afresh.
bool CsuCoriolisApp::ReadAppData()
{
    // The version of the DAT file speaks for both files, as WriteAppData writes them as a pair
    // with the same version.
    TubeFileReader data = OpenTubeFile(TubeFile::MeterData);
    if (data.version() < firstVersionWithLengths)
        return false;
    TubeFileReader volume = OpenTubeFile(TubeFile::MeterVolume);
    // The volume file is read only when the data file was good. A failure there returns false
    // although the members from the DAT file are already replaced.
    return ReadDataFile(data) && ReadVolumeFile(volume);
}

/// The first files with lengths began with the linear run's flow-period block, then held the accumulators and the
/// run's own block, each behind a head. The length of the first block tells the layouts apart.
bool CsuCoriolisApp::ReadDataFile(TubeFileReader& file)
{
    // Taken raw because its value decides what follows: the same number is then handed on as the
    // count of bytes to read.
    u32 length = 0;
    if (!file.raw(length))
        return false;
    // This works only while sizeof(Aga7PulseState) differs from the 1200 bytes of today's image.
    // The older blocks go straight into the members in the order in which they were written, and
    // the first failure ends the chain.
    if (length == sizeof(Aga7PulseState))
        return file.part(writableBytesOf(meter_), length) && file.headedBlock(accumulators_) &&
               file.headedBlock(coriolis_);
    // Filled with the present state first, so an image shorter than 1200 bytes leaves the fields
    // beyond its end at the values they have now.
    CoriolisDataArea area = DataArea();
    const bool read = file.part(writableBytesOf(area), length);
    TakeDataArea(area);
    return read;
}

/// The first files with lengths held the linear run's work block, then the results behind a head.
bool CsuCoriolisApp::ReadVolumeFile(TubeFileReader& file)
{
    u32 length = 0;
    if (!file.raw(length))
        return false;
    // The older results block carries the period's volume, energy and mass too, so here results_
    // is filled from this file alone and not from the DAT file.
    if (length == sizeof(Aga7WorkBlock))
        return file.part(writableBytesOf(calc_), length) && file.headedBlock(results_);
    // As with the data image, fields beyond the end of a shorter one keep the run's present
    // values.
    CoriolisCalcArea area = CalcArea();
    const bool read = file.part(writableBytesOf(area), length);
    TakeCalcArea(area);
    return read;
}

} // namespace qd
