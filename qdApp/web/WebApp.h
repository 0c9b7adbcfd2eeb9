#pragma once

#include "framework/BaseApp.h"
#include "framework/InputCalibration.h"
#include "system/OperatorLayout.h"
#include "web/WebRegisters.h"
#include "web/WebSettings.h"

namespace qd {

struct CalibrationChecksRequest;
struct AlarmReportRecord;

enum class WebContentSource : u32 { Folder, BuiltIn };

/// What the host, the upload page and the browser tell each other. Not saved; guarded by the web app's lock.
struct UploadRegisters {
    static constexpr u32 carryOn = 100;

    WebContentSource contentSource = WebContentSource::Folder;
    u32 abortSignal = carryOn;
    u32 unpackingSignal = 0;
    u32 packageKilobytes = 0;
    float percentReceived = 0;
};

struct TankSeverity {
    unsigned alarms = 0;
    unsigned highestLevel = 0; ///< 1 to 4; 0 without an alarm
};

/// The web server as its app sees it. It outlives the app, so that a page may remove or restart the app that serves
/// it. Callers hold no app's lock.
class WebServerControl {
public:
    virtual ~WebServerControl() = default;
    /// Starts the server the first time; opens its ports anew afterwards.
    virtual void startWebServer() = 0;
    virtual void closePorts() = 0;
    /// Does nothing while they are meant to be closed.
    virtual void reopenPorts() = 0;
    virtual void webServerSetConnectionMode(bool withHttps) = 0;
};

/// Copies the logged data of apps to a file on the SD card. Offered by the exports; the web app's collection
/// commands reach it, one at a time under the web app's lock.
class SdCollection {
public:
    virtual ~SdCollection() = default;
    /// Creates the collection file anew, empty; its path, or nothing when it could not be created.
    virtual std::optional<std::string> CreateCollectionFile() = 0;
    /// False for a command that cannot be read whole, which is refused before anything is created or asked.
    virtual bool IsWellFormed(std::string_view command) const = 0;
    /// Runs a command, "N slot-word slot-word ...", appending to the file at `path` (none: nothing is appended).
    virtual void RunCollection(const std::optional<std::string>& path, std::string_view command) = 0;
};

/// Null takes it away again; without one a collection command does nothing.
void installSdCollection(SdCollection* collection);

/// The app that owns the web server and carries its settings as registers.
///
/// The static functions are what the web API asks of the device. They need no web app and take no app's lock but
/// for single register accesses.
class CqdwebApp : public CqdBaseApp, public OperatorLayout {
public:
    CqdwebApp(const AppSetup& setup, WebServerControl& server);

    void Initialize() override;
    void RequestStop() override;
    std::string GetName() override { return GetNameFrom(name_); }
    bool SetName(std::string_view name) override { return SetNameIn(name_, name); }
    void WriteCfg() override;

    const RegisterMap& Registers() const override;
    /// Tells the server whether HTTPS is on. Without the lock.
    void ApplyConnectionMode();
    void OnSettingWritten() override;

    // The operator layout (web/layout), from the templates of the content that the server serves.
    void RegenerateOperatorLayout() override;
    bool RunLayoutUpdateCommand(std::string_view command) override;

    // The web users (WebUsers.cpp). Names ignore letter case. Every change replaces the file whole.

    enum class AddResult { Added = 0, Refused = -1, NoFile = -2 };

    /// Creates a missing file, with the default account of the board's settings.
    static void EnsureWebUserFile();
    static bool WebUserFileExists();
    static bool ValidateWebUser(std::string_view name, std::string_view password);
    static bool IsWebAdmin(std::string_view name);
    static bool IsWebUser(std::string_view name);
    /// The users who log in with the password that the board's settings give the first account: a slow digest each.
    static std::vector<std::string> UsersWithDefaultPassword();
    /// A line "name<tab>role" for each user, as many as fit.
    static std::string ListWebUsers(size_t capacity);
    static AddResult AddWebUser(std::string_view name, std::string_view password, std::string_view role);
    /// An empty password keeps the old one.
    static bool UpdateWebUser(std::string_view name, std::string_view password, std::string_view role);
    /// True also when there was no such user.
    static bool DeleteWebUser(std::string_view name);

    // Registers as text (RegisterText.cpp).

    /// "???" for a register that cannot be read or has no text form, and the empty text for a record.
    static std::string FormatRegisterValue(RegAddr address);
    /// Nothing when `address` is none.
    static std::optional<std::string> ReadRegisterText(std::string_view address);
    /// Why `address` reads as "???" or empties a list of values, for the one who asked; nothing when it reads.
    static std::optional<std::string> WhyNoRegisterText(std::string_view address);
    static bool WriteRegisterValue(RegAddr address, std::string_view text);
    /// `address` may go on with the first bit and the number of bits of a field: "3.1.20.4.2".
    static bool WriteRegisterText(std::string_view address, std::string_view text);

    // Meter runs (MeterQueries.cpp). All refuse a slot that holds none; a write is true when it was taken.

    static AppType GetAppType(u32 slot);
    static bool IsLinearMeter(AppType type);
    static bool WriteCalibrationChecks(u32 slot, CalibrationChecksRequest& request);
    /// Hands the record to the app of the I/O point behind the run's input.
    static bool WriteBatchCalibration(u32 slot, BatchCalibration record);
    /// A parameter of that I/O point.
    static std::optional<std::string> GetTubeCalibrationValue(u32 slot, MeterInput input, u32 parameter);
    static bool SetTubeCalibrationValue(u32 slot, MeterInput input, u32 parameter, float value);
    /// All zero for an array that holds no records.
    static RegValueBuffer ReadTubeRecordRegister(u32 slot, u32 array, u32 index);
    /// One field of the newest `count` records, joined by commas; fewer where the text would not be shorter than
    /// `capacity`.
    static std::optional<std::string> GetTubeRecordValues(u32 slot, u32 array, u16 count, size_t capacity);
    /// The same for every run, each behind its slot, and each with as many values as all of them can show.
    static std::optional<std::string> GetAllTubesRecordValues(u32 array, u16 count, size_t capacity);

    // Tanks (TankQueries.cpp), named as "name,slot".

    /// Empty when there is no such tank.
    static std::vector<RegAddr> GetTankAlarmAddresses(std::string_view nameAndSlot);
    static TankSeverity GetHighestTankSeverity(std::string_view nameAndSlot);

    // Alarms (TankQueries.cpp).

    /// The whole reports of a list of an alarm app (active, unacknowledged or logged), as many as the block read holds.
    static std::vector<AlarmReportRecord> ReadAlarmReports(RegAddr list);
    /// 1 to 4 by the priority's band.
    static unsigned AlarmLevelOf(u8 priority);

private:
    static RegisterArray Switches();
    static RegisterArray Numbers();

    /// Writes of array 0: a command for the SD-card collection; index 0 first starts a new file.
    u32 WriteCollectionCommand(u32 index, ConstBytes text);

    WebServerControl& server_;
    std::optional<std::string> collectionPath_;
    AppName name_;
    WebApplicationSettings settings_; ///< as written; put in force by every write
    u8 internalByte_ = 0;
    std::atomic<bool> ownsPorts_ = false;
};

/// 40 upper-case hexadecimal digits: the form in which the users file holds passwords.
std::string sha1Hex(std::string_view text);

} // namespace qd
