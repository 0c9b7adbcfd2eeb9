/*
 * Runs the plunger lift in the units of the meter run that option_.flowSource names.
 * ToInternalUnits() reads those units into source_ and converts the inputs for the calculation;
 * ConvertSourceFlow() takes the Turner results back to the source's units. When no units can be
 * read, both leave the work to CplungerApp alone.
 */
#include "control/plunger/SuPlungerApp.h"

#include "framework/AppCatalog.h"

namespace qd {

// Both calls are made here and not in the base constructor, where virtual calls would not yet
// reach this class's overrides.
CsuPlungerApp::CsuPlungerApp(const AppSetup& setup) : CplungerApp(setup)
{
    SetUp(AppType::Plunger);
    Restart();
}

void CsuPlungerApp::ToInternalUnits()
{
    constexpr float feetPerMetre = 3.28084f, inchesPerMillimetre = 0.03937008f;
    source_ = [this, slot = option_.flowSource] {
        const AppUnlock unlock(*this);
        return readSourceUnits(slot);
    }();
    // The base goes first, because the steps below rescale internal_ in place and would otherwise
    // scale old values again.
    CplungerApp::ToInternalUnits();
    if (!source_)
        return;

    // For example, 1000 m becomes 3280.84 ft and 50 mm becomes about 1.97 in.
    if (source_->hasMetricLengths()) {
        internal_.tubingLength *= feetPerMetre;
        internal_.tubingDiameter *= inchesPerMillimetre;
    }
    for (float* const pressure : {&internal_.caseTube, &internal_.line, &internal_.turnerPressure})
        *pressure = Convert(*pressure, UnitClass::Pressure, source_->pressure, {UnitCode::psi});
    // Converted from value_, unlike the pressures, so it replaces whatever the base has put there.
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

// Reads the units afresh instead of using source_, so the answer does not depend on a pass having
// run since the slot was set.
bool CsuPlungerApp::GivesPipesInMillimetres()
{
    const u8 slot = option_.flowSource;
    const AppUnlock unlock(*this);
    const std::optional<SourceUnits> units = readSourceUnits(slot);
    return units && units->hasMetricLengths();
}

std::optional<std::string> CsuPlungerApp::GetSourceUnitsLabel(u32 quantity)
{
    // Only the slot is copied under the lock, which ends with this block, before the source's
    // registers are read.
    const u8 slot = [this] {
        const AppLock lock(*this);
        return option_.flowSource;
    }();
    const AppUnlock unlock(*this);
    return readSourceUnitsLabel(slot, quantity);
}

void addPlungerApps(AppCatalog& catalog)
{
    // The same type that the constructor gives to SetUp().
    catalog.add<CsuPlungerApp>(AppType::Plunger);
}

} // namespace qd
