/*
 * Reads the web interface's user records from their file on each call and keeps nothing between
 * calls.
 */
#include "system/security/WebUsersFile.h"

#include "qdCommon/Files.h"

namespace qd {

bool webUserFileExists()
{
    return fileExists(webUsersPath);
}

u16 webUserCount()
{
    const u32 size = fileSizeOf(webUsersPath);
    // With records of 195 bytes, a size of 390 gives 2 and 400 gives 0.
    return size % sizeof(WebUserRecord) == 0 ? static_cast<u16>(size / sizeof(WebUserRecord)) : 0;
}

std::optional<WebUserRecord> webUserRead(u32 index)
{
    WebUserRecord user{};
    if (index >= mostWebUsers || fileReadFrom(webUsersPath, writableBytesOf(user), index * sizeof user) != sizeof user)
        return std::nullopt;
    return user;
}

} // namespace qd
