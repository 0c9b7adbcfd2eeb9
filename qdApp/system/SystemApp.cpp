#include "system/SystemApp.h"

#include "framework/AppTable.h"
#include "framework/Runtime.h"
#include "measurement/TubeRegisters.h"
#include "platform/Settings.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"

#include <fmt/format.h>
#include <utility>

namespace qd {
namespace {

constexpr std::string_view stateFile = "\\System.dat";
constexpr std::string_view sharedFolder = "\\Shared";
constexpr u16 constantWord = 0x0707;

constexpr u8 coldUpdatePriority = 255;
constexpr u8 coldModeNone = 0;
constexpr u8 coldModeClearFirst = 2;

std::string deployTimeText(LocalSeconds time)
{
    constexpr unsigned noon = 12;
    const DateRecord date = secondsToDate(time);
    return fmt::format("{}/{}/{} {:2}:{:2}:{:2} {}", date.month, date.day, date.fullYear(),
                       date.hour > noon ? date.hour - noon : date.hour, date.minute, date.second,
                       date.hour >= noon ? "PM" : "AM");
}

} // namespace

CsysApp::CsysApp(const AppSetup& setup) : CqdApp(setup)
{
    writeSystemLog(fmt::format("System Startup:{}/{}", programPartNumber, productTitle));
    duplicate_ = !SetUp(AppType::System);
    if (duplicate_)
        return;

    config_.securityCodeLevel1 = config_.securityCodeLevel2 = settings().text("security_code", "0000");
    if (!ReadCfg())
        writeSystemLog("No System Config File");
    if (config_.eventLog.capacity == 0)
        config_.eventLog.capacity = EventLogState::defaultCapacity;
    if (config_.locationCopy.empty())
        config_.locationCopy = config_.location;
    config_.constantWord = constantWord;
    eventLog_.CreateIfMissing();

    ResetState();
    ReadState();
}

void CsysApp::RequestStop()
{
    StopWatchdog();
    CqdApp::RequestStop();
}

/// A short file fills the front of the block, and the rest keeps its defaults.
bool CsysApp::ReadCfg()
{
    CfgHeader3 header;
    File file = OpenCfg(ConfigFile(), header);
    file.read(writableBytesOf(config_));
    return static_cast<bool>(file);
}

void CsysApp::WriteCfg()
{
    const AppLock lock(*this);
    // The file holds the security codes, so it is made private before they go in.
    if (!fileExists(ConfigFile()))
        fileReplace(ConfigFile(), {});
    fileSystem().restrictToOwner(dataPath(ConfigFile()));
    SaveCfgBlock(fileNameOf(ConfigFile()), bytesOf(config_));
}

void CsysApp::ReadState()
{
    CfgHeader3 header;
    OpenCfg(stateFile, header).read(writableBytesOf(state_));
}

void CsysApp::ResetState()
{
    const LocalSeconds now = nowSeconds();
    state_ = {.countersResetAt = now, .lastAliveAt = now};
}

bool CsysApp::SaveState()
{
    const bool saved = SaveCfgBlock(fileNameOf(stateFile), bytesOf(state_));
    stateFile_ = saved ? fileOpen(stateFile) : File();
    return saved;
}

void CsysApp::SaveLastAliveTime()
{
    state_.lastAliveAt = nowSeconds();
    if (stateFile_.writeAt(sizeof(CfgHeader3) + offsetof(SystemState, lastAliveAt), bytesOf(state_.lastAliveAt)) == 0)
        SaveState();
}

bool CsysApp::TcpLocalFlag()
{
    const AppLock lock(*this);
    return config_.tcpLocal != 0;
}

SecurityCode CsysApp::SecurityCodeOfLevel(int level)
{
    const AppLock lock(*this);
    return level == 1 ? config_.securityCodeLevel1 : config_.securityCodeLevel2;
}

u8 CsysApp::LowBatteryCount() const
{
    const AppLock lock(*this);
    return supply_.lowBatteryCount;
}

void CsysApp::SetDeployStatus(std::string_view message, DeployStatus status)
{
    const AppLock lock(*this);
    config_.deployTime = deployTimeText(nowSeconds());
    config_.deployMessage = message;
    config_.deployStatus = static_cast<u8>(status);
    WriteCfg();
}

void CsysApp::NotifyMeterRuns(const SystemNotice& notice)
{
    const AppUnlock unlock(*this);
    writeRegisterOnMeasurementApps(TubeArray::EventEntry, 0, bytesOf(notice));
}

void CsysApp::SaveToCold()
{
    saveToCold("\\", "*.cfg");
    saveToCold("\\", "elute.ini");
    if (dirExists(sharedFolder))
        saveToCold(sharedFolder, "*.cfg");
}

void CsysApp::RequestColdUpdate(u8 mode)
{
    coldUpdateMode_ = mode;
    SaveConfig();
}

void CsysApp::SaveConfig()
{
    const AppLock lock(*this);
    if (!std::exchange(coldUpdateRunning_, true))
        StartThread(
            "qdCold Update", coldUpdatePriority, [this] { UpdateColdStorage(); }, StartGate::Skip);
}

void CsysApp::UpdateColdStorage()
{
    waitStartGate(0);
    const AppLock lock(*this);
    {
        const bool clearFirst = coldUpdateMode_ == coldModeClearFirst;
        const AppUnlock unlock(*this);
        // Once shutdown has begun the apps may be gone before they are saved, and the old copies are all there is.
        if (clearFirst && !StopRequested())
            deleteTree(coldPath(""), PathKind::Absolute);
        saveConfig(0);
    }
    coldUpdateMode_ = coldModeNone;
    coldUpdateRunning_ = false;
}

} // namespace qd
