/*
 * Keeps records of one size in a file, where a record's slot is its sequence number modulo the
 * capacity. Nothing in the file marks the ends of the ring: callers pass the newest number, the
 * slot after it gives the oldest, and older records are reached by stepping back. A RecordRing
 * holds no open handle between calls.
 */
#include "measurement/RecordRing.h"

#include "native/SpillBuffer.h"
#include "qdCommon/Files.h"

#include <algorithm>

namespace qd {

SequenceSpace::Range SequenceSpace::clampRecordRange(u32 first, u32 last, u16 oldest, u16 newest) const
{
    if (first > largest() && last > largest())
        return {0, largest(), 0};
    Range range{first > largest() ? u16{0} : static_cast<u16>(first), static_cast<u16>(std::min<u32>(last, largest())),
                0};

    // Counted in steps forward from the oldest, so the test also holds when the records span the
    // wrap and `newest` is the smaller number.
    const auto present = [&](u16 number) { return distance(oldest, number) <= distance(oldest, newest); };
    if (!present(range.first)) {
        // Going forward, the range ends before it reaches the oldest record, so nothing is shared.
        // Otherwise its start moves up: with 10 to 50 present, 5 to 20 becomes 10 to 20 with a
        // count of 11.
        if (distance(range.first, oldest) > distance(range.first, range.last))
            return range;
        range.first = oldest;
    }
    if (distance(range.first, range.last) > distance(range.first, newest))
        range.last = newest;
    range.count = static_cast<u16>(std::min<u32>(distance(range.first, range.last) + 1u, capacity_));
    return range;
}

bool RecordRing::create() const
{
    return fileCreateSized(path_, fileSize()).close();
}

bool RecordRing::resize() const
{
    File file = fileOpen(path_);
    return file.resize(fileSize()) && file.sync();
}

bool RecordRing::relayRecordFile(u16 oldSize) const
{
    const size_t records = numbers_.capacity();
    if (oldSize == recordSize_ || fileSizeOf(path_) != records * oldSize)
        return false;
    const auto old = fileReadAll(path_);
    if (!old || old->size() != records * oldSize)
        return false;
    // Starts as zeros, so the bytes by which a record grows read as 0.
    std::vector<u8> image(fileSize());
    for (size_t i = 0; i < records; ++i)
        std::copy_n(&(*old)[i * oldSize], std::min(oldSize, recordSize_), &image[i * recordSize_]);
    return fileReplace(path_, image);
}

size_t RecordRing::read(u32 sequence, Bytes into, u32 offset) const
{
    if (sequence > numbers_.largest() || offset + into.size() > recordSize_)
        return 0;
    return fileReadFrom(path_, into, offsetOf(sequence) + offset);
}

bool RecordRing::write(ConstBytes record) const
{
    return fileWriteTo(path_, record, offsetOf(sequenceOf(record))) == record.size();
}

u16 RecordRing::oldestSequence(u16 newest) const
{
    u16 sequence = 0;
    // With a capacity of 100 and 250 as the newest, this reads slot 51, which in a full ring still
    // holds 151.
    read(numbers_.next(newest), writableBytesOf(sequence), sequenceOffset_);
    return sequence;
}

void RecordRing::scanBack(u16 newest, const std::function<bool(const Head&)>& visit) const
{
    File file = fileOpen(path_);
    for (u32 age = 0; age < numbers_.capacity(); ++age) {
        Head head{};
        if (file.readAt(offsetOf(numbers_.back(newest, age)), head.bytes) != sizeof head.bytes)
            return;
        head.time = load<LocalSeconds>(head.bytes);
        // Taken from the 12 bytes of the head, so a ring that is scanned needs a `sequenceOffset_`
        // of at most 10.
        head.sequence = sequenceOf(head.bytes);
        if (head.time == 0 || !visit(head))
            return;
    }
}

u32 RecordRing::upload(u32 first, u32 count, CSpillBuffer& reply) const
{
    constexpr u32 largestRead = 32768;

    File file = fileOpen(path_);
    std::vector<u8> chunk(std::min(count, largestRead / recordSize_) * recordSize_);
    u32 position = offsetOf(first);
    u32 sent = 0;
    while (sent < count) {
        const Bytes wanted = Bytes(chunk).first(std::min<size_t>(chunk.size(), size_t{count - sent} * recordSize_));
        const size_t whole = file.readAt(position, wanted) / recordSize_ * recordSize_;
        // At the end of the file no whole record is read, and the position goes back to slot 0
        // below. Nothing at slot 0 either must end the loop, which would otherwise not advance.
        if (whole == 0 && position == 0)
            break;
        const size_t appended = reply.Write(wanted.first(whole));
        sent += static_cast<u32>(appended / recordSize_);
        if (appended != whole)
            break;
        position = whole ? position + static_cast<u32>(whole) : 0;
    }
    return sent;
}

} // namespace qd
