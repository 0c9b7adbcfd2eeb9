/*
 * Runs the web server on a simulated device and talks to it over real HTTP connections. A test
 * writes its content into the device's web folder, adds the web app, which starts the server, and
 * then judges the answers, the server's log, the registers and the captured console. Content that
 * the server needs at its start has to be written before the app is added, while pages can follow
 * later. The tests cover the checks of the Lua binding, the fallback and logging after errors, the
 * life of sessions, and the host names under which the device answers.
 */
#include "barracuda/RequestOrigin.h"
#include "barracuda/WebApps.h"
#include "framework/Registers.h"
#include "platform/Registry.h"
#include "qdCommon/Files.h"
#include "support/HttpClient.h"
#include "support/TestDevice.h"
#include "web/Api.h"
#include "web/Statistics.h"
#include "web/WebRegisters.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sstream>

namespace qd::test {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;

class HostTest : public testing::Test {
protected:
    // The device is already constructed when this body runs, so it takes the restart for the new
    // port offset to count. A free offset keeps the tests off ports that are in use on the
    // machine.
    HostTest()
    {
        device_.options().portOffset = HttpClient::freePortOffset();
        device_.restart();
    }

    // The device's port 80 is found at the offset plus 80; each call makes a new connection.
    HttpClient connect() { return HttpClient(static_cast<u16>(device_.options().portOffset + 80)); }
    void putContent(const std::string& name, std::string_view text)
    {
        // Replaces a file of the same name, so a test can rewrite one page between requests.
        fileSystem().replace("\\Flash\\web\\" + name, bytesOfText(text));
    }
    // A log that does not exist reads as an empty one.
    std::string trace() { return fileReadText("\\HttpTrace.txt", PathKind::Absolute).value_or(""); }
    std::vector<std::string> traceLines()
    {
        std::vector<std::string> lines;
        std::istringstream text(trace());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // Brings up the server on content from the web folder. The configScript runs at the end of
    // .config, after the folder's reader has been inserted, so even a script that fails leaves the
    // pages reachable. All three files must be in place before addApp.
    void startWithFolderContent(std::string_view configScript = "")
    {
        putContent("Webcontent.zip", "");
        putContent(".config", "ba.create.resrdr(nil, 0, ba.openio()):insert() " + std::string(configScript));
        // A port of 0 opens no connection: the Lua expression then yields false and servcon is not
        // called.
        putContent("ManageServerCons.lsp", "function manageServerConnections(port)\n"
                                           "  ba.lcon = port ~= 0 and ba.create.servcon(port) return true end");
        device_.addApp(AppType::Web);
    }

    TestDevice device_{addWebApps};
};

TEST_F(HostTest, TheBindingChecksAndConvertsArguments)
{
    startWithFolderContent();
    // An error is matched by its message, a result by its Lua type and value. '4.9' passes for an
    // int because Lua turns numeric strings into numbers, while 'four' does not. In
    // '4.102.5\0~junk' the text ends at the zero byte, so the rest does not disturb the register's
    // address.
    const std::pair<const char*, const char*> cases[] = {
        {"webAppGetValues()", "Error in webAppGetValues expected 1..1 args, got 0"},
        {"webAppIsUserSessionValid('a', {})", "Error in webAppIsUserSessionValid (arg 2), expected 'int' got 'table'"},
        {"webAppSetValues(nil)", "Error in webAppSetValues (arg 1), expected 'char *' got 'nil'"},
        {"webAppGetAppType('four')", "Error in webAppGetAppType (arg 1), expected 'int const' got 'string'"},
        {"webAppGetAppType('4.9')", "number 88"},
        {"webAppGetValues('4.102.5\\0~junk')", "string 0"},
        {"webAppGetAppSlot(12)", "string Err"},
        {"webAppGetRunningAppList(2)", "number 0"},
        {"webAppCheckSecurityFile()", "boolean true"},
        {"webAppSetApplications(nil)", "Error in webAppSetApplications (arg 1), expected 'char *' got 'nil'"},
        {"webAppGetAllXmlChangeTime(1, {})", "string Error"}, // any arguments; no facility app here
    };
    for (const auto& [call, answer] : cases) {
        // pcall puts either the result or the error message into r, and the success flag is
        // dropped, so one page serves both sorts of case. It is written anew for each call.
        putContent("call.lsp", std::string("<?lsp local _, r = pcall(function() return qdLuaBinding.") + call +
                                   " end) response:write(swig_type(r), ' ', r) ?>");
        EXPECT_THAT(connect().post("/call.lsp", ""), EndsWith(answer));
    }
}

TEST_F(HostTest, EveryFunctionOfTheBindingChecksItsCountAndEachArgumentByItsDeclaredType)
{
    // The list is kept by hand: a function added to the binding is covered only once it is entered
    // here. A "-" stands for no arguments. The "+" between entries is a blank in a posted form,
    // which is why the pattern in the page stops at either.
    startWithFolderContent();
    // Each function with the declared types of its arguments, as a form sends them: c "char const *", w "char *", i
    // "int", k "int const".
    const std::string declared =
        "webAppGetValues:c+webAppSetValues:w+webAppSetApplications:w+webAppSetDataPoints:w+"
        "webAppSetTrendFiles:w+webAppSaveUserSettings:cc+webAppGetUserSettings:cc+"
        "webAppGetCurrentActiveAlarms:ccc+webAppGetCurrentAlarmLog:ccc+webAppGetUnAcknowledgedAlarms:ccc+"
        "webAppGetCurrentHighestSeverity:ccc+webAppGetHighestSeverityTankAlarm:c+webAppGetEvents:cc+"
        "webAppGetDeviceName:-+webAppGetTrendVariableNames:c+webAppGetTrendData:ciii+"
        "webAppCreateUserSession:c+webAppIsUserSessionValid:ci+webAppRefreshUserSession:ci+"
        "webAppDeleteUserSession:ci+webAppCheckSecurityFile:-+webAppValidateUser:cc+"
        "webAppGetConfigurationValue:i+webAppGetStatistics:-+webAppClearStatistics:-+webAppGetUserDetails:-+"
        "webAppUpdateUserDetails:ccc+webAppAddUser:ccc+webAppDeleteUser:c+webAppGetCurrentDateAndTime:-+"
        "webAppGetSlot:-+webAppDirectoryDelete:wi+webAppCheckIfDirectoryPresent:c+"
        "webAppDeleteFileWithExtension:ww+webAppCollectDailyTubeData:kk+webAppCollectLogTubeData:kk+"
        "webAppCollectEventTubeData:kk+webAppBatchCals:kkkc+webAppBatchCalChecks:kkkc+webAppGetAppType:k+"
        "webAppGetFlashVersion:-+webAppGetTubeRecVal:kkk+webAppGetAllTubesRecVal:kk+"
        "webAppGetAllTubesDayRecVal:kcc+webAppReadFile:c+webAppCalGetTube:kkk+webAppCalSetTube:kkkc+"
        "webAppGetBoardType:-+webAppGetPacketLogData:k+webAppGetDirectoryFileList:kcc+"
        "webAppGetRequestBlocksRegMapsData:kc+webAppGetRunningAppList:k+webAppGetUseTableSUType:k+"
        "webAppSetUseTableSUType:kcc+webAppReadTrendFile:kc+webAppDeleteTrendAnalysisFile:kc+"
        "webAppSetupTrendFile:kccc+webAppGetAppSlot:c+";
    // For n arguments the page makes n + 1 calls. The first passes n + 1 nils, which must fail on
    // the count. Each of the others passes a table in one place and 1 everywhere else; 1 is
    // accepted as a number and as text, so the error has to name the place of the table. For "ci"
    // these are three nils, then ({}, 1) and (1, {}). Since every call is expected to fail its
    // checks, none of the functions that delete or change something gets to do its work.
    putContent("declared.lsp",
               "<?lsp local faults, kinds = {}, {c = 'char const *', w = 'char *', i = 'int', "
               "k = 'int const'}\n"
               "local function expect(name, wanted, ...)\n"
               "  local _, e = pcall(qdLuaBinding[name], ...)\n"
               "  if type(e) ~= 'string' or e:sub(-#wanted) ~= wanted then\n"
               "    faults[#faults + 1] = name .. ': ' .. tostring(e) end end\n"
               "for name, types in request:data('declared'):gmatch('(%w+):([^%s+]+)') do\n"
               "  types = types == '-' and '' or types\n"
               "  local n, args = #types, {}\n"
               "  expect(name, string.format('Error in %s expected %d..%d args, got %d', name, n, n, "
               "n + 1), table.unpack({}, 1, n + 1))\n"
               "  for i = 1, n do\n"
               "    for j = 1, n do args[j] = j == i and {} or 1 end\n"
               "    expect(name, string.format(\"Error in %s (arg %d), expected '%s' got 'table'\", name, "
               "i, kinds[types:sub(i, i)]), table.unpack(args, 1, n))\n"
               "  end end\n"
               "response:write('faults:', table.concat(faults, '; ')) ?>");
    // Ending right after the colon means that no fault was collected.
    EXPECT_THAT(connect().post("/declared.lsp", "declared=" + declared), EndsWith("faults:"));
}

TEST_F(HostTest, TracedResponsesShowNoCookieValues)
{
    startWithFolderContent();
    putContent("page.lsp", "<?lsp ba.traceresponses(true) response:setcookie('sessionId', 'secret', {}) ?>");
    // Shows that the cookie really went out with its value; without this, the log could lack the
    // value for the wrong reason.
    EXPECT_THAT(connect().post("/page.lsp", ""), HasSubstr("secret"));
    EXPECT_THAT(trace(), HasSubstr("Set-Cookie: sessionId=;"));
    EXPECT_THAT(trace(), Not(HasSubstr("secret")));
}

TEST_F(HostTest, ContentWithoutItsPortScriptGivesWayToTheBuiltInContent)
{
    // The archive is there, but neither .config nor ManageServerCons.lsp is, so the server cannot
    // open its ports from the folder.
    putContent("Webcontent.zip", "");
    device_.addApp(AppType::Web);
    EXPECT_THAT(traceLines(),
                IsSupersetOf({"ManageServerCons.lsp error: cannot read ManageServerCons.lsp.",
                              "The content of \\flash\\web cannot start: serving the built-in content."}));
    // The register reads 1 while the built-in content is served.
    EXPECT_EQ(readRegisterAs<u32>(WebRegister::contentSource.in(webAppGetSlot())), 1u);
    EXPECT_TRUE(connect().isConnected());
}

TEST_F(HostTest, AFatalErrorIsLoggedAndTheServerGoesOn)
{
    startWithFolderContent("error('broken', 0)");
    // Level 0 in the Lua error call keeps the script's position out of the message, so the first
    // line can be matched whole. The line number in Host.cpp is left open so that edits there do
    // not break the test. The order matters: the ports open after the error.
    EXPECT_THAT(traceLines(), ElementsAre(".config error: broken.",
                                          StartsWith("Fatal error: ecode1=102, ecode2=0, file=Host.cpp, line="),
                                          StartsWith("OK. Ports 80:0 (127.0.0.1:")));
    EXPECT_TRUE(connect().isConnected());
}

TEST_F(HostTest, WhileItsLogCannotBeOpenedTheServerPrintsAndTriesAgain)
{
    // A folder under the log's name makes every attempt to open the log fail until it is removed
    // below.
    fileSystem().createFolder("\\HttpTrace.txt");
    putContent("fail.lsp", "<?lsp error('again', 0) ?>");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    startWithFolderContent("error('broken', 0)");
    const std::string console = testing::internal::GetCapturedStderr();
    // Lines meant for the log are printed to the standard output instead, whereas the fatal errors
    // appear on the error output only. The comparison is exact, so a fatal error printed here too
    // would fail the test.
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        fmt::format(".config error: broken.\nOK. Ports 80:0 (127.0.0.1:{})\n", device_.options().portOffset + 80));
    EXPECT_THAT(console, HasSubstr("quendaris: cannot open the web server's log HttpTrace.txt"));
    EXPECT_THAT(console, HasSubstr("quendaris: web server: fatal error (ecode1=21, ecode2=77, file=Trace.cpp"));
    EXPECT_THAT(console, HasSubstr("quendaris: web server: fatal error (ecode1=102, ecode2=0, file=Host.cpp"));

    // With the name free again, the next line must reach the log without a restart. The log then
    // holds that line alone, since the earlier ones were printed and are not written again.
    fileSystem().remove("\\HttpTrace.txt");
    EXPECT_THAT(connect().post("/fail.lsp", ""), HasSubstr("500"));
    EXPECT_EQ(trace(), "/fail.lsp error: again.\n");
}

TEST_F(HostTest, TheServersOwnTextsGoToItsLogAndTheConsoleSaysWhereItListens)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    startWithFolderContent("print('Server listening on IPv4 port', 80)");
    const std::string console = testing::internal::GetCapturedStderr();
    // The log can be opened here, so nothing is printed in its place. The console gets only the
    // listening address, not the OK line with the ports.
    EXPECT_THAT(testing::internal::GetCapturedStdout(), IsEmpty());
    const auto address = fmt::format("127.0.0.1:{}", device_.options().portOffset + 80);
    EXPECT_THAT(console, HasSubstr("quendaris: web listens on " + address + "\n"));
    EXPECT_THAT(console, Not(HasSubstr("Ports")));
    // Lua's print separates its arguments by a tab. The script runs before the ports are opened,
    // so its line comes first.
    EXPECT_THAT(traceLines(), ElementsAre("Server listening on IPv4 port\t80", "OK. Ports 80:0 (" + address + ")"));
}

TEST_F(HostTest, PortsAndProbesFollowTheAppAndSessionsOutliveIt)
{
    const u8 slot = device_.addApp(AppType::Web);
    device_.step(121);
    // No client has connected yet, so the three requests are the device's own probes.
    EXPECT_THAT(webAppGetStatistics(), ContainsRegex("HTTP Requests Received = 3\r.*Normal Responses Sent = 3\r"));

    // The same fields are refused in the address of a GET and accepted in the body of a POST.
    EXPECT_THAT(connect().get("/lsp/Authenticate.lsp?UserName=raviz&Password=raviz"), StartsWith("HTTP/1.1 405"));
    const std::string login = connect().post("/lsp/Authenticate.lsp", "UserName=raviz&Password=raviz");
    EXPECT_THAT(login, HasSubstr("uname=raviz; Path=/\r\n"));
    EXPECT_THAT(login, Not(HasSubstr("Domain"))) << "a cookie names no domain, least of all one that the client gave";
    // The 10 skips "sessionId=" itself, and stoll stops at the first character after the digits.
    const std::string id = std::to_string(std::stoll(login.substr(login.find("sessionId=") + 10)));

    // Removing the app must close the port, and adding it again must open it with the session from
    // before still valid.
    device_.removeApp(slot);
    EXPECT_FALSE(connect().isConnected());
    device_.addApp(AppType::Web);
    // The order counts: the session is used until LogOut ends it, and the same refresh that
    // succeeded before must then fail. The newline in "\n0" and "\n4" makes the number the whole
    // last line, so that 14 would not pass for 4.
    for (const auto& [page, answer] : {std::pair{"ValidateUserSession", "true"},
                                       {"RefreshUserSession", "true"},
                                       {"GetBoardType", "\n0"},
                                       {"GetAppSlot", "\n4"},
                                       {"DeleteTmpfiles", "false"},
                                       {"LogOut", "true"},
                                       {"RefreshUserSession", "errorCode=602"}}) {
        const std::string form = "appName=VURav+Ezovuv&userName=raviz&sessionId=" + id;
        EXPECT_THAT(
            connect().post(std::string("/lsp/") + page + ".lsp", form, "Cookie: uname=raviz; sessionId=" + id + "\r\n"),
            EndsWith(answer))
            << page;
    }
    EXPECT_THAT(trace(), HasSubstr("Log out: session ended\n"));
}

/// A page of another site whose name leads to the device's address: the browser takes it for the device's own origin.
TEST_F(HostTest, NoLoginAndNoChangeIsAnsweredForANameThatIsNotTheDevicesOwn)
{
    device_.addApp(AppType::Web);
    device_.step(121);
    // Two more own names, set while the server is already running; the logins below must take them
    // into account.
    registry().setText(RegistryKey::program, ownHostNamesValue, "flow7.plant.example, 10.9.8.7");
    ASSERT_TRUE(webAppSetValues("4.102.1=16")); // room for every login below
    const std::string form = "userName=raviz&password=raviz";
    // The origin always agrees with the host, as it would in a browser that was led here by a
    // foreign name. A check that only compares the two would let all of these through, so the name
    // itself has to decide.
    const auto logInAs = [&](const std::string& host) {
        return connect().post("/lsp/Authenticate.lsp", form, fmt::format("Host: {0}\r\nOrigin: http://{0}\r\n", host));
    };
    // Near misses: names that merely begin with a loopback address, with localhost or with a
    // configured name, an IPv6 address one off the loopback, and an empty host. Matching a prefix
    // instead of the whole name would accept several of them.
    for (const char* host : {"evil.example:8080", "evil.example", "127.0.0.1.evil.example", "127.evil.example:80",
                             "localhost.evil.example", "10.9.8.7.nip.example", "[::2]:8080", ""}) {
        const std::string answer = logInAs(host);
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 421")) << host;
        EXPECT_THAT(answer, Not(HasSubstr("sessionId="))) << host;
    }
    // A port after the name, upper case and a trailing dot make no difference, and both configured
    // names are accepted.
    for (const char* host : {"127.0.0.1:8080", "LOCALHOST", "localhost.:8080", "[::1]:8080", "quendaris",
                             "Flow7.Plant.Example:443", "10.9.8.7"})
        EXPECT_THAT(logInAs(host), EndsWith("Response=success,Error=-1")) << host;

    // A session that a rebinding page was given, or guessed, changes nothing either.
    const std::string login = logInAs("127.0.0.1");
    const std::string id = login.substr(login.find("sessionId=") + 10,
                                        login.find(';', login.find("sessionId=")) - login.find("sessionId=") - 10);
    const std::string cookies = "Cookie: uname=raviz; sessionId=" + id + "\r\n";
    // The same write with the same cookies is sent twice, first under a foreign name and then
    // without it. As the second succeeds, the refusal is due to the name and not to the session.
    // The successful write has to come before the landing page below, which is tested with the
    // login off.
    EXPECT_THAT(
        connect().post("/lsp/SetValuesInRegister.lsp", "register=4.101.1=0", "Host: evil.example\r\n" + cookies),
        StartsWith("HTTP/1.1 421"));
    EXPECT_THAT(connect().post("/lsp/SetValuesInRegister.lsp", "register=4.101.1=0", cookies), EndsWith("true"));

    // With the login off, the landing page hands out a session without a password: only under the device's names.
    const std::string landing = "/lsp/Localhost.lsp?isCookieEnable=1";
    EXPECT_THAT(connect().get(landing, "Host: evil.example\r\nCookie: dummy=10\r\n"), StartsWith("HTTP/1.1 421"));
    EXPECT_THAT(connect().get(landing, "Cookie: dummy=10\r\n"), HasSubstr("sessionId="));
    // What only reads is served under any name, as the device's pages and files are.
    EXPECT_THAT(connect().get("/lsp/GetDeviceDetail.lsp", "Host: evil.example\r\n"), StartsWith("HTTP/1.1 200"));
}

} // namespace
} // namespace qd::test
