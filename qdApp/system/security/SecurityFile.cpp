/*
 * Turns the scrambled content of the security file into a header and a list of users. The parser
 * unscrambles first, then checks the tag, the check value and the sizes before it follows the
 * offset to the users, since the numbers that guide it come from the file itself.
 */
#include "system/security/SecurityFile.h"

#include "platform/Settings.h"
#include "qdCommon/Checksums.h"
#include "qdCommon/Text.h"

#include <algorithm>
#include <fmt/core.h>
#include <random>

namespace qd {
namespace {

std::string randomTableText()
{
    std::random_device random;
    std::string text;
    for (size_t i = 0; i < SecurityKeys::tableSize; ++i)
        text += fmt::format("{:02x}", static_cast<u8>(random()));
    return text;
}

bool checkValueIsRight(std::vector<u8> file, const SecurityFileHeader& header, u16 seed)
{
    // The region must end within the file, or the fill below would write past the copy: 100 bytes
    // from offset 105 do not fit in 200.
    constexpr size_t uncheckedStart = offsetof(SecurityFileHeader, unchecked);
    if (uncheckedStart + header.uncheckedLength > file.size())
        return false;
    store(file, u16{0}, offsetof(SecurityFileHeader, check));
    std::fill_n(file.begin() + uncheckedStart, header.uncheckedLength, 0);
    return calcCrc16(seed, file) == header.check;
}

// Larger records than the structs are accepted and their extra bytes skipped, while longer texts
// than the fields would be read past their ends.
bool layoutIsPossible(const SecurityFileHeader& header)
{
    return header.nameLength <= sizeof(SecurityUserRecord::name) &&
           header.passwordLength <= sizeof(SecurityUserRecord::password) &&
           header.userRecordSize >= sizeof(SecurityUserRecord) && header.rightSize >= sizeof(SecurityRight);
}

/// Moves `offset` on to the next user.
std::optional<SecurityUser> parseUser(ConstBytes file, const SecurityFileHeader& header, u64& offset)
{
    const auto record = load<SecurityUserRecord>(file, offset);
    offset += header.userRecordSize;
    // Testing the offset first keeps the subtraction from wrapping. In a file of 300 bytes, a
    // 68-byte record at 143 leaves 89 bytes, enough for 12 rights of 7 bytes but not 13.
    if (offset > file.size() || u64{record.rightCount} * header.rightSize > file.size() - offset)
        return std::nullopt;
    SecurityUser user{std::string(textIn({record.name, header.nameLength})),
                      std::string(textIn({record.password, header.passwordLength}))};
    for (u32 right = 0; right < record.rightCount; ++right, offset += header.rightSize)
        user.rights.push_back(load<SecurityRight>(file, offset));
    return user;
}

} // namespace

SecurityKeys SecurityKeys::fromSettings()
{
    SecurityKeys keys{.tag = settings().text("security_file.tag", "QDSF"),
                      .checkSeed =
                          static_cast<u16>(parseUnsigned(settings().text("security_file.check_seed", "65535")))};
    const std::string hex = settings().text("security_file.scramble_table", randomTableText());
    // Text of any other length than 766 digits leaves the table empty, and parse then refuses
    // every file.
    if (hex.size() == 2 * tableSize)
        for (size_t at = 0; at < hex.size(); at += 2)
            keys.scrambleTable.push_back(static_cast<u8>(parseUnsigned(hex.substr(at, 2), 16)));
    return keys;
}

void scrambleBuffer(Bytes data, const SecurityKeys& keys)
{
    // The table repeats, so byte 383 meets entry 0 again; the test for an empty table also
    // prevents a modulo by zero.
    for (size_t i = 0; i < data.size() && !keys.scrambleTable.empty(); ++i)
        data[i] ^= keys.scrambleTable[i % keys.scrambleTable.size()];
}

std::optional<SecurityFile> SecurityFile::parse(std::vector<u8> bytes, const SecurityKeys& keys)
{
    scrambleBuffer(bytes, keys);
    SecurityFile file{load<SecurityFileHeader>(bytes)};
    const SecurityFileHeader& header = file.header;
    if (keys.scrambleTable.empty() || bytes.size() < sizeof header ||
        std::string_view(header.tag, sizeof header.tag) != keys.tag ||
        !checkValueIsRight(bytes, header, keys.checkSeed) || (header.userCount > 0 && !layoutIsPossible(header)))
        return std::nullopt;

    for (u64 offset = header.firstUserOffset; file.users.size() < header.userCount;) {
        // One record that does not fit discards the whole file, including the users already read.
        auto user = parseUser(bytes, header, offset);
        if (!user)
            return std::nullopt;
        file.users.push_back(std::move(*user));
    }
    return file;
}

} // namespace qd
