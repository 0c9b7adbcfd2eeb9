/*
 * Runs the security file, user sessions, access rights, port options and the web user file against
 * a simulated device. A test typically builds a file image with fileOf, hands it over through
 * deliver, which also steps the device so that the file is picked up, and then questions the
 * CSecurity session. Results also come back from Security.log and from registers. The users loaded
 * from the file serve later logins, while a session that is already logged in keeps the rights it
 * got.
 */
#include "system/security/Security.h"
#include "comm/CommApp.h"
#include "comm/CommApps.h"
#include "qdCommon/Checksums.h"
#include "qdCommon/Files.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"
#include "system/security/WebUsersFile.h"

#include <gmock/gmock.h>

namespace qd {
namespace {

using Kind = SecurityRight::Kind;
using testing::ElementsAre;
constexpr u16 reading = CSecurity::readLevel;
constexpr u16 writing = CSecurity::writeLevel;

SecurityRight forRegister(RegAddr address, u16 level)
{
    // The address becomes the right's number bit for bit; bit_cast compiles only while RegAddr is
    // exactly as wide as a u32.
    return {std::bit_cast<u32>(address), level, Kind::Register};
}

struct Security : testing::Test {
    /// What the host's tool would write; `damage` comes before the check value is worked out.
    static std::vector<u8> fileOf(
        const std::vector<SecurityUser>& users, const std::function<void(SecurityFileHeader&)>& damage = [](auto&) {})
    {
        SecurityFileHeader header{.firstUserOffset = sizeof header,
                                  .tag = {'Q', 'D', 'S', 'F'},
                                  .nameLength = 8,
                                  .passwordLength = 32,
                                  .userRecordSize = sizeof(SecurityUserRecord),
                                  .rightSize = sizeof(SecurityRight),
                                  .userCount = static_cast<u32>(users.size()),
                                  .uncheckedLength = 32,
                                  .portOptions = {1, 2, 0, 2, 0, 1}};
        damage(header);
        std::vector<u8> file;
        const auto append = [&](ConstBytes more) { file.insert(file.end(), more.begin(), more.end()); };
        append(bytesOf(header));
        for (const SecurityUser& user : users) {
            // A user's rights follow the record directly, so rightCount is what tells a reader
            // where the next user begins.
            SecurityUserRecord record{.rightCount = static_cast<u32>(user.rights.size())};
            copyBytes(record.name, bytesOfText(user.name));
            copyBytes(record.password, bytesOfText(user.password));
            append(bytesOf(record));
            for (const SecurityRight& right : user.rights)
                append(bytesOf(right));
        }
        // The check value covers the whole plain file as it stands before the value itself is
        // stored, so it must come after the last append and before scrambling.
        store(file, calcCrc16(0xFFFF, file), offsetof(SecurityFileHeader, check));
        // Changed after the check value was worked out: a loader that counted these bytes in would
        // turn away even the good files.
        file[offsetof(SecurityFileHeader, unchecked)] = 'x';
        // The descrambling routine also does the scrambling here, which relies on it being its own
        // inverse.
        securityDescramble(file);
        return file;
    }

    void deliver(const std::vector<u8>& file)
    {
        fileReplace(securityFilePath, file);
        device.step();
    }

    // The ASSERT leaves only this helper, not the calling test, so a failed login is reported and
    // the test still goes on.
    void logInWith(std::vector<SecurityRight> rights)
    {
        deliver(fileOf({{"op", "secret", std::move(rights)}}));
        ASSERT_TRUE(session.Login("op", "secret"));
    }

    /// Oldest first.
    static std::vector<std::string> lastLines(u32 count)
    {
        CqdAppLog log;
        log.SetPath("Security.log");
        std::vector<std::string> lines;
        // Read counts back from the newest line, which is 0. A count of 4 reads 3, 2, 1, 0 and so
        // gives the oldest of them first.
        while (count-- > 0)
            lines.emplace_back(log.Read(count).value().message());
        return lines;
    }

    /// A device interface, which is a communications app of another type.
    static void addDeviceInterface(AppCatalog& catalog)
    {
        catalog.makers[AppType::EnronInterface] = [](const AppSetup& setup) {
            return std::make_unique<CcommApp>(setup, AppType::EnronInterface);
        };
    }

    test::TestDevice device{addSystemApps, addCommApps, addDeviceInterface};
    CSecurity session;
};

TEST_F(Security, AFreshDeviceLogsItsSwitchAndHasNoUsers)
{
    device.step(10);
    EXPECT_EQ(fileSizeOf("Security.log"), 10010u);
    // The same form as "op(COM1:): ..." further down, with both the user and the connection name
    // empty.
    EXPECT_THAT(lastLines(1), ElementsAre("(): Security Switch OFF"));
    EXPECT_FALSE(securityEnsureLoaded());
    EXPECT_FALSE(session.Login("", ""));
}

TEST_F(Security, UsersLogInAndOutAndTimeOut)
{
    device.step(10);
    deliver(fileOf({{"op", "secret"}, {"engineer", "other"}}));
    session.SetConnectionName("COM1:");
    // Passwords are compared with their case, user names without it: "Secret" fails, "OP" passes.
    EXPECT_FALSE(session.Login("op", "Secret"));
    EXPECT_TRUE(session.Login("OP", "secret"));
    EXPECT_TRUE(session.Login("op", "secret"));
    // Names count up to the file's nameLength of 8, so "engineering" is cut to "engineer" and
    // finds that user.
    EXPECT_TRUE(session.Login("engineering", "other"));

    // The limit must be exceeded, not just reached: after 600 steps the user is still there, and
    // one more step logs him out.
    device.step(600);
    EXPECT_EQ(session.UserName(), "engineer");
    device.step();
    EXPECT_THAT(lastLines(4), ElementsAre("op(COM1:): Logged In", "op(COM1:): Logged Out", "engineer(COM1:): Logged In",
                                          "engineer(COM1:): Logged Out"));
}

TEST_F(Security, AShorterTimeOutOrALaterClockLogsOutAtTheNextTick)
{
    device.step(10);
    deliver(fileOf({{"op", "secret"}}));
    // Either change puts the session past its limit at once: 10 steps against a limit of 5, or an
    // hour's jump against 600.
    const std::function<void()> changes[] = {[&] { session.SetTimeout(5); }, [] { setLocalTime(localTime() + 3600); }};
    for (const auto& change : changes) {
        ASSERT_TRUE(session.Login("op", "secret"));
        device.step(10);
        EXPECT_EQ(session.UserName(), "op");
        change();
        device.step();
        EXPECT_EQ(session.UserName(), "");
        // Puts back the limit that the first change lowered; with 5 left in place, the next
        // round's user would be gone before its ten steps were over.
        session.SetTimeout(600);
    }
}

TEST_F(Security, TheMostParticularRightDecides)
{
    const u8 holding = device.addApp(AppType::HoldingRegisters);
    // The rights run from the widest to the narrowest: all communication apps, one app type, one
    // slot, single registers. Level 0 gives nothing, 1 reading and 2 writing.
    logInWith({{SecurityRight::communicationApps, 0, Kind::AppType},
               {3, 1, Kind::AppType},
               {2, 0, Kind::AppSlot},
               forRegister({1, 0, 1}, 2),
               forRegister({1, 0, 2}, 2),
               forRegister({1, 0, 2}, 1)});
    // Slot 1 has level 1 from its type, which beats the 0 for communication apps; slot 2 has its
    // own 0, which beats both. The holding registers are named by no right and stay open.
    EXPECT_TRUE(session.HasAccess(1, reading));
    EXPECT_FALSE(session.HasAccess(1, writing));
    EXPECT_FALSE(session.HasAccess(2, reading));
    EXPECT_TRUE(session.HasAccess(holding, writing));
    EXPECT_TRUE(session.HasRegisterAccess({1, 0, 1}, writing));
    // Of two rights for the same register, the one with level 1 decides here, although the one
    // with level 2 comes first.
    EXPECT_FALSE(session.HasRegisterAccess({1, 0, 2}, writing));

    // Files follow the rights of the app whose folder they are in. The path is resolved first,
    // without regard to case, and the copy under qdCold counts too, but Comm-10 must not pass for
    // Comm-1.
    EXPECT_FALSE(session.HasFileAccess("\\x\\..\\comm-1\\a.cfg", writing));
    EXPECT_FALSE(session.HasFileAccess("\\Flash\\qdCold\\Comm-1\\a.cfg", writing));
    EXPECT_TRUE(session.HasFileAccess("\\Comm-10\\a.cfg", writing));

    deliver(fileOf({}));
    EXPECT_FALSE(session.HasAccess(1, writing)) << "a session keeps its rights over a reload";
}

TEST_F(Security, SecuritySettingsNeedTheirOwnRight)
{
    const u8 deviceInterface = device.addApp(AppType::EnronInterface);
    // For the security settings level 1 is already enough to write, unlike the rights for apps
    // above, and reading stays open even at level 0.
    for (const u16 level : {0, 1}) {
        logInWith({{SecurityRight::securitySettings, level, Kind::AppType}});
        EXPECT_EQ(session.HasRegisterAccess(test::glossary::commApp::portSecurity.in(1), writing), level != 0);
        EXPECT_EQ(session.HasRegisterAccess(test::glossary::commApp::portSecurity.in(deviceInterface), writing),
                  level != 0);
        EXPECT_TRUE(session.HasRegisterAccess(test::glossary::commApp::portSecurity.in(1), reading));
        for (const char* path : {"\\Shared\\qdsrf.cfg", "\\x\\..\\SHARED//qdsrf.cfg", "\\qdData\\Shared\\qdsrf.cfg"})
            EXPECT_EQ(session.HasFileAccess(path, writing), level != 0) << path;
        EXPECT_TRUE(session.HasFileAccess(securityFilePath, reading));
    }
}

TEST_F(Security, ADamagedFileLeavesNoUsersAndAMissingOneChangesNothing)
{
    const std::vector<SecurityUser> users = {{"op", "secret", {{3, 1, Kind::AppType}}}};
    const std::vector<u8> good = fileOf(users);
    // The fields are spoiled before the check value is made, so that value matches and the field
    // checks have to catch them. The huge numbers test for wrapping: 0xFFFFFFF0 plus 16 is 0 in 32
    // bits.
    const std::vector<u8> damaged[] = {
        {},
        {good.begin(), good.end() - 1},
        fileOf(users, [](auto& header) { header.tag[0] = 'X'; }),
        fileOf(users, [](auto& header) { header.userCount = 0xFFFFFFFF; }),
        fileOf(users, [](auto& header) { header.firstUserOffset = 0xFFFFFFF0; }),
        fileOf(users, [](auto& header) { header.nameLength = 33; }),
        fileOf(users, [](auto& header) { header.rightSize = 0xFFFFFFFF; }),
        fileOf(users, [](auto& header) { header.uncheckedLength = 0xFFFF; }),
    };
    for (const auto& file : damaged) {
        // A good file and a login first, so that the failure after it can only come from the
        // damaged file.
        deliver(good);
        ASSERT_TRUE(session.Login("op", "secret"));
        deliver(file);
        EXPECT_FALSE(session.Login("op", "secret"));
    }
    deliver(good);
    fileDelete(securityFilePath);
    device.step(2);
    EXPECT_TRUE(session.Login("op", "secret"));
}

TEST_F(Security, PortOptionsAreAppliedEvenWhenTheFirstLoadFailed)
{
    constexpr u8 modbusSlave = 5;
    device.step(10);
    using namespace test::glossary::commApp;
    writeRegString(portName.in(1), "COM1:");
    writeRegString(portName.in(2), "COM2:");
    writeRegU8(protocol.in(2), modbusSlave);
    writeRegString(portName.in(3), "");

    fileReplace(securityFilePath, bytesOfText("still arriving"));
    EXPECT_FALSE(securityEnsureLoaded());
    fileReplace(securityFilePath, fileOf({}));
    EXPECT_TRUE(securityEnsureLoaded());

    EXPECT_EQ(regU8(portSecurity.in(1)), 2);
    // A port that no app serves is reported along with the others in one message. At 80 characters
    // that message is split, and "rts)" becomes a line of its own.
    EXPECT_THAT(lastLines(6),
                ElementsAre("Found new security file",
                            "Successfully configured security for COM1 to Enabled by Security Switch",
                            "Failed to configure security for COM2 to Disabled",
                            "Failed to cofigure security for COM0, USB1, Bluetooth, Network Ports (no such po", "rts)",
                            testing::StartsWith("Processed security file (security key: ")));
}

TEST_F(Security, WebUsersAreReadAsWholeRecords)
{
    const struct {
        size_t fileSize;
        u16 count;
        u32 lastReadable; ///< or -1
    } cases[] = {{390, 2, 1}, {391, 0, 1}, {194, 0, u32(-1)}, {202 * 195, 202, 200}};
    // A record has 195 bytes. 390 bytes make two; 391 are not whole records and count as 0, yet
    // record 1 can still be read. Reading ends at record 200 even if 202 are counted.
    for (const auto& c : cases) {
        fileReplace(webUsersPath, std::vector<u8>(c.fileSize));
        EXPECT_EQ(webUserCount(), c.count) << c.fileSize;
        EXPECT_EQ(webUserRead(c.lastReadable).has_value(), c.lastReadable != u32(-1)) << c.fileSize;
        // For the file without a readable record, u32(-1) + 1 wraps to 0, so this asks for the
        // first record.
        EXPECT_FALSE(webUserRead(c.lastReadable + 1)) << c.fileSize;
    }
    fileDelete(webUsersPath);
    EXPECT_FALSE(webUserFileExists());
}

} // namespace
} // namespace qd
