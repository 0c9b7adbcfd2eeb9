/*
 * Adds the nozzle's registers to those of SuDpMeterRun: the water and volume selections in array
 * 31, and the units block record. The rows name members of the class instead of one object, so a
 * single map serves all nozzle runs.
 */
#include "sumeters/SuRegisterRows.h"
#include "sumeters/nozzle/SuNozzleApp.h"

namespace qd {

struct NozzleRegisterTables : SuRegisterRows<Caga3App> {
    static Place<NozzleSettings> nozzle() { return place(&CsuNozzleApp::nozzle_); }

    /// A choice of two, which refuses any other value: a stored 2 would total a rate that nothing calculates.
    static RegisterRow choice(u32 index, std::string name, u8 NozzleSettings::*field, u16 event)
    {
        // A write changes the result of the flow, so the row is marked for recalculation and
        // carries its own event number.
        return recalculating(reg(index, std::move(name), nozzle()[field]).within(0, 1), TubeEvent{event});
    }

    // Rows 3 to 7 are the same registers that WaterFields names for the host records; renumber
    // both together.
    static RegisterArray options()
    {
        using S = NozzleSettings;
        // clang-format off
        return registerArray<u8>(31, "Selections", {
            choice(3, "Volume Accumulation Condition: 1 base, 0 flowing conditions", &S::volumeAtBase, 675),
            choice(4, "Fluid Type: 0 natural gas, 1 water or steam", &S::waterOrSteam, 676),
            recalculating(reg(5, "Use Fixed Water Density", nozzle()[&S::useFixedWaterDensity]), TubeEvent{677}),
            recalculating(reg(6, "Use Fixed Water Density On Error", nozzle()[&S::fixedWaterDensityOnError]), TubeEvent{678}),
            recalculating(reg(7, "Use Water Calc viscosity", nozzle()[&S::calculateWaterViscosity]), TubeEvent{679}),
        }).extending();
        // clang-format on
    }
};

const RegisterMap& CsuNozzleApp::Registers() const
{
    // Must equal the size of NozzleArchiveDescriptor, which is local to the host records' source
    // and cannot be named here.
    constexpr u32 unitsBlockRecordSize = 481;
    static const RegisterMap map(SuDpMeterRun::Registers(),
                                 {NozzleRegisterTables::options(),
                                  registerColumn<std::array<u8, unitsBlockRecordSize>>(
                                      TubeArray::ArchiveDescriptor,
                                      anyReg("Units block record").readsBytes(&CsuNozzleApp::ReadUnitsBlockRecord))});
    return map;
}

} // namespace qd
