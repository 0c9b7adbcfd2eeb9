#include "control/operations/OperApp.h"

#include "control/operations/AccessMonitor.h"
#include "control/operations/OperationsApps.h"
#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"

namespace qd {

void addOperationsApps(AppCatalog& catalog)
{
    catalog.add<CoperApp>(AppType::Operations);
}

namespace operations {
namespace {

constexpr std::string_view configFile = "Operate.cfg";
constexpr u16 defaultOperationCount = 10;

} // namespace

CoperApp::CoperApp(const AppSetup& setup, AsBase) : CholdApp(setup, AsBase{}) {}

CoperApp::CoperApp(const AppSetup& setup) : CoperApp(setup, AsBase{})
{
    SetUp(AppType::Operations);
    if (countAppsOfType(AppType::Operations) > 0)
        CreateAppDir("Oper");
    else
        SetAppDir("\\Operations");
    if (LoadOperations())
        return;
    AllocOps(math_, defaultOperationCount);
    AllocOps(compare_, defaultOperationCount);
    CoperApp::WriteCfg();
}

CoperApp::~CoperApp()
{
    if (countAppsOfType(AppType::Operations) == 0)
        accessMonitor().setTimeout(AccessMonitor::defaultTimeout);
}

bool CoperApp::LoadOperations()
{
    LoadArrays();
    if (!CoperApp::ReadCfg())
        return false;
    for (OperationTable* family : Families())
        AllocOps(*family, block_.counts[static_cast<u8>(family->kind())]);
    return true;
}

bool CoperApp::ReadCfg()
{
    CfgHeader3 header{};
    OperateBlock stored{};
    const size_t length = OpenCfg(MakeAppPath(configFile), header).read(writableBytesOf(stored));
    if (length == 0 || (header.version == GetVersion() && length < sizeof stored))
        return false;
    block_ = stored;
    return true;
}

void CoperApp::WriteCfg()
{
    const AppLock lock(*this);
    SaveCfgBlock(configFile, bytesOf(block_));
}

std::array<OperationTable*, familyCount> CoperApp::Families()
{
    return {&period_, &math_, &bit_,   &compare_, &array_, &select_, &lag_,  &lead_,
            &dead_,   &ramp_, &pulse_, &limit_,   &scale_, &pid_,    &play_, &latch_};
}

void CoperApp::AllocOps(OperationTable& family, u16 count)
{
    u16& storedCount = block_.counts[static_cast<u8>(family.kind())];
    family.build(std::exchange(storedCount, count), count);
    if (&family == &play_)
        for (u32 number = 0; number < count; ++number)
            AllocPlayColumns(number);
}

void CoperApp::SetCount(OperationTable& family, u16 count)
{
    AllocOps(family, count);
    const u32 offset = offsetof(OperateBlock, counts) + static_cast<u8>(family.kind()) * sizeof count;
    fileWriteTo(MakeAppPath(configFile), bytesOf(count), sizeof(CfgHeader3) + offset);
    StartPeriodicThread();
}

void CoperApp::AllocPlayColumns(u32 number)
{
    auto& [play, playback] = *play_.find(number);
    playback.columns.assign(play.columnCount, {});
}

void CoperApp::ReleaseForces()
{
    const AppLock lock(*this);
    for (OperationTable* family : Families())
        family->releaseForces();
}

} // namespace operations
} // namespace qd
