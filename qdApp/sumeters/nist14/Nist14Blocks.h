#pragma once

#include "gasprops/nist14/Nist14.h"
#include "sumeters/differential/SuDpBlocks.h"

/// \file
/// What the NIST14 runs keep in their files and show in their host records, beside what every differential-pressure
/// run in selectable units keeps.

namespace qd {

/// Register 31.3: the column of the property table from which the isentropic exponent and the viscosity are taken.
enum class Nist14Column : u8 { Whole = 0, Liquid = 1, Vapour = 2 };
constexpr u8 nist14ColumnCount = 3;

/// Register 31.4.
enum class Nist14Option : u8 {
    EngineTransportValues = 0x01, ///< k and the viscosity from the engine, not the fixed settings
    LastGoodOnError = 0x02,       ///< while the engine gives none, those of the last period stand
};

/// The end of the second block of the CFG file.
struct Nist14Settings {
    u8 spare44[16];
    Nist14Column column;
    Flags<Nist14Option> options;
    u8 fluidKind; ///< 2 gas, 1 liquid; only reported
    u8 spare63;
};
static_assert(sizeof(ExtendedBlock<SuDpSettings, Nist14Settings>) == 64);

/// The result area of one call of the engine. Its table of properties starts at 736, property by property, each
/// with the whole fluid, the liquid and the vapour.
struct Nist14PropertyBlock {
    Nist14Results results;
    s32 status; ///< as the engine returned it
    u32 spare1028;
};
static_assert(sizeof(Nist14PropertyBlock) == 1032 && offsetof(Nist14PropertyBlock, results.phaseFraction) == 736);

/// The end of the second block of the VOL file: both property blocks as the last period left them.
struct Nist14PeriodResults {
    u8 spare368[96];
    Nist14PropertyBlock flowing;
    Nist14PropertyBlock base;
};
static_assert(sizeof(ExtendedBlock<SuDpResults, Nist14PeriodResults>) == 2528);

/// Array 81 after the common values.
struct [[gnu::packed]] Nist14CurrentData {
    SuDpCurrentData common;
    float specificHeatRatio; ///< that the last period used
    float viscosity;         ///< likewise, units row 7
    u8 fluidKind;
    CalcMethodGroup methodGroup;
};
static_assert(sizeof(Nist14CurrentData) == 262);

/// In a configuration record and in a download, after the inputs' section.
struct [[gnu::packed]] Nist14Section {
    Nist14Column column;
    u8 engineTransportValues;
    u8 lastGoodOnError;
};

struct [[gnu::packed]] Nist14Sections {
    MethodSection1992 method;
    SuDpSection inputs;
    Nist14Section nist;
};

/// The inputs of one second, as the thread that serves all runs sampled them.
struct Nist14Second {
    LocalSeconds time;
    StatusFloat pressure;
    StatusFloat temperature;
    StatusFloat dp;
};

} // namespace qd
