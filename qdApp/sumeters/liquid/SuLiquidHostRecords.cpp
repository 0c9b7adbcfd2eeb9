/*
 * Builds the records that a host reads from a liquid run and applies the configuration download it
 * sends back. Packed structs fix the byte positions, and static assertions hold them. Each read
 * takes the generic part from the base class, adds the liquid part and stores the whole into the
 * caller's buffer. LiquidFields ties settings to their place in the record, their place in the
 * download and their register, so GetConfigRecord and ApplyExtraConfig work from one table and
 * have to agree with it.
 */
#include "measurement/ConfigRecords.h"
#include "sumeters/liquid/SuLiquidApp.h"

namespace qd {
namespace {

/// The liquid settings as a configuration record carries them after its head, and a download after its own.
struct [[gnu::packed]] LiquidConfigSection {
    u8 heatingValueByMass;
    u8 liquidType;
    // Stands third in the bytes but comes late in LiquidFields: a download is applied in the order
    // of that table, not in the order of this struct.
    float equilibriumVaporPressure;
    u8 densityType;
    RegAddr densityInput;
    u8 userDensityType;
    u8 densityEnteredAs;
    float userDensity;
    // Shown only: a download that carries another value here does not change the one that is kept.
    float userDensityConverted;
    u8 alpha60Type;
    float userAlpha60;
    u8 reported274;
    float userSwPercent;
    u8 reported279;
    u32 ticketNumber;
    u8 ctlType;
    float userCtl;
    u8 cplType;
    float userCpl;
    float userMeterCorrectionFactor;
    u8 useCtl;
    u8 useCpl;
    // Bytes 52 to 55 go out as zero, since no entry of LiquidFields fills them. They must stay,
    // because they hold flowInputType at 56.
    u8 zero52[4];
    u8 flowInputType;
    float pipeDiameter;
    RegAddr volumeFlowRateInput;
    RegAddr massFlowRateInput;
    float grossFlowRateHighLimit;
    float grossFlowRateLowLimit;
    float periodMassHighLimit;
    float periodMassLowLimit;
    u8 zero85[2];
    // The two serials have no entry in LiquidFields: GetConfigRecord copies them in, and applying
    // the table leaves the kept ones as they are.
    char meterBodySerialNumber[24];
    char meterInternalsSerialNumber[24];
    u8 swType;
    RegAddr swInput;
    KFactorSection kFactors;
    SubstitutionSettings substitution;
    // GetConfigRecord fills this area itself; the liquid table neither shows nor applies it.
    InputRangeArea inputRanges;
    float densityInputScale;
    u8 logGaugePressure;
    u8 keepOutOfRange;
    u8 zero310[33];
};
// Packing leaves no gaps, so a member that is added, removed or resized moves everything behind
// it, and a host would take the wrong bytes. These checks pin the K factors at 140 and the
// substitution settings at 231, which is 91 bytes later.
static_assert(offsetof(LiquidConfigSection, kFactors) == 140 && offsetof(LiquidConfigSection, substitution) == 231);
// The scale takes bytes 304 to 307, the two flags 308 and 309, and the 33 zero bytes from 310
// bring the section to 343.
static_assert(offsetof(LiquidConfigSection, densityInputScale) == 304 && sizeof(LiquidConfigSection) == 343);

// The configuration as it is read. A download carries the same liquid section behind a shorter
// head, so the section begins at a different offset there.
struct [[gnu::packed]] LiquidConfigRecord {
    Aga7ConfigHead head;
    LiquidConfigSection liquid;
};
// 615 less the section's 343 leaves 272 bytes for the head, and so 272 is where the liquid section
// begins in a record.
static_assert(sizeof(LiquidConfigRecord) == 615);

// The smallest download that is accepted: a head of 231 bytes and the 343 of the liquid section
// make 574.
constexpr u16 liquidDownloadSize = sizeof(Aga7ConfigDownload) + sizeof(LiquidConfigSection);
static_assert(liquidDownloadSize == 574);

/// What the current-data record adds to the base's head.
struct [[gnu::packed]] LiquidCurrentData {
    float mass;
    float energy;
    float calcPeriodAverage;
    float baseDensity;
    float flowingDensity;
    float recalcFactor;
    float fpvSquared;
    float dynamicK;
    float accumulatedMass;
    float secondEnergyTotal;
    float yesterdayMass;
    float yesterdayEnergy; ///< the base's, as it keeps it
    float kFactor;
    float barometricPressure;
    u8 spare250[4];
    float vaporPressure;
    float alpha60;
    u8 liquidGroup; ///< 1 NGL, 2 water, 0 the others
    u8 zero263;
    float pipeDiameter;
    float meterFactor;
    u8 liquidType;
    u8 flowInputType;
    float volumes[5];
    float rates[5];
    float logVolumes[5];
    float yesterdayVolumes[5];
    float temperature68;
    float ctl;
    float cpl;
    float fp;
    float ctpl;
    u8 densityIteration;
    u8 volCorrErrorCode;
    float restored;
    u8 reported274;
    u8 spare381;
    CalcMethodGroup methodGroup;
    float densityUsed;
    float pressureUsed;
    float temperatureUsed;
};
// The base's head takes 194 of the 397 bytes and the liquid part 203. A change in either struct
// shows up here at compile time.
static_assert(sizeof(Aga7CurrentDataHead) + sizeof(LiquidCurrentData) == 397);

// One format code for the liquid extension of the current data, the configuration, the daily
// records and the log records.
constexpr u16 liquidExtensionFormat = 'M';

/// What follows the head of the archive descriptor: the units in which the records are.
struct [[gnu::packed]] LiquidUnitsHead {
    u8 head[6];
    u16 rowCount;
    u16 rowCapacity;
    u8 hostCode;
    u8 zero;
    float dayBaseDensity;
    u8 rowSize;
    u8 zero17;
    u16 hostWord;
    u16 rowBytes;
};
// The units rows begin right after these 189 bytes, 167 of the descriptor and 22 of the units
// head. The short length of ReadLiquidDescriptor counts on the same 189.
static_assert(sizeof(TubeArchiveDescriptor) + sizeof(LiquidUnitsHead) == 189);

} // namespace

/// Array 80: the linear run's descriptor with the liquid records and units. The request names the version of the
/// descriptor; from version 5 on it describes all 72 rows of the class.
u32 CsuAga7LiqApp::ReadLiquidDescriptor(Bytes to)
{
    constexpr u32 firstLongVersion = 5;
    // The buffer holds the request on entry and the answer on return, so the version has to be
    // read before anything is written. A buffer of fewer than four bytes counts as version 0 and
    // gets the short form.
    const u32 version = to.size() >= sizeof(u32) ? load<u32>(to) : 0;
    std::array<u8, sizeof(SuArchiveDescriptor)> generic{};
    // Without the generic descriptor there is nothing to extend, so the answer is empty and the
    // buffer keeps the request.
    if (ReadArchiveDescriptor(generic) == 0)
        return 0;
    const float dayBaseDensity = ReadOwn<float>(231, 0);

    constexpr u32 hostRows = 64, classRows = 72, classCapacity = unitsRowCount;
    const bool long_ = version >= firstLongVersion;
    const u32 rows = long_ ? classRows : hostRows;
    // Length of the whole descriptor in bytes. The short form has 64 rows of 5 bytes after the 189
    // of the two heads: 64 * 5 + 189 = 509. The long form ends behind its 72 rows with further
    // bytes that depend on the row capacity.
    const u32 length = long_ ? rows * 5 + 1469 - 10 * classCapacity : rows * 5 + 189;
    auto head = load<TubeArchiveDescriptor>(generic);
    head.method = CalcMethod::Aga7;
    // Adds one feature bit and keeps those that the generic descriptor has already set.
    head.hostFeatures |= 0x20;
    // Both record kinds are extended by the same tail, so a change in the size of LiquidRecordTail
    // reaches the host through this descriptor.
    head.extensionSizes = {2, sizeof(LiquidRecordTail), sizeof(LiquidRecordTail)};
    head.length = static_cast<u16>(length);
    const LiquidUnitsHead units{.head = {static_cast<u8>(long_ ? 22 : 150), static_cast<u8>(long_ ? 5 : 2), 0, 0, 1, 0},
                                .rowCount = static_cast<u16>(rows),
                                .rowCapacity = static_cast<u16>(long_ ? classCapacity : hostRows),
                                .hostCode = su_.host.code,
                                .zero = 0,
                                .dayBaseDensity = dayBaseDensity,
                                .rowSize = 5,
                                .zero17 = 0,
                                .hostWord = su_.host.word,
                                .rowBytes = static_cast<u16>(rows * 5)};
    // Starts out as zeros, so rows that the units table lacks, and the bytes behind the last row,
    // go out as zero.
    std::vector<u8> descriptor(length);
    store(descriptor, head);
    store(descriptor, units, sizeof head);
    const std::span<const UnitsRow> table = GetUnitsTable();
    // Bounded by the rows promised to the host and by the rows the table has. Row i lies at 189 +
    // 5 * i, so row 2 begins at 199.
    for (u32 i = 0; i < rows && i < table.size(); ++i)
        store(descriptor, load<SuUnitsSection::Row>(bytesOf(table[i])), sizeof head + sizeof units + 5 * i);
    // The answer goes out whole or not at all: a buffer that is too small yields 0 and is left
    // unchanged.
    if (to.size() < length)
        return 0;
    copyBytes(to, descriptor);
    return length;
}

// The sizes come from the structs, 397 for the current data, 615 for the configuration and 574 for
// the download, so they follow any change of layout.
HostRecordFormats CsuAga7LiqApp::RecordFormats() const
{
    constexpr u8 format = 2;
    return {{sizeof(Aga7CurrentDataHead) + sizeof(LiquidCurrentData), format},
            {sizeof(LiquidConfigRecord), format},
            liquidDownloadSize};
}

std::optional<SuDescriptorLayout> CsuAga7LiqApp::DescriptorLayout() const
{
    // A run set to a method that this class does not calculate gets no liquid layout.
    if (!Calculates(config_.calc.method))
        return std::nullopt;
    return SuDescriptorLayout{
        .currentDataExtensionFormat = liquidExtensionFormat,
        .configurationExtensionFormat = liquidExtensionFormat,
        .extensionFormats = {.event = 0, .daily = liquidExtensionFormat, .log = liquidExtensionFormat},
        .currentDataExtensionSize = sizeof(LiquidCurrentData),
        .configurationExtensionSize = sizeof(LiquidConfigSection),
        .host = su_.host};
}

// Takes the base's record, brings some of its values into other units rows, and appends the liquid
// part. Amounts are kept as doubles and narrowed to float only here, so the record can show fewer
// digits than the run holds.
u32 CsuAga7LiqApp::GetCurrentDataRecord(Bytes to)
{
    const LiquidCorrectionState& correction = state_.correction;
    const LiquidOptions& liquid = Liquid();
    // The unit of the period volume row, taken per hour: the unit in which the base's period rate
    // enters the conversion below.
    const Unit hourly = withTimeBase(unitOf(GetUnitsRow(SuRow::periodVolume)), UnitFlag::perHour);
    Aga7CurrentDataHead head = BuildCurrentDataRecord();
    head.periodRate = ConvertToRow(head.periodRate, UnitClass::Volume, hourly, SuRow::shownRate);
    head.liveUncorrectedRate = ReadRateRegisterB(data_.calc.uncorrectedRate);
    // Yesterday's volumes are kept in the units of the log volume row, while the host reads them
    // in those of the totals.
    head.yesterdayVolume = ConvertRowToRow(head.yesterdayVolume, SuRow::logVolume, SuRow::totalVolume);
    head.yesterdayUncorrectedVolume =
        ConvertRowToRow(head.yesterdayUncorrectedVolume, SuRow::logVolume, SuRow::totalVolume);

    // Starts out as zeros; the spare and zero bytes are not set further down and go out that way.
    LiquidCurrentData record{};
    record.mass = static_cast<float>(results_.mass);
    record.energy = static_cast<float>(results_.energy);
    record.calcPeriodAverage = AveragePulseRate();
    record.baseDensity = results_.baseDensityOut;
    record.flowingDensity = results_.flowingDensityOut;
    record.recalcFactor = results_.recalcFactor;
    record.fpvSquared = results_.fpvSquared;
    record.dynamicK = su_.kFactors.currentKFactor;
    record.accumulatedMass = static_cast<float>(results_.accumulated.mass);
    record.secondEnergyTotal = static_cast<float>(data_.calc.accumulatedEnergy);
    record.yesterdayMass = static_cast<float>(results_.yesterday.mass);
    record.yesterdayEnergy = static_cast<float>(data_.calc.yesterdayEnergy);
    record.kFactor = settings_.kFactor;
    record.barometricPressure = config_.calc.barometricPressure;
    record.vaporPressure = correction.vaporPressureCopy;
    // With gauge pressure chosen, the vapor pressure is shown less the barometric pressure. The
    // conversion comes first because both terms must be in the same pressure unit.
    if (config_.calc.logGaugePressure)
        record.vaporPressure -= factors_.barometricToPressure(config_.calc.barometricPressure);
    record.alpha60 = static_cast<float>(correction.alpha60);
    // Only types 8 and 7 have a group of their own: type 8 gives 1, type 7 gives 2, and any other
    // type, such as 3, gives 0.
    record.liquidGroup = liquid.liquidType == 8 ? 1 : liquid.liquidType == 7 ? 2 : 0;
    record.pipeDiameter = correction.pipeDiameterCopy;
    record.meterFactor = correction.meterCorrectionFactor;
    record.liquidType = liquid.liquidType;
    record.flowInputType = liquid.flowInputType;
    const LiquidAmounts& last = results_.lastPeriod;
    // The four lists share one order: indicated, indicated standard, gross standard, net standard,
    // S&W. SamplePulses fills results_.rates in that order too, which lets a single index serve
    // them all below.
    const double volumes[] = {last.indicated, last.indicatedStandard, last.grossStandard, last.netStandard, last.sw};
    // The log volumes of the record are the amounts since the last reset, which CheckContractDay
    // adds up and ClearAccumulatedTotals clears, not those of one log period.
    const LiquidAmounts& log = results_.sinceReset;
    const double logVolumes[] = {log.indicated, log.indicatedStandard, log.grossStandard, log.netStandard, log.sw};
    const LiquidAmounts& yesterday = results_.yesterday;
    const double yesterdayVolumes[] = {yesterday.indicated, yesterday.indicatedStandard, yesterday.grossStandard,
                                       yesterday.netStandard, yesterday.sw};
    for (size_t i = 0; i < 5; ++i) {
        record.volumes[i] = static_cast<float>(volumes[i]);
        record.rates[i] = factors_.rateToShown(static_cast<float>(results_.rates[i]));
        record.logVolumes[i] = static_cast<float>(logVolumes[i]);
        record.yesterdayVolumes[i] = static_cast<float>(yesterdayVolumes[i]);
    }
    record.temperature68 = static_cast<float>(correction.temperature68);
    record.ctl = static_cast<float>(correction.ctl);
    record.cpl = static_cast<float>(correction.cpl);
    record.fp = static_cast<float>(correction.fp);
    record.ctpl = static_cast<float>(correction.ctpl);
    record.densityIteration = correction.densityIteration;
    record.volCorrErrorCode = correction.volCorrErrorCode;
    record.restored = static_cast<float>(correction.restored);
    record.reported274 = liquid.reported274;
    record.methodGroup = GetCalcMethodGroup(254);
    record.densityUsed = volume_.logSet.value(LiquidAverageSet::DensityUsed);
    record.pressureUsed = volume_.logSet.value(LiquidAverageSet::PressureUsed);
    record.temperatureUsed = volume_.logSet.value(LiquidAverageSet::TemperatureUsed);

    // The liquid part goes directly behind the head. If nothing of the head was stored, the liquid
    // part is not tried and the result is 0.
    const size_t written = store(to, head);
    return written ? static_cast<u32>(written + store(to.subspan(written), record)) : 0;
}

/// The liquid section, in the order in which a download applies it: each value through its register, so that a
/// download is checked and recorded like any other write.
const ConfigFields<CsuAga7LiqApp>& CsuAga7LiqApp::LiquidFields()
{
    using S = LiquidConfigSection;
    using Run = CsuAga7LiqApp;
    using L = LiquidOptions;
    // Where the section begins in each of the two layouts: at 272 in a record and at 231 in a
    // download. A member's offset within the section is added to either, so densityType, at 6,
    // lies at 278 and 237.
    const SectionAt at{offsetof(LiquidConfigRecord, liquid), sizeof(Aga7ConfigDownload)};
    const auto liquid = place([](Run& run) -> LiquidOptions& { return run.Liquid(); });
    // One setting of the liquid options: its bytes in both layouts, the register a download writes
    // it through, and the option a record shows.
    const auto row = [&](auto member, u8 array, u16 index, auto source) {
        return field<Run>(in(at, member), OwnRegister{array, index}, liquid[source]);
    };
    // The gauge pressure choice is kept with the general calculation settings, not with the liquid
    // options, so its entry below needs this second place.
    const auto calc = place([](Run& run) -> TubeConfig& { return run.config_; })[&TubeConfig::calc];

    // Built once, at the first call, and shared by all runs of the class. No entry may therefore
    // hold on to a particular run; the run is handed in when the table is shown or applied.
    static const ConfigFields<Run> fields{
        row(&S::heatingValueByMass, 35, 0, &L::heatingValueByMass),
        row(&S::liquidType, 35, 2, &L::liquidType),
        row(&S::densityType, 35, 3, &L::densityType),
        row(&S::densityEnteredAs, 35, 13, &L::densityEnteredAs),
        row(&S::densityInput, 39, 0, &L::densityInput),
        row(&S::userDensityType, 35, 6, &L::userDensityType),
        row(&S::userDensity, 36, 42, &L::userDensity),
        shown<Run>(shownOnly(in(at, &S::userDensityConverted)), liquid[&L::userDensityConverted]),
        row(&S::alpha60Type, 35, 4, &L::alpha60Type),
        row(&S::userAlpha60, 36, 22, &L::userAlpha60),
        row(&S::reported274, 35, 5, &L::reported274),
        row(&S::userSwPercent, 36, 23, &L::userSwPercent),
        row(&S::reported279, 35, 9, &L::reported279),
        row(&S::ticketNumber, 38, 0, &L::ticketNumber),
        row(&S::ctlType, 35, 7, &L::ctlType),
        row(&S::userCtl, 36, 24, &L::userCtl),
        row(&S::cplType, 35, 8, &L::cplType),
        row(&S::userCpl, 36, 25, &L::userCpl),
        row(&S::userMeterCorrectionFactor, 36, 32, &L::userMeterCorrectionFactor),
        row(&S::useCtl, 35, 10, &L::useCtl),
        row(&S::useCpl, 35, 11, &L::useCpl),
        row(&S::flowInputType, 35, 12, &L::flowInputType),
        row(&S::pipeDiameter, 36, 43, &L::pipeDiameter),
        row(&S::swType, 35, 19, &L::swType),
        row(&S::swInput, 39, 3, &L::swInput),
        row(&S::densityInputScale, 36, 79, &L::densityInputScale),
        row(&S::keepOutOfRange, 35, 20, &L::keepOutOfRange),
        field<Run>(in(at, &S::logGaugePressure), OwnRegister{0, 64}, calc[&TubeCalcSettings::logGaugePressure]),
        // The record carries the vapour pressure as it is kept, in the units of row 2, and so it goes back.
        row(&S::equilibriumVaporPressure, 36, 20, &L::equilibriumVaporPressure),
        row(&S::grossFlowRateHighLimit, 36, 70, &L::grossFlowRateHighLimit),
        row(&S::grossFlowRateLowLimit, 36, 71, &L::grossFlowRateLowLimit),
        row(&S::periodMassHighLimit, 36, 72, &L::periodMassHighLimit),
        row(&S::periodMassLowLimit, 36, 73, &L::periodMassLowLimit),
        row(&S::volumeFlowRateInput, 39, 1, &L::volumeFlowRateInput),
        row(&S::massFlowRateInput, 39, 2, &L::massFlowRateInput),
        computed<KFactorSection, Run>(
            in(at, &S::kFactors), [](const Run& run) { return run.su_.kFactors.FillKFactorSection(); },
            [](Run& run, const KFactorSection& section) { ApplyMultiKFactorRecord(run, section); }),
        section<Run>(SubstitutionFields(sectionIn(at, &S::substitution), CsuAga7LiqApp::firstErrorLimit)),
    };
    return fields;
}

// The head and the input ranges are set first, then the table writes its fields over the zeroed
// section, and the serials, which the table lacks, come last.
u32 CsuAga7LiqApp::GetConfigRecord(Bytes to)
{
    LiquidConfigRecord record{.head = BuildConfigRecord(), .liquid = {}};
    record.liquid.inputRanges = GetPrimaryInputRanges();
    // Takes the bytes of the whole record, not just the liquid section, because the offsets in the
    // table count from the start of the record.
    LiquidFields().show(*this, writableBytesOf(record));
    // The copies take their length from the kept serials, so those must not grow beyond the 24
    // characters that the record has for each.
    std::ranges::copy(Liquid().meterBodySerialNumber, record.liquid.meterBodySerialNumber);
    std::ranges::copy(Liquid().meterInternalsSerialNumber, record.liquid.meterInternalsSerialNumber);
    return static_cast<u32>(store(to, record));
}

/// A download too short for the liquid section changes nothing, not even its head.
u32 CsuAga7LiqApp::ApplyConfigDownload(ConstBytes record)
{
    // The check stands before the base's call because the base applies the head. With 573 bytes
    // the result is 0 and the base is not entered.
    return record.size() < liquidDownloadSize ? 0 : Caga7App::ApplyConfigDownload(record);
}

// Expects the whole download, head included, since the table finds the liquid section at 231 from
// its start. The result likewise counts the whole 574 bytes, not just the section.
u32 CsuAga7LiqApp::ApplyExtraConfig(ConstBytes record)
{
    if (record.size() < liquidDownloadSize)
        return 0;
    LiquidFields().apply(*this, record);
    return liquidDownloadSize;
}

} // namespace qd
