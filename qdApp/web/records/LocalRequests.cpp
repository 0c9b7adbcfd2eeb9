#include "web/records/LocalRequests.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TubeDescriptors.h"
#include "measurement/TubeRequests.h"

#include <optional>
#include <vector>

namespace qd::records {
namespace {

struct [[gnu::packed]] PacketLength {
    u16 length;
    u16 complement;
};

/// What a run-records packet asks for: the letter at byte 2, the most records at 3 and the start value at 5.
struct [[gnu::packed]] RunRecordsPayload {
    u8 reserved;
    PacketType type;
    u8 letter;
    u16 count;
    u16 start;
};

struct LogOfLetter {
    u8 array;
    u16 PerLog<u16>::*following;
};

std::optional<LogOfLetter> logOfLetter(u8 letter)
{
    switch (letter) {
    case Letter::events: return LogOfLetter{TubeArray::Events, &PerLog<u16>::event};
    case Letter::daily: return LogOfLetter{TubeArray::Days, &PerLog<u16>::daily};
    case Letter::log: return LogOfLetter{TubeArray::Logs, &PerLog<u16>::log};
    default: return std::nullopt;
    }
}

/// One batch against one run.
class Batch {
public:
    Batch(u8 slot, CSpillBuffer& reply) : slot_(slot), reply_(reply) {}

    void serve(ConstBytes payload)
    {
        if (payload.size() < 3)
            return;
        const auto type = static_cast<PacketType>(payload[1]);
        if (type == PacketType::RecordByLetter && payload[2] == Letter::archiveDescriptor)
            sendDescriptor();
        else if ((type == PacketType::RunRecords || type == PacketType::RunRecordsByDay) &&
                 payload.size() >= sizeof(RunRecordsPayload))
            sendRecords(load<RunRecordsPayload>(payload));
    }

private:
    void sendDescriptor()
    {
        // A meter class may describe itself at more length; the records follow what it sends.
        std::vector<u8> descriptor(getRegisterSize(slot_, TubeArray::ArchiveDescriptor));
        if (descriptor.size() < sizeof(TubeArchiveDescriptor) ||
            readRegister(slot_, TubeArray::ArchiveDescriptor, 0, descriptor) < sizeof(TubeArchiveDescriptor))
            return;
        store(Bytes(descriptor), PerLog<u16>{}, offsetof(TubeArchiveDescriptor, recordsFollowing));
        descriptorAt_ = reply_.Tell();
        if (reply_.Write(descriptor) != descriptor.size())
            descriptorAt_.reset();
    }

    void sendRecords(const RunRecordsPayload& asked)
    {
        const auto log = logOfLetter(asked.letter);
        if (!log)
            return;
        RecordIndexQuery query{};
        query.array = log->array;
        if (asked.start == 0) {
            query.kind = RecordIndexQuery::Kind::Sequences;
            query.start = query.end = RecordIndexQuery::openEnd;
        } else {
            query.kind = RecordIndexQuery::Kind::ContractDays;
            query.start = asked.start;
        }
        if (readRegister(slot_, TubeArray::IndexQuery, 0, writableBytesOf(query)) != sizeof query || query.count == 0)
            return;
        RecordUploadRequest upload(reply_, static_cast<u16>(query.start), std::min(query.count, asked.count));
        const u32 sent = requestRegister(slot_, TubeArray::Upload, log->array, upload);
        tellFollowing(log->following, static_cast<u16>(sent));
    }

    void tellFollowing(u16 PerLog<u16>::*following, u16 count)
    {
        if (!descriptorAt_)
            return;
        PerLog<u16> counts{};
        const u32 end = reply_.Tell();
        const u32 at = *descriptorAt_ + offsetof(TubeArchiveDescriptor, recordsFollowing);
        if (reply_.Seek(at) && reply_.ReadValue(counts) && reply_.Seek(at)) {
            counts.*following = count;
            reply_.WriteValue(counts);
        }
        reply_.Seek(end);
    }

    u8 slot_;
    CSpillBuffer& reply_;
    std::optional<u32> descriptorAt_;
};

} // namespace

RequestHead requestHeadFor(u16 tube, u8 packets)
{
    RequestHead head = {0x15, 0x00, 0xEA, 0xFF, 0x02, 0x03, packets, 0xC0, 0x5E, 0x00, 0x04, 0x00, 0x80,
                        0,    0,    0x00, 0x00, 0x02, 0,    0,       0,    0,    0,    0,    0};
    store(Bytes(head), tube, 13);
    return head;
}

bool appendPacket(CSpillBuffer& request, ConstBytes payload)
{
    const auto length = static_cast<u16>(payload.size());
    return payload.size() <= largestPacket && request.WriteValue(PacketLength{length, static_cast<u16>(~length)}) &&
           request.Write(payload) == payload.size();
}

void processRequestPackets(const RequestHead& head, CSpillBuffer& request, CSpillBuffer& reply)
{
    const u32 slot = findAppIn(AppCategory::Measurement, load<u16>(ConstBytes(head), 13));
    if (slot >= getAppCount())
        return;
    Batch batch(static_cast<u8>(slot), reply);
    std::array<u8, largestPacket> payload{};
    for (u8 packet = 0; packet < head[6]; ++packet) {
        PacketLength length{};
        if (!request.ReadValue(length) || length.complement != static_cast<u16>(~length.length) ||
            length.length > payload.size())
            return;
        const auto bytes = Bytes(payload).first(length.length);
        if (request.Read(bytes) != bytes.size())
            return;
        batch.serve(bytes);
    }
}

} // namespace qd::records
