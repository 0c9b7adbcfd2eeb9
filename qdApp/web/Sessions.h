#pragma once

#include "platform/Clock.h"
#include "qdCommon/Fields.h"

#include <string>
#include <vector>

/// \file
/// Who is logged in. A session is known by its number and its user name together, and times out in real time
/// (WebClock.h). Any thread.

namespace qd {

/// A session's number. It has 53 random bits: as many as a page's script and the browser's own keep exactly.
using WebSessionId = s64;
constexpr WebSessionId noWebSession = -1;

/// Sizes the table by the settings, at the server's start.
void webSessionsInit();
/// Keeps the first sessions that fit. False for a table that the device has no memory for.
bool resizeWebSessionTable(u32 count);

/// The session's number, from the secure generator, or `noWebSession`. The name is empty when there is no login. When
/// every entry is live, a client whose address holds none takes the one used longest ago of the address that holds
/// most, if that holds more than one: so no one client fills the table for the others.
WebSessionId webAppCreateUserSession(std::string_view user);
// These three count a session that no entry holds, live or expired, against the address of the request that the
// thread serves (LoginThrottle.h).
bool webAppIsUserSessionValid(std::string_view user, WebSessionId id);
/// Also revives an expired session whose entry has not been reused.
bool webAppRefreshUserSession(std::string_view user, WebSessionId id);
bool webAppDeleteUserSession(std::string_view user, WebSessionId id);
/// Whether the session is live, counting nothing: for the server, before a request is served.
bool isLiveWebSession(std::string_view user, WebSessionId id);
/// Refreshes the session as webAppRefreshUserSession does when an entry holds it, and is false, counting nothing,
/// when none does. Waits for nothing but the session table's own lock.
bool refreshHeldWebSession(std::string_view user, WebSessionId id);
/// In any letter case, as users log in.
void endWebSessionsOf(std::string_view user);

/// Of the entries in use, expired ones too, in table order.
std::vector<std::string> webSessionUsers();

/// Says on whose behalf the thread acts while it serves a request. Rights are checked against this where the change
/// is made, so they hold for every page and however a register is reached.
class [[nodiscard]] WebCaller {
public:
    /// `address` is the client's, by which logins are counted (LoginThrottle.h).
    WebCaller(std::string_view user, WebSessionId sessionId, std::string_view address = "");
    ~WebCaller();
    WebCaller(const WebCaller&) = delete;
    WebCaller& operator=(const WebCaller&) = delete;

    /// Whether the thread may change the web settings and users: it serves no request, logins are off, or the
    /// request's session is an administrator's.
    static bool mayManage();
    /// Counts a login by the client of the request that the thread serves, if any, and by the user.
    static void noteLogin(std::string_view user, bool isValid);
    /// The client's address, empty when the thread serves no request.
    static std::string_view address();

private:
    const std::string user_;
    const WebSessionId sessionId_;
    const std::string address_;
};

} // namespace qd
