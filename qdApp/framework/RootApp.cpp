#include "framework/AppRegistry.h"
#include "framework/AppTable.h"
#include "framework/AppTableFiles.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"

namespace qd {
namespace {

/// Exists while cold storage is being restored, so that the start after a power cut goes on with it.
constexpr std::string_view restoreMark = "\\Flash\\qdRestore.flg";

} // namespace

CqdBaseApp::CqdBaseApp(bool appThreadsEnabled) : slot_(AppRegistry::maxSlots)
{
    runtimeFlags().appThreadsEnabled = appThreadsEnabled;
}

std::unique_ptr<CqdBaseApp> CqdBaseApp::CreateApp(AppType type, const AppSetup& setup)
{
    const auto& makers = appRegistry().catalog.makers;
    const auto maker = makers.find(type);
    if (maker == makers.end() || (type == AppType::Web && countAppsOfType(type) > 0))
        return nullptr;
    return maker->second(setup);
}

bool CqdBaseApp::InitDirectories()
{
    constexpr std::string_view shared = "\\Shared";
    dirCreateTree(coldRoot, PathKind::Absolute);
    if (dirExists(dataRoot, PathKind::Absolute) && !fileExists(restoreMark, PathKind::Absolute))
        return false;
    if (fileExists(coldPath(appTableFile), PathKind::Absolute))
        fileReplace(restoreMark, {}, PathKind::Absolute);
    dirCreateTree(dataRoot, PathKind::Absolute);
    restoreFromCold("");
    if (dirExists(coldPath(shared), PathKind::Absolute)) {
        dirCreateTree(shared);
        restoreFromCold(shared, Subdirectories::Include);
    }
    return true;
}

void CqdBaseApp::StartupComplete()
{
    fileDelete(restoreMark, PathKind::Absolute);
    // Before any app is let go: a request that was waiting for one may add another at once.
    runtimeFlags().coldStart = false;
    runtimeFlags().startupComplete = true;
    for (u32 slot = 0; slot < getAppCount(); ++slot)
        if (const AppRef app = getApp(slot))
            AppLifecycle::letGo(*app);
    appRegistry().startupCompleted.set();
    writeStartupLog("Startup Complete.");
}

} // namespace qd
