/*
 * Loads, saves and dumps an app's units table and passes changes of it on. Files are decoded
 * completely before the table is replaced, so a bad one leaves the old table in force. The table
 * and its write counter change together under the app's lock.
 */
#include "units/SuBaseApp.h"

#include "qdCommon/Files.h"
#include "units/UnitTable.h"
#include "units/UnitsFile.h"

#include <algorithm>
#include <fmt/core.h>
#include <utility>

namespace qd {

cSuBaseApp::cSuBaseApp(const AppSetup& setup) : CqdBaseApp(setup)
{
    unitTable().EnsureLoaded();
}

bool cSuBaseApp::InitDirectories()
{
    const bool restored = CqdBaseApp::InitDirectories();
    if (restored)
        restoreFromCold(unitsFolder, Subdirectories::Include);
    return restored;
}

void cSuBaseApp::OnInputSourceChanged(u32 input)
{
    using namespace CommonUnitsRow;
    // Inputs 0, 1 and 2 in this order; others have no units row here.
    constexpr u8 rowOfInput[] = {staticPressure, differentialPressure, temperature};
    if (HasUnitsTable() && input < std::size(rowOfInput))
        PushUnitsToSource(rowOfInput[input]);
}

bool cSuBaseApp::ReadUnitsFile(std::string_view name, bool notify)
{
    const auto file = fileReadAll(MakeAppPath(name));
    const auto table = file ? decodeUnitsFile(*file) : std::nullopt;
    if (!table)
        return false;
    const AppLock lock(*this);
    const auto previous = std::exchange(rows_, std::vector(table->begin(), table->end()));
    ++tableWrites_;
    if (!notify)
        return true;
    // Compares only rows that both tables have. They follow before `OnUnitsTableReplaced`, which
    // thus sees them adjusted.
    for (u32 row = 0; row < std::min(previous.size(), rows_.size()); ++row)
        if (!std::ranges::equal(bytesOf(previous[row]), bytesOf(rows_[row])))
            FollowUnitsRow(row, previous[row]);
    OnUnitsTableReplaced(previous);
    return true;
}

void cSuBaseApp::LoadUnitsFile(std::string_view name, bool notify)
{
    if (ReadUnitsFile(name, notify))
        return;
    const AppLock lock(*this);
    const UnitsTable table = GetDefaultUnitsTable();
    rows_.assign(table.begin(), table.end());
    ++tableWrites_;
    // Takes the lock a second time, so `AppLock` has to be re-entrant.
    SaveUnitsFile(false);
}

bool cSuBaseApp::WriteUnitsFile(std::string_view name, std::span<const UnitsRow> rows) const
{
    return fileReplace(MakeAppPath(name), encodeUnitsFile(rows));
}

bool cSuBaseApp::SaveUnitsFile(bool notify)
{
    const AppLock lock(*this);
    if (notify)
        ResetData();
    // Without a table nothing is written and the answer is false, though `ResetData` may have run.
    return HasUnitsTable() && SaveUnitsTable();
}

bool cSuBaseApp::DumpUnitsTable() const
{
    constexpr size_t dumpedRows = 70;
    const AppLock lock(*this);
    std::string text;
    // Stops at 70 rows, or earlier for a shorter table.
    for (const UnitsRow& row : std::span(rows_).first(std::min(dumpedRows, rows_.size())))
        text += fmt::format("GRP={},{},{},{:x}\r\n", row.row, row.unitClass, row.unitCode, u16{row.flags});
    return fileReplace(suUnitsFilePath("SuTemp.txt"), bytesOfText(text));
}

void cSuBaseApp::ExecUnitsCommand(UnitsCommand command)
{
    if (command == UnitsCommand::Dump)
        DumpUnitsTable();
    else if (command == UnitsCommand::Save || command == UnitsCommand::SaveAndNotify)
        SaveUnitsFile(command == UnitsCommand::SaveAndNotify);
}

} // namespace qd
