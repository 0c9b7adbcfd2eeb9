#include "barracuda/WebApps.h"
#include "qdCommon/Files.h"
#include "support/HttpClient.h"
#include "support/TestDevice.h"
#include "web/Statistics.h"

#include <gmock/gmock.h>

namespace qd::test {
namespace {

using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

class HostTest : public testing::Test {
protected:
    HostTest()
    {
        device_.options().portOffset = HttpClient::freePortOffset();
        device_.restart();
    }

    HttpClient connect() { return HttpClient(static_cast<u16>(device_.options().portOffset + 80)); }
    void putContent(const std::string& name, std::string_view text)
    {
        fileSystem().replace("\\Flash\\web\\" + name, bytesOfText(text));
    }
    std::string trace() { return fileReadText("\\HttpTrace.txt", PathKind::Absolute).value_or(""); }

    void startWithFolderContent(std::string_view configScript = "")
    {
        putContent("Webcontent.zip", "");
        putContent(".config", "ba.create.resrdr(nil, 0, ba.openio()):insert() " + std::string(configScript));
        putContent("ManageServerCons.lsp", "function manageServerConnections(port)\n"
                                           "  ba.lcon = port ~= 0 and ba.create.servcon(port) return true end");
        device_.addApp(AppType::Web);
    }

    TestDevice device_{addWebApps};
};

TEST_F(HostTest, TheBindingChecksAndConvertsArguments)
{
    startWithFolderContent();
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
    };
    for (const auto& [call, answer] : cases) {
        putContent("call.lsp", std::string("<?lsp local _, r = pcall(function() return qdLuaBinding.") + call +
                                   " end) response:write(swig_type(r), ' ', r) ?>");
        EXPECT_THAT(connect().get("/call.lsp"), EndsWith(answer));
    }
}

TEST_F(HostTest, TracedResponsesShowNoCookieValues)
{
    startWithFolderContent();
    putContent("page.lsp", "<?lsp ba.traceresponses(true) response:setcookie('sessionId', 'secret', {}) ?>");
    EXPECT_THAT(connect().get("/page.lsp"), HasSubstr("secret"));
    EXPECT_THAT(trace(), HasSubstr("Set-Cookie: sessionId=;"));
    EXPECT_THAT(trace(), Not(HasSubstr("secret")));
}

TEST_F(HostTest, WithoutItsPortScriptNoPortOpens)
{
    putContent("Webcontent.zip", "");
    device_.removeApp(device_.addApp(AppType::Web));
    EXPECT_EQ(trace(), "ManageServerCons.lsp error: cannot read ManageServerCons.lsp.\n");
    EXPECT_FALSE(connect().isConnected());
}

TEST_F(HostTest, AFatalErrorClosesTheTraceFileAndTheNextTraceOpensItAgain)
{
    putContent("fail.lsp", "<?lsp error('again', 0) ?>");
    startWithFolderContent("error('broken', 0)");
    EXPECT_EQ(trace(), ".config error: broken.\n");

    fileDelete("\\HttpTrace.txt", PathKind::Absolute);
    EXPECT_THAT(connect().get("/fail.lsp"), HasSubstr("500"));
    EXPECT_EQ(trace(), "/fail.lsp error: again.\n");
}

TEST_F(HostTest, PortsAndProbesFollowTheAppAndSessionsOutliveIt)
{
    const u8 slot = device_.addApp(AppType::Web);
    device_.step(121);
    EXPECT_THAT(webAppGetStatistics(), ContainsRegex("HTTP Requests Received = 3\r.*Normal Responses Sent = 3\r"));

    const std::string login = connect().get("/lsp/Authenticate.lsp?UserName=raviz&Password=raviz");
    EXPECT_THAT(login, HasSubstr("uname=raviz; Path=/; Domain=device\r\n"));
    const std::string id = std::to_string(std::stoi(login.substr(login.find("sessionId=") + 10)));

    device_.removeApp(slot);
    EXPECT_FALSE(connect().isConnected());
    device_.addApp(AppType::Web);
    for (const auto& [page, answer] : {std::pair{"ValidateUserSession", "true"},
                                       {"RefreshUserSession", "true"},
                                       {"GetBoardType", "\n0"},
                                       {"GetAppSlot", "\n4"},
                                       {"DeleteTmpfiles", "false"},
                                       {"LogOut", "true"},
                                       {"RefreshUserSession", "errorCode=602"}}) {
        const std::string query = ".lsp?appName=VURav+Ezovuv&userName=raviz&sessionId=" + id;
        EXPECT_THAT(connect().get(std::string("/lsp/") + page + query, "Cookie: uname=raviz; sessionId=" + id + "\r\n"),
                    EndsWith(answer))
            << page;
    }
}

} // namespace
} // namespace qd::test
