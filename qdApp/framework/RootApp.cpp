#include "framework/AppRegistry.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"

namespace qd {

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
    if (dirExists(dataRoot, PathKind::Absolute))
        return false;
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
    for (u32 slot = 0; slot < getAppCount(); ++slot)
        if (const AppRef app = getApp(slot))
            AppLifecycle::letGo(*app);
    runtimeFlags().coldStart = false;
    runtimeFlags().startupComplete = true;
    appRegistry().startupCompleted.set();
    writeStartupLog("Startup Complete.");
}

} // namespace qd
