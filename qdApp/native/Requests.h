#pragma once

#include "framework/RegisterTypes.h"
#include "native/SpillBuffer.h"
#include "qdCommon/Fields.h"

/// \file
/// The native protocol's record requests. They refer to buffers, so they never travel as register values: an app takes
/// them in a typed call, together with the CSpillBuffer for its reply.

namespace qd {

enum class AlarmUploadMethod : u8 { BySequence = 32, ByDays = 33, ByTime = 34 };

/// Asks an alarm app for records of its log. The defaults select them all.
struct [[gnu::packed]] AlarmUploadRequest {
    static constexpr u16 alarmRecords = 256;
    static constexpr u32 open = 0xFFFFFFFF; ///< as a start or an end: no limit; in the answer: nothing was sent
    static constexpr u8 everyApp = 255;

    u8 head[5] = {};
    AlarmUploadMethod method = AlarmUploadMethod::BySequence;
    u8 reserved6[17] = {};
    u16 recordsSent = 0; ///< the answer
    u16 recordKind = alarmRecords;
    u32 start = open; ///< first number, days or oldest time; comes back as the oldest number sent
    u32 end = open;   ///< last number or newest time; comes back as the newest number sent
    u8 reserved35[19] = {};
    u8 alarmApp = everyApp;  ///< slot of the alarm app that is asked
    u8 appFilter = everyApp; ///< slot of the app whose alarms are wanted
    /// Further filters, of which only these values select anything.
    u16 filterWord = 0xFFFF;
    u8 filterLow = 0;
    u8 filterHigh = 0xFF;

    bool selects(u8 appOfAlarm) const
    {
        return filterWord == 0xFFFF && filterLow == 0 && filterHigh == 0xFF &&
               (appFilter == everyApp || appFilter == appOfAlarm);
    }
};
static_assert(sizeof(AlarmUploadRequest) == 60);
static_assert(offsetof(AlarmUploadRequest, recordsSent) == 23 && offsetof(AlarmUploadRequest, appFilter) == 55);

/// For array 136 of an alarm app, which appends a header and the records to `reply`.
struct AlarmUpload : RegisterRequest {
    AlarmUpload(AlarmUploadRequest& asked, CSpillBuffer& buffer) : request(asked), reply(buffer) {}

    AlarmUploadRequest& request;
    CSpillBuffer& reply;
};

enum class FileUploadMode : u8 { LatestRecords = 11, TimeWindow = 12, RecordNumbers = 14 };

/// Any other value means the definition and the records.
enum class FileUploadKind : u16 { DefinitionAndRecords = 0, RecordsOnly = 3, CurrentValues = 4 };

/// Asks a trend app for a listing, an upload or a deletion. The app rewrites `start` and `count` and may extend or cut
/// the path.
struct [[gnu::packed]] FileTransferRequest {
    u8 head[5] = {};
    FileUploadMode mode = FileUploadMode::LatestRecords;
    u8 reserved6[2] = {};
    FileUploadKind kind = FileUploadKind::DefinitionAndRecords;
    FixedText<64> path{}; ///< a folder's ends with a backslash
    u32 start = 0;
    u32 count = 0;
};
static_assert(sizeof(FileTransferRequest) == 82);
static_assert(offsetof(FileTransferRequest, path) == 10 && offsetof(FileTransferRequest, start) == 74);

/// Stands before each block of a download.
struct [[gnu::packed]] TransferBlockHead {
    static constexpr u16 lengthOverhead = 7; ///< `length` counts the rest of the head too
    static constexpr u32 dataLimit = 32768;  ///< a block holds fewer bytes than this

    u16 length;
    u16 lengthComplement;
    u8 reserved[6];
    u8 last; ///< 1 in the last block

    static TransferBlockHead of(size_t dataBytes, bool isLast)
    {
        const auto total = static_cast<u16>(dataBytes + lengthOverhead);
        return {total, static_cast<u16>(~total), {}, isLast};
    }
    bool isValid() const
    {
        return lengthComplement == static_cast<u16>(~length) && length >= lengthOverhead && dataSize() < dataLimit;
    }
    size_t dataSize() const { return length - lengthOverhead; }
};
static_assert(sizeof(TransferBlockHead) == 11);

/// The buffers of one file transfer.
struct FileTransferContext {
    CSpillBuffer output; ///< listings and uploads
    CSpillBuffer input;  ///< the blocks of a download, each behind its TransferBlockHead
    u8 blocksReceived = 0;
    std::string targetPath; ///< of a download

    /// Appends a block of a download.
    bool receiveBlock(ConstBytes data, bool isLast)
    {
        ++blocksReceived;
        return input.WriteValue(TransferBlockHead::of(data.size(), isLast)) && input.Write(data) == data.size();
    }
};

enum class TransferResult : u8 {
    Done = 0,
    BadBlock = 103,
    NoLastBlock = 110,
    BufferFailed = 115,
    NoSuchFile = 155,
    WriteFailed = 157,
    UploadFailed = 158,
    HeaderFailed = 159,
    CannotCreate = 160,
};

/// For array 255 of a trend app and array 253 of a meter run, with the command as the index.
struct FileTransfer : RegisterRequest {
    static constexpr u32 list = 0;
    static constexpr u32 upload = 1;
    static constexpr u32 download = 2;
    static constexpr u32 remove = 3;

    FileTransfer(FileTransferContext& buffers, FileTransferRequest& asked) : context(buffers), request(asked) {}

    FileTransferContext& context;
    FileTransferRequest& request;
    TransferResult result = TransferResult::Done;
};

} // namespace qd
