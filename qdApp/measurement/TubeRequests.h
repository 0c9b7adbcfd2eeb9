#pragma once

#include "framework/InputCalibration.h"
#include "measurement/TubeRecords.h"

#include <vector>

/// \file
/// What other apps and the protocols ask of a meter run. Those that refer to memory go by `requestRegister`.

namespace qd {

class CSpillBuffer;

/// A technician's comparison of an input with a reference.
struct CalibrationCheck {
    float reference;
    std::optional<float> reading; ///< none: what each run reads now
};

/// For array 199.
struct CalibrationChecksRequest : RegisterRequest {
    enum class Kind : u32 { Dp, Pressure, Temperature, DpUnderPressure };
    struct Pair {
        float first; ///< the reference; the DP of a check under pressure
        float second;
    };

    Kind kind = Kind::Dp;
    std::vector<Pair> pairs;
};

/// For array 254, with the number of a record array as the index. The result is the number of records appended.
struct RecordUploadRequest : RegisterRequest {
    RecordUploadRequest(CSpillBuffer& buffer, u16 firstSequence, u16 records)
        : reply(buffer), start(firstSequence), count(records)
    {
    }

    CSpillBuffer& reply;
    u16 start;
    u16 count;
};

/// For array 90 of a meter class: a whole configuration record.
struct ConfigDownloadRequest : RegisterRequest {
    explicit ConfigDownloadRequest(ConstBytes bytes) : record(bytes) {}

    ConstBytes record;
};

/// The value of array 41.
struct TubeEventEntry {
    TubeEvent code;
    u16 spare;
    EventValue oldValue;
    EventValue newValue;
};
static_assert(sizeof(TubeEventEntry) == 12);

/// The value of array 88.
struct [[gnu::packed]] TubeAnalysisDownload {
    u8 tag;
    u16 version;      ///< 0
    float values[23]; ///< heating value, relative density, composition
};
static_assert(sizeof(TubeAnalysisDownload) == 95);

/// The value of array 89. A byte other than 0 gives its command.
struct [[gnu::packed]] TubeCommandRecord {
    struct Contact {
        u8 open;
        u8 close;
    };

    static constexpr u16 currentVersion = 1;

    u8 tag;
    u16 version;
    Contact contact1;
    u8 resetVolume;
    u8 resetLog;
    u8 eventsCollected;
    CalcMethod method;
    Contact contact2;
};
static_assert(sizeof(TubeCommandRecord) == 11);

/// The value of array 255, which a read finds in its buffer and answers in place.
struct [[gnu::packed]] RecordIndexQuery {
    enum class Kind : u8 { Sequences = 6, ContractDays = 7, Times = 20 };
    static constexpr u32 openEnd = 0xFFFF; ///< as a sequence number: the oldest, or the newest
    static constexpr u32 nothing = 0xFFFFFFFF;

    u8 head[5];
    Kind kind;
    u8 array;
    u16 count; ///< the answer
    u32 start; ///< first number, days or earliest time; comes back as the first number
    u32 end;   ///< last number or latest time; comes back as the last number
};
static_assert(sizeof(RecordIndexQuery) == 17);

} // namespace qd
