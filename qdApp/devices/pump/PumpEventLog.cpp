/*
 * Keeps a pump's events in a fixed array, newest first, and turns that array into a file image and
 * back. Logging shifts the entries by one place, so the image is a plain copy of them behind two
 * headers. Reading clears the log before it checks the file.
 */
#include "devices/pump/PumpEventLog.h"

#include "framework/CfgHeaders.h"

#include <algorithm>
#include <cstring>

namespace qd::pump {
namespace {

constexpr u16 fileVersion = 8;
constexpr u8 entriesTag = 254;

} // namespace

// Length 25 gives 26 entries; with at least one there, log can use front() unchecked.
PumpEventLog::PumpEventLog(u8 length) : length_(length == 0 ? defaultEventLogLength : length), entries_(length_ + 1u) {}

void PumpEventLog::log(u8 code, u32 time)
{
    // Moved from the back, because the ranges overlap: a forward copy would spread the newest
    // entry over the whole log.
    std::move_backward(entries_.begin(), entries_.end() - 1, entries_.end());
    entries_.front() = {code, {}, time};
}

std::vector<u8> PumpEventLog::fileImage() const
{
    const CfgHeader7 head{AppType::Pump, fileVersion, length_};
    const u32 bytes = static_cast<u32>(entries_.size() * sizeof(PumpEventEntry));
    const TaggedRecordHeader record{entriesTag, fileVersion, bytes};
    std::vector<u8> image(sizeof head + sizeof record + bytes);
    std::memcpy(image.data(), &head, sizeof head);
    std::memcpy(image.data() + sizeof head, &record, sizeof record);
    std::memcpy(image.data() + sizeof head + sizeof record, entries_.data(), bytes);
    return image;
}

bool PumpEventLog::readFileImage(ConstBytes file)
{
    std::fill(entries_.begin(), entries_.end(), PumpEventEntry{});
    CfgHeader7 head{};
    TaggedRecordHeader record{};
    if (file.size() < sizeof head + sizeof record)
        return false;
    std::memcpy(&head, file.data(), sizeof head);
    std::memcpy(&record, file.data() + sizeof head, sizeof record);
    const ConstBytes data = file.subspan(sizeof head + sizeof record);
    // A file written for another length still holds its newest events first.
    const size_t stored = (size_t{head.length} + 1) * sizeof(PumpEventEntry);
    if (head.type != AppType::Pump || head.length == 0 || record.tag != entriesTag || record.length != stored ||
        data.size() < record.length)
        return false;
    // A file of length 10 brings 11 x 8 = 88 bytes and the remaining entries stay zero; from one
    // of length 40, a log of 26 entries takes 208 of the 328 bytes.
    std::memcpy(entries_.data(), data.data(), std::min(stored, entries_.size() * sizeof(PumpEventEntry)));
    return true;
}

} // namespace qd::pump
