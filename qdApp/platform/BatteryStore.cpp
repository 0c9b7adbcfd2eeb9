#include "platform/BatteryStore.h"

#include "platform/Board.h"
#include "platform/MappedFile.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace qd {

/// Heads each copy. The check covers the seal's other fields and the block, so a copy that a cut left half written, or
/// bytes that were never a copy, are not taken for one.
namespace {

struct Seal {
    static constexpr u32 expectedMark = 0x54544142; // "BATT"

    u32 mark;
    u32 size;
    u64 owner;
    u64 sequence;
    u64 check;
};
static_assert(sizeof(Seal) == 32);

/// A quick 64-bit hash in four lanes, a multiplication a word: enough to tell a torn copy, not meant to withstand an
/// adversary.
u64 checkOf(ConstBytes head, ConstBytes block)
{
    constexpr u64 prime = 0x9E3779B185EBCA87;
    const auto mix = [](u64 hash, u64 word) { return std::rotl(hash ^ word, 29) * prime; };
    u64 a = prime, b = 2 * prime, c = 3 * prime, d = 4 * prime;
    for (const ConstBytes part : {head, block}) {
        const u8* bytes = part.data();
        size_t at = 0;
        for (; at + 4 * sizeof(u64) <= part.size(); at += 4 * sizeof(u64)) {
            u64 words[4];
            std::memcpy(words, bytes + at, sizeof words);
            a = mix(a, words[0]);
            b = mix(b, words[1]);
            c = mix(c, words[2]);
            d = mix(d, words[3]);
        }
        for (; at < part.size(); at += sizeof(u64))
            a = mix(a, load<u64>(part, at));
        b = mix(b, part.size());
    }
    const u64 hash = mix(mix(mix(mix(0, a), b), c), d);
    return hash ^ (hash >> 31);
}

constexpr size_t sealedHead = offsetof(Seal, check);

std::string pathOf(std::string_view name)
{
    const std::string folder = board().boardFile("battery");
    mkdir(folder.c_str(), S_IRWXU | S_IRWXG | S_IRWXO);
    return folder + '/' + std::string(name) + ".bin";
}

} // namespace

BatteryStore::BatteryStore(std::string_view name, size_t capacity)
    : capacity_(capacity), file_(std::make_unique<host::MappedFile>(pathOf(name), 2 * (sizeof(Seal) + capacity)))
{
    for (size_t which = 0; which < 2; ++which)
        if (const auto sequence = wholeCopy(which, nullptr); sequence && *sequence >= lastSequence_) {
            lastSequence_ = *sequence;
            newest_ = which;
        }
}

BatteryStore::~BatteryStore() = default;

bool BatteryStore::isOpen() const
{
    return !file_->bytes().empty();
}

Bytes BatteryStore::copy(size_t which) const
{
    return file_->bytes().subspan(which * (sizeof(Seal) + capacity_), sizeof(Seal) + capacity_);
}

std::optional<u64> BatteryStore::wholeCopy(size_t which, const u64* owner) const
{
    if (!isOpen())
        return std::nullopt;
    const Bytes bytes = copy(which);
    const auto seal = qd::load<Seal>(bytes);
    if (seal.mark != Seal::expectedMark || seal.size > capacity_ || (owner && seal.owner != *owner))
        return std::nullopt;
    if (checkOf(bytes.first(sealedHead), bytes.subspan(sizeof(Seal), seal.size)) != seal.check)
        return std::nullopt;
    return seal.sequence;
}

// Its seal as that save left it and its bytes those of the block: the check that sealed it covers them still, and the
// next save writes the other copy, so no cut can tear this one.
bool BatteryStore::newestHolds(u64 owner, std::span<const ConstBytes> parts, size_t size) const
{
    if (!sealedCheck_)
        return false;
    const Bytes bytes = copy(newest_);
    const auto seal = qd::load<Seal>(bytes);
    if (seal.mark != Seal::expectedMark || seal.size != size || seal.owner != owner || seal.sequence != lastSequence_ ||
        seal.check != *sealedCheck_)
        return false;
    const u8* at = bytes.data() + sizeof(Seal);
    for (const ConstBytes part : parts) {
        if (!part.empty() && std::memcmp(at, part.data(), part.size()) != 0)
            return false;
        at += part.size();
    }
    return true;
}

bool BatteryStore::save(u64 owner, std::span<const ConstBytes> parts)
{
    size_t size = 0;
    for (const ConstBytes part : parts)
        size += part.size();
    if (!isOpen() || size > capacity_) {
        clear();
        return false;
    }
    if (newestHolds(owner, parts, size))
        return true;
    const size_t which = 1 - newest_;
    const Bytes bytes = copy(which);
    // Unsealed first: while the block is being written the copy is not whole, whatever the bytes say.
    store(bytes, u32{0}, offsetof(Seal, mark));
    u8* to = bytes.data() + sizeof(Seal);
    for (const ConstBytes part : parts) {
        if (!part.empty())
            std::memcpy(to, part.data(), part.size());
        to += part.size();
    }

    Seal seal{Seal::expectedMark, static_cast<u32>(size), owner, lastSequence_ + 1, 0};
    seal.check = checkOf(bytesOf(seal).first(sealedHead), bytes.subspan(sizeof(Seal), size));
    std::memcpy(bytes.data(), &seal, sizeof seal);
    lastSequence_ = seal.sequence;
    newest_ = which;
    sealedCheck_ = seal.check;
    return true;
}

std::optional<std::vector<u8>> BatteryStore::load(u64 owner) const
{
    std::optional<size_t> best;
    u64 bestSequence = 0;
    for (size_t which = 0; which < 2; ++which)
        if (const auto sequence = wholeCopy(which, &owner); sequence && (!best || *sequence > bestSequence)) {
            best = which;
            bestSequence = *sequence;
        }
    if (!best)
        return std::nullopt;
    const ConstBytes bytes = copy(*best);
    const ConstBytes block = bytes.subspan(sizeof(Seal), qd::load<Seal>(bytes).size);
    return std::vector<u8>(block.begin(), block.end());
}

void BatteryStore::clear()
{
    sealedCheck_.reset();
    if (!isOpen())
        return;
    for (size_t which = 0; which < 2; ++which)
        store(copy(which), u32{0}, offsetof(Seal, mark));
}

void forgetBatteryStores()
{
    std::error_code ignored;
    std::filesystem::remove_all(board().boardFile("battery"), ignored);
}

} // namespace qd
