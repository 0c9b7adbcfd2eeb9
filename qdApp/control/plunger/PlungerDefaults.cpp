/*
 * Gives a plunger controller its starting settings and settles which meter run feeds it.
 * LoadDefaults fills four settings groups and then turns the tubing size code into pipe figures.
 * ChooseFlowSource takes the first candidate slot that holds a measurement app, and
 * FillSourceInputs points the wiring at that slot's registers, using a table that depends on the
 * app's type. The wiring holds addresses; AcquireInputs reads the values through them on later
 * passes.
 */
#include "control/plunger/PlungerApp.h"
#include "framework/AppTable.h"
#include "measurement/TubeRegisters.h"

#include <algorithm>

namespace qd {

using namespace plunger;

namespace {

// Whatever these leave alone keeps its value when the defaults are loaded by command, the wiring above all.

void loadDefaults(Switches& option)
{
    // With the mode Off, AcquireInputs drops pending open and close commands and returns before it
    // reads a measurement.
    option.mode = Mode::Off;
    option.state = State::Closing;
    option.startup = Startup::Closing;
    option.meterSeesLine = 1;
    option.usesValveApp = 0;
    option.mainType = ValveType::PulseTwoOutputs;
    option.blowType = option.catcherType = ValveType::NoOutputs;
    option.mainFailPosition = option.blowFailPosition = 0;
    option.openOnTimer = option.closeOnFlowTimer = 1;
    option.openOnTubeLine = option.openOnCaseTube.on = 0;
    option.closeOnCasing = option.closeOnDp = option.closeOnFlowRate = 0;
    option.closeOnTubeLine = option.closeOnCaseTube = 0;
    option.blowOnMissed = option.blowCushion = option.blowOnCasing = 0;
    option.blowOnDp = option.blowOnFlowRate = option.blowOnTime = 0;
    option.tubingSize = 1;
}

void loadDefaults(Counts& count)
{
    count.cycleLogSize = 30;
    count.eventLogSize = maxLogSize;
    count.pulseSeconds = 5;
    count.openMethod = ValveCommand::RampOpen;
    count.firstRunLimit = 0;
    count.missedLimit = 10;
}

void loadDefaults(Times& time)
{
    time.fall.limit = 30;
    time.closed.limit = 60;
    time.arrivalMin = 30;
    time.arrivalFast = 60;
    time.arrivalSlow = 1800;
    time.arrivalMax = 2400;
    time.flow.limit = 600;
    time.closeDp.limit = time.closeFlowRate.limit = 60;
    time.cushion.limit = time.blowLowFlow.limit = 60;
    time.blow.limit = 300;
    time.blowAfter = 600;
    // WatchContractHour ends the day only for a contract hour later than this mark. Defaults
    // loaded at 14:00 with the last contract hour at 09:00 therefore end no day, and the next
    // 09:00 does.
    time.contractHourSeen = time.now;
}

void loadDefaults(Values& value)
{
    value.liquidGradient = 0.433f;
    value.failFactor = 1.5f;
    value.openCaseTube.tune = 1;
    value.openCaseTube.minimum = 0;
    value.closeDp.limit = 10;
    for (Tuned* const tuned : {&value.openTubeLine, &value.closeDp, &value.closeTubeLine})
        tuned->tune = tuned->minimum = 1;
    for (Tuned* const tuned : {&value.closeFlowRate, &value.closeCasing, &value.closeCaseTube})
        tuned->tune = tuned->minimum = 0;
    value.blowCasingLimit = value.blowFlowRateLimit = 10;
    value.blowDpLimit = 1;
    value.fossGaulMultiplier.limit = 1;
    value.plungerPressure = 5;

    // The fluid constants come from the initial values of TurnerInputs itself, so they are kept in
    // one place.
    constexpr TurnerInputs water;
    value.liquidDensity = water.liquidDensityLbmPerFt3;
    value.gasGravity = water.gasGravity;
    value.densityConstant = water.densityConstant;
    value.velocityConstant = water.velocityConstant;
    value.rateConstant = water.rateConstant;
}

bool isMeterRun(u32 slot)
{
    return isInCategory(getAppType(slot), AppCategory::Measurement);
}

/// Where a kind of meter run has its results, in its array 7.
struct MeterResults {
    std::span<const u8> types;
    // Empty for the linear types, which then get a null address for the differential pressure.
    std::optional<u16> dp;
    u16 flowRate, accumulatedVolume, volumeToday, volumeYesterday, compressibility;
};
constexpr u8 linearTypes[] = {5, 21, 28, 34, 35};
constexpr u8 differentialTypes[] = {4, 20, 27, 31, 33, 69, 70, 72};
// The columns follow the order of the fields above. An app of type 21 is found in the first row,
// so its flow rate is at index 6; type 20 is in the second, at index 19.
constexpr MeterResults meterResults[] = {
    {linearTypes, std::nullopt, 6, 8, 7, 9, 39},
    {differentialTypes, 0, 19, 21, 22, 23, 31},
};

} // namespace

void CplungerApp::LoadDefaults()
{
    loadDefaults(option_);
    loadDefaults(count_);
    loadDefaults(time_);
    loadDefaults(value_);
    ApplyTubingSize();
}

void CplungerApp::ApplyTubingSize()
{
    constexpr struct {
        float insideInches, outsideInches, psiPerBarrel, gasFrictionFeet;
    } sizes[] = {{1.995f, 2.375f, 165, 33500}, {2.441f, 2.875f, 102, 45000}, {2.992f, 3.5f, 63, 57600}};
    // Code 0 and codes beyond the table leave the figures as they are, and the check keeps the
    // index below in range.
    if (option_.tubingSize < 1 || option_.tubingSize > std::size(sizes))
        return;
    constexpr float millimetresPerInch = 25.4f;
    const auto& size = sizes[option_.tubingSize - 1];
    // Only the inside diameter follows the register's units: size 1 gives 1.995, or 1.995 * 25.4 =
    // 50.673 in millimetres.
    value_.tubingDiameter = size.insideInches * (GivesPipesInMillimetres() ? millimetresPerInch : 1);
    value_.tubingOuterDiameter = size.outsideInches;
    value_.pressurePerBarrel = size.psiPerBarrel;
    value_.gasFrictionLength = size.gasFrictionFeet;
}

void CplungerApp::ChooseFlowSource()
{
    // A meter that is already wired wins over a search, and the app's own instance number over
    // instance 0.
    const u32 candidates[] = {wiring_.absolutePressure.app, wiring_.accumulatedVolume.app,
                              findAppIn(AppCategory::Measurement, Instance()), findAppIn(AppCategory::Measurement, 0)};
    if (const auto found = std::ranges::find_if(candidates, isMeterRun); found != std::end(candidates)) {
        option_.flowSource = static_cast<u8>(*found);
        FillSourceInputs();
    }
}

void CplungerApp::FillSourceInputs()
{
    const u8 meter = option_.flowSource;
    // A slot without a measurement app leaves the whole wiring as it was.
    if (!isMeterRun(meter))
        return;
    wiring_.absolutePressure = TubeRegister::staticPressure.in(meter);
    wiring_.temperature = TubeRegister::temperature.in(meter);
    wiring_.barometer = TubeRegister::barometricPressure.in(meter);
    wiring_.contractHour = TubeRegister::lastContractHour.in(meter);

    const auto result = [meter](u16 index) { return RegAddr{meter, TubeArray::Method, index}; };
    for (const MeterResults& kind : meterResults) {
        if (std::ranges::count(kind.types, static_cast<u8>(getAppType(meter))) == 0)
            continue;
        // A null address makes ReadInput skip the value, so a linear meter leaves the last dp in
        // place.
        wiring_.dp = kind.dp ? result(*kind.dp) : RegAddr{};
        wiring_.flowRate = result(kind.flowRate);
        wiring_.accumulatedVolume = result(kind.accumulatedVolume);
        wiring_.volumeToday = result(kind.volumeToday);
        wiring_.volumeYesterday = result(kind.volumeYesterday);
        wiring_.compressibility = result(kind.compressibility);
    }
}

void CplungerApp::AssignModuleRegisters()
{
    const u32 valve = findAppIn(AppCategory::ValveControl, Instance());
    wiring_.valveApp = option_.usesValveApp ? ValveWordRegisters::ofApp(valve) : ValveWordRegisters{};
    FillSourceInputs();
}

} // namespace qd
