#pragma once

#include "platform/Clock.h"

#include <functional>

namespace qd {

class CSpillBuffer;

/// The sequence numbers of a ring of records: from 0 up to the largest multiple of the capacity that 16 bits hold, so
/// that a number's remainder is its slot across the wrap too.
class SequenceSpace {
public:
    /// A range of numbers, both ends included. It may pass the wrap.
    struct Range {
        u16 first;
        u16 last;
        u16 count;
    };

    explicit constexpr SequenceSpace(u16 capacity) : capacity_(capacity ? capacity : 1) {}

    constexpr u16 capacity() const { return capacity_; }
    constexpr u32 size() const { return 0xFFFFu / capacity_ * capacity_; }
    constexpr u16 largest() const { return static_cast<u16>(size() - 1); }
    constexpr u16 slot(u32 number) const { return static_cast<u16>(number % capacity_); }
    constexpr u16 next(u16 number) const { return number < largest() ? static_cast<u16>(number + 1) : 0; }
    constexpr u16 back(u16 number, u32 steps) const
    {
        return static_cast<u16>((number + size() - steps % size()) % size());
    }
    /// The steps forward from one number to another.
    constexpr u16 distance(u16 from, u16 to) const { return back(to, from); }

    /// The number itself when a full ring that ends at `newest` holds it; else the oldest that it holds.
    constexpr u16 clampSequenceToWindow(u16 number, u16 newest) const
    {
        return number < size() && distance(number, newest) < capacity_ ? number : back(newest, capacity_ - 1u);
    }
    /// What `first` to `last` has in common with the records present; a count of 0 when that is nothing.
    Range clampRecordRange(u32 first, u32 last, u16 oldest, u16 newest) const;

private:
    u16 capacity_;
};

/// Above the largest number of every ring: a read of it finds nothing.
constexpr u16 noSequence = 0xFFFF;

/// A circular file of records of one size, each of which starts with its time and carries its sequence number. The
/// object only describes the file, which it opens for each operation: copy it under the run's lock and use it without.
class RecordRing {
public:
    /// The start of a record, which is all that a search needs.
    struct Head {
        LocalSeconds time; ///< 0 in a slot that was never written
        u16 sequence;
        u8 bytes[12];
    };

    /// `path` is absolute and must outlive the object.
    RecordRing(std::string_view path, u16 recordSize, u16 capacity, u8 sequenceOffset)
        : path_(path), recordSize_(recordSize), sequenceOffset_(sequenceOffset), numbers_(capacity)
    {
    }

    const SequenceSpace& numbers() const { return numbers_; }
    u16 recordSize() const { return recordSize_; }
    u32 offsetOf(u32 sequence) const { return u32{numbers_.slot(sequence)} * recordSize_; }
    u16 sequenceOf(ConstBytes record) const { return load<u16>(record, sequenceOffset_); }

    /// Replaces the file by one of empty slots.
    bool create() const;
    /// The size of that file, all of whose bytes are 0.
    u32 emptyFileSize() const { return fileSize(); }
    /// Cuts the file or extends it with empty slots, to this ring's capacity.
    bool resize() const;
    /// When the file holds this many records of `oldSize`, cuts or pads each to this ring's size.
    bool relayRecordFile(u16 oldSize) const;

    /// Fills `into` from `offset` within the record. Returns the bytes read; 0 for a number outside the space.
    size_t read(u32 sequence, Bytes into, u32 offset = 0) const;
    /// All zero when it cannot be read.
    template <Stored Record>
    Record readAs(u32 sequence) const
    {
        Record record{};
        read(sequence, writableBytesOf(record));
        return record;
    }
    /// Into the slot of the record's own number, and synced.
    bool write(ConstBytes record) const;

    /// The number in the slot after the newest record: that of the oldest one, or 0 while the ring is not full.
    u16 oldestSequence(u16 newest) const;
    /// Visits the records from the newest backwards, up to an empty slot or until `visit` answers false.
    void scanBack(u16 newest, const std::function<bool(const Head&)>& visit) const;
    /// Appends `count` records from number `first` on, around the ring. Returns the whole records appended.
    u32 upload(u32 first, u32 count, CSpillBuffer& reply) const;

private:
    u32 fileSize() const { return u32{numbers_.capacity()} * recordSize_; }

    std::string_view path_;
    u16 recordSize_;
    u8 sequenceOffset_;
    SequenceSpace numbers_;
};

} // namespace qd
