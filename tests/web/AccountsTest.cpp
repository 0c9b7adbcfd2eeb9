/*
 * Exercises the web accounts from the stored password up to the session: password entries, the
 * user file, administrator rights, login and session throttling, session time-outs and the
 * counters. Calls made while a WebCaller is in scope are judged by its session and address; calls
 * without one act as the device itself and serve as set-up. Time-outs and waits follow the web's
 * real time, which the tests move with passWebRealTime, and not the device's clock. The order of
 * the steps matters in most tests, since the user file, the session table and the throttle table
 * carry over from one step to the next.
 */
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"
#include "system/security/WebUsersFile.h"
#include "web/LoginThrottle.h"
#include "web/PasswordDigest.h"
#include "web/Sessions.h"
#include "web/Statistics.h"
#include "web/WebClock.h"
#include "web/WebFixture.h"

#include <fmt/format.h>

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// The file is a plain row of 195-byte records without a header, so its size gives the number of
// users, and a record can be appended as raw bytes.
constexpr std::string_view usersFile = "\\Shared\\webuser.cfg";

TEST(Sha1, GivesThePublishedDigests)
{
    EXPECT_EQ(sha1Hex(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(sha1Hex("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(PasswordEntry, IsTheSaltedSlowDigestOfTheReference)
{
    // RFC 7914's PBKDF2-HMAC-SHA-256 of "passwd" with the salt "salt" and one iteration, its first 20 bytes; and
    // Python's hashlib.pbkdf2_hmac("sha256", b"Password", b"NaCl", 80000, 20).
    EXPECT_EQ(passwordEntry("passwd", bytesOfText("salt"), 1), "pbkdf2$1$c2FsdA$VawEblbjCJ/sFpHCJUS2BflBhSE");
    EXPECT_EQ(passwordEntry("Password", bytesOfText("NaCl"), 80'000),
              "pbkdf2$80000$TmFDbA$TdzY9guYviGDDO5e8icB+WQaRBg");

    const std::string first = passwordEntry("raviz"), second = passwordEntry("raviz");
    EXPECT_NE(first, second) << "each is salted anew";
    // Strictly less, because the entry is kept in a RegText and needs room for the terminating
    // zero.
    EXPECT_LT(first.size(), sizeof(RegText));
    for (const std::string& entry : {first, second, sha1Hex("raviz")}) {
        EXPECT_TRUE(matchesPasswordEntry(entry, "raviz")) << entry;
        EXPECT_FALSE(matchesPasswordEntry(entry, "Raviz")) << entry;
    }
    // All are tried with the empty password. The last one is the right SHA-1 of it, but in lower
    // case, and the old form is matched in upper case only. The others have no iterations, a
    // padded salt, an empty salt and digest, or a negative count.
    for (const char* malformed :
         {"", "pbkdf2$0$c2FsdA$VawEblbjCJ/sFpHCJUS2BflBhSE", "pbkdf2$1$c2FsdA=$x", "pbkdf2$1$$",
          "pbkdf2$-1$c2FsdA$VawEblbjCJ/sFpHCJUS2BflBhSE", "da39a3ee5e6b4b0d3255bfef95601890afd80709"})
        EXPECT_FALSE(matchesPasswordEntry(malformed, "")) << malformed;
}

TEST_F(WebTest, PasswordsAreKeptSaltedAndAnOldEntryIsStoredAnewAtItsNextGoodLogin)
{
    // Reads the last record, which is the default user's at first and the appended one's later on.
    const auto stored = [] { return webUserRead(webUserCount() - 1).value(); };
    EXPECT_THAT(stored().passwordDigest.view(), testing::StartsWith("pbkdf2$100000$"));
    EXPECT_NE(stored().passwordDigest.view(), sha1Hex("raviz"));

    // As an older version, or a tool, stored it.
    auto users = fileReadAll(usersFile).value();
    const WebUserRecord old{"old", std::string_view(sha1Hex("secret")), "User"};
    users.insert(users.end(), bytesOf(old).begin(), bytesOf(old).end());
    ASSERT_TRUE(fileReplace(usersFile, users));

    EXPECT_FALSE(webAppValidateUser("old", "Secret"));
    EXPECT_EQ(stored().passwordDigest.view(), sha1Hex("secret")) << "a wrong password changes nothing";
    // The renewal happens inside a good login, the one moment when the plain password is at hand.
    // The name is typed in capitals here to show that the record keeps its own spelling.
    EXPECT_TRUE(webAppValidateUser("OLD", "secret"));
    const WebUserRecord renewed = stored();
    EXPECT_THAT(renewed.passwordDigest.view(), testing::StartsWith("pbkdf2$"));
    EXPECT_EQ(renewed.userName.view(), "old");
    EXPECT_EQ(renewed.role.view(), "User");
    // Still two records: the renewed entry replaces the old one in place.
    EXPECT_EQ(fileSizeOf(usersFile), 2 * sizeof(WebUserRecord));
    EXPECT_TRUE(webAppValidateUser("old", "secret"));
    EXPECT_FALSE(webAppValidateUser("old", "Secret"));
    // An entry that is already salted is left alone. A new salt at every login would change it
    // here.
    EXPECT_EQ(stored().passwordDigest, renewed.passwordDigest);
}

TEST_F(WebTest, UsersAreAddedUpdatedAndDeletedInAnyLetterCase)
{
    EXPECT_EQ(webAppAddUser("Operator", "a&b", "User"), 0);
    EXPECT_EQ(webAppAddUser("OPERATOR", "other", "User"), -1);
    EXPECT_EQ(fileSizeOf(usersFile), 2 * 195u);
    EXPECT_TRUE(webAppValidateUser("operator", "a&b"));
    EXPECT_FALSE(webAppValidateUser("operator", "A&b"));
    // An ampersand is an ordinary character in names and passwords, not a separator between the
    // two.
    EXPECT_FALSE(webAppValidateUser("raviz&raviz", "anything"));

    // An empty password means that the present one stays, so the role can be changed alone.
    EXPECT_TRUE(webAppUpdateUserDetails("operator", "", "Admin"));
    EXPECT_TRUE(webAppValidateUser("operator", "a&b"));
    EXPECT_FALSE(webAppUpdateUserDetails("nobody", "", "Admin"));
    EXPECT_EQ(webAppGetUserDetails(), "raviz\tAdmin\nOperator\tAdmin\n");
    // The limit cuts between lines, never within one: the first line has 12 characters, and the
    // second would bring the total to 27, above 20.
    EXPECT_EQ(CqdwebApp::ListWebUsers(20), "raviz\tAdmin\n");

    // Two of these sessions belong to the same user in different letter case, and deleting that
    // user has to end both.
    for (const char* name : {"operator", "raviz", "OPERATOR"})
        webAppCreateUserSession(name);
    EXPECT_TRUE(webAppDeleteUser("Operator"));
    EXPECT_FALSE(webAppValidateUser("operator", "a&b"));
    EXPECT_THAT(webSessionUsers(), ElementsAre("raviz"));
}

TEST_F(WebTest, AUserWhoCouldNotLogInOrWouldForgeALineIsRefused)
{
    // Tab and line feed separate the fields and lines of the user list. This name would show up
    // there as a second user, x, with the role Admin.
    EXPECT_EQ(webAppAddUser("x\tAdmin\ny", "p", "User"), -1);
    // A text field of 65 bytes holds 64 characters and the terminating zero, so a name of 65
    // characters would be cut and could not be matched at login.
    EXPECT_EQ(webAppAddUser(std::string(65, 'n'), "p", "User"), -1);
    EXPECT_FALSE(webAppUpdateUserDetails("raviz", "", "User\nx\tAdmin"));

    // A write that fails must leave the old record usable, or a full disk would lock the
    // administrator out.
    fileSystem().faults().setDiskFull(true);
    EXPECT_FALSE(webAppUpdateUserDetails("raviz", "new", "Admin"));
    fileSystem().faults().setDiskFull(false);
    EXPECT_TRUE(webAppValidateUser("raviz", "raviz"));

    // The first size is one byte more than a whole record, the second is 201 whole records.
    // Neither file may be added to. A missing file is told apart from these by -2.
    for (const size_t size : {196, 201 * 195}) {
        fileReplace(usersFile, std::vector<u8>(size));
        EXPECT_EQ(webAppAddUser("late", "p", "User"), -1);
    }
    fileDelete(usersFile);
    EXPECT_EQ(webAppAddUser("late", "p", "User"), -2);
}

TEST_F(WebTest, OnlyAnAdministratorsOwnSessionManagesUsers)
{
    webAppAddUser("ann", "p", "User");
    const WebSessionId ann = webAppCreateUserSession("ann");
    const WebSessionId admin = webAppCreateUserSession("RAVIZ");
    // The rights come from the session and not from the claimed name: with ann's session, even the
    // claim to be the administrator is refused.
    for (const char* claimed : {"ann", "RAVIZ"}) {
        const WebCaller caller(claimed, ann);
        EXPECT_EQ(webAppAddUser("bob", "p", "Admin"), -1);
        EXPECT_FALSE(webAppUpdateUserDetails("ann", "", "Admin"));
        EXPECT_FALSE(webAppDeleteUser("raviz"));
    }
    const WebCaller caller("RAVIZ", admin);
    EXPECT_TRUE(webAppDeleteUser("ann"));
}

TEST_F(WebTest, OnlyAnAdministratorPointsAnAppAtTheWebSettings)
{
    ScriptedApp& app = add(AppType::HoldingRegisters);
    // Array 1 holds register addresses, so writing to it points the app at another register. The
    // settings in 4.101 and 4.102 are guarded against being reached that way.
    app.arrays[1] = {RegTypeREGISTER, sizeof(RegAddr)};
    app.put(2, 0, RegAddr{4, 101, 1}); // a chain that an administrator set up
    webAppAddUser("ann", "p", "User");
    const WebSessionId ann = webAppCreateUserSession("ann");
    {
        const WebCaller caller("ann", ann);
        // The last pair names no setting itself, but 5.2.0 already holds 4.101.1, so the check has
        // to follow the chain.
        for (const char* pair : {"5.1.0=4.101.1", "5.1.0=4.101.0", "5.1.0=4.102.3", "5.1.0=4.102.9", "5.1.0=5.2.0"})
            EXPECT_FALSE(webAppSetValues(pair)) << pair;
        // Targets outside the guarded arrays are open to any user, including 4.103.0 in the same
        // app and a register that holds it.
        EXPECT_TRUE(webAppSetValues("5.1.0=4.103.0~5.1.1=5.1.0~5.1.2=6.101.1"));
    }
    const WebCaller caller("raviz", webAppCreateUserSession("raviz"));
    EXPECT_TRUE(webAppSetValues("5.1.0=4.101.1"));
    EXPECT_EQ(webAppGetValues("5.1.0"), "4.101.1");
}

TEST_F(WebTest, SessionsOpenedWithoutALoginEndWhenTheLoginIsSwitchedOn)
{
    // Writing 0 switches the login off, after which a session can be opened without a user name.
    // Switching it on again must end those sessions, but not the ones that carry a name.
    EXPECT_TRUE(webAppSetValues("4.101.1=0"));
    const WebSessionId anyone = webAppCreateUserSession("");
    const WebSessionId admin = webAppCreateUserSession("raviz");
    EXPECT_TRUE(webAppSetValues("4.101.1=2"));
    EXPECT_FALSE(webAppIsUserSessionValid("", anyone));
    EXPECT_TRUE(webAppIsUserSessionValid("raviz", admin));
    EXPECT_THAT(webSessionUsers(), ElementsAre("raviz"));
}

TEST_F(WebTest, TheDevicesClockNeitherAgesNorRevivesASession)
{
    constexpr LocalSeconds year = 365 * 24 * 60 * 60;
    const WebSessionId id = webAppCreateUserSession("a");
    device_.step(60 * 60); // the device's hours, at any speed, are no one's idle minutes
    setLocalTime(localTime() + year);
    EXPECT_TRUE(webAppIsUserSessionValid("a", id));
    // 16 minutes exceed the default time-out of 15. Setting the clock back by two years afterwards
    // must not make the session look young again.
    passWebRealTime(16 * 60 * 1'000);
    setLocalTime(localTime() - 2 * year);
    EXPECT_FALSE(webAppIsUserSessionValid("a", id));
}

TEST_F(WebTest, SessionsTimeOutInRealTimeAndAreReusedOnlyThen)
{
    constexpr u64 msPerSecond = 1'000;
    // Idle time is counted in whole seconds, so the limits below are exact only when the sessions
    // open at the start of one.
    passWebRealTime(msPerSecond - webRealMs() % msPerSecond); // to the start of a second, which the test won't outlast
    // These four sessions fill the table at its default size. The same user gets a separate
    // session each time.
    const WebSessionId first = webAppCreateUserSession("a");
    const WebSessionId second = webAppCreateUserSession("a");
    webAppCreateUserSession("c");
    webAppCreateUserSession("");
    EXPECT_NE(first, second);
    EXPECT_FALSE(webAppIsUserSessionValid("c", first));

    // At 899 s the session is valid and at 900 s it is not, which also shows that a validity check
    // does not count as activity.
    passWebRealTime((15 * 60 - 1) * msPerSecond);
    EXPECT_TRUE(webAppIsUserSessionValid("a", first));
    passWebRealTime(msPerSecond);
    EXPECT_FALSE(webAppIsUserSessionValid("a", first));
    // At exactly 900 s a session is no longer valid, but its place is not free yet, so nobody new
    // gets in. One second later it is.
    EXPECT_EQ(webAppCreateUserSession("e"), -1);

    passWebRealTime(msPerSecond);
    // A refresh revives a timed-out session as long as nobody has taken its place. It must
    // therefore come before the next session is opened; "e" then takes the place of the second
    // "a".
    EXPECT_TRUE(webAppRefreshUserSession("a", first));
    EXPECT_GE(webAppCreateUserSession("e"), 0);
    EXPECT_THAT(webSessionUsers(), ElementsAre("a", "e", "c", ""));

    EXPECT_TRUE(webAppDeleteUserSession("a", first));
    EXPECT_FALSE(webAppRefreshUserSession("", -1));
    // Lowering the limit to 2 drops the session without a name and leaves e and c. The refused
    // value after it must not disturb that limit.
    EXPECT_TRUE(webAppSetValues("4.102.1=2"));
    EXPECT_FALSE(webAppSetValues("4.102.1=4000000000"));
    EXPECT_THAT(webAppGetStatistics(), HasSubstr("Active User Sessions = 2\r\n"));
    EXPECT_THAT(webAppGetStatistics(), EndsWith("Currently Active Users = e,c"));
}

/// A login attempt's wait, or -1 when it is refused.
int waitOf(std::string_view address, std::string_view user = "raviz")
{
    // Asking is not a mere query: when the answer is a wait, that wait is pending from then on,
    // and further asks are refused until it is over. The order of the calls in the tests depends
    // on this.
    const LoginTurn turn = takeLoginTurn(address, user);
    return turn.isRefused ? -1 : static_cast<int>(turn.wait);
}

/// A login attempt as a page makes it, from that address.
bool logIn(std::string_view address, std::string_view user, std::string_view password)
{
    // The address reaches the throttle through the caller in scope. The login itself neither waits
    // nor refuses for the throttle's sake; that is left to whoever took the turn.
    const WebCaller caller("", noWebSession, address);
    return webAppValidateUser(user, password);
}

TEST_F(WebTest, AFailingAddressWaitsLongerAtEachFailureUntilItHasBeenQuietOrLogsIn)
{
    // Five failures are free. The wait starts at 1 s after the fifth and doubles with each further
    // one.
    for (int failure = 0; failure < 5; ++failure) {
        EXPECT_EQ(waitOf("10.0.0.9", "nobody"), 0);
        EXPECT_FALSE(logIn("10.0.0.9", "nobody", "guess"));
    }
    EXPECT_EQ(waitOf("10.0.0.9", "nobody"), 1'000);
    EXPECT_EQ(waitOf("10.0.0.9", "raviz"), -1) << "one waits at a time";
    EXPECT_EQ(waitOf("10.0.0.1", "nobody"), 0);

    // The pause ends the wait that the previous round left pending; without it the answer would be
    // -1. Doubling 16 s would give 32 s, but the wait is capped at 30 s.
    for (const int expected : {2'000, 4'000, 8'000, 16'000, 30'000, 30'000}) {
        passWebRealTime(30'000);
        EXPECT_FALSE(logIn("10.0.0.9", "nobody", "guess"));
        EXPECT_EQ(waitOf("10.0.0.9", "nobody"), expected);
    }
    // 15 minutes without a failure clear the count.
    passWebRealTime(15 * 60'000);
    EXPECT_EQ(waitOf("10.0.0.9", "nobody"), 0);

    for (int failure = 0; failure < 6; ++failure)
        EXPECT_FALSE(logIn("10.0.0.9", "nobody", "guess"));
    passWebRealTime(30'000);
    EXPECT_GT(waitOf("10.0.0.9"), 0);
    EXPECT_TRUE(logIn("10.0.0.9", "raviz", "raviz"));
    EXPECT_EQ(waitOf("10.0.0.9", "nobody"), 0) << "a good login clears its address";
}

TEST_F(WebTest, AGuesserOverManyAddressesIsHeldBackByTheUserItGuessesInATableThatStaysBounded)
{
    ASSERT_EQ(webAppAddUser("operator", "op", "User"), 0);
    // This good login is remembered for raviz at this address and keeps the real user from being
    // locked out by the guesses that follow.
    EXPECT_TRUE(logIn("10.0.0.1", "raviz", "raviz"));

    // One wrong password from each address: none of them is held, but the user is.
    const LoginThrottleRules rules;
    // More addresses than the table may hold, so the oldest are pushed out. The third number stays
    // below 256: 39,999 / 256 is 156.
    constexpr int addresses = 40'000;
    const auto nth = [](int i) { return fmt::format("10.1.{}.{}", i / 256, i % 256); };
    for (int i = 0; i < addresses; ++i)
        noteLoginFailure(nth(i), "raviz", true);
    EXPECT_EQ(loginThrottleEntries(), rules.mostAddresses + 2) << "the addresses, raviz's failures, its good login";
    // The address has failed once, which is free by itself. The 30 s come from the failures
    // counted for raviz over all addresses.
    EXPECT_EQ(waitOf(nth(addresses - 1)), 30'000);
    EXPECT_EQ(waitOf(nth(addresses - 2), "RAVIZ"), -1) << "one waits at a time";
    // The same address is free for another user, as the count that holds it back belongs to raviz.
    EXPECT_EQ(waitOf(nth(addresses - 2), "operator"), 0);
    EXPECT_EQ(waitOf(nth(0)), 0) << "an address that was pushed out of the table";
    EXPECT_EQ(waitOf("10.0.0.1", "Raviz"), 0) << "where the user has logged in before";
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(waitOf("10.2.0.0", "RAVIZ"), 0) << "an address that has not failed is not held back by others";
    EXPECT_FALSE(logIn("10.2.0.0", "raviz", "guess"));
    EXPECT_EQ(waitOf("10.2.0.0", "raviz"), -1) << "but once it has failed, it waits its turn";

    // Names that are no one's are counted by their address only, so they cannot push a real user's count out.
    passWebRealTime(rules.forgetAfter);
    // The failures have all been forgotten; what is left is the good login.
    EXPECT_EQ(loginThrottleEntries(), 1u);
    // Each wrong password is a slow digest, so most are counted as a failing login counts them.
    EXPECT_FALSE(logIn("10.3.0.0", "guess0", "x"));
    for (int i = 1; i < 2 * static_cast<int>(rules.mostUsers); ++i) {
        const std::string name = fmt::format("guess{}", i);
        noteLoginFailure(fmt::format("10.3.{}.{}", i / 256, i % 256), name, CqdwebApp::IsWebUser(name));
    }
    EXPECT_EQ(waitOf("10.2.0.0", "guess1"), 0);
    // One entry for each guessing address and the good login. None was made for the guessed names.
    EXPECT_EQ(loginThrottleEntries(), 2 * rules.mostUsers + 1);
}

/// A session check as a page makes it, from that address.
bool checkSession(std::string_view address, std::string_view user, WebSessionId id)
{
    const WebCaller caller(user, id, address);
    return webAppIsUserSessionValid(user, id);
}

int sessionWaitOf(std::string_view address)
{
    // Takes the turn as well, so a wait that it returns is pending afterwards.
    const LoginTurn turn = takeSessionTurn(address);
    return turn.isRefused ? -1 : static_cast<int>(turn.wait);
}

TEST_F(WebTest, AnAddressThatPresentsWrongSessionsIsHeldBackButNotForAnExpiredOne)
{
    const WebSessionId live = webAppCreateUserSession("raviz");
    for (int guess = 0; guess < 5; ++guess) {
        EXPECT_EQ(sessionWaitOf("10.0.0.9"), 0);
        // The exclusive or with 1 to 5 changes at least one bit, so no guess can hit the live
        // session by chance.
        EXPECT_FALSE(checkSession("10.0.0.9", "raviz", live ^ (guess + 1)));
    }
    EXPECT_EQ(sessionWaitOf("10.0.0.9"), 1'000);
    EXPECT_EQ(sessionWaitOf("10.0.0.9"), -1) << "one waits at a time";
    EXPECT_EQ(sessionWaitOf("10.0.0.1"), 0);
    {
        const WebCaller caller("raviz", live, "10.0.0.9");
        EXPECT_TRUE(webAppDeleteUserSession("raviz", live)) << "a session that is right is taken from anyone";
        // The session is gone by now, so ending it again counts as the sixth failure and doubles
        // the wait from 1 s to 2 s.
        EXPECT_FALSE(webAppDeleteUserSession("raviz", live));
    }
    // This ends the pending wait of 1 s. The time since the last failure is not taken off the next
    // wait, which is still the full 2 s.
    passWebRealTime(2'000);
    EXPECT_EQ(sessionWaitOf("10.0.0.9"), 2'000) << "ending a wrong one counts as well";

    // A page left open polls with a session that has timed out: no guess, however often.
    const WebSessionId expired = webAppCreateUserSession("a");
    passWebRealTime(16 * 60'000);
    // 20 polls are well above the five free failures, so counting them would show up as a wait.
    for (int poll = 0; poll < 20; ++poll)
        EXPECT_FALSE(checkSession("10.0.0.2", "a", expired));
    EXPECT_EQ(sessionWaitOf("10.0.0.2"), 0);
}

TEST_F(WebTest, SessionNumbersHaveAsManyRandomBitsAsAPageKeepsExactly)
{
    // Room for all 64 sessions at once, as none of them ends during the loop.
    ASSERT_TRUE(webAppSetValues("4.102.1=64"));
    WebSessionId largest = 0;
    for (int i = 0; i < 64; ++i) {
        const WebSessionId id = webAppCreateUserSession("a");
        EXPECT_GE(id, 0);
        // A page holds numbers as doubles, which are exact for integers up to 2^53.
        EXPECT_LT(id, WebSessionId{1} << 53);
        largest = std::max(largest, id);
    }
    // One number falls below 2^50 with a chance of 1 in 8, or 2^-3, and 64 of them give 2^-192.
    EXPECT_GE(largest, WebSessionId{1} << 50) << "all 64 below 2^50 is a chance of 2^-192";
}

/// A session opened by a page from that address.
WebSessionId openSession(std::string_view address, std::string_view user = "")
{
    const WebCaller caller("", noWebSession, address);
    return webAppCreateUserSession(user);
}

TEST_F(WebTest, NoOneClientFillsTheSessionTableForTheOthers)
{
    std::vector<WebSessionId> crowd;
    // One client may take all four places while nobody else asks for one.
    for (int i = 0; i < 4; ++i)
        crowd.push_back(openSession("10.0.0.9"));
    EXPECT_EQ(openSession("10.0.0.9"), noWebSession) << "a client that holds sessions waits for its own to end";
    // Each newcomer takes a place from the client that holds several, beginning with its oldest
    // session. After three of them, four clients hold one each, and nobody has a place to spare.
    for (const char* newcomer : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        EXPECT_GE(openSession(newcomer, "raviz"), 0) << newcomer;
    EXPECT_EQ(openSession("10.0.0.4"), noWebSession) << "every client holds one";
    EXPECT_FALSE(webAppIsUserSessionValid("", crowd[0]));
    EXPECT_TRUE(webAppIsUserSessionValid("", crowd[3]));
    EXPECT_THAT(webSessionUsers(), ElementsAre("raviz", "raviz", "raviz", ""));
}

TEST_F(WebTest, TheDefaultPasswordIsSaidAtEachStartOnAnAddressThatOtherMachinesReach)
{
    // Entry 0 of the log is the newest, so a message moves up by one with each later entry.
    const auto latestLog = [] { return std::string(readSystemLog(0).value().message()); };
    const std::string before = latestLog();
    testing::internal::CaptureStderr();
    warnOfDefaultWebPassword("127.0.0.1"); // no other machine can try it there
    warnOfDefaultWebPassword("localhost");
    EXPECT_EQ(latestLog(), before);
    // The new user gets the same password as the default user's, so the warning has to name both.
    ASSERT_EQ(webAppAddUser("ann", "raviz", "User"), 0);
    warnOfDefaultWebPassword("0.0.0.0");
    EXPECT_EQ(latestLog(), "Default web password on 0.0.0.0: raviz, ann");
    warnOfDefaultWebPassword("0.0.0.0");
    EXPECT_EQ(std::string(readSystemLog(1).value().message()), "Default web password on 0.0.0.0: raviz, ann");

    EXPECT_TRUE(webAppUpdateUserDetails("raviz", "better", "Admin"));
    EXPECT_TRUE(webAppUpdateUserDetails("ann", "better", "User"));
    warnOfDefaultWebPassword("0.0.0.0");
    // Two warnings lie above the old entry. It would stand at 3 if the changed passwords had still
    // caused one.
    EXPECT_EQ(std::string(readSystemLog(2).value().message()), before);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_THAT(console, HasSubstr("listen on 0.0.0.0, which other machines reach, and the web user raviz, ann has the "
                                   "default password: change it"));
    size_t told = 0;
    for (size_t at = console.find("default password"); at != std::string::npos; at = console.find("default", at + 1))
        ++told;
    EXPECT_EQ(told, 2u) << "once at each start that had it";
}

TEST_F(WebTest, StatisticsCountAndAClearKeepsSessionsAndTheContentSource)
{
    // Four requests arrive before any response is sent, which makes the peak of concurrent
    // requests 4.
    for (const bool isHttps : {false, false, false, true})
        countHttpRequest(isHttps);
    // Five responses give 1 normal, 1 with status 304 and 2 errors, so one of them is in none of
    // these counts.
    for (const unsigned status : {101, 200, 304, 302, 404})
        countHttpResponse(status);
    webAppValidateUser("raviz", "raviz");
    webAppValidateUser("raviz", "");
    webAppCreateUserSession("raviz");
    EXPECT_EQ(
        webAppGetStatistics(),
        "Number of HTTP Requests Received = 3\r\nNumber of HTTPS Requests Received = 1\r\n"
        "Number of Peak Concurrent Requests = 4\r\nNumber of Normal Responses Sent = 1\r\n"
        "Number of 304 Responses Sent = 1\r\nNumber of Error Responses Sent = 2\r\n"
        "Number of Active User Sessions = 1\r\nNumber of Total Session Failures = 0\r\n"
        "Number of Total Login Attempts = 2\r\nNumber of Total Login Failures = 1\r\nCurrently Active Users = raviz");

    webAppSetValues("4.102.5=1~4.102.6=101");
    webAppClearStatistics();
    EXPECT_THAT(webAppGetStatistics(), HasSubstr("Sent = 0\r\nNumber of Active User Sessions = 1\r\n"));
    // Clearing keeps 4.102.5 as written but sets 4.102.6 back from 101 to 100.
    EXPECT_EQ(webAppGetValues("4.102.5~4.102.6"), "1~100");
}

} // namespace
} // namespace qd::test
