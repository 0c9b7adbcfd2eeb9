#include "web/Api.h"

#include "platform/Console.h"
#include "platform/Sockets.h"
#include "qdCommon/Logs.h"
#include "web/Sessions.h"
#include "web/Statistics.h"
#include "web/WebApp.h"

#include <fmt/format.h>

namespace qd {

void ensureWebUserFile()
{
    CqdwebApp::EnsureWebUserFile();
}

void warnOfDefaultWebPassword(std::string_view listenAddress)
{
    if (isLoopbackHost(listenAddress))
        return;
    const std::vector<std::string> users = CqdwebApp::UsersWithDefaultPassword();
    if (users.empty())
        return;
    const std::string names = fmt::format("{}", fmt::join(users, ", "));
    tellConsole(fmt::format("the device's ports listen on {}, which other machines reach, and the web user {} has the "
                            "default password: change it on the configuration page",
                            listenAddress, names));
    writeSystemLog(fmt::format("Default web password on {}: {}", listenAddress, names));
}

bool webAppCheckSecurityFile()
{
    return CqdwebApp::WebUserFileExists();
}

bool webAppValidateUser(std::string_view user, std::string_view password)
{
    countWebEvent(&HttpStatistics::loginAttempts);
    const bool valid = CqdwebApp::ValidateWebUser(user, password);
    if (!valid)
        countWebEvent(&HttpStatistics::loginFailures);
    WebCaller::noteLogin(user, valid);
    return valid;
}

std::string webAppGetUserDetails()
{
    constexpr size_t capacity = 8192;
    return CqdwebApp::ListWebUsers(capacity);
}

int webAppAddUser(std::string_view user, std::string_view password, std::string_view role)
{
    return static_cast<int>(WebCaller::mayManage() ? CqdwebApp::AddWebUser(user, password, role)
                                                   : CqdwebApp::AddResult::Refused);
}

bool webAppUpdateUserDetails(std::string_view user, std::string_view password, std::string_view role)
{
    return WebCaller::mayManage() && CqdwebApp::UpdateWebUser(user, password, role);
}

bool webAppDeleteUser(std::string_view user)
{
    if (!WebCaller::mayManage() || !CqdwebApp::DeleteWebUser(user))
        return false;
    endWebSessionsOf(user);
    return true;
}

} // namespace qd
