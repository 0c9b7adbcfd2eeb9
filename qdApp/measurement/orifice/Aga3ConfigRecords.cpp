/*
 * Ties the fields of a run's configuration records to the registers and members behind them. Each
 * entry pairs a position in the uploaded record, and mostly one in the download too, with a
 * register and a place in the run. The tables are built from pointers to members and not from a
 * run's data, so one static table, made at the first call, serves all runs of the class. The
 * method tables cover the section after the head and also the method's switches in the head's
 * terms.
 */
#include "measurement/ConfigRecords.h"
#include "measurement/orifice/Aga3App.h"

namespace qd {
namespace {

using R = TubeConfigRecord;
using D = TubeConfigDownload;
using T = TubeCalcTerms;

/// The terms of the run lie at the same place in both records' heads; the sections of the method follow the heads.
constexpr SectionAt terms{offsetof(R, terms), offsetof(D, terms)};
/// The sections of the method follow the heads of both records.
constexpr SectionAt methodSection{sizeof(R), sizeof(D)};

} // namespace

const ConfigFields<CtubeApp>& Caga3App::CommonFields()
{
    const auto meter = place(&Caga3App::settings_);
    // The cast holds because this protected table is for runs derived from this class. The rate
    // factor is asked for through the run itself, so a subclass that overrides RecordRateFactor
    // needs no table of its own for that.
    static const ConfigFields<CtubeApp> fields = CommonConfigFields(
        {.dpLowLimit = meter[&Aga3MeterConfig::dpLowLimit],
         .dpHighLimit = meter[&Aga3MeterConfig::dpHighLimit],
         .dpZeroCutoff = meter[&Aga3MeterConfig::dpZeroCutoff],
         .rateFactor = [](const CtubeApp& app) { return static_cast<const Caga3App&>(app).RecordRateFactor(); }});
    return fields;
}

// Returned by value, so that a subclass can keep a table of its own with other places and
// registers for the two reference temperatures, while the rest of the section stays the same.
ConfigFields<Caga3App> Caga3App::Fields1992(Place<float> orificeReference, Place<float> pipeReference,
                                            OwnRegister orificeTarget, OwnRegister pipeTarget)
{
    using S = MethodSection1992;
    using App = Caga3App;
    using namespace TubeRegister;
    const auto calc = place(&Caga3App::config_)[&TubeConfig::calc];

    // One register of flags is gathered from bits in different parts of the record: of options1992
    // the coefficient switch lies in the method's section, while the other two lie in the head's
    // terms.
    return {
        field<App>(in(methodSection, &S::airCompressibility), airCompressibility,
                   calc[&TubeCalcSettings::airCompressibility]),
        field<App>(in(methodSection, &S::orificeExpansion), orificeExpansion,
                   calc[&TubeCalcSettings::orificeExpansion]),
        field<App>(in(methodSection, &S::pipeExpansion), pipeExpansion, calc[&TubeCalcSettings::pipeExpansion]),
        field<App>(in(methodSection, &S::fixedCd), fixedCd, calc[&TubeCalcSettings::fixedCd]),
        flags<App>(options1992, calc[&TubeCalcSettings::options1992],
                   {bit(in(methodSection, &S::useCalculatedCd), Option1992::UseCalculatedCd),
                    bit(in(terms, &T::useFaux), Option1992::UseFaux),
                    bit(in(terms, &T::upstreamTap), Option1992::UpstreamTap)}),
        flags<App>(factors1992, calc[&TubeCalcSettings::factors1992],
                   {bit(in(terms, &T::useY), Factor1992::UseY), bit(in(terms, &T::useFpv), Factor1992::UseFpv),
                    bit(in(terms, &T::useFw), Factor1992::UseFw)}),
        field<App>(in(methodSection, &S::orificeReferenceTemperature), orificeTarget, orificeReference),
        field<App>(in(methodSection, &S::pipeReferenceTemperature), pipeTarget, pipeReference),
    };
}

const ConfigFields<Caga3App>& Caga3App::ConfigFields1992() const
{
    const auto meter = place(&Caga3App::settings_);
    // Being static, the table keeps the places given at the first call. That is sound only because
    // they are the same for every run; nothing that depends on a single run may go into it.
    static const ConfigFields<Caga3App> fields = Fields1992(meter[&Aga3MeterConfig::orificeReferenceTemperature],
                                                            meter[&Aga3MeterConfig::pipeReferenceTemperature]);
    return fields;
}

/// The record has two switches before the factors, which a download leaves out.
const ConfigFields<Caga3App>& Caga3App::ConfigFields1985()
{
    using F = FactorSection1985;
    using App = Caga3App;
    using namespace TubeRegister;
    const auto calc = place(&Caga3App::config_)[&TubeConfig::calc];
    // The factors start at different distances behind the two heads: the upload has the switches
    // of MethodSection1985 in front of them, while in the download they follow the head at once.
    const SectionAt factors = {*methodSection.upload + offsetof(MethodSection1985, factors), methodSection.download};
    // A field with no place in the download: it is reported to the host, but a download carries no
    // value for it.
    const auto shown = [](size_t offset) { return FieldAt{*methodSection.upload + offset, std::nullopt}; };

    static const ConfigFields<Caga3App> fields{
        field<App>(in(factors, &F::fb), fb, calc[&TubeCalcSettings::fb]),
        flags<App>(staticFactors, calc[&TubeCalcSettings::staticFactors],
                   {bit(in(factors, &F::useFpb), StaticFactor::UseFpb),
                    bit(in(factors, &F::useFtb), StaticFactor::UseFtb),
                    bit(in(factors, &F::useFg), StaticFactor::UseFg), bit(in(factors, &F::useFb), StaticFactor::UseFb),
                    bit(in(terms, &T::useFaux), StaticFactor::UseFaux),
                    bit(in(terms, &T::upstreamTap), StaticFactor::UpstreamTap)}),
        flags<App>(factors1985, calc[&TubeCalcSettings::factors1985],
                   {bit(in(factors, &F::useFtf), Factor1985::UseFtf), bit(in(terms, &T::useY), Factor1985::UseY),
                    bit(in(factors, &F::useFr), Factor1985::UseFr), bit(in(factors, &F::useFa), Factor1985::UseFa),
                    bit(in(terms, &T::useFpv), Factor1985::UseFpv), bit(in(terms, &T::useFw), Factor1985::UseFw),
                    bit(shown(offsetof(MethodSection1985, factorsWritten)), Factor1985::Written),
                    bit(shown(offsetof(MethodSection1985, pipeTaps)), Factor1985::PipeTaps)}),
    };
    return fields;
}

} // namespace qd
