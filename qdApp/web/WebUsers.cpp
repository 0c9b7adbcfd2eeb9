/*
 * Keeps the web accounts in a file of fixed-size records and answers logins and account changes
 * from it. A change reads the whole file, alters the list in memory and replaces the file, all
 * under one mutex per board. Checks copy the records out under that mutex and do the slow password
 * work after releasing it. Names are compared without regard to case, and a password is stored as
 * an entry made by the digest code, never as text.
 */
#include "platform/Board.h"
#include "platform/Settings.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "system/security/WebUsersFile.h"
#include "web/PasswordDigest.h"
#include "web/WebApp.h"

#include <algorithm>
#include <fmt/format.h>
#include <openssl/sha.h>

namespace qd {
namespace {

using Users = std::vector<WebUserRecord>;

constexpr std::string_view adminRole = "Admin";

/// Held from reading the file to replacing it, and while it is read record by record.
struct UsersFileLock {
    Mutex mutex;
};

/// Nothing when the file is missing or is no whole number of records.
std::optional<Users> readUsers()
{
    // An empty file is a whole number of records, namely none, and gives an empty list rather than
    // nothing.
    const auto bytes = fileReadAll(webUsersPath);
    if (!bytes || bytes->size() % sizeof(WebUserRecord) != 0)
        return std::nullopt;
    Users users;
    for (size_t offset = 0; offset < bytes->size(); offset += sizeof(WebUserRecord))
        users.push_back(load<WebUserRecord>(*bytes, offset));
    return users;
}

/// Those who take part in logins and in the list.
Users activeUsers()
{
    // The lock covers the whole walk, so the count and the records come from the same state of the
    // file. A record that cannot be read is left out, and the caller works on a copy.
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    Users users;
    for (u32 index = 0, count = webUserCount(); index < count; ++index)
        if (const auto user = webUserRead(index))
            users.push_back(*user);
    return users;
}

bool writeUsers(const Users& users)
{
    // The records go out exactly as they lie in memory, so the layout of WebUserRecord is the file
    // format.
    return fileReplace(webUsersPath, {reinterpret_cast<const u8*>(users.data()), users.size() * sizeof(WebUserRecord)});
}

// The predicate holds a view, so the text behind the name must live as long as the predicate is
// used.
auto isNamed(std::string_view name)
{
    return [name](const WebUserRecord& user) { return equalsIgnoreCase(user.userName, name); };
}

/// A tab or a line end would forge a line of the list, from which pages learn who is an administrator.
bool fitsField(std::string_view text)
{
    // The parameter is unsigned because iscntrl is undefined for the negative values that a plain
    // char can take.
    return text.size() < sizeof(RegText) && std::ranges::none_of(text, [](unsigned char c) { return std::iscntrl(c); });
}

// The password is held to a length but may contain control characters, as it is stored as an entry
// and does not appear in the list.
bool fitsRecord(std::string_view name, std::string_view password, std::string_view role)
{
    // The empty name is that of the sessions without a login.
    return !name.empty() && fitsField(name) && password.size() < sizeof(RegText) && fitsField(role);
}

/// Nothing when no salt could be had.
std::optional<WebUserRecord> makeUser(std::string_view name, std::string_view password, std::string_view role)
{
    const std::string entry = passwordEntry(password);
    return entry.empty() ? std::nullopt : std::optional(WebUserRecord{name, std::string_view(entry), role});
}

/// Stores an entry of an older kind anew, now that its password is known.
void renewEntry(std::string_view name, std::string_view password, const RegText& oldEntry)
{
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    auto users = readUsers();
    // The role is left empty because just the digest is taken from this record; the stored role
    // stays.
    const auto renewed = makeUser(name, password, "");
    if (!users || !renewed)
        return;
    // The lock was free between the login check and this point. Comparing the old entry as well
    // means that a password changed in the meantime finds no match here and is not overwritten
    // with the former one.
    const auto user = std::ranges::find_if(*users, [&](const WebUserRecord& record) {
        return isNamed(name)(record) && record.passwordDigest.view() == oldEntry.view();
    });
    if (user == users->end())
        return;
    user->passwordDigest = renewed->passwordDigest;
    writeUsers(*users);
}

std::string defaultPassword()
{
    return settings().text("web.password", "raviz");
}

} // namespace

// Gives two upper-case digits for each of the 20 bytes, 40 characters in all; a byte of 10 becomes
// "0A".
std::string sha1Hex(std::string_view text)
{
    u8 digest[SHA_DIGEST_LENGTH];
    if (!SHA1(bytesOfText(text).data(), text.size(), digest))
        throw std::runtime_error("SHA-1 is not available");
    return fmt::format("{:02X}", fmt::join(digest, ""));
}

void CqdwebApp::EnsureWebUserFile()
{
    // Held over both the check and the write, so that two callers cannot both find the file
    // missing and an account added in between cannot be lost.
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    const auto first = makeUser(settings().text("web.user", "raviz"), defaultPassword(), adminRole);
    if (!webUserFileExists() && first)
        writeUsers({*first});
}

bool CqdwebApp::WebUserFileExists()
{
    return webUserFileExists();
}

bool CqdwebApp::ValidateWebUser(std::string_view name, std::string_view password)
{
    if (name.empty() || password.empty())
        return false;
    const Users users = activeUsers();
    // Name and password are tested together, so should the file hold a name twice, each record
    // gets its chance to match.
    const auto user = std::ranges::find_if(users, [&](const WebUserRecord& record) {
        return isNamed(name)(record) && matchesPasswordEntry(record.passwordDigest.view(), password);
    });
    if (user == users.end()) {
        // A known name has already cost a password check in the search above. Spending the same on
        // an unknown one keeps the reply time from telling which names exist.
        if (std::ranges::none_of(users, isNamed(name)))
            spendAsLongAsACheck(password);
        return false;
    }
    // A renewal has to happen here, where the plain password is at hand and proven right. The lock
    // is free again by now, so renewEntry can take it. The login succeeds whether or not the
    // renewal does.
    if (isOldPasswordEntry(user->passwordDigest.view()))
        renewEntry(user->userName.view(), password, user->passwordDigest);
    return true;
}

bool CqdwebApp::IsWebAdmin(std::string_view name)
{
    const Users users = activeUsers();
    const auto user = std::ranges::find_if(users, isNamed(name));
    // The empty name belongs to sessions without a login and must not gain rights, even if a
    // record carried it.
    return !name.empty() && user != users.end() && user->role == adminRole;
}

bool CqdwebApp::IsWebUser(std::string_view name)
{
    return !name.empty() && std::ranges::any_of(activeUsers(), isNamed(name));
}

std::vector<std::string> CqdwebApp::UsersWithDefaultPassword()
{
    std::vector<std::string> names;
    // New entries are salted, so equal passwords do not give equal entries, and the default has to
    // be checked against each user in turn.
    const std::string password = defaultPassword();
    for (const WebUserRecord& user : activeUsers())
        if (matchesPasswordEntry(user.passwordDigest.view(), password))
            names.emplace_back(user.userName.view());
    return names;
}

std::string CqdwebApp::ListWebUsers(size_t capacity)
{
    std::string list;
    for (const WebUserRecord& user : activeUsers()) {
        const std::string line = fmt::format("{}\t{}\n", user.userName.view(), user.role.view());
        // Stops before the first line that does not fit, so the list never ends in half a line.
        // With a capacity of 20 it holds at most 18 characters.
        if (list.size() + line.size() + 1 >= capacity)
            break;
        list += line;
    }
    return list;
}

CqdwebApp::AddResult CqdwebApp::AddWebUser(std::string_view name, std::string_view password, std::string_view role)
{
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    if (!webUserFileExists())
        return AddResult::NoFile;
    auto users = readUsers();
    // The name test ignores case, so "Operator" is refused while "operator" exists. A damaged file
    // is refused too, rather than replaced by a list of one.
    if (!users || users->size() >= mostWebUsers || !fitsRecord(name, password, role) ||
        std::ranges::any_of(*users, isNamed(name)))
        return AddResult::Refused;
    const auto user = makeUser(name, password, role);
    if (!user)
        return AddResult::Refused;
    users->push_back(*user);
    return writeUsers(*users) ? AddResult::Added : AddResult::Refused;
}

bool CqdwebApp::UpdateWebUser(std::string_view name, std::string_view password, std::string_view role)
{
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    // A missing or damaged file counts as no users, so the search below finds nobody and the file
    // stays untouched.
    Users users = readUsers().value_or(Users{});
    const auto user = std::ranges::find_if(users, isNamed(name));
    if (user == users.end() || !fitsRecord(name, password, role))
        return false;
    const auto renewed = makeUser(name, password, role);
    if (!renewed)
        return false;
    // An empty password means that the present one is kept and the role alone changes.
    if (!password.empty())
        user->passwordDigest = renewed->passwordDigest;
    user->role = role;
    return writeUsers(users);
}

bool CqdwebApp::DeleteWebUser(std::string_view name)
{
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    Users users = readUsers().value_or(Users{});
    if (users.empty())
        return false;
    // A name that nobody holds removes nothing, and the result is then still that of writing the
    // file.
    std::erase_if(users, isNamed(name));
    return writeUsers(users);
}

} // namespace qd
