#pragma once

#include "system/OperatorLayout.h"
#include "units/SuBaseApp.h"
#include "web/WebFacility.h"
#include "web/facility/FacilityModel.h"

#include <bitset>
#include <optional>

namespace qd {

namespace facility {

/// What the model takes from the app table, read before the facility's lock is taken: the names of other apps
/// are read under their own locks, and an app may set its name while the facility reads.
struct AppEntry {
    u8 slot;
    AppType type;
    std::optional<std::string> name; ///< trimmed; none for a spare slot
    std::string station;             ///< trimmed
    u8 tankCount;                    ///< of a tank gauge, for the low byte of Attribute1
};
using AppTable = std::vector<AppEntry>;

/// What the rebuild takes from the device's apps, read before the facility's lock is taken.
struct DeviceView {
    AppTable apps;
    struct Well {
        std::string name;   ///< trimmed
        std::string parent; ///< as read
    };
    struct Pad {
        u8 slot;
        std::vector<std::string> groups; ///< trimmed
        std::vector<Well> wells;
    };
    std::optional<Pad> pad;
    struct Plunger {
        std::string station;
        u8 tubeSlot;
    };
    std::vector<Plunger> plungers;
    /// A tank gauge, transmitter interface or alarm app and the names of its devices.
    struct Source {
        u8 slot;
        std::vector<std::optional<std::string>> names;
    };
    std::vector<Source> tanks, transmitters, alarms;
};

/// A node renamed within a page's batch, whose references follow at the batch's end.
struct PendingRename {
    Kind kind;
    u32 index;
    std::string oldName;
};

} // namespace facility

/// The facility model: the facility, its sub-facilities and stations, the apps placed under them and those placed
/// nowhere, trend files, data points, tank and transmitter devices, alarms, URLs and XML pages. Each kind is a list
/// of records in memory, saved in a record file and exported to an XML file of the app's directory for the pages.
///
/// Every field is a register. The thread "Facility" saves what is marked every second tick and imports the XML
/// files that the web marks as changed. All of the model is kept under the app's lock; callers from other apps'
/// threads read the app table first and take the lock afterwards, holding no other app's.
class CfacilityApp : public CqdApp, public FacilityLists, public WebFacility {
public:
    using Kind = facility::Kind;

    explicit CfacilityApp(const AppSetup& setup);
    ~CfacilityApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(cfg_.appName); }
    bool SetName(std::string_view name) override { return SetNameIn(cfg_.appName, name); }
    std::string GetStation() override { return GetStationFrom(cfg_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(cfg_.station, station); }
    void WriteCfg() override;
    bool SaveUnsaved() override;
    void Initialize() override;
    void RequestStop() override;

    // The app table changed: FacilityLists.
    void SyncAppLists() override;
    void PruneUnassociatedApps() override;
    void PruneApplications() override;
    /// An app's name was set.
    void RefreshAppNames();
    /// A tank gauge's number of tanks was written.
    void RefreshAppTypes();

    // The pages: WebFacility.
    void BeginWebBatch() override;
    void MarkLastWrite() override;
    bool EndWebBatch() override;
    bool SetApplications(std::span<const Record> records) override;
    bool SetTrendFiles(std::span<const Record> records) override;
    bool SetDataPoints(std::span<const Record> records) override;
    std::string XmlChangeTimes() override;
    Tree CopyTree() override;

    /// Removes every trend file node of that file name.
    void DeleteTrendFilesByFileName(std::string_view fileName);

private:
    struct List {
        std::vector<u8> bytes;
        u16 recordSize = 0;
    };
    enum class Mark { No, Yes };

    // The lists and their files: FacilityApp.cpp.
    void LoadCfgOrDefaults();
    u16 Count(Kind kind) const { return cfg_.counts[facility::listInfo(kind).countSlot]; }
    std::span<u8> RecordBytes(Kind kind, u32 index);
    std::span<const u8> RecordBytes(Kind kind, u32 index) const;
    std::string_view Text(Kind kind, u32 index, u32 offset) const;
    void SetText(Kind kind, u32 index, u32 offset, std::string_view text);
    template <class T>
    T Get(Kind kind, u32 index, u32 offset) const
    {
        return load<T>(RecordBytes(kind, index), offset);
    }
    template <class T>
    void Set(Kind kind, u32 index, u32 offset, T value)
    {
        store(RecordBytes(kind, index), value, offset);
    }
    std::string_view NameOf(Kind kind, u32 index) const { return Text(kind, index, facility::at::name); }
    void SetDefaults(Kind kind, u32 index);
    void ReadRecordFile(Kind kind);
    /// Grows or shrinks the list to `count` records, keeping those that stay, and writes it.
    void ResizeList(Kind kind, u16 count, bool withXml = true);
    /// Appends a node with its defaults, and writes the list unless told not to: the caller then writes it once the
    /// node is filled in. The new node's position; none when the list is full.
    std::optional<u32> AddNode(Kind kind, bool write = true);
    /// At the 1-based position; false for none.
    bool DeleteNode(Kind kind, u32 position);
    /// The record file and, with `withXml`, the XML file. False when the record file could not be written.
    bool WriteList(Kind kind, bool withXml = true);
    /// The thread saves what is marked every second tick; a write from outside has it saved before it is answered.
    void MarkList(Kind kind);
    void MarkCfg();
    void SaveMarked();

    // The name rules.
    struct Found {
        Kind kind;
        u32 index;
    };
    std::optional<Found> FindNodeByName(std::string_view name) const;
    bool IsValidParent(std::string_view name, Kind child) const;
    bool NameInUse(Kind kind, std::string_view name, std::optional<u32> except = {}) const;
    void RenameParentRefs(Kind renamed, std::string_view oldName, std::string_view newName);
    void OrphanChildren(std::string_view removedName, Kind removed);
    std::optional<u32> FindBySlot(Kind kind, u32 slot) const;
    /// Slot 0 and 255 never are.
    void ListAppAsUnassociated(const facility::AppEntry& app);
    void FillAppRecord(Kind kind, u32 index, const facility::AppEntry& app);

    // The registers: FacilityRegisters.cpp.
    static std::vector<RegisterArray> FacilityArrays();
    template <class T>
    static RegisterArray FieldArray(u32 number, std::string name);
    u32 ReadField(u32 array, u32 index, Bytes to);
    u32 WriteField(u32 array, u32 index, ConstBytes from, Mark mark);
    u32 ReadFacilityField(u32 array, u32 index, Bytes to);
    u32 WriteFacilityField(u32 array, u32 index, ConstBytes from, Mark mark);
    u32 WriteListField(Kind kind, const facility::Field& field, u32 index, ConstBytes from, Mark mark);
    u32 WriteName(Kind kind, u32 index, std::string_view name, Mark mark);
    u32 WriteParent(Kind kind, u32 index, std::string_view parent, Mark mark);
    u32 SetCountCommand(Kind kind, u16 count, Mark mark);
    u32 DeleteCommand(Kind kind, u32 position);
    void RebuildRequested();

    // The XML files: FacilityXml.cpp.
    std::string FormatValue(const facility::Field& field, u32 node);
    void WriteXml(std::span<const facility::Field> fields, u32 nodes, std::string_view title);
    void WriteListXml(Kind kind);
    void WriteFacilityXml();
    bool ImportXml(std::span<const facility::Field> fields, std::string_view title);
    std::optional<u32> CountXmlNodes(std::string_view title);
    void ImportChangedFiles();

    // The thread and the app table: FacilityReconcile.cpp.
    static facility::AppTable ReadAppTable();
    void OnTick();
    void Sync(const facility::AppTable& table);
    void PruneUnassociated(const facility::AppTable& table);
    void PruneApplicationNodes(const facility::AppTable& table);

    // The rebuild from the device's apps: FacilityRebuild.cpp.
    using DeviceView = facility::DeviceView;
    static DeviceView ReadDevice();
    void RebuildModel(const DeviceView& device);
    void BuildSubFacilitiesFromPad(const DeviceView& device);
    void BuildStationsFromPad(const DeviceView& device);
    void BuildSubFacilitiesFromStations(const DeviceView& device);
    void AddSubFacility(const std::string& wanted);
    void BuildApplications(const DeviceView& device);
    void BuildUnAssociatedApps(const DeviceView& device);
    void BuildDevices(Kind kind, std::span<const DeviceView::Source> sources);
    /// The name of a new sub-facility or station; none when the node is not to be made.
    std::optional<std::string> NameForNew(std::string name, Kind kind, std::string& substitute);

    // The pages' lists: FacilityWeb.cpp.
    void AssociateApplication(u32 slot, std::string_view parent, const facility::AppTable& table);
    void DisassociateApplication(u32 slot, const facility::AppTable& table);
    void AddTrendFileRef(std::string_view fileName, std::string_view parent);
    void RemoveTrendFileRef(std::string_view fileName, std::string_view parent);
    void SetDataPointRef(const Record& record);
    void RemoveDataPointRef(std::string_view name, std::string_view parent);
    bool SettleBatchNames();

    facility::FacilityCfg cfg_{};
    List lists_[facility::listCount];
    bool cfgDirty_ = false;
    std::bitset<facility::listCount> listDirty_;
    u8 ticks_ = 0;
    bool passesBegun_ = false;
    u32 webBatches_ = 0;
    bool lastWrite_ = false;
    bool batchRefused_ = false;
    std::vector<facility::PendingRename> renames_;
    std::string subFacilitySubstitute_;
    std::string stationSubstitute_;
};

struct AppCatalog;
void addFacilityApps(AppCatalog& catalog);

} // namespace qd
