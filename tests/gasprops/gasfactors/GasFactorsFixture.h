/*
 * Gives the gas factor tests a CGasFactors that works on a temporary folder and a fake owner.
 * FakeMeterRun answers the calls of GasFactorsOwner from plain members, which tests may change
 * beforehand and inspect afterwards. The helpers of the fixture turn values into bytes for
 * ReadRegister and WriteRegister, by array and index or by a named register. restart() replaces
 * the object but leaves the folder and the run as they are, so settings survive only through the
 * files.
 */
#pragma once

#include "gasprops/ReferenceGases.h"
#include "gasprops/gasfactors/GasFactors.h"
#include "gasprops/gasfactors/OwnerUnits.h"
#include "gasprops/gasfactors/TableFiles.h"
#include "platform/Board.h"
#include "qdCommon/Files.h"
#include "support/Folders.h"

#include <gtest/gtest.h>

namespace qd::test {

/// A meter run that starts in customary units and knows the metric ones.
struct FakeMeterRun : GasFactorsOwner {
    // Leads to the base unit of a class: base = value * factor + offset. The offset is therefore
    // in base units, for temperatures in kelvin.
    struct Scale {
        std::string label;
        double factor;
        double offset = 0;
    };

    Identity identity{"\\Run1", 11, 20, 5};
    // Maps the owner's row numbers to unit class and code. Rows 65 to 69 start with code 0 and
    // receive the units of the loaded tables, so tests read them to see what was set.
    std::map<u8, Unit> rows{{2, gasunits::psia},
                            {5, gasunits::degF},
                            {8, gasunits::kgPerM3},
                            {9, gasunits::btuPerScf},
                            {10, gasunits::MJPerKg},
                            {34, {27, 0}},
                            {64, gasunits::gallonPerMcf},
                            {65, {2, 0}},
                            {66, {3, 0}},
                            {67, {32, 0}},
                            {68, {7, 0}},
                            {69, {8, 0}}};
    // Counts the notifications and is never reset, so a test compares it with the total since the
    // run was made, across restarts too.
    int changes = 0;
    std::vector<std::array<int, 3>> events;

    static Scale scaleOf(u8 unitClass, u8 code)
    {
        static const std::map<std::pair<u8, u8>, Scale> scales{
            {{2, 0}, {"kPa", 1}},
            {{2, 4}, {"psia", 6.894757}},
            {{2, 8}, {"MPa", 1000}},
            {{2, 9}, {"Pa", 0.001}},
            {{3, 0}, {"deg C", 1, 273.15}},
            {{3, 1}, {"deg F", 1 / 1.8, 459.67 / 1.8}},
            {{3, 3}, {"deg K", 1}},
            {{6, 0}, {"kg/m3", 1}},
            {{7, 0}, {"MJ/m3", 1}},
            {{7, 1}, {"Btu/SCF", 0.03725895}},
            {{7, 13}, {"kWh/m3", 3.6}},
            {{8, 0}, {"MJ/kg", 1}},
            {{8, 1}, {"Btu/lbm", 0.002326}},
            {{32, 0}, {"liter/m3", 1}},
            {{32, 1}, {"USgal/MCF", 0.1336806}},
        };
        // A unit that is not listed throws std::out_of_range, so the test fails instead of using
        // an invented factor. Class 27 of row 34, for one, has no entry.
        return scales.at({unitClass, code});
    }

    Identity OwnerIdentity() override { return identity; }
    void LoadOwnerUnits() override {}
    std::optional<Unit> OwnerUnit(u8 row) override { return rows.at(row); }
    void SetOwnerUnitCode(u8 row, u8 code) override { rows.at(row).code = code; }
    std::string OwnerUnitLabel(u8 row) override { return scaleOf(rows.at(row).unitClass, rows.at(row).code).label; }
    float ConvertOwnerUnits(float value, Unit from, Unit to) override
    {
        // Takes the class from the source for both scales; of the target only the code counts. For
        // 60 deg F to deg C: 60 / 1.8 + 255.372 = 288.706 K, less 273.15 gives 15.556.
        const Scale a = scaleOf(from.unitClass, from.code), b = scaleOf(from.unitClass, to.code);
        return static_cast<float>((value * a.factor + a.offset - b.offset) / b.factor);
    }
    void OnGasFactorsChanged() override { ++changes; }
    void LogGasFactorChange(u16 code, u8 oldValue, u8 newValue) override
    {
        events.push_back({code, oldValue, newValue});
    }
    double LiveSpeedOfSound() override { return 1400; }
};

class GasFactors : public testing::Test {
protected:
    // The members are complete when this body runs, so the first object already finds the folder,
    // the board and the run.
    GasFactors() { restart(); }

    // emplace() destroys the old object before it builds the new one, so two never work on the
    // same files at once. References from settings() or results() do not outlive it.
    void restart() { factors.emplace(run); }
    const GasFactorSettings& settings() const { return factors->Settings(); }
    const GasFactorResults& results() const { return factors->Results(); }

    /// For the settings that have no register.
    template <class Edit>
    void editConfig(Edit edit)
    {
        // The edit is made on a copy and reaches the gas factors only through the file, which is
        // why the restart has to follow the write.
        GasFactorSettings edited = settings();
        edit(edited);
        fileWriteTo("\\Run1\\GasFactor.cfg", bytesOf(edited), 3);
        restart();
    }

    // The conditions are fixed, so two calls with the same gas differ only by what the test
    // changed in between.
    int calculate(const GasComposition& gas) { return factors->Calculate(gas, 500, 70, 14.73f, 60, 0.99959f); }

    template <class T>
    T read(u8 array, u16 index)
    {
        // Starts from zero and ignores the returned byte count: a read that delivers nothing gives
        // 0 or an empty text. Tests that need the count call ReadRegister themselves.
        T value{};
        factors->ReadRegister(array, index, writableBytesOf(value));
        return value;
    }
    std::string readText(u8 array, u16 index) { return std::string(read<GasFactorText>(array, index).view()); }
    // The width of the value is the width of the write, so the helper has to suit the register:
    // one byte here, four for a float. The result is the number of bytes accepted, 0 for a
    // refusal.
    size_t writeByte(u8 array, u16 index, u8 value) { return factors->WriteRegister(array, index, bytesOf(value)); }
    size_t writeFloat(u8 array, u16 index, float value) { return factors->WriteRegister(array, index, bytesOf(value)); }
    /// The same, by the register's name.
    std::string readText(AppRegister reg) { return readText(reg.array, reg.index); }
    size_t writeByte(AppRegister reg, u8 value) { return writeByte(reg.array, reg.index, value); }
    size_t writeFloat(AppRegister reg, float value) { return writeFloat(reg.array, reg.index, value); }

    // The gas factors' registers, in the arrays of the meter run that owns them.
    static constexpr AppRegister compressibilityMethod{7, 0}; ///< u8
    static constexpr AppRegister heatingValueBasis{7, 3};     ///< u8
    static constexpr AppRegister selectedHeatingValue{7, 4};  ///< u8
    static constexpr AppRegister heatingValueSource{7, 18};   ///< u8, what the meter run takes
    static constexpr AppRegister enabled{7, 19};              ///< u8, 1 computes the gas factors
    static constexpr AppRegister setPressureUnit{7, 80};      ///< u8, of the tables
    static constexpr AppRegister setHeatingValueUnit{7, 83};  ///< u8, of the tables, by volume
    static constexpr AppRegister saturation{8, 8};            ///< f32, %, of water
    static constexpr AppRegister speedOfSound{8, 19};         ///< f32
    static constexpr AppRegister componentFile{9, 0};         ///< text
    static constexpr AppRegister tableName{9, 1};             ///< text
    static constexpr AppRegister temperatureUnit{9, 3};       ///< text
    static constexpr AppRegister tableFiles{9, 100};          ///< text, one a file
    static constexpr AppRegister componentFiles{9, 200};      ///< text, one a file
    // Passes the whole text object instead of just its characters, so even "site" counts as 65
    // bytes.
    size_t writeText(u16 index, GasFactorText text) { return factors->WriteRegister(9, index, bytesOf(text)); }

    // The order of these members matters: the board needs the folder's path, and the gas factors
    // need both the board and the run. Destruction goes the other way, so the gas factors end
    // while their owner still exists.
    TempFolder folder;
    Board device{{.root = folder.path(), .speed = BoardOptions::stepped}};
    FakeMeterRun run;
    std::optional<CGasFactors> factors;
};

} // namespace qd::test
