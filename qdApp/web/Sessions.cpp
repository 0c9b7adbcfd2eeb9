/*
 * Keeps the table of web sessions and the request that a thread serves, and decides from both who
 * is logged in and who may change settings. The table is one part of the board behind one lock,
 * which withTable holds for the length of an action. A session is opened with a random number,
 * then found by that number and the user name. Checking a session does not extend it; refreshing
 * does. The table starts with room for none, so webSessionsInit has to run before the first login.
 */
#include "web/Sessions.h"

#include "platform/Board.h"
#include "platform/Threads.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"
#include "web/LoginThrottle.h"
#include "web/Statistics.h"
#include "web/WebApp.h"
#include "web/WebClock.h"

#include <algorithm>
#include <openssl/rand.h>
#include <unordered_map>

namespace qd {
namespace {

// A count of 65535 is granted, 65536 is refused.
constexpr u32 largestTable = 0xFFFF;

// Whether an entry is free depends on its number alone, whatever its other fields hold.
struct WebSession {
    WebSessionId identifier = noWebSession;
    u64 lastAccess = 0; ///< real seconds, see WebClock.h
    RegText userName = "";
    std::string address; ///< of the client that opened it

    bool isFree() const { return identifier == noWebSession; }
};

/// How a session that a client presents stands.
enum class Standing : u8 { Live, Expired, Unknown };

struct SessionTable {
    // Guards the capacity and the entries. The methods below take no lock themselves, so call them
    // inside withTable.
    Mutex webSessionLock;
    u32 capacity = 0;
    std::vector<WebSession> entries; ///< grows up to the capacity as entries are needed

    // The pointer must not leave the lock: adding, erasing or resizing entries can move them.
    WebSession* find(std::string_view user, WebSessionId id)
    {
        const auto found = std::ranges::find_if(entries, [&](const WebSession& session) {
            return !session.isFree() && session.identifier == id && session.userName == user;
        });
        return found == entries.end() ? nullptr : &*found;
    }

    Standing standingOf(std::string_view user, WebSessionId id, s64 expiry)
    {
        const WebSession* const session = find(user, id);
        if (!session)
            return Standing::Unknown;
        // Compared as signed, since the expiry is negative while the clock shows less than the
        // time-out: at 1000 s with 30 minutes it is -800, and a session used at 900 s is live.
        return static_cast<s64>(session->lastAccess) > expiry ? Standing::Live : Standing::Expired;
    }

    /// A free entry, or else one that was last used before `expiry`, or else one that a client of `address` may take
    /// from the address that holds most.
    WebSession* findRoom(s64 expiry, std::string_view address)
    {
        auto found = std::ranges::find_if(entries, &WebSession::isFree);
        if (found == entries.end() && entries.size() < capacity)
            return &entries.emplace_back();
        if (found == entries.end())
            found = std::ranges::find_if(
                entries, [&](const WebSession& session) { return static_cast<s64>(session.lastAccess) < expiry; });
        return found == entries.end() ? fromCrowdedAddress(address) : &*found;
    }

    WebSession* fromCrowdedAddress(std::string_view address)
    {
        std::unordered_map<std::string_view, size_t> held;
        for (const WebSession& session : entries)
            ++held[session.address];
        // A client that already holds an entry gets nobody else's, or it could push out one
        // session after another.
        if (held.contains(address))
            return nullptr;
        WebSession* taken = nullptr;
        // Starting at 1 spares addresses with a single session. Between equal counts, the address
        // met first stays chosen.
        size_t most = 1;
        for (WebSession& session : entries) {
            const size_t count = held[session.address];
            // Within the chosen address the oldest use wins: uses at 50, 30 and 40 select 50, then
            // 30, and stay with 30.
            const bool isQuieter = taken && session.address == taken->address && session.lastAccess < taken->lastAccess;
            if (count > most || isQuieter)
                taken = &session, most = count;
        }
        return taken;
    }

    WebSessionId newIdentifier() const
    {
        // The mask leaves 0 to 2^53 - 1, so a number drawn never equals noWebSession, which is -1.
        constexpr u64 identifierBits = (u64{1} << 53) - 1;
        u64 random = 0;
        // A number already in the table is drawn again; a failing generator ends the loop. The
        // number must be stored under the same lock, or two sessions could receive the same one.
        while (RAND_bytes(writableBytesOf(random).data(), sizeof random) == 1) {
            const auto identifier = static_cast<WebSessionId>(random & identifierBits);
            if (std::ranges::count(entries, identifier, &WebSession::identifier) == 0)
                return identifier;
        }
        return noWebSession;
    }
};

template <class Action>
auto withTable(Action action)
{
    auto& webSessionTable = board().part<SessionTable>();
    const MutexLock lock(webSessionTable.webSessionLock);
    return action(webSessionTable);
}

u64 realSeconds()
{
    constexpr u64 msPerSecond = 1000;
    return webRealMs() / msPerSecond;
}

/// A session is valid when it was used after this instant.
s64 expiryNow()
{
    // Widened before multiplying, as a large time-out in minutes would overflow 32 bits once in
    // seconds.
    return static_cast<s64>(realSeconds()) - s64{webSettings().sessionMinutes} * secondsPerMinute;
}

// Not owned, and seen by this thread alone: work handed to another thread does not act for this
// caller.
thread_local const WebCaller* currentCaller = nullptr;

} // namespace

void webSessionsInit()
{
    // A configured count that the table refuses gives way to the default one, so that logins
    // remain possible.
    if (!resizeWebSessionTable(webSettings().sessionCount))
        resizeWebSessionTable(WebApplicationSettings{}.sessionCount);
}

bool resizeWebSessionTable(u32 count)
{
    return count <= largestTable && withTable([&](SessionTable& table) {
               // Free entries go first, so that the cut spares sessions: A, free, B cut to 2 keeps
               // A and B. Sessions beyond the count end here.
               std::erase_if(table.entries, std::mem_fn(&WebSession::isFree));
               table.entries.resize(std::min<size_t>(table.entries.size(), count));
               table.capacity = count;
               return true;
           });
}

WebSessionId webAppCreateUserSession(std::string_view user)
{
    const s64 expiry = expiryNow();
    const std::string address(WebCaller::address());
    const WebSessionId id = withTable([&](SessionTable& table) {
        WebSession* const room = table.findRoom(expiry, address);
        // Without a number the entry is written with noWebSession and so stays free. A live
        // session replaced here is unknown from now on, and counts as a failure when its client
        // presents it again.
        if (room)
            *room = {table.newIdentifier(), realSeconds(), user, address};
        return room ? room->identifier : noWebSession;
    });
    // Counted after the table's lock is released, so that it is never held together with the
    // statistics lock.
    if (id == noWebSession)
        countWebEvent(&HttpStatistics::sessionFailures);
    return id;
}

namespace {

/// Counts a session that the table does not hold against the client that presented it.
bool isCounted(Standing standing)
{
    if (standing == Standing::Unknown && !WebCaller::address().empty())
        noteSessionFailure(WebCaller::address());
    return standing != Standing::Unknown;
}

} // namespace

bool isLiveWebSession(std::string_view user, WebSessionId id)
{
    const s64 expiry = expiryNow();
    return withTable([&](SessionTable& table) { return table.standingOf(user, id, expiry) == Standing::Live; });
}

bool webAppIsUserSessionValid(std::string_view user, WebSessionId id)
{
    const s64 expiry = expiryNow();
    const Standing standing = withTable([&](SessionTable& table) { return table.standingOf(user, id, expiry); });
    return isCounted(standing) && standing == Standing::Live;
}

bool refreshHeldWebSession(std::string_view user, WebSessionId id)
{
    return withTable([&](SessionTable& table) {
        WebSession* const session = table.find(user, id);
        if (session)
            session->lastAccess = realSeconds();
        return session != nullptr;
    });
}

bool webAppRefreshUserSession(std::string_view user, WebSessionId id)
{
    return isCounted(refreshHeldWebSession(user, id) ? Standing::Live : Standing::Unknown);
}

// Expired sessions can be deleted too, as find does not look at the time.
bool webAppDeleteUserSession(std::string_view user, WebSessionId id)
{
    return isCounted(withTable([&](SessionTable& table) {
        WebSession* const session = table.find(user, id);
        if (session)
            *session = {};
        return session ? Standing::Live : Standing::Unknown;
    }));
}

void endWebSessionsOf(std::string_view user)
{
    const auto isTheirs = [&](const WebSession& session) { return equalsIgnoreCase(session.userName, user); };
    withTable([&](SessionTable& table) { std::ranges::replace_if(table.entries, isTheirs, WebSession{}); });
}

std::vector<std::string> webSessionUsers()
{
    return withTable([](SessionTable& table) {
        std::vector<std::string> users;
        for (const WebSession& session : table.entries) {
            if (!session.isFree())
                users.emplace_back(session.userName.view());
        }
        return users;
    });
}

WebCaller::WebCaller(std::string_view user, WebSessionId sessionId, std::string_view address)
    : user_(user), sessionId_(sessionId), address_(address)
{
    // One caller at a time per thread: the destructor clears the pointer and does not bring back
    // an earlier caller.
    currentCaller = this;
}

WebCaller::~WebCaller()
{
    currentCaller = nullptr;
}

// The view ends with the WebCaller it points into, so copy it to keep it longer.
std::string_view WebCaller::address()
{
    return currentCaller ? std::string_view(currentCaller->address_) : std::string_view();
}

void WebCaller::noteLogin(std::string_view user, bool isValid)
{
    if (!currentCaller || currentCaller->address_.empty())
        return;
    if (isValid)
        noteLoginSuccess(currentCaller->address_, user);
    else
        noteLoginFailure(currentCaller->address_, user, CqdwebApp::IsWebUser(user));
}

// Session and role are looked up at each call, so a session that ends during a request loses its
// rights at once.
bool WebCaller::mayManage()
{
    if (!currentCaller || !webSettings().loginEnabled)
        return true;
    // Its page has checked the session already, and counted it if it was wrong.
    return isLiveWebSession(currentCaller->user_, currentCaller->sessionId_) &&
           CqdwebApp::IsWebAdmin(currentCaller->user_);
}

} // namespace qd
