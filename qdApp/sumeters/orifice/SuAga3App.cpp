/*
 * Sets up an orifice run on top of SuDpMeterRun for three calculation methods, with its stored
 * blocks, part number and extra registers. Calculates says which methods count, and GetPartNumber
 * returns an empty text for any other. The compressibility override covers a gas method that the
 * run does not offer.
 */
#include "sumeters/orifice/SuAga3App.h"

#include "framework/AppCatalog.h"
#include "sumeters/SuRegisterRows.h"

namespace qd {
namespace {

constexpr u16 settingsBlockVersion = 5;
constexpr u16 dataBlockVersion = 3;

} // namespace

void addOrificeApps(AppCatalog& catalog)
{
    catalog.add<CsuAga3App>(AppType::OrificeRun);
}

CsuAga3App::CsuAga3App(const AppSetup& setup)
    : SuDpMeterRun(setup, AppType::OrificeRun, fileVersion, "SUAGA3", UnitSystem::Metric)
{
    // The 16 spare bytes are part of the stored block, and its size must not drift.
    static_assert(sizeof(ExtendedBlock<SuDpSettings, decltype(spareSettings_)>) == 60);
}

AllowedValueMasks CsuAga3App::OfferedValues() const
{
    return offeredMasks(offeredFpvMethods, offering(CalcMethod::Aga3_1992, CalcMethod::Aga3_2012, CalcMethod::Iso5167),
                        UnitSystem::Metric, MeterKind::Orifice);
}

void CsuAga3App::StartMeter(bool configured)
{
    SuDpMeterRun::StartMeter(configured);
    // A configured run keeps its own coefficients.
    if (!configured)
        SetDefaultExpansionCoefficients();
}

std::string CsuAga3App::GetPartNumber() const
{
    // The method is read more than once below, and the lock keeps it the same throughout.
    const AppLock lock(*this);
    if (!Calculates(config_.calc.method))
        return {};
    // Edition 0 is the method of 1992, 1 that of 2012, and 2 ISO 5167-2.
    return PartNumberEdition(UsesIso5167() ? 2 : is2012Method(config_.calc.method));
}

const RegisterMap& CsuAga3App::Registers() const
{
    // The first run to ask builds the map, and all orifice runs then share it, so its rows must
    // not depend on that run's settings.
    static const RegisterMap map = [this] {
        // The reference temperatures are in the unit of the flowing one, row 5.
        std::vector<RegisterRow> rows = SuRegisterRows<Caga3App>::monthMasses(24, "units row 60");
        std::ranges::move(ReferenceTemperatureRows("units row 5", "units row 5"), std::back_inserter(rows));
        return RegisterMap(SuDpMeterRun::Registers(),
                           {registerArray<float>(32, "Further settings and masses", std::move(rows)).extending()});
    }();
    return map;
}

void CsuAga3App::WriteAppCfg(TubeFileSet& files)
{
    WriteSettingsFile(files, settingsBlockVersion, spareSettings_);
}

void CsuAga3App::WriteAppData(TubeFileSet& files)
{
    WriteDataFiles(files, dataBlockVersion, SuDpSpareResults{});
}

bool CsuAga3App::Calculates(CalcMethod method) const
{
    return method == CalcMethod::Aga3_1992 || method == CalcMethod::Aga3_2012 || method == CalcMethod::Iso5167;
}

/// NX-19 is not offered. Chosen all the same, the gas counts as ideal, and a period that would have used the factor
/// says that it is missing.
FlowingCompressibility CsuAga3App::FlowingCompressibility1992(const EquationUnits& units)
{
    if (!isNx19(calc_.fpvMethod))
        return SuDpMeterRun::FlowingCompressibility1992(units);
    // Drops a mark that belongs to NX-19 alone, as that method is not run here.
    calc_.status.clear(CalcStatusBit::Nx19ChoseGcnm);
    // Names the base on purpose: this class's own override returns true in all cases, which would
    // report a failure even for a period that leaves the factor out.
    return {.failed = Caga3App::UsesCompressibility()};
}

} // namespace qd
