/*
 * Ties the web server to the app framework: it starts and stops the server with the app, and
 * offers the web settings, upload state and SD card collection as registers. A write to a setting
 * passes its checks, lands in settings_ and is saved by OnSettingWritten. Follow-up work that
 * reaches the server or the sessions runs after the app's lock is released. The upload state lives
 * on the board, not in the app object.
 */
#include "web/WebApp.h"

#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "framework/Services.h"
#include "platform/Board.h"
#include "qdCommon/Files.h"
#include "web/Content.h"
#include "web/Sessions.h"
#include "web/WebserverWatchdog.h"
#include "web/layout/Layout.h"

#include <atomic>
#include <limits>

namespace qd {
namespace {

// Not owned. Atomic because it is installed and read without a common lock.
std::atomic<SdCollection*> installedCollection{nullptr};
// A double holds this value exactly, so the upper limit of a range is not rounded.
constexpr double largestNumber = std::numeric_limits<u32>::max();

Place<UploadRegisters> upload()
{
    return place([](CqdwebApp&) { return &board().part<UploadRegisters>(); });
}

bool callerMayManage(CqdwebApp&, u32)
{
    return WebCaller::mayManage();
}

// This check has an effect: it resizes the table. It is therefore listed behind the checks of
// rights and range, and its refusal covers counts that the range allows but the table does not,
// such as 70000.
bool resizeSessions(CqdwebApp&, u32 count)
{
    return resizeWebSessionTable(count);
}

// The server and the system app are told only when the lock has been released.

// Whoever came in while no login was asked holds a session without a name, which must not outlast that.
void loginWritten(CqdwebApp&)
{
    // Turning the login off leaves the existing sessions as they are.
    if (webSettings().loginEnabled != 0)
        endWebSessionsOf("");
    requestWebXmlRefresh();
}

// The new mode is not passed along: ApplyConnectionMode asks isHttpsEnabled() for it.
void httpsWritten(CqdwebApp& app)
{
    app.ApplyConnectionMode();
    requestWebXmlRefresh();
}

void refreshLayout(CqdwebApp&)
{
    requestWebXmlRefresh();
}

} // namespace

// Taking the collection away does not wait for a command that has already loaded the pointer, so
// the object must outlive such a command.
void installSdCollection(SdCollection* collection)
{
    installedCollection.store(collection);
}

// The bytes of the text, its zero among them, once there is a file to collect into; refused otherwise, and when
// the command cannot be read whole.
u32 CqdwebApp::WriteCollectionCommand(u32 index, ConstBytes text)
{
    // Loaded once, so that the check for null and the calls below use the same object.
    SdCollection* const collection = installedCollection.load();
    const std::string_view command = textIn(text);
    // Refusing before the file is created keeps a malformed command at index 0 from replacing an
    // earlier collection.
    if (!collection || !collection->IsWellFormed(command))
        return 0;
    // Other indexes append to the file that the last write to index 0 created. If creating it
    // failed, the path is empty and they are refused further down.
    if (index == 0)
        collectionPath_ = collection->CreateCollectionFile();
    collection->RunCollection(collectionPath_, command);
    const bool hasFile = collectionPath_ && fileExists(*collectionPath_, PathKind::Absolute);
    // One more than the text for its zero, but never more than was given: 5 characters in a block
    // of 8 bytes answer 6, and 8 characters without a zero answer 8.
    return hasFile ? static_cast<u32>(std::min(command.size() + 1, text.size())) : 0;
}

CqdwebApp::CqdwebApp(const AppSetup& setup, WebServerControl& server)
    : CqdBaseApp(setup), server_(server), name_("VURav Ezovuv")
{
    SetUp(AppType::Web);
    dirCreateTree("\\Shared");
    loadWebApplicationConfig();
    // Copied after loading, because each later write saves settings_ whole: an earlier copy would
    // overwrite the loaded configuration with old values.
    settings_ = webSettings();
}

void CqdwebApp::Initialize()
{
    // Set before the server starts, so that a stop arriving meanwhile still closes the ports.
    ownsPorts_ = true;
    server_.startWebServer();
    StartThread(
        "QD: Software watchdog thread", 0, [this] { CqdWebserverWatchdog(server_).Run(); }, StartGate::Wait,
        Waits::OnHost);
}

void CqdwebApp::RequestStop()
{
    // The exchange lets one call close the ports, however often a stop is requested. An app that
    // was never initialized leaves them alone, as they may serve another one.
    if (ownsPorts_.exchange(false))
        server_.closePorts();
    CqdBaseApp::RequestStop();
}

void CqdwebApp::RegenerateOperatorLayout()
{
    regenerateOperatorLayout(webContentArchive());
}

bool CqdwebApp::RunLayoutUpdateCommand(std::string_view command)
{
    // The command's result is a number; anything but 0 counts as success.
    return runOperatorLayoutCommand(static_cast<u32>(LayoutCommandCode::Update), command, webContentArchive()) != 0;
}

// The file of a communications app without a port. It is never read back.
void CqdwebApp::WriteCfg()
{
    // The name can be changed while the app runs, so it is read under the lock.
    const AppLock lock(*this);
    SaveCfgBlock("\\web.cfg", bytesOf(PortSettings{.name = name_.view()}));
}

RegisterArray CqdwebApp::Switches()
{
    using Settings = WebApplicationSettings;
    // Names the member rather than an object: the app is supplied at each access, so the table can
    // be shared between apps.
    const auto settings = place(&CqdwebApp::settings_);
    // clang-format off
    return registerArray<u8>(WebArray::switches, "Web switches", {
        reg(0, "Internal byte, moved but reported as refused")
            .readsBytes([](CqdwebApp& app, Bytes to) { return store(to, app.internalByte_), 0; })
            .writesBytes([](CqdwebApp& app, ConstBytes from) { return app.internalByte_ = load<u8>(from), 0; }),
        reg(WebRegister::loginRequired.index, "Login required", settings[&Settings::loginEnabled]).accepts(callerMayManage)
            .afterUnlock(loginWritten),
        reg(WebRegister::httpsEnabled.index, "HTTPS enabled", settings[&Settings::httpsEnabled]).accepts(callerMayManage)
            .afterUnlock(httpsWritten),
        reg(WebRegister::pageUnits.index, "Units setting of the pages", settings[&Settings::units]).accepts(callerMayManage),
    }).saves();
    // clang-format on
}

// The session settings are fields of the app, the upload values are reached through upload(). A
// new time-out also refreshes the pages' XML, while a new session count acts on the table
// directly.
RegisterArray CqdwebApp::Numbers()
{
    using Settings = WebApplicationSettings;
    const auto settings = place(&CqdwebApp::settings_);
    // clang-format off
    return registerArray<u32>(WebArray::numbers, "Web numbers", {
        reg(WebRegister::sessionMinutes.index, "Session time-out", settings[&Settings::sessionMinutes]).unit("min")
            .accepts(callerMayManage).within(fewestSessionMinutes, largestNumber).afterUnlock(refreshLayout),
        reg(WebRegister::sessionCount.index, "Number of sessions", settings[&Settings::sessionCount])
            .accepts(callerMayManage).within(fewestWebSessions, largestNumber).accepts(resizeSessions),
        reg(WebRegister::pageSetting.index, "Spare setting of the pages", settings[&Settings::pageSetting])
            .accepts(callerMayManage),
        reg(WebRegister::httpCommands.index, "Requests served at once, from the next start", settings[&Settings::httpCommands])
            .accepts(callerMayManage),
        reg(WebRegister::contentSource.index, "Content source: 0 folder, 1 built in", upload()[&UploadRegisters::contentSource]),
        reg(WebRegister::abortSignal.index, "Upload: 101 aborts, else 100", upload()[&UploadRegisters::abortSignal]),
        reg(WebRegister::unpackingSignal.index, "Unpacking: 101 running, 102 done", upload()[&UploadRegisters::unpackingSignal]),
        reg(WebRegister::packageSize.index, "Size of the upload", upload()[&UploadRegisters::packageKilobytes]).unit("kB"),
    }).reportedAs(RegTypeUINT).saves();
    // clang-format on
}

const RegisterMap& CqdwebApp::Registers() const
{
    // Built at the first call and then shared by all objects of the class, so nothing in it may
    // capture a particular app.
    static const RegisterMap map({
        RegisterArray(WebArray::collection, "Collection commands", RegTypeRECORD, 0,
                      {anyReg("Collect to the SD card: \"N slot-word ...\"; index 0 starts a new file")
                           .writesBytes(&CqdwebApp::WriteCollectionCommand)}),
        Switches(),
        Numbers(),
        // Hosts that ask its size are told 0, so that none takes it for a setting to copy.
        registerArray<float>(
            WebArray::progress, "Upload progress",
            {reg(WebRegister::percentReceived.index, "Upload received", upload()[&UploadRegisters::percentReceived])
                 .unit("%")
                 .saves()})
            .sizedBy([](CqdwebApp&) { return 0; }),
    });
    return map;
}

void CqdwebApp::ApplyConnectionMode()
{
    server_.webServerSetConnectionMode(isHttpsEnabled());
}

// Saves the whole block of settings, whichever of them was written.
void CqdwebApp::OnSettingWritten()
{
    saveWebApplicationConfig(settings_);
}

} // namespace qd
