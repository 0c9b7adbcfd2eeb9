/*
 * Serves the pad controller's registers: one array of text and four of bytes, addresses, floats
 * and words. Those four look up a row by array and field and share one read and one write path,
 * which find the bytes in the settings or in a table entry. An index splits into entry and field,
 * so 211 is field 11 of entry 2. A write copies the bytes, marks the file for saving and reports
 * the change, while a new table size goes through a resize under the table lock. Writes only flag
 * a web refresh, which is sent after the unlock.
 */
#include "control/pad/PadApp.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "system/SystemRegisters.h"

#include <algorithm>
#include <cstring>

namespace qd {

using namespace pad;

namespace {

using App = CpadctlApp;

/// What a register belongs to: the app, or well, group or log entry n of the index n x 100 + field.
enum class Item : u8 { App, Well, Group, Log };

/// How a write is taken. A change logs only what it changes; a store logs every write.
enum class Write : u8 { ReadOnly, Change, Store, Resize, ClearLog, Application };

/// The described registers, whose position is their event code. A row names field `first` of the app, or of every
/// well, group or log entry. Rows 30, 39 and 40 name registers that do not exist, and the hold address of a well has
/// no row, so its writes are not logged.
struct Description {
    // Reported as it stands, with the letter n; the index that goes with it tells which entry is
    // meant.
    std::string_view name;
    u8 array;
    u8 first;
};

// clang-format off
constexpr Description descriptions[] = {
    {"Padctl Enable Application", 1, 0},        {"Padctl Well Size", 1, 1},
    {"Padctl Group Size", 1, 2},                {"Padctl Log Size", 1, 3},
    {"Padctl Clear Log", 1, 4},                 {"Padctl Well n Enable", 1, 10},
    {"Padctl Well n Group", 1, 11},             {"Padctl Well n Application", 1, 12},
    {"Padctl Well n Open", 1, 13},              {"Padctl Well n Ready", 1, 14},
    {"Padctl Well n Hold", 1, 15},              {"Padctl Well n Meas", 1, 16},
    {"Padctl Well n SubSched ", 1, 17},         {"Padctl Group n Enable", 1, 20},
    {"Padctl Group n Status", 1, 21},           {"Padctl Group n Schedule Algorithm", 1, 22},
    {"Padctl Group n Sub", 1, 23},              {"Padctl Group n Hold Action", 1, 24},
    {"Padctl Group n Shutdown Action", 1, 25},  {"Padctl Group n Restart Action", 1, 26},
    {"Padctl Group n Ready", 1, 27},            {"Padctl Group n Release", 1, 28},
    {"Padctl Group n Max Wells Open", 1, 29},   {"Padctl Group n Current Wells Open", 1, 30},
    {"Padctl Group n Next Well to Open", 1, 31}, {"Padctl Log n Reason", 1, 40},
    {"Padctl Log n Well", 1, 41},               {"Padctl Log n Group", 1, 42},
    {"Padctl Well n Adr Open", 2, 0},           {"Padctl Well n Adr Ready", 2, 1},
    {"Padctl Well n Adr Hold", 2, 2},           {"Padctl Well n Adr Close", 2, 3},
    {"Padctl Group n Adr Hold", 2, 10},         {"Padctl Group n Adr Shutdown", 2, 11},
    {"Padctl Group n Adr Restart", 2, 12},      {"Padctl Group n Hold Value", 3, 0},
    {"Padctl Group n Hold Limit", 3, 1},        {"Padctl Group n Shutdown Value", 3, 2},
    {"Padctl Group n Shutdown Limit", 3, 3},    {"Padctl Group n Hold Old", 3, 4},
    {"Padctl Group n Shutdown Old", 3, 5},      {"Padctl Log n Date Time", 4, 0},
    {"Padctl Group n Timer", 4, 1},             {"Padctl Group n Limit", 4, 2},
    {"Padctl Well n Date Time", 4, 3},
};
// A row put in or taken out shifts the event code of all rows after it. The count catches that,
// but not two rows that change places.
static_assert(std::size(descriptions) == 45);
// clang-format on

} // namespace

const RegisterMap& CpadctlApp::Registers() const
{
    // Built once, at the first call, and shared by all pad apps. The callbacks of the columns
    // therefore take the app as a parameter and hold no state of their own.
    static const RegisterMap map({TextArray(), ByteArray(), AddressArray(), FloatArray(), WordArray()});
    return map;
}

namespace {

/// A register of arrays 1 to 4: where it lies in its record, and what a write of it entails.
struct Field {
    u8 array;
    u8 field;
    // Also decides which indexes are valid: an App field exists only below index 100, the others
    // only from entry 1 on.
    Item item;
    // From the start of the record. The records are packed, so a field may be unaligned and is
    // copied as bytes, never read through a typed pointer.
    size_t offset;
    Write write;
    u8 dirty;                  ///< the files that it marks for saving
    bool refreshesWeb = false; ///< when a write changes it
};

// Bits of dirty_, which a row can combine. They are not the table files of the same names in
// PadApp.cpp, which are private to that source.
constexpr u8 settingsFile = App::SettingsDirty, wellFile = App::WellsDirty, groupFile = App::GroupsDirty,
             logFile = App::LogDirty;

// clang-format off
constexpr Field fieldRows[] = {
    {1, 0, Item::App, offsetof(Settings, enabled), Write::Change, settingsFile},
    {1, 1, Item::App, offsetof(Settings, wellCount), Write::Resize, settingsFile | wellFile, true},
    {1, 2, Item::App, offsetof(Settings, groupCount), Write::Resize, settingsFile | groupFile, true},
    {1, 3, Item::App, offsetof(Settings, logSize), Write::Resize, settingsFile | logFile},
    {1, 4, Item::App, 0, Write::ClearLog, logFile},
    {1, 10, Item::Well, offsetof(Well, enable), Write::Change, wellFile},
    {1, 11, Item::Well, offsetof(Well, group), Write::Change, wellFile, true},
    {1, 12, Item::Well, offsetof(Well, application), Write::Application, wellFile},
    {1, 13, Item::Well, offsetof(Well, open), Write::Change, wellFile},
    {1, 14, Item::Well, offsetof(Well, ready), Write::Change, wellFile},
    {1, 15, Item::Well, offsetof(Well, hold), Write::Change, wellFile},
    {1, 16, Item::Well, offsetof(Well, meas), Write::Change, wellFile},
    {1, 17, Item::Well, offsetof(Well, subSchedule), Write::Change, wellFile},
    {1, 18, Item::Well, offsetof(Well, status), Write::ReadOnly, wellFile},
    {1, 20, Item::Group, offsetof(Group, enable), Write::Change, groupFile, true},
    {1, 21, Item::Group, offsetof(Group, status), Write::Change, groupFile},
    {1, 22, Item::Group, offsetof(Group, scheduleAlgorithm), Write::Change, groupFile},
    {1, 23, Item::Group, offsetof(Group, sub), Write::Change, groupFile},
    {1, 24, Item::Group, offsetof(Group, holdAction), Write::Change, groupFile},
    {1, 25, Item::Group, offsetof(Group, shutdownAction), Write::Change, groupFile},
    {1, 26, Item::Group, offsetof(Group, restartAction), Write::Change, groupFile},
    {1, 27, Item::Group, offsetof(Group, ready), Write::Change, groupFile},
    {1, 28, Item::Group, offsetof(Group, release), Write::Change, groupFile},
    {1, 29, Item::Group, offsetof(Group, maxWellsOpen), Write::Change, groupFile},
    {1, 30, Item::Group, offsetof(Group, currentWellsOpen), Write::Change, groupFile},
    {1, 31, Item::Group, offsetof(Group, nextWellToOpen), Write::Change, groupFile},
    {1, 35, Item::Group, offsetof(Group, atCapacity), Write::Change, groupFile},
    {1, 40, Item::Log, offsetof(LogEntry, reason), Write::Change, logFile},
    {1, 41, Item::Log, offsetof(LogEntry, well), Write::Change, logFile},
    {1, 42, Item::Log, offsetof(LogEntry, group), Write::Change, logFile},
    {2, 0, Item::Well, offsetof(Well, adrOpen), Write::Change, wellFile},
    {2, 1, Item::Well, offsetof(Well, adrReady), Write::Change, wellFile},
    {2, 3, Item::Well, offsetof(Well, adrClose), Write::Change, wellFile},
    {2, 4, Item::Well, offsetof(Well, adrHold), Write::Change, wellFile},
    {2, 10, Item::Group, offsetof(Group, adrHold), Write::Change, groupFile},
    {2, 11, Item::Group, offsetof(Group, adrShutdown), Write::Change, groupFile},
    {2, 12, Item::Group, offsetof(Group, adrRestart), Write::Change, groupFile},
    {3, 0, Item::Group, offsetof(Group, holdValue), Write::Change, groupFile},
    {3, 1, Item::Group, offsetof(Group, holdLimit), Write::Change, groupFile},
    {3, 2, Item::Group, offsetof(Group, shutdownValue), Write::Change, groupFile},
    {3, 3, Item::Group, offsetof(Group, shutdownLimit), Write::Change, groupFile},
    {4, 0, Item::Log, offsetof(LogEntry, time), Write::Store, logFile},
    {4, 1, Item::Group, offsetof(Group, timer), Write::Store, groupFile},
    {4, 2, Item::Group, offsetof(Group, limit), Write::Store, groupFile},
    {4, 3, Item::Well, offsetof(Well, releaseTime), Write::Store, wellFile},
};
// clang-format on

const Description* describe(u32 array, u32 field, bool appWide)
{
    const auto* row = std::ranges::find_if(descriptions, [&](const Description& d) {
        // Array 1 has fields of the app below 10 and fields of entries from 10 on. Index 101 thus
        // does not pass for the well count, nor index 10 for a well's enable. The other arrays
        // have no fields of the app, and their entry fields start at 0, so the test is left out
        // for them.
        return d.array == array && d.first == field && (d.array != 1 || (d.first < 10) == appWide);
    });
    return row == std::end(descriptions) ? nullptr : row;
}

} // namespace

// The item comes as a plain u8 because Item is local to this source and the header cannot name it.
// The pointer goes stale when its table is resized, so callers use it at once and do not keep it.
u8* CpadctlApp::FieldAt(u8 item, size_t offset, u32 n)
{
    const auto in = [&](auto& table) -> u8* {
        // Entries count from 1: n = 1 is table[0], while 0 and numbers past the current size give
        // null.
        return n >= 1 && n <= table.size() ? reinterpret_cast<u8*>(&table[n - 1]) + offset : nullptr;
    };
    switch (static_cast<Item>(item)) {
    case Item::App: return n == 0 ? reinterpret_cast<u8*>(&settings_) + offset : nullptr;
    case Item::Well: return in(wells_);
    case Item::Group: return in(groups_);
    case Item::Log: return in(log_);
    }
    return nullptr;
}

namespace {

// Finds the first match, so a pair of array and field may stand in the table only once.
const Field* findField(u32 array, u32 field)
{
    const auto* row =
        std::ranges::find_if(fieldRows, [&](const Field& f) { return f.array == array && f.field == field; });
    return row == std::end(fieldRows) ? nullptr : row;
}

} // namespace

// Returns the number of bytes copied, or 0 when the register does not exist or the buffer is too
// small.
u32 CpadctlApp::ReadField(u32 array, u32 index, Bytes to)
{
    // The width comes from the type of the array, not from the row. A member named in a row must
    // be exactly that wide, or the copy would take in its neighbours.
    const u32 size = regTypeWidth(Registers().find(array)->type());
    const Field* const field = findField(array, index % perItem);
    if (!field || to.size() < size)
        return 0;
    // Clear Log has no stored byte behind it: index 4 reads as 0, and 104 or 204 do not exist.
    if (field->write == Write::ClearLog)
        return index == field->field ? copyBytes(to, std::array<u8, 1>{}) : 0;
    const u8* const at = FieldAt(static_cast<u8>(field->item), field->offset, index / perItem);
    return at ? copyBytes(to, ConstBytes(at, size)) : 0;
}

u32 CpadctlApp::WriteField(u32 array, u32 index, ConstBytes from)
{
    const RegType type = Registers().find(array)->type();
    const u32 size = regTypeWidth(type);
    const Field* const field = findField(array, index % perItem);
    const u32 n = index / perItem;
    // A longer buffer is accepted, and only its first bytes, up to the width, are used.
    if (!field || field->write == Write::ReadOnly || from.size() < size)
        return 0;
    if (field->write == Write::ClearLog) {
        // Writing 0 is refused instead of being taken as a write without effect; any other value
        // clears the log.
        if (n != 0 || from[0] == 0)
            return 0;
        // Reported as a change from 0 to 1, whichever value was written, to agree with a register
        // that reads 0.
        constexpr u8 cleared[] = {0}, asked[] = {1};
        PostChange(array, index, cleared, asked, type);
        ClearLog();
        return size;
    }
    // Resize logs, saves and asks for the web refresh itself, so none of the steps below run for a
    // count.
    if (field->write == Write::Resize)
        return n == 0 && Resize(index, from[0]) ? size : 0;

    u8* const at = FieldAt(static_cast<u8>(field->item), field->offset, n);
    if (!at)
        return 0;
    // The old bytes are copied out first, since the write goes over them and the report needs
    // both.
    RegValueBuffer before{};
    std::memcpy(before.data(), at, size);
    const ConstBytes after = from.first(size);
    // Compared byte by byte, for floats too: -0 written over 0 is a change, and a NaN with the
    // same bits is not.
    const bool changed = !std::ranges::equal(ConstBytes(before.data(), size), after);
    // Still a success for the writer, but the file is not marked and nothing is logged. Store and
    // Application go on from here even with an equal value.
    if (!changed && field->write == Write::Change)
        return size;
    std::memcpy(at, after.data(), size);
    // Only a new application brings its defaults, so that a setting written back as it was changes nothing.
    if (field->write == Write::Application && changed)
        SetWellDefaultAddresses(n - 1);
    MarkDirty(field->dirty);
    if (changed && field->refreshesWeb)
        webRefreshAsked_ = true;
    PostChange(array, index, ConstBytes(before.data(), size), after, type);
    // If a save fails, its dirty bit stays set for the next attempt. The write still counts as
    // done, because the field in memory has changed.
    if (!passesBegun_)
        SaveDirty();
    return size;
}

// The field is 1 for wells, 2 for groups and 3 for the log. WriteField lets only entry 0 through,
// so the index it passes is the field itself.
bool CpadctlApp::Resize(u32 field, u8 count)
{
    // Refused while the thread works on the tables.
    if (!tables_.tryLockFor(0))
        return false;
    u8& stored = field == 1 ? settings_.wellCount : field == 2 ? settings_.groupCount : settings_.logSize;
    const u8 before = stored;
    // Must come before the Alloc calls, which take the new size from the settings.
    stored = count;
    PostChange(1, field, bytesOf(before), bytesOf(count), RegTypeUCHAR);
    if (field == 1)
        AllocWells();
    else if (field == 2)
        AllocGroups();
    else
        AllocLog();
    // Saved at once, because a start sizes the tables by the stored counts. Were 15 wells raised
    // to 20 and the old settings left on the flash, the next start would make room for 15 again.
    WriteCfg();
    if (field != 3)
        webRefreshAsked_ = true;
    // Released by hand, so a return added above has to unlock too, or the thread would find the
    // tables taken from then on.
    tables_.unlock();
    return true;
}

// Does nothing for a register without a description, such as 135, at capacity of group 1. For byte
// register 211 it finds row 6, so the event has code 6 and index 211 shows that well 2 is meant.
void CpadctlApp::PostChange(u32 array, u32 index, ConstBytes before, ConstBytes after, RegType type)
{
    const Description* const row = describe(array, index % perItem, index < perItem);
    if (!row)
        return;
    const u32 code = static_cast<u32>(row - std::begin(descriptions));
    OnLoggedChange({array, index, code, row->name, type, before, after});
}

void CpadctlApp::RefreshWebIfAsked()
{
    constexpr u8 refreshAppData = 2;
    // The exchange clears the flag before the command goes out. Several changes merge into one
    // refresh, and one that arrives during the write asks for another. The write goes to another
    // app, hence the call after the unlock.
    if (webRefreshAsked_.exchange(false))
        writeRegU8(SystemRegister::layoutCommand, refreshAppData);
}

// clang-format off
RegisterArray CpadctlApp::TextArray()
{
    constexpr u32 wellName = 1, groupName = 2, wellsGroupName = 3;
    const auto read = [](App& app, u32 index) -> std::optional<std::string> {
        const u32 n = index / perItem, f = index % perItem;
        // Index 0 is the app's own name. Indexes 1 to 99 fall through to the end, since each other
        // case needs n of at least 1.
        if (index == 0)
            return app.GetName();
        if (f == wellName && n >= 1 && n <= app.wells_.size())
            return std::string(app.wells_[n - 1].name.view());
        if (f == groupName && n >= 1 && n <= app.groups_.size())
            return std::string(app.groups_[n - 1].name.view());
        if (f == wellsGroupName && n >= 1 && n <= app.wells_.size()) {
            const u8 group = app.wells_[n - 1].group;
            // A well without a group, or with a group number past the table, gives empty text, so
            // the register still exists. With one group, a well set to group 2 reads as empty.
            return group >= 1 && group <= app.groups_.size() ? std::string(app.groups_[group - 1].name.view())
                                                             : std::string();
        }
        return std::nullopt;
    };
    const auto write = [](App& app, u32 index, std::string text) {
        const u32 n = index / perItem, f = index % perItem;
        if (index == 0)
            return app.SetName(text);
        // Field 3 is not among the choices, so the name of a well's group can be changed only
        // through the group's own register.
        RegText* name = f == wellName && n >= 1 && n <= app.wells_.size()     ? &app.wells_[n - 1].name
                        : f == groupName && n >= 1 && n <= app.groups_.size() ? &app.groups_[n - 1].name
                                                                              : nullptr;
        if (!name)
            return false;
        *name = text; // 64 characters at most
        // Names are not compared with the old text: writing the same one again marks the file and
        // asks for a refresh as well.
        app.MarkDirty(f == wellName ? WellsDirty : GroupsDirty);
        app.webRefreshAsked_ = true;
        if (!app.passesBegun_)
            app.SaveDirty();
        return true;
    };
    return registerColumn<RegText>(0, anyReg("0 name; n x 100 + 1 name of well n, + 2 of group n, + 3 of well n's group")
                                          .reads(read).writes(write).afterUnlock(&App::RefreshWebIfAsked));
}

RegisterArray CpadctlApp::ByteArray()
{
    // The number passed on must equal that of the column, because ReadField and WriteField choose
    // both the row and the width by it.
    return registerColumn<u8>(1, anyReg("Settings; n x 100 + field of well, group or log entry n")
        .readsBytes([](App& app, u32 index, Bytes to) { return app.ReadField(1, index, to); })
        .writesBytes([](App& app, u32 index, ConstBytes from) { return app.WriteField(1, index, from); })
        .afterUnlock(&App::RefreshWebIfAsked));
}

RegisterArray CpadctlApp::AddressArray()
{
    // No row of arrays 2 to 4 asks for a web refresh, so these columns have no call after the
    // unlock. A row here that sets refreshesWeb needs that call added to have its refresh sent
    // with the write.
    return registerColumn<RegAddr>(2, anyReg("Inputs and outputs of well or group n: n x 100 + field")
        .readsBytes([](App& app, u32 index, Bytes to) { return app.ReadField(2, index, to); })
        .writesBytes([](App& app, u32 index, ConstBytes from) { return app.WriteField(2, index, from); }));
}

RegisterArray CpadctlApp::FloatArray()
{
    return registerColumn<float>(3, anyReg("Hold and shutdown values and limits of group n: n x 100 + field")
        .readsBytes([](App& app, u32 index, Bytes to) { return app.ReadField(3, index, to); })
        .writesBytes([](App& app, u32 index, ConstBytes from) { return app.WriteField(3, index, from); }));
}

RegisterArray CpadctlApp::WordArray()
{
    // All rows of this array are stores, so a time or limit written again with the same value is
    // still marked for saving and logged.
    return registerColumn<u32>(4, anyReg("Times, timers and limits: n x 100 + field").unit("s")
        .readsBytes([](App& app, u32 index, Bytes to) { return app.ReadField(4, index, to); })
        .writesBytes([](App& app, u32 index, ConstBytes from) { return app.WriteField(4, index, from); }));
}
// clang-format on

} // namespace qd
