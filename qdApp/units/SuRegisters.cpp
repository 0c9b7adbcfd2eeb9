/*
 * Offers the app's units table to register readers and writers, both as columns with one field per
 * register and as a single binary block. Writes to codes and flags end in setters that take the
 * app's lock, store the row, count the write in tableWrites_ and pass the old row to
 * FollowUnitsRow. A new class or code is checked against the unit table before it is stored. The
 * column setters save the units file themselves, while the block writer leaves that to others.
 * GetRegisterUnits goes the other way, from a register to the units row that its description
 * names.
 */
#include "framework/RegisterTable.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Text.h"
#include "units/BuiltInUnits.h"
#include "units/SuBaseApp.h"
#include "units/UnitTable.h"
#include "units/UnitsFile.h"
#include "units/UnitsRegisters.h"

#include <algorithm>
#include <fmt/core.h>
#include <utility>

namespace qd {

namespace {

/// A field of the flags word, moved down by `shift`. The switches stay in place: 8192 turns the prefix on.
RegisterArray flagsColumn(u32 array, std::string name, u16 mask, int shift = 0)
{
    // With the prefix code's mask 0x1F00 and shift 8, flags 0x2400 read as 4, and writing 1 makes
    // them 0x2100. Switches have no shift, so they read as 0 or their bit's full value, and
    // writing 1 to the prefix switch turns it off.
    return registerColumn<u16>(
        array, anyReg(std::move(name))
                   .reads([=](cSuBaseApp& app, u32 row) { return (app.GetUnitsRow(row).flags & mask) >> shift; })
                   .writes([=](cSuBaseApp& app, u32 row, u16 value) {
                       // SetUnitFlags drops bits outside the mask, so too large a code cannot
                       // spill into a neighbouring field: prefix code 33 is stored as 1.
                       app.SetUnitFlags(row, mask, static_cast<u16>(value << shift));
                   }));
}

/// The n of "units row n", the unit that the register pages give such a register.
std::optional<u32> unitsRowOf(const RegisterRow& row)
{
    constexpr std::string_view prefix = "units row ";
    const std::string_view unit = row.unit();
    if (!unit.starts_with(prefix))
        return std::nullopt;
    std::string_view digits = unit.substr(prefix.size());
    const auto number = takeInteger(digits, 10);
    // Text left after the number, as in "units row 12a", voids the whole unit instead of yielding
    // 12.
    return number && digits.empty() && *number >= 0 ? std::optional(static_cast<u32>(*number)) : std::nullopt;
}

} // namespace

std::vector<RegisterArray> cSuBaseApp::UnitsArrays()
{
    const auto label = [](cSuBaseApp& app, u32 row) { return app.GetUnitLabel(row, app.IsGaugeRow(row)); };
    const auto code = [](cSuBaseApp& app, u32 row) { return app.GetUnitsRow(row).unitCode; };
    // Labels and their addresses are derived from other data and so have no write side; the
    // command column has no read side.
    return {
        registerColumn<RegText>(UnitsArray::labels, anyReg("Unit label of a units row").reads(label)),
        registerColumn<RegText>(UnitsArray::labelAddresses,
                                anyReg("Address of the unit label").reads(&cSuBaseApp::GetUnitLabelAddress)),
        registerColumn<u8>(UnitsArray::codes, anyReg("Unit code").reads(code).writes(&cSuBaseApp::SetUnitCode)),
        flagsColumn(UnitsArray::prefixOn, "Prefix on (8192)", UnitFlag::preMultiplierOn),
        flagsColumn(UnitsArray::prefixCode, "Prefix code", UnitFlag::preMultiplier, UnitFlag::preMultiplierShift),
        flagsColumn(UnitsArray::pulsesFirst, "Pulses first (128)", UnitFlag::pulsesFirst),
        flagsColumn(UnitsArray::perPulse, "Per pulse (64)", UnitFlag::perPulse),
        flagsColumn(UnitsArray::timeBaseOn, "Time base on (32)", UnitFlag::postMultiplierOn),
        flagsColumn(UnitsArray::timeBaseCode, "Time base code", UnitFlag::postMultiplier),
        registerColumn<u8>(
            UnitsArray::command,
            anyReg("Units command: 0 save, 1 save and reset data, 2 dump").writes(&cSuBaseApp::ExecUnitsCommand)),
    };
}

RegisterArray cSuBaseApp::UnitsBlockArray(u16 rows)
{
    const auto read = [rows](cSuBaseApp& app, Bytes to) { return app.ReadUnitsBlock(to, rows, rows); };
    const auto write = [rows](cSuBaseApp& app, ConstBytes from) { return app.WriteUnitsBlock(from, rows); };
    return {UnitsArray::table,
            "Units table",
            RegTypeRECORD,
            unitsBlockSize(rows),
            {anyReg("Units table").readsBytes(read).writesBytes(write)}};
}

std::optional<UnitsRow> cSuBaseApp::GetRegisterUnits(u32 array, u32 index)
{
    const RegisterArray* const registers = Registers().find(array);
    if (!registers)
        return std::nullopt;
    for (const RegisterRow* row : registers->rows()) {
        // The first test keeps the unsigned subtraction from wrapping, and subtracting avoids the
        // overflow that first plus count could have.
        if (index < row->first() || index - row->first() >= row->count())
            continue;
        const auto unitsRow = unitsRowOf(*row);
        // The lock spans both the size check and the copy of the row, so the caller gets a
        // consistent row and needs no lock to use it.
        const AppLock lock(*this);
        if (!unitsRow || *unitsRow >= rows_.size())
            return std::nullopt;
        return rows_[*unitsRow];
    }
    return std::nullopt;
}

std::string cSuBaseApp::GetUnitLabel(u32 row, bool gauge) const
{
    if (row >= rows_.size())
        return {};
    const std::string label = unitTable().MakeLabel(classOf(rows_[row]), unitOf(rows_[row]));
    // An empty label means an unknown unit and must stay empty, not turn into a lone "g".
    // Otherwise "psia" becomes "psig", and "kPa" becomes "kPag".
    if (!gauge || label.empty())
        return label;
    return label == "psia" ? "psig" : label + "g";
}

std::string cSuBaseApp::GetUnitLabelAddress(u32 row) const
{
    return formatDottedAddress(UnitsRegister::label.next(row).in(Slot()));
}

std::optional<std::string> cSuBaseApp::RefusedUnit(u32, const UnitsRow& to)
{
    // Class and code are what is checked here; flags pass unexamined. An empty result means that
    // the unit is accepted.
    if (unitTable().HasUnit(classOf(to), to.unitCode))
        return std::nullopt;
    return fmt::format("class {} has no unit {}", to.unitClass, to.unitCode);
}

bool cSuBaseApp::Refuses(u32 row, const UnitsRow& to)
{
    const auto reason = RefusedUnit(row, to);
    if (reason)
        writeSystemLog(fmt::format("App {}: units row {} not changed: {}", Slot(), row, *reason));
    return reason.has_value();
}

bool cSuBaseApp::SetUnitCode(u32 row, u8 code)
{
    const AppLock lock(*this);
    // A row beyond the table is ignored and still reported as success; false is kept for a refused
    // unit.
    if (row >= rows_.size())
        return true;
    // The new code is tried on a copy, so a refusal leaves the live row as it was.
    UnitsRow changed = rows_[row];
    changed.unitCode = code;
    if (Refuses(row, changed))
        return false;
    if (rows_[row].unitCode != code) {
        // The row is replaced before the two notifications, so they find the new unit in the
        // table, while the old one is passed along. Writing the same code again skips them but
        // still saves.
        const UnitsRow before = std::exchange(rows_[row], changed);
        ++tableWrites_;
        FollowUnitsRow(row, before);
        OnUnitCodeChanged(row, code);
    }
    SaveUnitsFile(true);
    return true;
}

bool cSuBaseApp::SetUnitFlags(u32 row, u16 mask, u16 flags)
{
    const AppLock lock(*this);
    if (row >= rows_.size())
        return true;
    const UnitsRow before = rows_[row];
    rows_[row].flags = static_cast<u16>((before.flags & ~mask) | (flags & mask));
    // Unlike SetUnitCode, this counts a write even if the flags stay equal; FollowUnitsRow is
    // still reserved for real changes.
    ++tableWrites_;
    if (rows_[row].flags != before.flags)
        FollowUnitsRow(row, before);
    SaveUnitsFile(true);
    return true;
}

u32 cSuBaseApp::ReadUnitsBlock(Bytes to, u16 capacity, u16 count) const
{
    if (to.size() < unitsBlockSize(capacity) || count > capacity)
        return 0;
    store(to, UnitsBlockHeader{.headerLength = sizeof(UnitsBlockHeader),
                               .format = UnitsBlockHeader::knownFormat,
                               .capacity = capacity,
                               .rowCount = count,
                               .tableVersion = unitTable().Header().version.version,
                               .programTableVersion = unitTabVersion.version,
                               .rowSize = sizeof(UnitsRow)});
    // Rows from `count` up to the capacity are filled with empty ones, so no stale bytes of the
    // buffer go out with the block.
    for (u16 row = 0; row < capacity; ++row)
        store(to, row < count ? GetUnitsRow(row) : UnitsRow{}, unitsBlockSize(row));
    return unitsBlockSize(capacity);
}

u32 cSuBaseApp::WriteUnitsBlock(ConstBytes block, u16 maximumRows)
{
    const AppLock lock(*this);
    const auto header = load<UnitsBlockHeader>(block);
    // The smallest of the three limits bounds both the reads from the block and the row indexes
    // below.
    const size_t count = std::min<size_t>({maximumRows, header.rowCount, rows_.size()});
    const size_t rowSize = header.rowSize == UnitsBlockHeader::shortRowSize ? header.rowSize : sizeof(UnitsRow);
    if (header.format != UnitsBlockHeader::knownFormat || block.size() < sizeof header + count * rowSize)
        return 0;

    // Starting from the current rows matters for the short row size: the bytes that a short row
    // lacks keep their present values.
    std::vector<UnitsRow> sent(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(count));
    for (size_t row = 0; row < count; ++row) {
        copyBytes(writableBytesOf(sent[row]).first(rowSize), block.subspan(sizeof header + row * rowSize, rowSize));
        // Rows sent back unchanged are not checked, so an old row with a unit that the table lacks
        // does not block the rest. One refusal returns before anything is stored, which makes the
        // write all or nothing.
        if (!std::ranges::equal(bytesOf(sent[row]), bytesOf(rows_[row])) && Refuses(static_cast<u32>(row), sent[row]))
            return 0;
    }
    std::array<bool, unitsRowCount> changed{};
    for (size_t row = 0; row < count; ++row) {
        changed[row] = !std::ranges::equal(bytesOf(sent[row]), bytesOf(rows_[row]));
        if (changed[row]) {
            const UnitsRow before = std::exchange(rows_[row], sent[row]);
            ++tableWrites_;
            FollowUnitsRow(static_cast<u32>(row), before);
        }
    }
    // Called once, after the last row is stored, so the receiver sees the complete new table.
    if (std::ranges::count(changed, true) > 0)
        OnUnitRowsChanged(changed);
    return static_cast<u32>(std::min(block.size(), sizeof header + unitsBlockSize(maximumRows)));
}

} // namespace qd
