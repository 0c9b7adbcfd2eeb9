#pragma once

#include "framework/BaseApp.h"
#include "units/Units.h"

#include <cstring>

namespace qd {

/// Gives an app a table of the units in which it reports its quantities, a row for each, and converts between these
/// and any others. An app that never loads a table has none, and can still convert between explicit units.
///
/// The table is guarded by the app's lock. Loading, saving and the setters take it; whoever reads rows or converts
/// holds it already. Conversions neither allocate nor touch a file. A row beyond the table is a unit of no class.
class cSuBaseApp : public CqdBaseApp {
public:
    static constexpr std::string_view unitsFileName = "Default.usf";

    explicit cSuBaseApp(const AppSetup& setup);
    explicit cSuBaseApp(bool appThreadsEnabled) : CqdBaseApp(appThreadsEnabled) {}

    bool InitDirectories() override;
    std::span<const UnitsRow> GetUnitsTable() override { return rows_; }
    void OnInputSourceChanged(u32 input) override;
    /// Of a register whose row in `Registers()` is in the unit of a units row, that row. Nothing for registers of
    /// fixed units, of several rows, or of none, and for an app without a table.
    std::optional<UnitsRow> GetRegisterUnits(u32 array, u32 index) override;

    // The table and its file, which lies in the app's directory.

    bool HasUnitsTable() const { return !rows_.empty(); }
    UnitsRow GetUnitsRow(u32 row) const { return row < rows_.size() ? rows_[row] : UnitsRow{}; }
    bool HasUnitsRow(u32 row) const { return row < rows_.size(); }
    /// Changes a row without saving it or telling anybody: `edit(UnitsRow&)`. False, and no call, beyond the table.
    template <class Edit>
    bool EditUnitsRow(u32 row, Edit&& edit)
    {
        if (row >= rows_.size())
            return false;
        const UnitsRow before = rows_[row];
        edit(rows_[row]);
        tableWrites_ += std::memcmp(&before, &rows_[row], sizeof before) != 0 ? 1 : 0;
        return true;
    }
    /// Moves at every write into the table (an edit, at every one that changed a byte), and never otherwise: a table
    /// whose count is the one of an earlier look is the table seen then, and need not be read again to know it.
    u64 UnitsTableWrites() const { return tableWrites_; }

    /// With `notify`, ends in `OnUnitsTableReplaced`. False, and no change, for a file that is missing or damaged.
    bool ReadUnitsFile(std::string_view name, bool notify);
    /// Falls back on `GetDefaultUnitsTable` and saves that. Call it from `Initialize` if the class overrides that.
    void LoadUnitsFile(std::string_view name = unitsFileName, bool notify = false);
    bool WriteUnitsFile(std::string_view name, std::span<const UnitsRow> rows) const;
    /// With `notify`, `ResetData` comes first, so that an app which saves its files together saves the table with
    /// the data that a change of units empties.
    bool SaveUnitsFile(bool notify);
    /// Writes "SuTemp.txt".
    bool DumpUnitsTable() const;

    enum class UnitsCommand : u8 { Save, SaveAndNotify, Dump };
    void ExecUnitsCommand(UnitsCommand command);

    // Registers.

    /// Arrays 11, 12 and 16 to 23, indexed by row: `RegisterMap(RegisterMap(base, UnitsArrays()), {own arrays})`.
    static std::vector<RegisterArray> UnitsArrays();
    /// Array 26: that many rows as one record.
    static RegisterArray UnitsBlockArray(u16 rows);

    /// The gauge form of "psia" is "psig"; any other label gains a "g".
    std::string GetUnitLabel(u32 row, bool gauge = false) const;
    std::string GetUnitLabelAddress(u32 row) const;

    /// Both run `ResetData` and save the table, even when nothing changed. `mask` is one of `UnitFlag`. False, with
    /// the reason in the system log, for a unit that `RefusedUnit` turns away.
    bool SetUnitCode(u32 row, u8 code);
    bool SetUnitFlags(u32 row, u16 mask, u16 flags);

    /// The bytes of a block of `capacity` rows, of which `count` are filled; 0 when it does not fit.
    u32 ReadUnitsBlock(Bytes to, u16 capacity, u16 count) const;
    /// 0 for a block of another format, or one that is shorter than it says, and for one with a row that
    /// `RefusedUnit` turns away. Tells `OnUnitRowsChanged`; saves nothing.
    u32 WriteUnitsBlock(ConstBytes block, u16 maximumRows);

    // Conversions. Between equal units the value comes back bit for bit.

    static float ConvertUnits(float value, UnitClass unitClass, Unit from, Unit to);
    static float Convert(float value, UnitClass unitClass, Unit from, Unit to)
    {
        return ConvertUnits(value, unitClass, from, to);
    }
    float ConvertFromRow(float value, u32 row, Unit to) const;
    float ConvertRowToRow(float value, u32 fromRow, u32 toRow) const;
    float ConvertToRow(float value, UnitClass unitClass, Unit from, u32 toRow) const;
    static float ConvertToRowEntry(float value, Unit from, const UnitsRow& to);
    /// Between two rates, by way of the first row's internal unit per hour. The second row's class does not count.
    float RowConversionFactor(u32 fromRow, u32 toRow) const;

    /// Heating values and densities are in the units of their rows in `CommonUnitsRow`.
    float ConvertEnergyFromVolume(float heatingValue, float volume, u32 volumeRow, const UnitsRow& to) const;
    float ConvertEnergyFromMass(float heatingValue, float mass, u32 massRow, const UnitsRow& to) const;
    float ConvertEnergyRateFromVolume(float heatingValue, float volumeRate, u32 volumeRow, const UnitsRow& to) const;
    float ConvertEnergyRateFromMass(float heatingValue, float massRate, u32 massRow, const UnitsRow& to) const;
    float ConvertMassRateFromVolumeRate(float volumeRate, u32 volumeRow, u32 toRow, float density) const;

    /// The density counts only for a heating value that is by mass.
    static float ConvertHeatingValueToVolume(float heatingValue, bool byMass, u8 code, u8 toCode, float density,
                                             u8 densityCode);
    /// The density of a gas by the gas law.
    static float ConvertDensity(float temperature, u8 temperatureCode, float pressure, u8 pressureCode, u8 toCode,
                                float relativeDensity, float compressibility);

protected:
    // How a class learns of changes. All are called under the lock.

    /// `previous` is empty when there was no table.
    virtual void OnUnitsTableReplaced(std::span<const UnitsRow> /*previous*/) {}
    virtual void ApplyUnits() {}
    /// A mark for each row of the table.
    virtual void OnUnitRowsChanged(std::span<const bool> /*changed*/) {}
    virtual void OnUnitCodeChanged(u32 /*row*/, u8 /*code*/) {}
    virtual void PushUnitsToSource(u32 /*row*/) {}
    virtual UnitsTable GetDefaultUnitsTable() const { return DefaultUnitsTable; }
    /// True for the rows that array 11 labels in their gauge form.
    virtual bool IsGaugeRow(u32 /*row*/) const { return false; }

    /// Why the row may not become `to`, or nothing: by default a unit that its class does not have.
    virtual std::optional<std::string> RefusedUnit(u32 row, const UnitsRow& to);
    /// The row has just become what it is from `before`: what the app keeps in its unit follows, so that it means
    /// what it meant. Before `OnUnitCodeChanged`, `OnUnitRowsChanged` and the save.
    virtual void FollowUnitsRow(u32 /*row*/, const UnitsRow& /*before*/) {}
    /// Logs the reason when `RefusedUnit` gives one.
    bool Refuses(u32 row, const UnitsRow& to);
    /// Puts the table on the flash: by default "Default.usf" alone.
    virtual bool SaveUnitsTable() { return WriteUnitsFile(unitsFileName, rows_); }

private:
    float ConvertProduct(float perUnit, u32 perUnitRow, float amount, u32 amountRow, u16 amountFlags,
                         const UnitsRow& to) const;

    std::vector<UnitsRow> rows_;
    u64 tableWrites_ = 0;
};

/// What every app derives from, and the class of the root.
class CqdApp : public cSuBaseApp {
public:
    using cSuBaseApp::cSuBaseApp;
};

struct AppCatalog;
/// The root and the units conversion app.
void addUnitsApps(AppCatalog& catalog);

} // namespace qd
