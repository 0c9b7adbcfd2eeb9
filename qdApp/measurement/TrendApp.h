#pragma once

#include "qdCommon/Files.h"
#include "units/SuBaseApp.h"

namespace qd {

class CSpillBuffer;
class ResolvedRegister;
struct FileTransferContext;
struct FileTransferRequest;
struct TrendSource;
struct TrendState;
struct TrendValue;
enum class TransferResult : u8;
enum class TrendMode : u8;
enum class TrendType : u8;

/// Logs of values that the user chooses. Each file in the app's trend folder defines one trend (TrendDefinition.h);
/// the folders "log" and "ws" below it hold, under the same name, its ring of records and its working copy.
///
/// This is the trend app, and the base of every other app that keeps trends. One thread, "Trend System", serves them
/// all. It holds an app's lock for a pass, but drops it to read another app's register.
class CtrendApp : public CqdApp {
public:
    /// The array of listings, uploads, downloads and deletions, which take a FileTransfer.
    static constexpr u32 transferArray = 255;
    static constexpr u32 transferSize = 82;

    explicit CtrendApp(const AppSetup& setup);
    ~CtrendApp() override;

    std::string GetName() override { return GetNameFrom(names_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(names_.name, name); }
    std::string GetStation() override { return GetStationFrom(names_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(names_.station, station); }

    const RegisterMap& Registers() const override;
    u32 ReadStructure(u32 array, u32 index, Bytes to) override;
    u32 ServeRequest(u32 array, u32 index, RegisterRequest& request) override;

    void WriteCfg() override;
    void SaveToCold() override;
    bool DeleteAppDir() override;
    using CqdApp::WriteRecord;

    /// One second of all the app's trends. Takes the lock.
    void ProcessTrends();

protected:
    /// For a derived app, which keeps no trends until it calls `StartTrends`.
    CtrendApp(const AppSetup& setup, AppType type, u16 version);

    /// Names the trend folder, relative to the data root, and joins the thread. Set the app's options first.
    void StartTrends(std::string_view folder);
    /// Serves a FileTransfer, whose command is the register's index. Takes the lock.
    u32 ServeTransfer(u32 command, RegisterRequest& request);

    /// Makes this the only app of its type, with its trends in the folder of its type's row and its names in the
    /// row's file of the data root, and adopts the row's start options. When there is one already, marks it failed
    /// and is false. Its identity comes first, from the constructor.
    bool BecomeSoleApp();
    virtual bool ReadCfg();
    /// What a record is stamped with.
    virtual LocalSeconds GetRecordTime() { return passTime_; }

private:
    /// Shared, because a transfer may remove a trend while another thread has dropped the lock in the midst of it.
    using Trend = std::shared_ptr<TrendState>;

    struct Names {
        AppName name;
        AppName station;
        u8 spare;
    };
    static_assert(sizeof(Names) == 65);

    /// The head of the map, a file whose rows name the trends that hosts read by number.
    struct MapHeader {
        CfgHeader3 header{AppType::Trend, 1};
        u8 spare = 0;
        u16 rowSize = 25;
        u16 rowCount = 32;
    };
    static_assert(sizeof(MapHeader) == 8);

    // The pass: TrendPass.cpp.

    bool TrendFolderHasChanged();
    void RefreshTrendList();
    void RunTrend(TrendState& trend);
    void SampleItems(TrendState& trend, TrendMode mode);
    bool WriteRecord(TrendState& trend);
    /// These two may drop the lock. A register source is read through `resolved` when one is given: the pass's own,
    /// which nobody else may use meanwhile.
    TrendValue ReadTrendSource(const TrendState& trend, TrendSource source, TrendType type,
                               ResolvedRegister* resolved = nullptr);
    TrendValue ReadSourceRegister(RegAddr address, TrendType type, ResolvedRegister* resolved);

    // Files: TrendFiles.cpp.

    std::string DefinitionPath(std::string_view name) const;
    std::string RecordFilePath(std::string_view name) const;
    std::string WorkingCopyPath(std::string_view name) const;
    Trend FindTrend(std::string_view name) const;
    Trend LoadTrend(const std::string& name);
    Trend ResumeTrend(std::string_view name);
    Trend LoadDefinition(std::string_view name);
    Trend LoadWorkingCopy(std::string_view name) const;
    void SaveWorkingCopy(TrendState& trend) const;
    File OpenDefinition(std::string_view name) const;
    File OpenRecordFile(TrendState& trend);
    void StoreState(TrendState& trend, TrendMode mode);
    /// With its records and its working copy.
    void RemoveTrend(std::string_view name);

    // Transfers: TrendTransfers.cpp, TrendUpload.cpp.

    std::optional<std::string> NameInTrendFolder(std::string_view path) const;
    bool IsTrendFolder(std::string_view path) const;
    TransferResult ListFolder(const FileTransferRequest& request, CSpillBuffer& output);
    TransferResult Download(FileTransferContext& context);
    TransferResult DeleteFile(FileTransferRequest& request);
    TransferResult Upload(FileTransferRequest& request, CSpillBuffer& output);
    TransferResult UploadCurrentRecord(const FileTransferRequest& request, CSpillBuffer& output);
    void CompleteFolderPath(FileTransferRequest& request) const;
    /// The time and what each item's source gives now; empty when there is no such trend. May drop the lock.
    std::vector<u8> CurrentRecord(std::string_view name);

    // Registers and the map: TrendRegisters.cpp.

    static RegisterArray TrendItemArray(u32 trendIndex, u32 column);
    static std::vector<RegisterArray> TrendListArrays();
    std::optional<TrendType> TrendColumnType(u32 trendIndex, u32 column) const;
    u32 ReadTrendColumn(u32 trendIndex, u32 column, u32 age, Bytes to);
    std::optional<std::string> TrendDescription(u32 trendIndex) const;
    void LoadMapHeader();
    void CreateMap() const;
    std::optional<std::string> ReadMapRow(u32 row) const;
    u32 WriteMapRow(u32 row, ConstBytes from);
    u32 ReadMapRecord(u32 row, Bytes to);

    Names names_{};
    std::string namesFile_;
    std::string trendFolder_;
    DirectoryWatch trendWatch_;
    u8 passesUntilLook_ = 0;
    std::vector<std::string> trendFiles_; ///< changed by the pass alone
    std::vector<Trend> trends_;           ///< in the order of loading, which numbers them
    LocalSeconds passTime_ = 0;
    MapHeader mapHeader_;
    RegText textRegister_{};
    u8 byteRegister_ = 0;
};

/// A second trend app, which keeps the trends of gas analyses apart from the others.
class CaiuApp : public CtrendApp {
public:
    explicit CaiuApp(const AppSetup& setup);
};

struct AppCatalog;
void addTrendApps(AppCatalog& catalog);

} // namespace qd
