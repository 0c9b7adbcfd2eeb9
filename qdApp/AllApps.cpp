/*
 * Fills one catalog with the program's apps by calling the add function of each area. It also
 * joins areas that need each other's functions, passing these in as callbacks so that the
 * dependency sits here rather than between the areas. The web exports are installed last.
 */
#include "AllApps.h"

#include "barracuda/WebApps.h"
#include "comm/CommApps.h"
#include "control/gaslift/GasLiftApp.h"
#include "control/iec/IecApp.h"
#include "control/oil/OilXferApp.h"
#include "control/operations/OperationsApps.h"
#include "control/pad/PadApp.h"
#include "control/pid/PidApps.h"
#include "control/plunger/SuPlungerApp.h"
#include "control/pulse/PulseApp.h"
#include "control/shutdown/ShutdownApp.h"
#include "control/valve/ValveApp.h"
#include "devices/chromatograph/ChromatographApps.h"
#include "devices/coriolis/CoriolisApps.h"
#include "devices/enron/EnronApp.h"
#include "devices/host/HostApp.h"
#include "devices/pump/PumpApps.h"
#include "devices/tank/TankApp.h"
#include "devices/transmitters/TransmitterApps.h"
#include "io/IoApps.h"
#include "measurement/TrendApp.h"
#include "sumeters/cone/SuConeApp.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "sumeters/linear/SuAga7App.h"
#include "sumeters/liquid/SuLiquidApp.h"
#include "sumeters/nist14/SuNist14App.h"
#include "sumeters/nozzle/SuNozzleApp.h"
#include "sumeters/orifice/SuAga3App.h"
#include "sumeters/wedge/SuWedgeApp.h"
#include "system/SystemApps.h"
#include "system/alarms/AlarmApp.h"
#include "units/SuBaseApp.h"
#include "web/exports/LogExports.h"
#include "web/facility/FacilityApp.h"

namespace qd {

// An area's apps enter the catalog only through its call here, so a new area needs both its
// include and a call.
void addAllApps(AppCatalog& catalog)
{
    addCommApps(catalog);
    addChromatographApps(catalog);
    addCoriolisApps(catalog);
    addHostApps(catalog);
    addGasLiftApps(catalog);
    addIecApps(catalog);
    addIoApps(catalog);
    addLinearApps(catalog);
    addCoriolisRunApps(catalog);
    addNist14Apps(catalog);
    addLiquidApps(catalog);
    addNozzleApps(catalog);
    addOrificeApps(catalog);
    addConeApps(catalog);
    addOilTransferApps(catalog);
    addOperationsApps(catalog);
    addPadApps(catalog);
    addPidApps(catalog);
    addPlungerApps(catalog);
    addPulseApps(catalog);
    addPumpApps(catalog);
    addShutdownApps(catalog);
    addTankApps(catalog);
    addEnronApps(catalog);
    addSystemApps(catalog);
    // Hands the system app a function from another area to call when calibrations are to be
    // cancelled.
    connectSystemApp(catalog, {.cancelCalibrations = cancelJmtCalibrations});
    // Lets oil transfer turn a tank level into a volume through the base class alone. The cast is
    // unchecked, so the gauge passed in must really be a CtankApp; any other app would be
    // undefined behaviour.
    connectOilTransfer(catalog, {.volumeAtLevel = [](CqdBaseApp& gauge, u32 tank, float level) {
                           return static_cast<CtankApp&>(gauge).LevelToVolume(tank, level);
                       }});
    addTransmitterApps(catalog);
    addAlarmApps(catalog);
    addTrendApps(catalog);
    addUnitsApps(catalog);
    addValveApps(catalog);
    addWedgeApps(catalog);
    addWebApps(catalog);
    addFacilityApps(catalog);
    // Takes no catalog, so what it installs is not tied to the one filled above.
    exports::installWebExports();
}

} // namespace qd
