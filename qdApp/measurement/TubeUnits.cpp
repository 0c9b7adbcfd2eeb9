/*
 * Carries changes of a run's units to the devices that measure its inputs and to its gas factors.
 * A changed row reaches PushUnitCode, which finds the input's current source and writes the unit
 * there, whether the change came as a block of rows, a single code or a line of text. In the other
 * direction, an adapter lets the gas factors read and edit the units table, log and query the run
 * through callbacks. CreateGasFactors has to come before UpdateGasFactors, which uses the pointer
 * unchecked, whereas SpeedOfSoundIn and the unit handlers accept a run without gas factors.
 */
#include "measurement/TubeApp.h"

#include "devices/transmitters/JmtRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "gasprops/gasfactors/GasFactors.h"
#include "io/IoRegisters.h"
#include "qdCommon/Text.h"

#include <utility>

/// \file
/// What ties a run's units table to the devices that measure its inputs, and to its gas factors.

namespace qd {
namespace {

/// An input whose source is told the unit of a row, so that it delivers in that unit.
struct PushedUnit {
    u8 row;
    TubeInput input;
    AppRegister onboardUnit;
};

// PushUnitCode and OnUnitRowsChanged both go by this table; a row that is not listed here is sent
// to no source.
constexpr PushedUnit pushedUnits[] = {
    {CommonUnitsRow::temperature, TubeInput::Temperature, IoRegister::temperatureUnit},
    {CommonUnitsRow::differentialPressure, TubeInput::Primary, IoRegister::dpUnit},
    {CommonUnitsRow::staticPressure, TubeInput::Pressure, IoRegister::pressureUnit},
};

const PushedUnit* findPushedUnit(u32 row)
{
    for (const PushedUnit& pushed : pushedUnits)
        if (pushed.row == row)
            return &pushed;
    return nullptr;
}

void sendUnit(RegAddr to, const UnitsRow& row)
{
    // Sends the bytes from unitCode to the end of the struct, so the layout of UnitsRow is part of
    // what the receiving register gets. Moving or adding a field changes the write.
    writeRegister(to, bytesOf(row).subspan(offsetof(UnitsRow, unitCode)));
}

/// "5,3,0,2000": row, class, code and flags, the last in hexadecimal, with any one character between them.
std::optional<UnitsRow> scanUnitsRow(std::string_view text, size_t rowCount)
{
    u64 fields[4];
    for (u64& field : fields) {
        const bool isLast = &field == std::end(fields) - 1;
        const auto number = takeInteger(text, isLast ? 16 : 10);
        // A separator must follow each of the first three numbers; without this test,
        // remove_prefix(1) below would run past the end of the text. For "5,3,0,2000" the fields
        // become 5, 3, 0 and 0x2000, which is 8192.
        if (!number || (!isLast && text.empty()))
            return std::nullopt;
        field = static_cast<u64>(*number);
        text.remove_prefix(isLast ? 0 : 1);
    }
    const auto [row, unitClass, code, flags] = fields;
    // The row is later used to address the table, so it is bounded here, before the casts narrow
    // it to a byte. The class is held to the same bound.
    if (row >= rowCount || unitClass >= rowCount)
        return std::nullopt;
    return makeUnitsRow(static_cast<u8>(row), static_cast<UnitClass>(unitClass), static_cast<u8>(code),
                        static_cast<u16>(flags));
}

/// What the gas factors hold in the run's units follows a change of them that is saved.
void followUnits(CGasFactors* factors)
{
    if (factors)
        factors->FollowOwnerUnits();
}

/// What an event tells of a row: its number, unit code and flags.
EventValue eventValueOf(const UnitsRow& row)
{
    // Row in bits 0 to 7, code in 8 to 15, flags from 16 up: row 5 with code 2 and flags 0x2000
    // gives 0x20000205.
    return u32{row.row} | u32{row.unitCode} << 8 | u32{u16{row.flags}} << 16;
}

} // namespace

void CtubeApp::NoteUnitsRowChange(u32 row, const UnitsRow& before)
{
    // Reads the new state from the table, so the edit must already be stored when this is called;
    // `before` has to be copied ahead of it.
    unitsChanges_.emplace_back(before, GetUnitsRow(row));
}

void CtubeApp::LogUnitsChanges()
{
    for (const auto& [before, after] : unitsChanges_)
        LogRegisterChange(TubeEvent::UnitsRow, eventValueOf(before), eventValueOf(after));
}

void CtubeApp::OnUnitRowsChanged(std::span<const bool> changed)
{
    // `changed` is indexed by row number and must reach the highest row in pushedUnits.
    for (const PushedUnit& pushed : pushedUnits)
        if (changed[pushed.row])
            PushUnitsToSource(pushed.row);
    UpdateUnitFactors();
    // The file is written before the gas factors follow, because their owner interface can load
    // the units back from it.
    SaveUnitsFile(true);
    followUnits(gasFactors_.get());
}

void CtubeApp::OnUnitCodeChanged(u32 row, u8)
{
    // The code passed in is ignored: the row is read back from the table, which must hold the new
    // code by now.
    PushUnitsToSource(row);
    followUnits(gasFactors_.get());
}

// Takes the unit as an argument instead of reading the table, which lets ParseUnitsRow send a row
// before storing it, or without storing it at all. An input whose source is neither onboard analog
// nor a transmitter register gets nothing.
void CtubeApp::PushUnitCode(u32 row, const UnitsRow& unit)
{
    const PushedUnit* const pushed = findPushedUnit(row);
    if (!pushed)
        return;
    const RegAddr source = InputSource(pushed->input);
    if (InputIsOnboardAnalog(pushed->input))
        sendUnit(pushed->onboardUnit.in(findAppOfType(AppType::Io)), unit);
    else if (InputIsJmtRegister(pushed->input))
        // The units of a transmitter's values lie at the indexes of the values themselves.
        sendUnit(TransmitterRegister::valueUnits.next(source.index).in(source.app), unit);
}

void CtubeApp::PushUnitsToSource(u32 row)
{
    if (HasUnitsTable())
        PushUnitCode(row, GetUnitsRow(row));
}

// Applies one line of text to the table and returns the size of a row, or 0 if the line is
// refused, in which case nothing has been sent or stored. `quiet` suppresses the push to the
// source. The gauge pressure row skips the Refuses check and is not stored from the text.
u32 CtubeApp::ParseUnitsRow(std::string_view text, bool quiet)
{
    constexpr u8 gaugePressureRow = 54, kFactorRow = 58;
    constexpr OwnRegister kFactorKind{30, 0};

    const auto parsed = scanUnitsRow(text, GetUnitsTable().size());
    // A line is refused for what a block of rows would be: a unit that its class lacks, or a class that the row's
    // settings cannot follow.
    if (!parsed || (parsed->row != gaugePressureRow && Refuses(parsed->row, *parsed)))
        return 0;
    if (!quiet)
        PushUnitCode(parsed->row, *parsed);
    if (parsed->row != gaugePressureRow) {
        // Copied before the edit, since FollowUnitsRow needs the old row and the table no longer
        // has it afterwards.
        const UnitsRow before = GetUnitsRow(parsed->row);
        EditUnitsRow(parsed->row, [&parsed](UnitsRow& row) { row = *parsed; });
        FollowUnitsRow(parsed->row, before);
    }

    // The flag is cleared after the row is stored, or the flags from the text would bring it back.
    // A linear run does this for the K-factor row alone and not when quiet; a Coriolis run does it
    // for whichever row was parsed.
    const bool linearKFactor = GetType() == AppType::LinearRun && parsed->row == kFactorRow && !quiet;
    if (linearKFactor || GetType() == AppType::CoriolisRun)
        EditUnitsRow(parsed->row, [](UnitsRow& row) { row.flags &= static_cast<u16>(~UnitFlag::pulsesFirst); });
    if (linearKFactor)
        WriteOwn(kFactorKind, u8{0});
    return sizeof(UnitsRow);
}

// Owns the gas factors and answers their callbacks from the run. It keeps a reference to the run,
// so neither it nor the factors may be used after the run is gone.
class TubeGasFactorsOwner final : public GasFactorsOwner {
public:
    explicit TubeGasFactorsOwner(CtubeApp& run) : run_(run), factors_(*this) {}
    CGasFactors& factors() { return factors_; }

    Identity OwnerIdentity() override
    {
        return {run_.AppDir(), run_.Slot(), static_cast<u8>(run_.GetType()), run_.GetVersion()};
    }
    void LoadOwnerUnits() override { run_.LoadUnitsFile(); }
    std::optional<Unit> OwnerUnit(u8 row) override
    {
        if (!run_.HasUnitsRow(row))
            return std::nullopt;
        const UnitsRow found = run_.GetUnitsRow(row);
        return Unit{found.unitClass, found.unitCode, found.flags};
    }
    void SetOwnerUnitCode(u8 row, u8 code) override
    {
        run_.EditUnitsRow(row, [code](UnitsRow& found) { found.unitCode = code; });
    }
    std::string OwnerUnitLabel(u8 row) override { return run_.GetUnitLabel(row); }
    float ConvertOwnerUnits(float value, Unit from, Unit to) override
    {
        return cSuBaseApp::ConvertUnits(value, UnitClass{from.unitClass}, {from.code, from.flags}, {to.code, to.flags});
    }
    void OnGasFactorsChanged() override { run_.data_.calc.analysisChanged = 1; }
    void LogGasFactorChange(u16 eventCode, u8 oldValue, u8 newValue) override
    {
        run_.LogRegisterChange(TubeEvent{eventCode}, oldValue, newValue);
    }
    double LiveSpeedOfSound() override { return run_.ComputeSpeedOfSound(); }

private:
    // Declared ahead of factors_, so the reference is already bound when the constructor of the
    // factors receives this owner.
    CtubeApp& run_;
    CGasFactors factors_;
};

bool CtubeApp::UpdateGasFactors(GasAnalysis& analysis, float pressure, float temperature, bool gasChanged)
{
    // Calculation is skipped while the gas is unchanged and no request is pending; the result
    // tells the caller whether new factors were calculated.
    if (!gasChanged && !gasFactors_->RecalculationRequested())
        return false;
    const TubeCalcSettings& settings = config_.calc;
    gasFactors_->Calculate(compositionOf(analysis), pressure, temperature, settings.basePressure,
                           settings.baseTemperature, settings.airCompressibility);
    return true;
}

double CtubeApp::SpeedOfSoundIn(GasAnalysis& analysis)
{
    if (!gasFactors_ || !gasFactors_->SpeedOfSoundEnabled())
        return 0;
    // Temperature comes before pressure here, the reverse of the order in Calculate above. All
    // four are plain numbers, so a swap would compile.
    return gasFactors_->SpeedOfSound(config_.calc.baseTemperature, config_.calc.basePressure, data_.temperature.asRead,
                                     data_.pressure.asRead, compositionOf(analysis));
}

void CtubeApp::CreateGasFactors()
{
    const auto owner = std::make_shared<TubeGasFactorsOwner>(*this);
    // The aliasing constructor points at the factors but shares ownership of the whole adapter, so
    // the adapter lives as long as any copy of this pointer.
    gasFactors_ = std::shared_ptr<CGasFactors>(owner, &owner->factors());
}

} // namespace qd
