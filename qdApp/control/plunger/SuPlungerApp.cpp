#include "control/plunger/SuPlungerApp.h"

#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"

#include <algorithm>

namespace qd {
namespace {

constexpr u16 version = 3;

/// Rows of a meter run's units table.
constexpr u8 lengthRow = 1, volumeRow = 18, flowRateRow = 20, velocityRow = 34;

bool hasSelectableUnits(AppType type)
{
    constexpr u8 types[] = {20, 21, 30, 31, 33, 34, 35, 50, 53, 55, 69, 70, 72, 106, 107};
    return std::ranges::count(types, static_cast<u8>(type)) > 0;
}

} // namespace

CsuPlungerApp::CsuPlungerApp(const AppSetup& setup) : CplungerApp(setup)
{
    SetIdentity(AppType::Plunger, version);
    CreateAppDir("SUPlunger");
    Restart();
}

std::optional<CsuPlungerApp::SourceUnits> CsuPlungerApp::UnitsOfSource(u8 slot)
{
    const auto source = getAppAs<cSuBaseApp>(slot);
    if (!source || !hasSelectableUnits(source->GetType()))
        return std::nullopt;
    const AppLock lock(*source);
    if (!source->HasUnitsTable())
        return std::nullopt;
    const auto unit = [&](u8 row) { return unitOf(source->GetUnitsRow(row)); };
    return SourceUnits{.length = unit(lengthRow),
                       .pressure = unit(CommonUnitsRow::staticPressure),
                       .flowRate = unit(flowRateRow),
                       .temperature = unit(CommonUnitsRow::temperature),
                       .velocity = unit(velocityRow)};
}

void CsuPlungerApp::ToInternalUnits()
{
    constexpr float feetPerMetre = 3.28084f, inchesPerMillimetre = 0.03937008f;
    source_ = [this, slot = option_.flowSource] {
        const AppUnlock unlock(*this);
        return UnitsOfSource(slot);
    }();
    CplungerApp::ToInternalUnits();
    if (!source_)
        return;

    if (source_->length.code == UnitCode::mm || source_->length.code == UnitCode::metre) {
        internal_.tubingLength *= feetPerMetre;
        internal_.tubingDiameter *= inchesPerMillimetre;
    }
    for (float* const pressure : {&internal_.caseTube, &internal_.line, &internal_.turnerPressure})
        *pressure = Convert(*pressure, UnitClass::Pressure, source_->pressure, {UnitCode::psi});
    internal_.temperature = Convert(value_.temperature, UnitClass::Temperature, source_->temperature, {UnitCode::degR});
}

void CsuPlungerApp::ConvertSourceFlow()
{
    if (!source_)
        return CplungerApp::ConvertSourceFlow();
    constexpr Unit mmscfPerDay{UnitCode::cubicFoot, UnitFlag::millions | UnitFlag::perDay};
    const TurnerRate& turner = internal_.turner;
    value_.turnerRate = Convert(turner.rateMmscfPerDay, UnitClass::Volume, mmscfPerDay, source_->flowRate);
    value_.turnerVelocity =
        Convert(turner.velocityFtPerS, UnitClass::Velocity, {UnitCode::footOfVelocity}, source_->velocity);
}

std::optional<std::string> CsuPlungerApp::GetSourceUnitsLabel(u32 quantity)
{
    constexpr u8 labelArray = 11;
    constexpr size_t longestLabel = 10;
    constexpr u8 rows[] = {CommonUnitsRow::staticPressure, volumeRow, lengthRow, flowRateRow,
                           CommonUnitsRow::differentialPressure};
    const u8 slot = [this] {
        const AppLock lock(*this);
        return option_.flowSource;
    }();
    const AppUnlock unlock(*this);
    const AppType type = getAppType(slot);
    if (slot == 0 || type == AppType::None)
        return std::nullopt;
    if (!hasSelectableUnits(type))
        return CplungerApp::GetSourceUnitsLabel(quantity);
    if (quantity >= std::size(rows) || !UnitsOfSource(slot))
        return std::nullopt;
    return regString({slot, labelArray, rows[quantity]}).substr(0, longestLabel);
}

void addPlungerApps(AppCatalog& catalog)
{
    catalog.add<CsuPlungerApp>(AppType::Plunger);
}

} // namespace qd
