#pragma once

#include "qdCommon/RegAddr.h"

#include <optional>
#include <string>
#include <vector>

/// \file
/// The users, their rights and the ports' options, as host software writes them. The device only reads this file.

namespace qd {

constexpr std::string_view securityFilePath = "\\Shared\\qdsrf.cfg";

struct [[gnu::packed]] SecurityRight {
    enum class Kind : u8 { AppType = 0, Register = 1, AppSlot = 2 };
    // Codes of the kind AppType beyond the types themselves.
    static constexpr u32 measurementApps = 300;
    static constexpr u32 type41Apps = 301;
    static constexpr u32 communicationApps = 302;
    static constexpr u32 securitySettings = 555;

    u32 code; ///< a type or group, a RegAddr, or a slot in its first byte
    u16 level;
    Kind kind;
};
static_assert(sizeof(SecurityRight) == 7);

struct SecurityUser {
    std::string name;
    std::string password;
    std::vector<SecurityRight> rights;
};

struct [[gnu::packed]] SecurityFileHeader {
    /// In the order of `portOptions`.
    enum Port : u8 { com0, com1, com2, bluetooth, usb1, network, portCount };

    u32 firstUserOffset;
    char tag[4];
    u8 unused8[4];
    u32 nameLength;
    u32 passwordLength;
    u32 userRecordSize;
    u32 rightSize;
    u32 userCount;
    u8 unused32;
    u16 check; ///< CRC-16 of the file with this field and the unchecked region zeroed
    u8 unused35[4];
    u16 uncheckedLength;
    u8 unused41[64];
    u8 unchecked[32]; ///< where the unchecked region begins; it may be longer
    u8 portOptions[portCount];
};
static_assert(sizeof(SecurityFileHeader) == 143 && offsetof(SecurityFileHeader, check) == 33 &&
              offsetof(SecurityFileHeader, unchecked) == 105);

/// How a user's record begins. The rights follow the record.
struct SecurityUserRecord {
    u8 name[32];
    u8 password[32];
    u32 rightCount;
};
static_assert(sizeof(SecurityUserRecord) == 68);

/// What the device shares with the tool that writes its security file.
struct SecurityKeys {
    static constexpr size_t tableSize = 383;

    std::vector<u8> scrambleTable; ///< empty when the setting is unusable
    std::string tag;
    u16 checkSeed;

    /// From board/settings.ini. A device that has no table there yet makes one of its own.
    static SecurityKeys fromSettings();
};

/// Doing it twice restores the data.
void scrambleBuffer(Bytes data, const SecurityKeys& keys);

struct SecurityFile {
    SecurityFileHeader header;
    std::vector<SecurityUser> users;

    /// Nothing when the tag or the check value is wrong, or a record would reach past the end.
    static std::optional<SecurityFile> parse(std::vector<u8> scrambled, const SecurityKeys& keys);
};

} // namespace qd
