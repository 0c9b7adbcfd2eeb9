#pragma once

#include "gasprops/GasComposition.h"
#include "qdCommon/Fields.h"
#include "qdCommon/RegAddr.h"

#include <optional>

namespace qd {

/// A component table has this many slots, each of which holds one component or none.
constexpr size_t gasFactorSlotCount = 29;
template <class T>
using PerSlot = std::array<T, gasFactorSlotCount>;

/// The first slot that holds the component.
constexpr std::optional<size_t> slotOf(const PerSlot<u8>& codes, size_t code)
{
    for (size_t slot = 0; slot < gasFactorSlotCount; ++slot)
        if (codes[slot] == code && code != GasComponentCode::Unused)
            return slot;
    return std::nullopt;
}

using GasFactorText = FixedText<65>;

/// Where the base compressibility comes from. A code without a name here works as `Summation`.
enum class GasFactorMethod : u8 {
    Summation = 0, ///< Z = 1 - P (sum of x b)^2, with P in psia
    Nx19 = 1,
    Aga8AtTableBase = 2, ///< the table's heating values already refer to the base pressure
    SummationMolar = 4,  ///< Z = 1 - (sum of x b)^2, with molar heating values
    Aga8 = 5,
    Ideal = 6,
    SummationAtTableBase = 7, ///< Z = 1 - (sum of x b)^2, with heating values as for `Aga8AtTableBase`
};

enum class HeatingValueBasis : u8 { Volume = 0, Mass = 1, Molar = 2, AlternateVolume = 3 };
enum class SelectedHeatingValue : u8 { Secondary = 0, Wet = 1, Dry = 2 };
/// Which result replaces the meter run's heating value.
enum class HeatingValueSource : u8 { None = 0, Real = 1, Selected = 2, Ideal = 3 };

/// The properties of the components, at the table's reference conditions and in its units.
struct ComponentColumns {
    PerSlot<float> relativeDensity; ///< ideal
    PerSlot<float> liquidYield;
    PerSlot<float> summationFactor;
    PerSlot<float> primaryHeatingValue;
    PerSlot<float> secondaryHeatingValue;
};

/// The water vapour that saturates a gas.
struct WaterProperties {
    double relativeDensity = 0.6220215796288304;
    double summationFactor = 0.0623;
};

/// The units that a table is written in, as codes of their unit classes.
struct GasFactorUnitCodes {
    u8 pressure;
    u8 temperature;
    u8 liquidYield;
    u8 heatingValueVolume;
    u8 heatingValueMass;
};

struct GasFactorUnitLabels {
    GasFactorText heatingValueVolume;
    GasFactorText heatingValueMass;
    GasFactorText liquidYield;
};

/// What a table file holds for host software. It is kept, and no computation reads it.
struct GasFactorHostData {
    std::array<PerSlot<u8>, 2> slotBytes;
    std::array<PerSlot<RegAddr>, 3> references;
};

/// "GasFactor.cfg" after its header. Pressures and temperatures are in the meter run's units unless noted.
struct GasFactorSettings {
    GasFactorText componentFileName; ///< without ".gft"
    GasFactorText tableName;         ///< without ".cft"
    GasFactorUnitLabels labels;
    GasFactorMethod method;
    u8 reserved1[2];
    float basePressure;
    float baseTemperature;
    float airMolarMass;
    float airCompressibility;
    PerSlot<GasFactorText> names;
    u8 reserved2[177];
    PerSlot<u8> codes; ///< `GasComponentCode`
    u8 reserved3;
    ComponentColumns columns;
    u8 reserved4[2];
    u8 tableOptionA; ///< for host software, as are the other options and marks
    HeatingValueBasis basis;
    SelectedHeatingValue selectedHeatingValue;
    u8 reserved5[3];
    float referencePressure; ///< in the table's units
    float referenceTemperature;
    u8 storedPressureUnit;
    u8 storedTemperatureUnit;
    u8 componentsLoadedMark;
    u8 tableMark;
    u8 unitsChangedMark;
    u8 componentFileMark;
    u8 reserved6[2];
    float saturationPercent;
    u8 tableOptionB;
    GasFactorHostData hostData;
    u8 unitCodesValid;
    GasFactorUnitCodes units;
    u8 tableFlag;
    u8 reserved7[2];
    float saturationPressure;
    float saturationTemperature;
    u8 suppressIdealHeatingValue;
    PerSlot<u8> excludedFromLiquidYield;
    u8 showMolarMass; ///< the relative-density registers hold molar masses
    HeatingValueSource heatingValueSource;
    u8 calculationEnabled;
    u8 speedOfSoundEnabled;
    u8 reserved8[2];
};
static_assert(sizeof(GasFactorSettings) == 3504);
static_assert(offsetof(GasFactorSettings, basePressure) == 328 && offsetof(GasFactorSettings, codes) == 2406);
static_assert(offsetof(GasFactorSettings, columns) == 2436 && offsetof(GasFactorSettings, referencePressure) == 3024);
static_assert(offsetof(GasFactorSettings, hostData) == 3045 && offsetof(GasFactorSettings, units) == 3452);
static_assert(offsetof(GasFactorSettings, heatingValueSource) == 3499);

/// At base conditions, of the dry gas unless noted, in the meter run's units.
struct GasFactorResults {
    float temperatureUsed;
    float pressureUsed;
    PerSlot<double> composition; ///< mole fractions
    PerSlot<float> slotLiquidYield;
    PerSlot<float> slotRelativeDensity;
    PerSlot<float> slotHeatingValue; ///< in the table's unit
    float liquidYield;
    float methaneNumber;
    float realRelativeDensity;
    float baseDensity;
    float compressibility;
    float selectedHeatingValue;
    float realHeatingValue;
    float wobbeIndex;
    float selectedWobbeIndex;
    float idealHeatingValue;
    float speedOfSound; ///< at flowing conditions, as its register last read it
};

struct GasFactorStatus {
    enum : int {
        Ok = 0,
        Nx19Range = 1,
        NoTable = 2,
        BadAnalysis = 3,
        BadConditions = 4, ///< the base conditions or the table give no finite result
        BadSaturation = 5, ///< the saturation settings give a water fraction outside 0 to 1
    };
};

} // namespace qd
