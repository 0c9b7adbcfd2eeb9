#include "platform/Board.h"
#include "platform/Settings.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "system/security/WebUsersFile.h"
#include "web/WebApp.h"

#include <algorithm>
#include <fmt/format.h>
#include <openssl/crypto.h>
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
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    Users users;
    for (u32 index = 0, count = webUserCount(); index < count; ++index)
        if (const auto user = webUserRead(index))
            users.push_back(*user);
    return users;
}

bool writeUsers(const Users& users)
{
    return fileReplace(webUsersPath, {reinterpret_cast<const u8*>(users.data()), users.size() * sizeof(WebUserRecord)});
}

auto isNamed(std::string_view name)
{
    return [name](const WebUserRecord& user) { return equalsIgnoreCase(user.userName, name); };
}

/// A tab or a line end would forge a line of the list, from which pages learn who is an administrator.
bool fitsField(std::string_view text)
{
    return text.size() < sizeof(RegText) && std::ranges::none_of(text, [](unsigned char c) { return std::iscntrl(c); });
}

bool fitsRecord(std::string_view name, std::string_view password, std::string_view role)
{
    // The empty name is that of the sessions without a login.
    return !name.empty() && fitsField(name) && password.size() < sizeof(RegText) && fitsField(role);
}

WebUserRecord makeUser(std::string_view name, std::string_view password, std::string_view role)
{
    return {name, std::string_view(sha1Hex(password)), role};
}

} // namespace

std::string sha1Hex(std::string_view text)
{
    u8 digest[SHA_DIGEST_LENGTH];
    if (!SHA1(bytesOfText(text).data(), text.size(), digest))
        throw std::runtime_error("SHA-1 is not available");
    return fmt::format("{:02X}", fmt::join(digest, ""));
}

void CqdwebApp::EnsureWebUserFile()
{
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    if (!webUserFileExists())
        writeUsers(
            {makeUser(settings().text("web.user", "raviz"), settings().text("web.password", "raviz"), adminRole)});
}

bool CqdwebApp::WebUserFileExists()
{
    return webUserFileExists();
}

bool CqdwebApp::ValidateWebUser(std::string_view name, std::string_view password)
{
    const WebUserRecord given = makeUser(name, password, "");
    const size_t digestSize = given.passwordDigest.view().size() + 1;
    return !name.empty() && !password.empty() && std::ranges::any_of(activeUsers(), [&](const WebUserRecord& user) {
        return isNamed(name)(user) && CRYPTO_memcmp(&user.passwordDigest, &given.passwordDigest, digestSize) == 0;
    });
}

bool CqdwebApp::IsWebAdmin(std::string_view name)
{
    const Users users = activeUsers();
    const auto user = std::ranges::find_if(users, isNamed(name));
    return !name.empty() && user != users.end() && user->role == adminRole;
}

bool CqdwebApp::IsWebUser(std::string_view name)
{
    return !name.empty() && std::ranges::any_of(activeUsers(), isNamed(name));
}

std::string CqdwebApp::ListWebUsers(size_t capacity)
{
    std::string list;
    for (const WebUserRecord& user : activeUsers()) {
        const std::string line = fmt::format("{}\t{}\n", user.userName.view(), user.role.view());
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
    if (!users || users->size() >= mostWebUsers || !fitsRecord(name, password, role) ||
        std::ranges::any_of(*users, isNamed(name)))
        return AddResult::Refused;
    users->push_back(makeUser(name, password, role));
    return writeUsers(*users) ? AddResult::Added : AddResult::Refused;
}

bool CqdwebApp::UpdateWebUser(std::string_view name, std::string_view password, std::string_view role)
{
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    Users users = readUsers().value_or(Users{});
    const auto user = std::ranges::find_if(users, isNamed(name));
    if (user == users.end() || !fitsRecord(name, password, role))
        return false;
    if (!password.empty())
        user->passwordDigest = sha1Hex(password);
    user->role = role;
    return writeUsers(users);
}

bool CqdwebApp::DeleteWebUser(std::string_view name)
{
    const MutexLock lock(board().part<UsersFileLock>().mutex);
    Users users = readUsers().value_or(Users{});
    if (users.empty())
        return false;
    std::erase_if(users, isNamed(name));
    return writeUsers(users);
}

} // namespace qd
