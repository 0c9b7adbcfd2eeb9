/*
 * Sets up the two trend apps and looks after their names file and folder. A constructor first
 * claims its app type through BecomeSoleApp and goes on only if that succeeds; StartTrends then
 * fixes the trend folder and joins the shared thread, which calls ProcessTrends on each app of its
 * group.
 */
#include "measurement/TrendApp.h"

#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/SharedThread.h"
#include "measurement/TrendState.h"
#include "qdCommon/Text.h"

namespace qd {
namespace {

/// Of the thread that serves every app with trends.
constexpr u8 trendThreadPriority = 240;

} // namespace

CtrendApp::CtrendApp(const AppSetup& setup, AppType type, u16 version) : CqdApp(setup)
{
    SetIdentity(type, version);
}

CtrendApp::CtrendApp(const AppSetup& setup) : CtrendApp(setup, AppType::Trend, appSetupRow(AppType::Trend).version)
{
    if (!BecomeSoleApp())
        return;
    LoadMapHeader();
    // Comes before the loading below, because the paths of a trend's files are built from
    // `trendFolder_`, which is set here.
    StartTrends(AppDir());
    RefreshTrendList();
    for (const std::string& name : trendFiles_)
        LoadTrend(name);
}

CtrendApp::~CtrendApp() = default;

CaiuApp::CaiuApp(const AppSetup& setup)
    : CtrendApp(setup, AppType::AnalysisTrend, appSetupRow(AppType::AnalysisTrend).version)
{
    if (BecomeSoleApp())
        StartTrends(AppDir());
}

bool CtrendApp::BecomeSoleApp()
{
    // Relies on the count not including the app under construction, or even the first would fail.
    if (countAppsOfType(GetType()) > 0) {
        MarkFailed();
        return false;
    }
    const AppSetupRow& row = appSetupRow(GetType());
    SetAppDir(std::string(row.folder));
    namesFile_ = row.configFile;
    // Qualified to read `names_` even for a class that overrides ReadCfg; it needs `namesFile_`
    // from the line before.
    CtrendApp::ReadCfg();
    if (!row.defaultOptions.empty())
        SetDefaultOptions(row.defaultOptions);
    return true;
}

void CtrendApp::StartTrends(std::string_view folder)
{
    trendFolder_ = dataPath(trimRight(folder, "\\"));
    JoinSharedThread("Trend System", trendThreadPriority,
                     [](const AppGroup& apps) { apps.forEach<CtrendApp>(&CtrendApp::ProcessTrends); });
}

bool CtrendApp::ReadCfg()
{
    CfgHeader3 header;
    return OpenCfg(namesFile_, header).read(writableBytesOf(names_)) > 0;
}

void CtrendApp::WriteCfg()
{
    const AppLock lock(*this);
    // An app that did not go through BecomeSoleApp has no names file, and nothing is written for
    // it.
    if (!namesFile_.empty())
        CreateCfg(namesFile_).writeValue(names_);
}

void CtrendApp::SaveToCold()
{
    if (AppDir().empty())
        return;
    saveToCold(AppDir(), "*.*");
    saveToCold(joinPath(AppDir(), "Cfg"), "*.cfg");
}

bool CtrendApp::DeleteAppDir()
{
    if (!namesFile_.empty())
        fileDelete(namesFile_);
    return CqdApp::DeleteAppDir();
}

void addTrendApps(AppCatalog& catalog)
{
    catalog.add<CtrendApp>(AppType::Trend);
    catalog.add<CaiuApp>(AppType::AnalysisTrend);
}

} // namespace qd
