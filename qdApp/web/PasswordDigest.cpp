/*
 * Makes and checks the text entries that stand for web users' passwords. A new entry carries its
 * own iteration count and salt, so a check reads these two back, derives the entry again from the
 * offered password and compares the whole texts. Entries of the old kind are told apart by their
 * shape alone and compared with a plain SHA-1 digest.
 */
#include "web/PasswordDigest.h"

#include "qdCommon/Text.h"
#include "web/WebApp.h"

#include <algorithm>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

namespace qd {
namespace {

constexpr std::string_view scheme = "pbkdf2";
constexpr char separator = '$';
/// About 35 ms on a desktop processor, and ten times that on the board: a login waits that long once.
constexpr u32 currentIterations = 100'000;
// Gives 22 characters of base64, and the key 27. With the scheme, a count of six digits and three
// separators that is 6 + 6 + 22 + 27 + 3 = 64, so a longer salt or a count of seven digits would
// no longer fit.
constexpr size_t saltSize = 16;
/// 160 bits, so that the whole entry stays within the record's 64 characters.
constexpr size_t keySize = 20;
constexpr size_t oldDigestSize = 40;

std::string base64(ConstBytes bytes)
{
    // One more than the text needs, for the zero that `EVP_EncodeBlock` writes at the end.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(written));
    while (text.ends_with('='))
        text.pop_back();
    return text;
}

std::optional<std::vector<u8>> fromBase64(std::string_view text)
{
    const size_t padding = (4 - text.size() % 4) % 4;
    // Three missing characters mean a length of 4n + 1, which no base64 text has.
    if (padding == 3 || text.find('=') != std::string_view::npos)
        return std::nullopt;
    const std::string padded = std::string(text) + std::string(padding, '=');
    std::vector<u8> bytes(padded.size() / 4 * 3);
    const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(padded.data()),
                                        static_cast<int>(padded.size()));
    if (decoded < 0)
        return std::nullopt;
    // The decoder counts the padding as zero bytes. A salt of 22 characters is padded to 24 and
    // decodes to 18 bytes, of which the last 2 are dropped.
    bytes.resize(static_cast<size_t>(decoded) - padding);
    return bytes;
}

std::vector<u8> derivedKey(std::string_view password, ConstBytes salt, u32 iterations)
{
    std::vector<u8> key(keySize);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1)
        throw std::runtime_error("PBKDF2 is not available");
    return key;
}

bool equalInConstantTime(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

/// The fields of a new entry: iterations, salt and key; nothing for a malformed one.
struct ParsedEntry {
    u32 iterations;
    std::vector<u8> salt;
};

// The key field must be present but is not looked at here: `matchesPasswordEntry` compares it as
// part of the text.
std::optional<ParsedEntry> parsed(std::string_view entry)
{
    const auto fields = split(entry, separator);
    if (fields.size() != 4 || fields[0] != scheme)
        return std::nullopt;
    const bool isCount =
        !fields[1].empty() && std::ranges::all_of(fields[1], [](char c) { return c >= '0' && c <= '9'; });
    const u32 iterations = isCount ? parseUnsigned(fields[1]) : 0;
    auto salt = fromBase64(fields[2]);
    // The upper limit of 10,000,000 bounds how long a damaged entry can keep a check busy.
    if (iterations == 0 || iterations > currentIterations * 100 || !salt)
        return std::nullopt;
    return ParsedEntry{iterations, std::move(*salt)};
}

} // namespace

std::string passwordEntry(std::string_view password, ConstBytes salt, u32 iterations)
{
    return fmt::format("{}{}{}{}{}{}{}", scheme, separator, iterations, separator, base64(salt), separator,
                       base64(derivedKey(password, salt, iterations)));
}

std::string passwordEntry(std::string_view password)
{
    u8 salt[saltSize];
    if (RAND_bytes(salt, sizeof salt) != 1)
        return {};
    return passwordEntry(password, salt, currentIterations);
}

bool matchesPasswordEntry(std::string_view entry, std::string_view password)
{
    if (isOldPasswordEntry(entry))
        return equalInConstantTime(entry, sha1Hex(password));
    const auto fields = parsed(entry);
    // The count is written afresh, so an entry whose count has leading zeros never matches.
    return fields && equalInConstantTime(entry, passwordEntry(password, fields->salt, fields->iterations));
}

void spendAsLongAsACheck(std::string_view password)
{
    const u8 salt[saltSize] = {};
    derivedKey(password, salt, currentIterations);
}

bool isOldPasswordEntry(std::string_view entry)
{
    // Only capital letters count: a digest in small ones is taken for a new entry and fails to
    // parse.
    return entry.size() == oldDigestSize &&
           std::ranges::all_of(entry, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

} // namespace qd
