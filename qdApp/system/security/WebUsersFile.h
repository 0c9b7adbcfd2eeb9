#pragma once

#include "framework/RegisterTypes.h"

#include <optional>

/// \file
/// Readers of the web interface's list of users, which is apart from the security file. They take no lock.

namespace qd {

constexpr std::string_view webUsersPath = "\\Shared\\webuser.cfg";
constexpr u32 mostWebUsers = 201;

struct WebUserRecord {
    RegText userName;
    RegText passwordDigest;
    RegText role;
};
static_assert(sizeof(WebUserRecord) == 195);

bool webUserFileExists();
/// 0 when the file is no whole number of records.
u16 webUserCount();
/// Nothing beyond the end of the file, or beyond the most users.
std::optional<WebUserRecord> webUserRead(u32 index);

} // namespace qd
