/*
 * Keeps the facility model: a configuration block and, for each kind of node, a list of fixed-size
 * records held as bytes, mirrored to record files and XML. The constructor restores the model from
 * its files; later changes edit the records in memory and mark the list or the configuration, and
 * SaveMarked writes what is marked. Counts lie in the configuration and the bytes in the lists, so
 * adding, deleting and resizing change both together. Children name their parent by text, so a
 * rename or removal has to be carried into the child lists.
 */
#include "web/facility/FacilityApp.h"

#include "devices/tank/TankRegisters.h"
#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/SharedThread.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {

using namespace facility;

CfacilityApp::CfacilityApp(const AppSetup& setup) : CqdApp(setup)
{
    if (!SetUp(AppType::Facility))
        return;
    // RecordBytes multiplies by the record size, so it has to be set before a record is touched.
    for (const ListInfo& list : lists())
        lists_[listIndex(list.kind)].recordSize = list.recordSize;
    // Comes before the lists are filled, because their lengths are taken from the counts in the
    // configuration.
    LoadCfgOrDefaults();
    for (const ListInfo& list : lists()) {
        const u16 count = Count(list.kind);
        List& records = lists_[listIndex(list.kind)];
        records.bytes.assign(size_t{count} * list.recordSize, 0);
        for (u32 i = 0; i < count; ++i)
            SetDefaults(list.kind, i);
        ReadRecordFile(list.kind);
        WriteList(list.kind);
    }
    // Comes after the lists because WriteList puts their write times into the configuration.
    WriteCfg();
    WriteFacilityXml();
}

CfacilityApp::~CfacilityApp()
{
    if (GetType() == AppType::Facility && !FilesAreBeingRemoved()) {
        const AppLock lock(*this);
        SaveMarked();
    }
}

void CfacilityApp::Initialize()
{
    JoinSharedThread("Facility", ThreadPriority(),
                     [](const AppGroup& apps) { apps.forEach<CfacilityApp>(&CfacilityApp::OnTick); });
}

void CfacilityApp::RequestStop()
{
    if (!FilesAreBeingRemoved()) {
        // The lock covers the save only and is released before the base class is told to stop.
        const AppLock lock(*this);
        SaveMarked();
    }
    CqdApp::RequestStop();
}

void CfacilityApp::WriteCfg()
{
    // SaveMarked is called with the lock already held and comes here, so the same thread must be
    // able to take it twice.
    const AppLock lock(*this);
    if (FilesAreBeingRemoved())
        return;
    // Set before the block is written, so that the file carries its own save time. A failed write
    // leaves cfgDirty_ as it was.
    cfg_.saved = nowSeconds();
    if (SaveCfgBlock(ConfigFile(), bytesOf(cfg_)))
        cfgDirty_ = false;
}

// A file cut short still gives what it holds when that is at least half the image. When it does not load, or ends
// before the counts, the lists are not lost with it: each record file says how many records it holds.
void CfacilityApp::LoadCfgOrDefaults()
{
    CfgHeader3 header;
    File file = OpenCfg(MakeAppPath(ConfigFile()), header);
    const size_t got = file ? file.read(writableBytesOf(cfg_)) : 0;
    const bool loaded = got >= sizeof cfg_ / 2;
    // The counts are used only when the read covered them to the end, and each is held to
    // maxNodes.
    if (loaded && got >= offsetof(FacilityCfg, counts) + sizeof cfg_.counts) {
        for (u32 list = 0; list < listCount; ++list)
            cfg_.counts[list] = std::min<u16>(cfg_.counts[list], maxNodes);
        return;
    }
    if (!loaded) {
        cfg_.name = "Facility";
        cfg_.id = 0;
        cfg_.type = 0;
        cfg_.parent = "";
        cfg_.icon = 0;
    }
    for (const ListInfo& list : lists()) {
        CfgHeader7 recordsHeader;
        File records = OpenCfg7(MakeAppPath(list.recordFile), recordsHeader);
        TaggedRecordHeader tagged{};
        const bool matches = records && records.readValue(tagged) && tagged.tag == static_cast<u8>(list.kind);
        // Limited as u32 before it is narrowed: a length of 65537 cut to 16 bits first would
        // become 1. A missing file or another list's tag gives an empty list.
        cfg_.counts[list.countSlot] = matches ? static_cast<u16>(std::min<u32>(recordsHeader.length, maxNodes)) : 0;
    }
    cfgDirty_ = true;
}

std::span<u8> CfacilityApp::RecordBytes(Kind kind, u32 index)
{
    List& list = lists_[listIndex(kind)];
    // The index has to be below the list's count, as subspan checks nothing. The span must not be
    // used after the list is resized.
    return std::span(list.bytes).subspan(size_t{index} * list.recordSize, list.recordSize);
}

std::span<const u8> CfacilityApp::RecordBytes(Kind kind, u32 index) const
{
    const List& list = lists_[listIndex(kind)];
    return std::span(list.bytes).subspan(size_t{index} * list.recordSize, list.recordSize);
}

std::string_view CfacilityApp::Text(Kind kind, u32 index, u32 offset) const
{
    const auto field = RecordBytes(kind, index).subspan(offset, textSize);
    // The result points into the record: copy it before the field or the list changes.
    return textIn(field);
}

void CfacilityApp::SetText(Kind kind, u32 index, u32 offset, std::string_view text)
{
    store(RecordBytes(kind, index), FixedText<textSize>(text), offset);
}

void CfacilityApp::SetDefaults(Kind kind, u32 index)
{
    const ListInfo& list = listInfo(kind);
    std::ranges::fill(RecordBytes(kind, index), 0);
    SetText(kind, index, at::name,
            list.numbered ? fmt::format("{} {}", list.defaultName, index + 1) : std::string(list.defaultName));
    // The id equals the index; DeleteNode restores this after records have moved.
    Set<u32>(kind, index, at::id, index);
    Set<u8>(kind, index, at::kind, static_cast<u8>(kind));
}

// Records beyond the file keep their defaults, and so do the bytes of a record that the file's records lack.
void CfacilityApp::ReadRecordFile(Kind kind)
{
    const ListInfo& list = listInfo(kind);
    CfgHeader7 header;
    File file = OpenCfg7(MakeAppPath(list.recordFile), header);
    TaggedRecordHeader tagged{};
    if (!file || !file.readValue(tagged) || tagged.tag != static_cast<u8>(kind) || tagged.version == 0)
        return;
    const u32 records = std::min<u32>(header.length, Count(kind));
    // WriteList puts the record size into this field, so it gives the stride: records written with
    // 100 bytes are read 100 apart even if the list now uses 120.
    const u32 fileSize = tagged.version;
    for (u32 i = 0; i < records; ++i) {
        const auto record = RecordBytes(kind, i);
        if (file.readAt(sizeof header + sizeof tagged + i * fileSize,
                        record.first(std::min(fileSize, u32{list.recordSize}))) == 0)
            break;
    }
}

bool CfacilityApp::WriteList(Kind kind, bool withXml)
{
    if (FilesAreBeingRemoved())
        return false;
    const ListInfo& list = listInfo(kind);
    const List& records = lists_[listIndex(kind)];
    File file = CreateCfg7(MakeAppPath(list.recordFile), {AppType::Facility, GetVersion(), Count(kind)});
    const TaggedRecordHeader tagged{static_cast<u8>(kind), list.recordSize, static_cast<u32>(records.bytes.size())};
    // A failure at one of these steps leaves the list's mark as it was, so a marked list is tried
    // again at the next save.
    if (!file || !file.writeValue(tagged) || file.write(records.bytes) != records.bytes.size() || !file.close())
        return false;
    if (withXml) {
        WriteListXml(kind);
        cfg_.written[list.timeSlot] = nowSeconds();
    }
    listDirty_.reset(listIndex(kind));
    return true;
}

void CfacilityApp::MarkList(Kind kind)
{
    listDirty_.set(listIndex(kind));
    saveBeforeAnswer(*this);
}

void CfacilityApp::MarkCfg()
{
    cfgDirty_ = true;
    saveBeforeAnswer(*this);
}

// A page that has replaced an XML file writes its change time: the file is taken in before the model is written over
// it.
bool CfacilityApp::SaveUnsaved()
{
    const AppLock lock(*this);
    ImportChangedFiles();
    SaveMarked();
    // Files being removed count as saved, since nothing more is written for them; otherwise a mark
    // left by a failed write gives false.
    return FilesAreBeingRemoved() || (!cfgDirty_ && listDirty_.none());
}

void CfacilityApp::SaveMarked()
{
    // Works under the caller's lock, as WriteList takes none. A failed write of the configuration
    // does not keep the lists from being written.
    if (cfgDirty_) {
        WriteCfg();
        WriteFacilityXml();
    }
    for (const ListInfo& list : lists())
        if (listDirty_.test(listIndex(list.kind)))
            WriteList(list.kind);
}

// The records that stay are kept as they are in memory, saved or not.
void CfacilityApp::ResizeList(Kind kind, u16 count, bool withXml)
{
    // Read before the count is overwritten: going from 3 to 5, records 3 and 4 get defaults, and
    // when shrinking the loop has nothing to do.
    const u16 before = Count(kind);
    lists_[listIndex(kind)].bytes.resize(size_t{count} * listInfo(kind).recordSize);
    cfg_.counts[listInfo(kind).countSlot] = count;
    for (u32 i = before; i < count; ++i)
        SetDefaults(kind, i);
    WriteList(kind, withXml);
}

std::optional<u32> CfacilityApp::AddNode(Kind kind, bool write)
{
    const u16 count = Count(kind);
    if (count >= maxNodes)
        return std::nullopt;
    lists_[listIndex(kind)].bytes.resize(size_t{count + 1u} * listInfo(kind).recordSize);
    cfg_.counts[listInfo(kind).countSlot] = static_cast<u16>(count + 1);
    SetDefaults(kind, count);
    MarkCfg();
    MarkList(kind);
    // A caller that passes false fills in the record first and then writes the list itself, as
    // ListAppAsUnassociated does.
    if (write)
        WriteList(kind);
    return count;
}

bool CfacilityApp::DeleteNode(Kind kind, u32 position)
{
    const u16 count = Count(kind);
    // Positions count from 1; with 0, position - 1 would wrap.
    if (position == 0 || position > count)
        return false;
    List& list = lists_[listIndex(kind)];
    const auto first = list.bytes.begin() + static_cast<std::ptrdiff_t>((position - 1) * list.recordSize);
    list.bytes.erase(first, first + list.recordSize);
    cfg_.counts[listInfo(kind).countSlot] = static_cast<u16>(count - 1);
    // The records behind the gap have moved down by one, so their ids are set to the new indexes.
    for (u32 i = position - 1; i + 1 < count; ++i)
        Set<u32>(kind, i, at::id, i);
    // Dropped before the shift below: the next record's rename would otherwise move onto the
    // deleted index and be erased with it. With position 2, index 1 goes and index 2 becomes 1.
    std::erase_if(renames_,
                  [&](const PendingRename& rename) { return rename.kind == kind && rename.index == position - 1; });
    for (PendingRename& rename : renames_)
        if (rename.kind == kind && rename.index >= position)
            --rename.index;
    WriteList(kind);
    MarkList(kind);
    MarkCfg();
    return true;
}

// The name rules.

std::optional<CfacilityApp::Found> CfacilityApp::FindNodeByName(std::string_view name) const
{
    if (std::string_view(cfg_.name) == name)
        return Found{Kind::Facility, 0};
    for (const ListInfo& list : lists()) {
        if (list.kind == Kind::UnAssociatedApp)
            continue;
        for (u32 i = 0; i < Count(list.kind); ++i)
            if (NameOf(list.kind, i) == name)
                return Found{list.kind, i};
    }
    return std::nullopt;
}

bool CfacilityApp::IsValidParent(std::string_view name, Kind child) const
{
    const auto found = FindNodeByName(name);
    // Kinds compare by their order, so a parent has to stand above its child: a station can be the
    // parent of neither a station nor a sub-facility.
    return found && found->kind <= Kind::Station && found->kind < child;
}

// Sub-facilities and stations share their names with the facility; the nodes of other kinds only with their own kind.
bool CfacilityApp::NameInUse(Kind kind, std::string_view name, std::optional<u32> except) const
{
    // The exception lets a node keep its own name; an empty one equals no index.
    const auto taken = [&](Kind other, u32 i) { return !(other == kind && except == i) && NameOf(other, i) == name; };
    if (kind <= Kind::Station) {
        if (!(kind == Kind::Facility && except) && std::string_view(cfg_.name) == name)
            return true;
        for (const Kind other : {Kind::SubFacility, Kind::Station})
            for (u32 i = 0; i < Count(other); ++i)
                if (taken(other, i))
                    return true;
        return false;
    }
    if (kind > Kind::XmlPage)
        return false;
    for (u32 i = 0; i < Count(kind); ++i)
        if (taken(kind, i))
            return true;
    return false;
}

// Every list whose Parent fields change is marked, whoever renamed the node.
void CfacilityApp::RenameParentRefs(Kind renamed, std::string_view oldName, std::string_view newName)
{
    for (const Kind child : childListsOf(renamed)) {
        bool changed = false;
        for (u32 i = 0; i < Count(child); ++i)
            if (Text(child, i, at::parent) == oldName) {
                SetText(child, i, at::parent, newName);
                changed = true;
            }
        if (changed)
            MarkList(child);
    }
    lastWrite_ = false;
}

// An application that loses its parent is listed as unassociated again. Devices, URLs and pages, whose parent a
// page cannot clear, lose it here too.
void CfacilityApp::OrphanChildren(std::string_view removedName, Kind removed)
{
    // Copied because the view may point into a record, and the loop changes records.
    const std::string name(removedName);
    for (const Kind child : childListsOf(removed)) {
        for (u32 i = 0; i < Count(child); ++i) {
            if (Text(child, i, at::parent) != name)
                continue;
            if (child <= Kind::DataPoint)
                WriteParent(child, i, "", Mark::Yes);
            else {
                SetText(child, i, at::parent, "");
                MarkList(child);
            }
        }
    }
}

std::optional<u32> CfacilityApp::FindBySlot(Kind kind, u32 slot) const
{
    // The slot lies at a different offset in the record of an app that has no place yet.
    const u32 offset = kind == Kind::Application ? at::appSlot : at::loneSlot;
    for (u32 i = 0; i < Count(kind); ++i)
        if (Get<u8>(kind, i, offset) == slot)
            return i;
    return std::nullopt;
}

void CfacilityApp::FillAppRecord(Kind kind, u32 index, const AppEntry& app)
{
    const bool placed = kind == Kind::Application;
    SetText(kind, index, at::name, app.name.value_or(""));
    Set<u8>(kind, index, placed ? at::appSlot : at::loneSlot, app.slot);
    Set<u8>(kind, index, placed ? at::appType : at::loneType, static_cast<u8>(app.type));
    // Only a tank gauge sets this byte, to its number of tanks; for other types it keeps what it
    // held, which is 0 in a new record.
    if (app.type == AppType::TankGauge)
        Set<u8>(kind, index, placed ? at::appAttribute1 : at::loneAttribute1, app.tankCount);
}

void CfacilityApp::ListAppAsUnassociated(const AppEntry& app)
{
    if (app.slot == 0 || app.slot == 255)
        return;
    const auto index = AddNode(Kind::UnAssociatedApp, false);
    // A full list leaves the app out without a report.
    if (!index)
        return;
    FillAppRecord(Kind::UnAssociatedApp, *index, app);
    WriteList(Kind::UnAssociatedApp);
}

void addFacilityApps(AppCatalog& catalog)
{
    catalog.add<CfacilityApp>(AppType::Facility);
    // The app is looked up at each call and not captured, so the hook does nothing when there is
    // no facility app.
    catalog.refreshAppNames = [] {
        if (const auto facility = getAppAs<CfacilityApp>(findAppOfType(AppType::Facility)))
            facility->RefreshAppNames();
    };
    catalog.refreshAppTypes = [] {
        if (const auto facility = getAppAs<CfacilityApp>(findAppOfType(AppType::Facility)))
            facility->RefreshAppTypes();
    };
}

} // namespace qd
