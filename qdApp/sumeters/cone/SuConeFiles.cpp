/*
 * Saves and restores the cone's settings, accumulators and last calculation, each as one block of
 * fixed layout. A pair of methods per block copies the members into an area and back, and a read
 * starts from an area filled with the present values, so that whatever the file does not supply
 * stays as it is. Data files older than version 2 are read through single-precision layouts and
 * widened into the same areas, so old and new data end in the same Take methods. The structures
 * are the file format itself: moving a field makes existing files read wrongly.
 */
#include "sumeters/cone/SuConeApp.h"

namespace qd {
namespace {

/// The cone's files hold one block each, behind its length; the oldest hold no lengths.
constexpr u16 fileVersionOfCone = 2;

} // namespace

/// SuVCone.CFG.
struct [[gnu::packed]] ConeSettingsArea {
    SuDpSettings common;
    u8 spare44[16];
    RegAddr dpSource;
    float fixedDp;
    float dpLowLimit;
    float dpHighLimit;
    float dpZeroCutoff;
    float dpLowLowLimit;
    ConeCoefficientTable table;
};
// The common settings and the spare bytes fill the first 60 bytes, the source and five floats
// bring that to 84, and the table's 132 make 216.
static_assert(sizeof(ConeSettingsArea) == 216 && offsetof(ConeSettingsArea, dpSource) == 60 &&
              offsetof(ConeSettingsArea, table) == 84);

/// SuVCone.DAT.
struct ConeAccumulatorArea {
    // This structure is not packed, so the spare fields must fill every gap themselves. The fields
    // before spare40 add up to 40 bytes, which puts the first double on a multiple of 8.
    Flags<InputStatus> dpStatus;
    u16 spare2;
    float dp;
    float heldDp;
    u32 spare12[2];
    float percentDpLow;
    float percentDpHigh;
    u8 onboardAnalog[3];
    u8 transmitter[3];
    u8 spare34[6];
    double spare40;
    SuKeptTotals totals;
    double spare96;
    ConeLastDay lastDay;
    SuSums sums;
    ConeKeptValues kept;
    u8 spare672[104];
};
static_assert(sizeof(ConeAccumulatorArea) == 776 && offsetof(ConeAccumulatorArea, totals) == 48 &&
              offsetof(ConeAccumulatorArea, sums) == 136 && offsetof(ConeAccumulatorArea, kept) == 632);

/// SuVCone.VOL: the calculation block of the last period, then what else it used and found.
struct [[gnu::packed]] ConeCalcExtension {
    // A byte array, filled and read by copying. In this packed layout later fields are unaligned,
    // such as the double periodMass at offset 562, so take them by value and never through a
    // pointer or reference.
    u8 block[sizeof(Aga3CalcBlock)];
    u8 spare536;
    u8 heatingValueByMass;
    float pipeReferenceTemperature;
    float coneReferenceTemperature;
    float baseTemperature;
    float basePressure;
    float flowingDensity;
    float reynoldsNumber;
    double periodMass;
    double spare570[2];
    u8 unitFactors[312]; ///< room only: the factors are worked out at every start
    u8 spare898[6];
    double spare904[12];
};
static_assert(sizeof(ConeCalcExtension) == 1000 && offsetof(ConeCalcExtension, pipeReferenceTemperature) == 538 &&
              offsetof(ConeCalcExtension, periodMass) == 562 && offsetof(ConeCalcExtension, spare904) == 904);

// Files of versions 0 and 1 keep both in a DAT file, in single precision.

struct LegacyConeAccumulators {
    // Only the low half of this word holds the flags that the newer area keeps.
    u32 dpStatus;
    float dp;
    float heldDp;
    u32 words12[4]; ///< the last two are the day's shares of DP low and high
    u8 inputKinds[6];
    u8 unread34[2];
    float spare36;
    float totals[7]; ///< as the doubles from offset 48 on
    float dayValues[4];
    LegacySuExtension extensions[6];
    LegacySuPeriodGroup groups[4];
    float monthMass[4];
    ConeKeptValues kept;
    u8 spare372[100];
};
static_assert(sizeof(LegacyConeAccumulators) == 472 && offsetof(LegacyConeAccumulators, extensions) == 84 &&
              offsetof(LegacyConeAccumulators, kept) == 332);

struct [[gnu::packed]] LegacyConeCalc {
    LegacyAga3CalcBlock block;
    // Two single bytes and six floats make 26 bytes, the distance from offset 536 to periodMass at
    // 562 in the extension.
    u8 results[26]; ///< as those of the extension from offset 536 on
    float masses[3];
    u8 unitFactors[312];
    u8 unread854[2];
    float further[12];
};
static_assert(sizeof(LegacyConeCalc) == 904 && offsetof(LegacyConeCalc, masses) == 530 &&
              offsetof(LegacyConeCalc, further) == 856);

void CsuConeApp::OnLogRecord(const LogRecordBuffer& log)
{
    kept_.log = log.tailAs<SuLogTail>().values;
}

/// The record of the day that has just closed, whose values the totals hold until the new day's first log period.
void CsuConeApp::OnDailyRecord(const DailyRecordBuffer& daily)
{
    kept_.daily = daily.tailAs<SuDailyTail>().values;
    const SuTotals& totals = accumulators_.totals;
    // The order must follow the members of ConeLastDay. All four are doubles, so two swapped
    // values would still compile.
    lastDay_ = {totals.dayMass, totals.dayBaseDensity, totals.dayFlowingDensity, totals.dayBarometricPressure};
}

// Serves both directions: it is the content to write, and the starting content that a read
// overwrites.
ConeSettingsArea CsuConeApp::SettingsArea() const
{
    return {.common = su_,
            .spare44 = {},
            .dpSource = settings_.dpSource,
            .fixedDp = settings_.fixedDp,
            .dpLowLimit = settings_.dpLowLimit,
            .dpHighLimit = settings_.dpHighLimit,
            .dpZeroCutoff = settings_.dpZeroCutoff,
            .dpLowLowLimit = settings_.backFlowDp,
            .table = cone_.table};
}

// The inverse of SettingsArea. A setting added to one must be added to the other, or it is lost at
// the next restart.
void CsuConeApp::TakeSettingsArea(const ConeSettingsArea& area)
{
    su_ = area.common;
    settings_.dpSource = area.dpSource;
    settings_.fixedDp = area.fixedDp;
    settings_.dpLowLimit = area.dpLowLimit;
    settings_.dpHighLimit = area.dpHighLimit;
    settings_.dpZeroCutoff = area.dpZeroCutoff;
    settings_.backFlowDp = area.dpLowLowLimit;
    cone_.table = area.table;
}

void CsuConeApp::WriteAppCfg(TubeFileSet& files)
{
    files.add(TubeFile::MeterConfig, fileVersionOfCone).block(SettingsArea());
}

/// A short or missing file leaves the settings that it does not hold as they were.
bool CsuConeApp::ReadAppCfg()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterConfig);
    ConeSettingsArea area = SettingsArea();
    // The settings have the same layout in all versions; only the length in front of the block
    // came with version 2, so older files are read raw into the same area.
    const bool read = file.version() >= fileVersionOfCone ? file.block(area) : file.raw(area);
    TakeSettingsArea(area);
    return read;
}

ConeAccumulatorArea CsuConeApp::AccumulatorArea() const
{
    const SuTotals& totals = accumulators_.totals;
    const SuInputKinds& kinds = accumulators_.inputKinds;
    // Built by value, so later changes to the members do not reach an area that already exists.
    // The input kinds are listed one by one because an array member cannot be initialised from
    // another array.
    return {.dpStatus = meter_.dpStatus,
            .spare2 = 0,
            .dp = meter_.dp,
            .heldDp = meter_.heldDp,
            .spare12 = {},
            .percentDpLow = meter_.percentDpLow,
            .percentDpHigh = meter_.percentDpHigh,
            .onboardAnalog = {kinds.onboardAnalog[0], kinds.onboardAnalog[1], kinds.onboardAnalog[2]},
            .transmitter = {kinds.transmitter[0], kinds.transmitter[1], kinds.transmitter[2]},
            .spare34 = {},
            .spare40 = 0,
            .totals = SuKeptTotals::of(totals),
            .spare96 = 0,
            .lastDay = lastDay_,
            .sums = accumulators_.sums,
            .kept = kept_,
            .spare672 = {}};
}

void CsuConeApp::TakeAccumulatorArea(const ConeAccumulatorArea& area)
{
    meter_.dpStatus = area.dpStatus;
    meter_.dp = area.dp;
    meter_.heldDp = area.heldDp;
    meter_.percentDpLow = area.percentDpLow;
    meter_.percentDpHigh = area.percentDpHigh;
    SuInputKinds& kinds = accumulators_.inputKinds;
    std::ranges::copy(area.onboardAnalog, kinds.onboardAnalog);
    std::ranges::copy(area.transmitter, kinds.transmitter);
    area.totals.into(accumulators_.totals);
    lastDay_ = area.lastDay;
    accumulators_.sums = area.sums;
    kept_ = area.kept;
}

ConeCalcExtension CsuConeApp::CalcExtension() const
{
    ConeCalcExtension extension{.block = {},
                                .spare536 = 0,
                                .heatingValueByMass = results_.heatingValueByMass,
                                .pipeReferenceTemperature = results_.pipeReferenceTemperature,
                                .coneReferenceTemperature = results_.orificeReferenceTemperature,
                                .baseTemperature = results_.baseTemperature,
                                .basePressure = results_.basePressure,
                                .flowingDensity = results_.flowingDensity,
                                .reynoldsNumber = results_.reynoldsNumber,
                                .periodMass = results_.periodMass,
                                .spare570 = {},
                                .unitFactors = {},
                                .spare898 = {},
                                .spare904 = {}};
    // The block goes in as bytes over the zeros set above; the remaining fields come from
    // results_.
    store(extension.block, calc_);
    return extension;
}

void CsuConeApp::TakeCalcExtension(const ConeCalcExtension& extension)
{
    calc_ = load<Aga3CalcBlock>(extension.block);
    results_.heatingValueByMass = extension.heatingValueByMass;
    results_.pipeReferenceTemperature = extension.pipeReferenceTemperature;
    results_.orificeReferenceTemperature = extension.coneReferenceTemperature;
    results_.baseTemperature = extension.baseTemperature;
    results_.basePressure = extension.basePressure;
    results_.flowingDensity = extension.flowingDensity;
    results_.reynoldsNumber = extension.reynoldsNumber;
    results_.periodMass = extension.periodMass;
}

void CsuConeApp::WriteAppData(TubeFileSet& files)
{
    // Both refreshes must come before AccumulatorArea, which copies the input kinds and the DP
    // status; done later, they would miss the file.
    RefreshInputStatus(accumulators_.inputKinds, TubeInput::Primary);
    RefreshInputStatus(accumulators_.inputKinds, TubeInput::Pressure);
    files.add(TubeFile::MeterData, fileVersionOfCone).block(AccumulatorArea());
    files.add(TubeFile::MeterVolume, fileVersionOfCone).block(CalcExtension());
}

bool CsuConeApp::ReadAppData()
{
    TubeFileReader data = OpenTubeFile(TubeFile::MeterData);
    // The file itself is tested first, so that one that could not be opened is not taken for an
    // old one.
    if (data && data.version() < fileVersionOfCone)
        return ReadLegacyData(data);
    ConeAccumulatorArea accumulators = AccumulatorArea();
    ConeCalcExtension extension = CalcExtension();
    // If the accumulators cannot be read, the volume file is not opened and the extension keeps
    // the present values. Both areas are taken either way, and the result is true only when both
    // blocks were read.
    const bool read = data.block(accumulators) && OpenTubeFile(TubeFile::MeterVolume).block(extension);
    TakeAccumulatorArea(accumulators);
    TakeCalcExtension(extension);
    return read;
}

/// Everything single is widened where the area keeps a double.
bool CsuConeApp::ReadLegacyData(TubeFileReader& file)
{
    LegacyConeAccumulators legacy{};
    // Read into a structure of its own, so that a short file returns here before any member has
    // changed.
    if (!file.raw(legacy))
        return false;
    ConeAccumulatorArea area = AccumulatorArea();
    // The cast keeps the low 16 bits: 0x00010003 becomes 0x0003.
    area.dpStatus = Flags<InputStatus>::fromWord(static_cast<u16>(legacy.dpStatus));
    area.dp = legacy.dp;
    area.heldDp = legacy.heldDp;
    // Four words are 16 bytes, so from offset 12 they fill the 8 spare bytes and then percentDpLow
    // at 20 and percentDpHigh at 24, ending at 28 where the analog kinds begin. The two shares
    // arrive as the bits of floats, without conversion.
    store(writableBytesOf(area), legacy.words12, offsetof(ConeAccumulatorArea, spare12));
    std::copy_n(legacy.inputKinds, 3, area.onboardAnalog);
    std::copy_n(legacy.inputKinds + 3, 3, area.transmitter);
    area.spare40 = legacy.spare36;
    const float* const totals = legacy.totals;
    area.totals = {totals[0], totals[1], totals[2], totals[3], totals[4], totals[5]};
    area.spare96 = totals[6];
    area.lastDay = {legacy.dayValues[0], legacy.dayValues[1], legacy.dayValues[2], legacy.dayValues[3]};
    // The three parts lie back to back in the old file, from offset 84 to 332, and are laid into
    // the sums in that same order. Their 248 bytes widen to the 496 that the area has between
    // offsets 136 and 632.
    LegacySuSums sums{};
    store(writableBytesOf(sums), legacy.extensions);
    store(writableBytesOf(sums), legacy.groups, sizeof legacy.extensions);
    store(writableBytesOf(sums), legacy.monthMass, sizeof legacy.extensions + sizeof legacy.groups);
    area.sums = widen(sums);
    area.kept = legacy.kept;
    std::ranges::copy(legacy.spare372, area.spare672);
    TakeAccumulatorArea(area);

    LegacyConeCalc calc{};
    // The calculation follows the accumulators in the same file, so the same reader carries on
    // from there. If it is cut short, the result is false but the accumulators taken above remain.
    if (!file.raw(calc))
        return false;
    TakeCalcExtension(WidenLegacyCalc(calc));
    return true;
}

/// The factors of the methods since 1992 and the totals are taken only under the cone's own methods.
ConeCalcExtension CsuConeApp::WidenLegacyCalc(const LegacyConeCalc& legacy) const
{
    ConeCalcExtension extension = CalcExtension();
    const Bytes bytes = writableBytesOf(extension);
    // The block starts at offset 0 of the extension, so offsets within Aga3CalcBlock serve as
    // offsets into these bytes too.
    store(bytes, legacy.block.common);
    // This looks at the method in the present configuration, which must therefore be loaded before
    // the data. Under another method these parts keep the values from CalcExtension.
    if (Calculates(config_.calc.method)) {
        store(bytes, legacy.block.since1992, sizeof legacy.block.common);
        const Aga3Totals<float>& totals = legacy.block.totals;
        // Converted member by member, because a byte copy of floats would not give doubles.
        const Aga3Totals<double> widened{totals.periodVolume,      totals.periodEnergy, totals.accumulatedVolume,
                                         totals.accumulatedEnergy, totals.todayVolume,  totals.todayEnergy};
        store(bytes, widened, offsetof(Aga3CalcBlock, totals));
    }
    store(bytes, legacy.results, offsetof(ConeCalcExtension, spare536));
    // The three masses and the further values are floats in the old file and doubles here, so they
    // are assigned one at a time instead of being stored as bytes.
    extension.periodMass = legacy.masses[0];
    extension.spare570[0] = legacy.masses[1];
    extension.spare570[1] = legacy.masses[2];
    for (size_t i = 0; i < std::size(legacy.further); ++i)
        extension.spare904[i] = legacy.further[i];
    return extension;
}

} // namespace qd
