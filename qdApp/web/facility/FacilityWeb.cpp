/*
 * Carries out what the web pages ask of the facility's lists: placing apps, trend files and data
 * points under a parent, and taking them out again. A list of records is checked whole before the
 * lock is taken, and then its records are carried out one by one. Names given within a batch
 * collect in renames_ and are settled when EndWebBatch closes the last open batch. The methods for
 * a single record, and SettleBatchNames, take no lock themselves and rely on their caller to hold
 * it.
 */
#include "framework/AppTable.h"
#include "web/facility/FacilityApp.h"

#include <algorithm>
#include <charconv>

namespace qd {

using namespace facility;

namespace {

bool isYes(std::string_view flag)
{
    // Just these two spellings count. For apps and trend files any other flag, even an empty one,
    // means removal.
    return flag == "TRUE" || flag == "true";
}

bool isNo(std::string_view flag)
{
    // Data points ask for a plain no as well, so a record whose flag is neither is passed over.
    return flag == "FALSE" || flag == "false";
}

/// A whole decimal number, and nothing else.
std::optional<long> numberIn(std::string_view text)
{
    long value = 0;
    // from_chars takes no leading blank or plus sign, and stops at the first character that is no
    // digit: "12a" ends early and is refused. "-3" is a number here, so callers check the range
    // themselves.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

/// A record with at least `fields` fields, none longer than a field of the model holds.
bool fits(const WebFacility::Record& record, size_t fields)
{
    // The count is what lets callers index the record up to fields - 1 without a further check.
    return record.size() >= fields &&
           std::ranges::all_of(record, [](std::string_view field) { return field.size() <= maxTextLength; });
}

/// The leading digits of a text, as the pages' numbers have always been read; 0 when there are none.
u32 leadingNumber(std::string_view text)
{
    u32 value = 0;
    // On failure from_chars leaves the value alone, so text without digits, or a number too large
    // for u32, gives the 0 set above.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

void CfacilityApp::BeginWebBatch()
{
    const AppLock lock(*this);
    // Batches are counted, as several may be open at once.
    ++webBatches_;
}

void CfacilityApp::MarkLastWrite()
{
    const AppLock lock(*this);
    lastWrite_ = true;
}

bool CfacilityApp::EndWebBatch()
{
    const AppLock lock(*this);
    // An end without a begin leaves the count at 0 and still settles the names.
    if (webBatches_ > 0)
        --webBatches_;
    // While another batch is open nothing is settled yet, and the answer is true.
    return webBatches_ > 0 || SettleBatchNames();
}

// Names given within a batch are checked once it has ended: one held twice gets its old value back. Then the
// children of each renamed node follow it, all at once, so that two nodes may exchange their names.
bool CfacilityApp::SettleBatchNames()
{
    // Example: of nodes A, B and C, A is renamed to B and B to C. The first pass finds C held
    // twice and gives the second node B back; now B is held twice, so the next pass gives the
    // first node A back.
    bool allKept = true;
    // Every node that holds a name twice goes back at once, and that may free or take other names.
    for (bool restored = true; restored;) {
        // Gathered before any name is restored: if two nodes were both renamed to X, restoring the
        // first at once would hide the clash from the second.
        std::vector<size_t> twice;
        for (size_t r = 0; r < renames_.size(); ++r)
            if (NameInUse(renames_[r].kind, NameOf(renames_[r].kind, renames_[r].index), renames_[r].index))
                twice.push_back(r);
        // Each pass that restores a name also drops its entry from renames_, so the loop must end.
        restored = !twice.empty();
        allKept = allKept && !restored;
        // Backwards, so that an erase does not shift the entries still to be visited. The
        // reference into renames_ ends with the erase, which therefore comes last.
        for (auto r = twice.rbegin(); r != twice.rend(); ++r) {
            const PendingRename& rename = renames_[*r];
            SetText(rename.kind, rename.index, at::name, rename.oldName);
            MarkList(rename.kind);
            renames_.erase(renames_.begin() + static_cast<std::ptrdiff_t>(*r));
        }
    }
    struct Rename {
        Kind kind;
        std::string oldName;
        std::string newName;
    };
    std::vector<Rename> parents;
    // Renames that were undone, or that ended at the old name, leave the children as they are.
    for (const PendingRename& rename : renames_)
        if ((rename.kind == Kind::SubFacility || rename.kind == Kind::Station) &&
            NameOf(rename.kind, rename.index) != rename.oldName)
            parents.push_back({rename.kind, rename.oldName, std::string(NameOf(rename.kind, rename.index))});
    for (const ListInfo& list : lists()) {
        if (list.kind == Kind::UnAssociatedApp)
            continue;
        for (u32 i = 0; i < Count(list.kind); ++i) {
            // Each child is looked up once by its old parent name. When A and B exchange names, a
            // child of A gets B and stays there; applying the renames one after another would turn
            // it back to A.
            const auto rename = std::ranges::find_if(parents, [&](const Rename& r) {
                return r.oldName == Text(list.kind, i, at::parent) &&
                       std::ranges::count(childListsOf(r.kind), list.kind);
            });
            if (rename == parents.end())
                continue;
            SetText(list.kind, i, at::parent, rename->newName);
            MarkList(list.kind);
        }
    }
    renames_.clear();
    lastWrite_ = false;
    return allKept;
}

// Records are checked before any is carried out: a slot that is no number of an app's slot, or a text too long for
// the model, refuses the whole list.
bool CfacilityApp::SetApplications(std::span<const Record> records)
{
    // One copy of the table serves both the check and the work, so a slot found to hold an app
    // still does when its record is carried out.
    const AppTable table = ReadAppTable();
    for (const Record& record : records) {
        const auto slot = fits(record, 3) ? numberIn(record[0]) : std::nullopt;
        // Slot 0 is refused because an Application node with slot 0 counts as free. The range is
        // tested before the table is indexed.
        if (!slot || *slot < 1 || *slot > 254 || static_cast<size_t>(*slot) >= table.size() || !table[*slot].name)
            return false;
    }
    const AppLock lock(*this);
    for (const Record& record : records) {
        // The check above let through whole numbers from 1 to 254 only, so this reads the same
        // value.
        const u32 slot = leadingNumber(record[0]);
        if (isYes(record[2]))
            AssociateApplication(slot, record[1], table);
        else
            DisassociateApplication(slot, table);
    }
    return true;
}

void CfacilityApp::AssociateApplication(u32 slot, std::string_view parent, const AppTable& table)
{
    // An app has one place: if it is already in the list, its node moves to the new parent instead
    // of a second one being added.
    if (const auto placed = FindBySlot(Kind::Application, slot)) {
        if (Text(Kind::Application, *placed, at::parent) == parent)
            return;
        SetText(Kind::Application, *placed, at::parent, parent);
        MarkList(Kind::Application);
        WriteList(Kind::Application);
    } else {
        // A free node, one with slot 0, is used before the list grows.
        auto node = FindBySlot(Kind::Application, 0);
        if (!node)
            node = AddNode(Kind::Application, false);
        // With no node to be had, the app stays among the unassociated ones, since its entry there
        // is deleted last.
        if (!node)
            return;
        FillAppRecord(Kind::Application, *node, table[slot]);
        SetText(Kind::Application, *node, at::parent, parent);
        MarkList(Kind::Application);
        WriteList(Kind::Application);
    }
    if (const auto lone = FindBySlot(Kind::UnAssociatedApp, slot))
        DeleteNode(Kind::UnAssociatedApp, *lone + 1);
}

void CfacilityApp::DisassociateApplication(u32 slot, const AppTable& table)
{
    if (const auto placed = FindBySlot(Kind::Application, slot))
        DeleteNode(Kind::Application, *placed + 1);
    // Asking twice does not list the app twice.
    if (!FindBySlot(Kind::UnAssociatedApp, slot))
        ListAppAsUnassociated(table[slot]);
}

bool CfacilityApp::SetTrendFiles(std::span<const Record> records)
{
    if (!std::ranges::all_of(records, [](const Record& record) { return fits(record, 3); }))
        return false;
    const AppLock lock(*this);
    for (const Record& record : records) {
        if (isYes(record[2]))
            AddTrendFileRef(record[0], record[1]);
        else
            RemoveTrendFileRef(record[0], record[1]);
    }
    return true;
}

void CfacilityApp::AddTrendFileRef(std::string_view fileName, std::string_view parent)
{
    std::optional<u32> node;
    for (u32 i = 0; i < Count(Kind::TrendFile); ++i) {
        const std::string_view file = Text(Kind::TrendFile, i, at::linkText);
        if (file == fileName && Text(Kind::TrendFile, i, at::parent) == parent)
            return;
        // The first free node is remembered but the search goes on: with node 0 free and the same
        // reference at node 2, stopping early would add it a second time.
        if (file.empty() && !node)
            node = i;
    }
    if (!node)
        node = AddNode(Kind::TrendFile, false);
    if (!node)
        return;
    SetText(Kind::TrendFile, *node, at::linkText, fileName);
    SetText(Kind::TrendFile, *node, at::parent, parent);
    MarkList(Kind::TrendFile);
    WriteList(Kind::TrendFile);
}

void CfacilityApp::RemoveTrendFileRef(std::string_view fileName, std::string_view parent)
{
    // File and parent together identify a reference; the same file under another parent stays.
    for (u32 i = 0; i < Count(Kind::TrendFile); ++i)
        if (Text(Kind::TrendFile, i, at::linkText) == fileName && Text(Kind::TrendFile, i, at::parent) == parent) {
            DeleteNode(Kind::TrendFile, i + 1);
            return;
        }
}

void CfacilityApp::DeleteTrendFilesByFileName(std::string_view fileName)
{
    const AppLock lock(*this);
    // After a delete the index stays, so that the node now at that place is tested too, and the
    // count is read afresh each time.
    for (u32 i = 0; i < Count(Kind::TrendFile);) {
        if (Text(Kind::TrendFile, i, at::linkText) == fileName)
            DeleteNode(Kind::TrendFile, i + 1);
        else
            ++i;
    }
}

// A position, when there is one, is a number, and a register, when there is one, an address: a record that is not
// carried out whole is not begun.
bool CfacilityApp::SetDataPoints(std::span<const Record> records)
{
    // The fields are name, address, units, parent, flag and, if sent, a position.
    for (const Record& record : records)
        if (!fits(record, 5) || (record.size() > 5 && !record[5].empty() && !numberIn(record[5])) ||
            (!record[1].empty() && !parseDottedAddress(record[1])))
            return false;
    const AppLock lock(*this);
    for (const Record& record : records) {
        if (isYes(record[4]))
            SetDataPointRef(record);
        else if (isNo(record[4]))
            RemoveDataPointRef(record[0], record[3]);
    }
    return true;
}

void CfacilityApp::SetDataPointRef(const Record& record)
{
    const std::string_view name = record[0], address = record[1], units = record[2], parent = record[3];
    const auto position = record.size() > 5 && !record[5].empty() ? numberIn(record[5]) : std::nullopt;
    std::optional<u32> node;
    // A position from 0 names the node to overwrite, and one past the end drops the record. A
    // negative one such as -1 counts as none: the point is then added unless that parent already
    // has one of that name.
    if (position && *position >= 0) {
        if (*position >= Count(Kind::DataPoint))
            return;
        node = static_cast<u32>(*position);
    } else {
        for (u32 i = 0; i < Count(Kind::DataPoint); ++i) {
            if (NameOf(Kind::DataPoint, i) == name && Text(Kind::DataPoint, i, at::parent) == parent)
                return;
            // A register of 0 marks a free node.
            if (!node && Get<u32>(Kind::DataPoint, i, at::pointRegister) == 0)
                node = i;
        }
        if (!node)
            node = AddNode(Kind::DataPoint, false);
        if (!node)
            return;
    }
    SetText(Kind::DataPoint, *node, at::name, name);
    // An empty address or empty units leave what the node already holds.
    if (const auto reg = parseDottedAddress(address))
        Set<RegAddr>(Kind::DataPoint, *node, at::pointRegister, *reg);
    if (!units.empty())
        SetText(Kind::DataPoint, *node, at::pointUnits, units);
    SetText(Kind::DataPoint, *node, at::parent, parent);
    MarkList(Kind::DataPoint);
    WriteList(Kind::DataPoint);
}

void CfacilityApp::RemoveDataPointRef(std::string_view name, std::string_view parent)
{
    for (u32 i = 0; i < Count(Kind::DataPoint); ++i)
        if (NameOf(Kind::DataPoint, i) == name && Text(Kind::DataPoint, i, at::parent) == parent) {
            DeleteNode(Kind::DataPoint, i + 1);
            return;
        }
}

WebFacility::ScopeLists CfacilityApp::CopyScopeLists()
{
    const AppLock lock(*this);
    // The lists are copied into strings of their own, so the caller can use them after the lock is
    // released.
    ScopeLists copy;
    const auto nodes = [&](Kind kind) {
        std::vector<ScopeLists::Node> list;
        for (u32 i = 0; i < Count(kind); ++i)
            list.push_back({std::string(NameOf(kind, i)), std::string(Text(kind, i, at::parent))});
        return list;
    };
    copy.subFacilities = nodes(Kind::SubFacility);
    copy.stations = nodes(Kind::Station);
    for (u32 i = 0; i < Count(Kind::Application); ++i)
        copy.applications.push_back(
            {std::string(Text(Kind::Application, i, at::parent)), Get<u8>(Kind::Application, i, at::appSlot)});
    return copy;
}

} // namespace qd
