#pragma once

#include "measurement/TubeRegisterRows.h"
#include "measurement/orifice/Aga3App.h"

namespace qd {

/// Rows of the orifice's arrays 6 and 7 that the runs on it which number their own arrays take as they stand.
struct Aga3RegisterRows : TubeRegisterRows {
    static Place<Aga3MeterConfig> settings() { return place(&Caga3App::settings_); }
    static Place<Aga3MeterData> meter() { return place(&Caga3App::meter_); }
    static Place<Aga3CalcBlock> block() { return place(&Caga3App::calc_); }

    /// Registers 6.2 and 6.3: volumes in thousands, and rates per day.
    static std::vector<RegisterRow> rateUnitRows();
    /// Shown in the unit of the rate registers, stored in that of the run's rates.
    static RegisterRow rateLimit(u32 index, std::string name, float TubeConfig::*limit);
    /// Registers 7.4 to 7.7 and 7.18 to 7.23: the flow rate and the volumes, as stored and as shown.
    static std::vector<RegisterRow> volumeRows();
};

} // namespace qd
