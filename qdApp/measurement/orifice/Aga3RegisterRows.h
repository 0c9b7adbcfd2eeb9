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
    /// Registers 7.0 to 7.3: the differential and its limits.
    static std::vector<RegisterRow> dpRows();
    /// Registers 7.9 to 7.14: the pipe, the base conditions, Faux and the gas's settings.
    static std::vector<RegisterRow> pipeAndGasRows();
    /// Registers 7.4 to 7.7 and 7.18 to 7.23: the flow rate and the volumes, as stored and as shown.
    static std::vector<RegisterRow> volumeRows();
    /// Registers 7.15 to 7.17: C' and the last minute.
    static std::vector<RegisterRow> minuteRows();
    /// Registers 7.24 and 7.25: shown in the unit of the rate registers, stored in that of the run's rates.
    static std::vector<RegisterRow> rateLimitRows();
};

} // namespace qd
