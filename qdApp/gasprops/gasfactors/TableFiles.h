#pragma once

#include "gasprops/gasfactors/GasFactorSettings.h"

/// \file
/// A component table is a pair of files: the table file names the slots and the method, and refers to a component file
/// with the properties.

namespace qd {

struct [[gnu::packed]] TableFileHeader {
    static constexpr char validMarker = ')';
    static constexpr u16 newestVersion = 3;

    char marker;
    u16 version;

    bool isValid() const { return marker == validMarker && version <= newestVersion; }
};

struct GasFactorTableFile {
    static constexpr std::string_view extension = ".cft";
    static constexpr size_t leastSize = 2365; ///< without `tableFlag`

    TableFileHeader header;
    u8 tableOptionA;
    HeatingValueBasis basis;
    GasFactorMethod method;
    SelectedHeatingValue selectedHeatingValue;
    u8 tableOptionB;
    PerSlot<GasFactorText> names;
    GasFactorText componentFileName;
    GasFactorHostData hostData;
    u8 tableMark;
    u8 tableFlag;
};
static_assert(sizeof(GasFactorTableFile) == 2366 && offsetof(GasFactorTableFile, componentFileName) == 1893);

/// Aligned but for the two properties of air.
struct GasFactorComponentFile {
    static constexpr std::string_view extension = ".gft";
    static constexpr size_t leastSize = 826; ///< without `units`
    static constexpr size_t leastSizeWithUnits = 830;

    TableFileHeader header;
    PerSlot<u8> codes;
    ComponentColumns columns;
    float referencePressure;
    float referenceTemperature;
    GasFactorUnitLabels labels;
    u8 storedTemperatureUnit;
    u8 storedPressureUnit;
    [[gnu::packed]] float airMolarMass;
    [[gnu::packed]] float airCompressibility;
    u8 componentFileMark;
    GasFactorUnitCodes units;
    u8 liquidYieldColumnUnit; ///< holds over `units.liquidYield`
};
static_assert(sizeof(GasFactorComponentFile) == 832 && offsetof(GasFactorComponentFile, columns) == 32);
static_assert(offsetof(GasFactorComponentFile, airMolarMass) == 817 && offsetof(GasFactorComponentFile, units) == 826);

/// The table that every device has: the 21 components of AGA-8 with the properties of GPA 2145. Both files bear this
/// name.
constexpr std::string_view defaultTableName = "gpa-2172-96-aga8-2145-09-r1";
constexpr float defaultAirMolarMass = 28.9625f;
constexpr float defaultAirCompressibility = 0.999566f;

GasFactorTableFile defaultTableFile();
GasFactorComponentFile defaultComponentFile();

} // namespace qd
