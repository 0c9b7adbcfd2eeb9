#pragma once

#include "framework/CfgHeaders.h"
#include "framework/RegisterPlace.h"
#include "platform/FileSystem.h"
#include "platform/Threads.h"

namespace qd {

class AppGroup;
class RegisterArray;
class RegisterMap;
class RegisterRow;

/// What the factory hands to an app's constructor.
struct AppSetup {
    u8 slot;
    std::string directoryRecord; ///< "Dir = \Comm-1", or empty for a new app
    std::string options;         ///< "wait=1.0,delay=2"
};

/// The stored name or station of an app.
using AppName = FixedText<32>;

/// Whether a thread waits at the start gate, for the ticks that the app's options ask, before it goes to work.
enum class StartGate { Wait, Skip };

/// The base of every app: identity, directory, lock, threads, configuration files and registers.
///
/// An app's life: it is constructed and `Initialize`d with its lock held by the creating thread, enters its slot, and
/// is let go once start-up is complete. In the end it leaves its slot, is asked to stop, and is deleted when its
/// threads have ended and nobody holds an `AppRef` to it. So a destructor runs alone and may save what is unsaved.
class CqdBaseApp : public RegisterOwner {
public:
    explicit CqdBaseApp(const AppSetup& setup);
    /// The root, which has no slot and prepares the device for the others.
    explicit CqdBaseApp(bool appThreadsEnabled);
    ~CqdBaseApp() override;
    CqdBaseApp(const CqdBaseApp&) = delete;
    CqdBaseApp& operator=(const CqdBaseApp&) = delete;

    // Of the root.

    /// Null for a type that the catalogue lacks, and for a second web app.
    virtual std::unique_ptr<CqdBaseApp> CreateApp(AppType type, const AppSetup& setup);
    /// True when the data root was missing and has been restored from cold storage.
    virtual bool InitDirectories();
    virtual void StartupComplete();

    // Identity.

    AppType GetType() const { return type_; }
    u16 GetVersion() const { return version_; }
    u8 Slot() const { return slot_; }
    /// Among the apps of its type, from 0.
    u8 Instance() const { return instance_; }
    const std::string& Options() const { return options_; }
    /// Relative to the data root: "\Comm-1".
    const std::string& AppDir() const { return appDir_; }
    /// The absolute path of a file in that directory.
    std::string MakeAppPath(std::string_view name) const;

    virtual std::string GetPartNumber() const;
    /// Without a name of its own, an app is called after its type, with a number when there are several.
    virtual std::string GetName();
    virtual std::string GetStation();
    /// False when the app keeps no such text.
    virtual bool SetName(std::string_view name);
    virtual bool SetStation(std::string_view station);

    /// The byte that the display shows for the app.
    void SetStatus(u8 status);
    u8 GetStatus() const { return status_; }

    // Registers. Reads and writes take the lock for one element, move no more than the span holds, and return the
    // bytes moved, 0 when refused. All answer from `Registers()` unless overridden.

    virtual const RegisterMap& Registers() const;
    virtual RegType GetArrayType(u32 array);
    virtual u32 GetArrayElementSize(u32 array);
    virtual u32 ReadRegister(u32 array, u32 index, Bytes to);
    /// The element in the array's own type, and that type, for the layer's raw reads: RegTypeInvalid when the app
    /// lacks the array, its elements are wider than the buffer, or the read is refused. With `only` other than
    /// RegTypeInvalid, an array of another type is not read and gives its type, and the element is read into as many
    /// bytes as that type is wide. The buffer comes cleared and may hold anything after a refusal.
    ///
    /// A class that overrides none of the three calls above is answered from its table with one look-up of the array
    /// and one hold of the lock (the catalogue knows the class, and tells). Any other asks `GetArrayElementSize`,
    /// `ReadRegister` and `GetArrayType` in turn, so that its own code decides.
    virtual RegType ReadTypedRegister(u32 array, u32 index, RegValueBuffer& value, RegType only);
    /// Whether a reader may go to the rows of `Registers()` itself, as `ReadTypedRegister` does, and meet what
    /// `ReadRegister` would give.
    bool AnswersReadsFromTable() const { return answersFromTable_; }
    /// Up to `count` neighbours from `first` on, each `width` bytes, under one lock: how many were read.
    virtual u32 ReadRegisters(u32 array, u32 first, u32 count, u32 width, Bytes to);
    virtual u32 WriteRegister(u32 array, u32 index, ConstBytes from);
    virtual u32 WriteRegisterEx(u32 array, u32 index, ConstBytes from, bool& configurationChanged);
    virtual u32 GetRegisterCount(u32 array);
    virtual std::optional<UnitsRow> GetRegisterUnits(u32 array, u32 index);
    /// Called without the lock.
    virtual u32 ServeRequest(u32 array, u32 index, RegisterRequest& request);
    virtual u32 ReadStructure(u32 array, u32 index, Bytes to);
    virtual u32 WriteStructure(u32 array, u32 index, ConstBytes from);

    /// Posts "name (app.array.index)" to the system event log, with the lock released meanwhile.
    void OnLoggedChange(const RegisterChange& change) override;
    /// Calls `WriteCfg`.
    void OnSettingWritten() override;

    // Configuration files. Paths are relative to the data root, or come from `MakeAppPath`.

    /// Saves the app's settings. Called with or without the lock.
    virtual void WriteCfg();
    /// Writes now what the writes so far have left to a later pass of the app's thread, so that a write is on the
    /// flash before it is answered (Registers.h). Called without the app's lock, though perhaps under its caller's.
    /// False when something could not be saved. An app that saves each write as it comes keeps nothing back.
    virtual bool SaveUnsaved() { return true; }
    /// A request whose files could not all be written leaves the apps that it wrote owing a save: the next request
    /// that writes one saves it whole (`WriteCfg`) first, as a write of the value that it already holds would not.
    void OweSave() { saveOwed_ = true; }
    bool TakeOwedSave() { return saveOwed_.exchange(false); }
    /// Copies the "*.cfg" and "*.cal" files of the app's directory to cold storage.
    virtual void SaveToCold();

    /// Positioned behind its header; no file when it is missing, too short or of another type of app.
    File OpenCfg(std::string_view path, CfgHeader3& header) const;
    File OpenCfg7(std::string_view path, CfgHeader7& header) const;
    /// A new file that starts with the header, and takes the old one's place when it is closed.
    File CreateCfg(std::string_view path) const;
    static File CreateCfg3(std::string_view path, const CfgHeader3& header);
    static File CreateCfg7(std::string_view path, const CfgHeader7& header);
    bool ReadHeader3(File& file, CfgHeader3& header) const;
    bool ReadHeader7(File& file, CfgHeader7& header) const;
    bool WriteOwnHeader(File& file) const;
    static bool WriteRecord(File& file, ConstBytes data, u8 tag, u16 version);

    /// The common case, a file of the app's directory that is a `CfgHeader3` and one block. Loading changes the block
    /// only when the file holds all of it.
    bool LoadCfgBlock(std::string_view name, Bytes block) const;
    bool SaveCfgBlock(std::string_view name, ConstBytes block) const;

    // Life.

    /// Right after construction, when virtual calls reach the final class: the place to start threads.
    virtual void Initialize() {}
    /// Called without the lock, perhaps twice. Overrides end by calling this one, which stops the app's threads.
    virtual void RequestStop();
    virtual void PrepareForSleep() {}
    virtual void ResetData() {}
    virtual bool DeleteAppDir();
    bool StopRequested() const { return stopRequested_; }
    /// True from before `RequestStop` on when the app goes for good, so that it saves nothing more.
    bool FilesAreBeingRemoved() const { return filesAreBeingRemoved_; }

    /// Empty unless the app works in selectable units.
    virtual std::span<const UnitsRow> GetUnitsTable() { return {}; }
    virtual bool IsCalibrating() { return false; }
    virtual void OnInputSourceChanged(u32 /*input*/) {}

    // The lock, which is recursive. Take and drop it with AppLock and AppUnlock.

    bool Lock(Milliseconds timeout = forever) const { return mutex_.tryLockFor(timeout); }
    void Unlock() const { mutex_.unlock(); }
    bool HoldsLock() const { return mutex_.depth() > 0; }
    /// Returns the levels that it dropped.
    unsigned ReleaseAllLocks() const;
    void ReacquireLocks(unsigned levels) const;
    /// Waits until the app's creator has let it go. False when the thread is asked to stop first.
    bool WaitUnlocked();
    /// True when the lock can be had in time: the watchdog's sign of life.
    bool WaitUnlockedFor(Milliseconds timeout) const;

protected:
    /// Sets type and version, and takes the lowest instance number that is free. First thing in a constructor.
    void SetIdentity(AppType type, u16 version);
    /// The first thing in the constructor of an app whose type has a row of `appSetupRow` (AppTypes.h): the identity,
    /// the folder and the start options as the row gives them. False, with the app marked failed, when only one may
    /// run and there is one: the constructor returns at once.
    bool SetUp(AppType type);
    /// Those of the type's row.
    std::string_view ConfigFile() const { return appSetupRow(type_).configFile; }
    u8 ThreadPriority() const { return appSetupRow(type_).threadPriority; }
    /// The app must not exist, because its type allows one instance and there is one: the factory discards it.
    void MarkFailed() { failed_ = true; }
    /// Takes "\<baseName>-<instance + 1>", or the next that is free. A directory named in the app table wins.
    void CreateAppDir(std::string_view baseName);
    /// Takes that directory, with "-2" added while another app has it. A directory named in the app table wins.
    void SetAppDir(std::string directory);
    /// Adopts and stores the class's start options when the app table has none.
    void SetDefaultOptions(std::string_view options);

    /// For apps that keep a name or station in their settings. Setting one calls `WriteCfg`.
    std::string GetNameFrom(const AppName& stored);
    bool SetNameIn(AppName& stored, std::string_view name);
    std::string GetStationFrom(const AppName& stored);
    bool SetStationIn(AppName& stored, std::string_view station);

    /// A thread of the app's own. `body` starts once the app is let go and the gate is passed, and must return when
    /// `waitTick` or any other wait of the board fails. It is stopped and joined before the app is deleted. One that
    /// reads a port or waits in real time says so by `waits`.
    void StartThread(std::string_view name, u8 priority, std::function<void()> body, StartGate gate = StartGate::Wait,
                     Waits waits = Waits::OnBoard);
    /// Joins the apps that the thread of this name serves. The first to join starts it, with its `pass`, which runs
    /// every tick; it ends when none is left. While `idle` holds for the members, the thread sleeps until its work
    /// event is set, and then passes on the next tick. See SharedThread.h.
    void JoinSharedThread(std::string_view name, u8 priority, std::function<void(const AppGroup&)> pass,
                          std::function<bool(const AppGroup&)> idle = {});

private:
    friend class AppLifecycle;
    friend struct AppCatalog;
    void AssignInstance();
    RegType ReadTypedRegisterInTurn(u32 array, u32 index, RegValueBuffer& value, RegType only);

    AppType type_ = AppType::None;
    u16 version_ = 0;
    u8 slot_;
    u8 instance_ = 0;
    std::string options_;
    std::string appDir_;
    bool appDirIsFromTable_ = false;
    bool failed_ = false;
    bool answersFromTable_ = false; ///< see `ReadTypedRegister`
    std::atomic<u8> status_ = 0xFF;
    std::atomic<bool> stopRequested_ = false;
    std::atomic<bool> filesAreBeingRemoved_ = false;
    std::atomic<bool> saveOwed_ = false;

    mutable Mutex mutex_;
    Event letGo_;
    Mutex threadsMutex_;
    std::vector<u32> threads_;
    std::atomic<unsigned> runningThreads_ = 0;
};

/// Whether a class of app answers every read of a register from its table: it overrides none of the calls through
/// which the base reads one, and so `ReadTypedRegister` may go to the table at once.
template <class App>
concept AnswersFromTable = requires
{
    requires std::is_same_v<decltype(&App::GetArrayType), decltype(&CqdBaseApp::GetArrayType)>;
    requires std::is_same_v<decltype(&App::GetArrayElementSize), decltype(&CqdBaseApp::GetArrayElementSize)>;
    requires std::is_same_v<decltype(&App::ReadRegister), decltype(&CqdBaseApp::ReadRegister)>;
};

/// Holds an app's lock for a scope.
class [[nodiscard]] AppLock {
public:
    explicit AppLock(const CqdBaseApp& app) : app_(app) { app_.Lock(); }
    ~AppLock() { app_.Unlock(); }
    AppLock(const AppLock&) = delete;
    AppLock& operator=(const AppLock&) = delete;

private:
    const CqdBaseApp& app_;
};

/// Drops every level of an app's lock that the thread holds, for a scope: around a call into another app. Whatever
/// the lock guards may have changed afterwards.
class [[nodiscard]] AppUnlock {
public:
    explicit AppUnlock(const CqdBaseApp& app) : app_(app), levels_(app.ReleaseAllLocks()) {}
    ~AppUnlock() { app_.ReacquireLocks(levels_); }
    AppUnlock(const AppUnlock&) = delete;
    AppUnlock& operator=(const AppUnlock&) = delete;

private:
    const CqdBaseApp& app_;
    unsigned levels_;
};

/// The value of "key=value" in a list separated by commas, blanks or semicolons; empty when the key is absent.
std::string getOptionValue(std::string_view key, std::string_view options);

} // namespace qd
