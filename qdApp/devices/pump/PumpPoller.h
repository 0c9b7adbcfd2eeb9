#pragma once

#include "devices/pump/PumpCodec.h"
#include "devices/pump/PumpRequests.h"

namespace qd::pump {

/// The pump registers that polling reads and fills: drive values and settings, raw answer words.
class PumpRegisterAccess {
public:
    virtual PumpValue read(u8 array, u16 index) = 0;
    /// An internal write of a decoded value (index within the pump).
    virtual void store(u8 array, u16 index, PumpValue value) = 0;
    virtual u16 rawWord(u32 item) = 0;
    virtual void logEvent(u8 code) = 0;
    virtual void driveTypeCheck(u32 request) = 0;
    /// The drive command of the type; the number of registers it queued.
    virtual u32 command() = 0;
    /// The pump's scale factors as they stand now, after whatever an answer has just stored.
    virtual ScaleFactors scaleFactors() = 0;

protected:
    ~PumpRegisterAccess() = default;
};

/// Which requests are sent when, for one pump, and what their answers and statuses do.
class PumpPoller {
public:
    static constexpr u8 commLost = 0;
    static constexpr u8 communicating = 1;
    static constexpr u8 commUnknown = 255;
    static constexpr u8 failuresBeforeLoss = 6;
    static constexpr u8 noStatusYet = 128;
    static constexpr u32 requestSlots = 20;
    static constexpr u8 commFailEvent = 13;

    /// Selecting a drive type: tables, write map, positions and statuses start again.
    void select(const DriveTables& tables);

    /// One poll step; the block to send, or nothing. The steps that the pump's timers made due (the `...Due`
    /// flags) are cleared as they are taken. The command step only queues the command's words, and the pass goes
    /// on; the write step sends them.
    const PollRequest* step(u8 controlMode, u16 disableMask, bool commandPending, const RequestTarget& target,
                            PumpRegisterAccess& access);

    /// The status of request n (below 40) as the protocol reports it; 0 is success. False for n above 39.
    bool onStatus(u32 n, u8 status, u32 now, PumpRegisterAccess& access);

    /// Stores the values of the awaited request's answer. The scale factors that it carries are stored first, and
    /// its other values are scaled by them, wherever the factors stand in the answer.
    void decodeAnswer(PumpRegisterAccess& access);

    const DriveTables* tables = nullptr;
    bool writeDue = false, commandDue = false, backgroundDue = false, intervalDue = false;
    PumpWriteMap writeMap;
    u8 fastPosition = 0, backgroundPosition = 0, intervalPosition = 0, startupPosition = 0;
    bool startupActive = false;
    u8 alternate = 0;
    bool primaryArmed = false;
    u8 awaited = 0, lastSent = 0, testRequest = 0;
    u8 failures = 0;
    u8 commState = commUnknown;
    u8 writeResume = 0;
    u8 status[40] = {};
    u32 times[40] = {};
    u32 counters[40] = {};
    u32 readsBuilt = 0, othersBuilt = 0, readFailures = 0, writeFailures = 0;
    PollRequest block;

private:
    bool allowed(u32 n, u16 mask) const { return n >= 16 || (mask & (1u << n)) == 0; }
    bool isWriteType() const;
    bool buildRead(u32 n, const RequestTarget& target);
    bool buildTableWrite(u32 n, const RequestTarget& target, PumpRegisterAccess& access);
    bool buildPendingWrite(const RequestTarget& target, PumpRegisterAccess& access);
    void decodeRows(const PumpRequestEntry& row, PumpRegisterAccess& access, bool factors);
    void restartStartup();
    bool writeTypeAwaited_ = false;
};

} // namespace qd::pump
