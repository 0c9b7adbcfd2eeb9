#pragma once

#include "comm/CommApp.h"
#include "comm/ports/Port.h"
#include "qdCommon/Logs.h"

namespace qd {

/// The start of every protocol's settings: how long the transmitter is keyed before and after a message.
struct KeyDelays {
    u16 keyMs = 0;
    u16 unkeyMs = 0;
};

/// What a communications app speaks on its port. Its settings are guarded by the app's lock; all else belongs to the
/// app's protocol thread.
class CProtocol {
public:
    virtual ~CProtocol() = default;
    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;

    /// From the protocol's own file; when that is missing, from the app's main file, where older layouts keep them.
    bool ReadCfg(File* mainFile = nullptr);
    bool WriteCfg();
    virtual KeyDelays& Delays() = 0;

    /// Starts the app's thread "Protocol: <name>" unless it runs.
    void EnsureThread() { owner_.EnsureThread(); }
    void CreateModbusFolder() const;

    /// Works the port until `IsWanted` fails, or it is clear that the port's name leads nowhere.
    virtual void Run() = 0;

protected:
    struct SettingsFile {
        std::string_view name;
        Bytes block;
        size_t shortest;                     ///< the block of an older layout
        std::optional<u32> offsetInMainFile; ///< where the file stands, unless given
    };

    explicit CProtocol(CcommApp& owner) : owner_(owner) {}
    virtual SettingsFile StoredSettings() = 0;

    /// False once the thread is to stop, or to start afresh with another protocol or port.
    bool IsWanted() const { return !owner_.restart_.isSet() && !thisThread::stopRequested(); }

    /// A copy of something that the app's lock guards.
    template <class T>
    T Snapshot(const T& guarded) const
    {
        const AppLock lock(owner_);
        return guarded;
    }

    /// The same, and whether the packet log is on, in one look: for a batch of messages, which then take no lock
    /// of the app's unless the log is on.
    template <class T>
    std::pair<T, bool> SnapshotForBatch(const T& guarded) const
    {
        const AppLock lock(owner_);
        return {guarded, LogsPackets()};
    }

    void Count(CommCounter counter, size_t amount = 1);
    /// Each counts a message and puts it into the packet log.
    void NoteSent(ConstBytes message);
    void NoteReceived(ConstBytes message);
    /// The same in a batch, where `logs` is what `SnapshotForBatch` found. A received message is only encoded if the
    /// packet log wants it: `encode()` gives its bytes.
    void NoteSent(ConstBytes message, bool logs);
    template <class Encode>
    void NoteReceived(size_t size, Encode encode, bool logs)
    {
        Count(CommCounter::FramesReceived);
        Count(CommCounter::BytesReceived, size);
        if (logs)
            LogPacket("--> ", encode());
    }
    bool LogsPackets() const;
    /// Tells the system log once that the port cannot be had, and again only after it could.
    void NotePortState(bool usable);

    /// A message as the logs show it: hexadecimal, or for a protocol of text its characters, with "[0D]" and the like.
    std::string Describe(ConstBytes message) const;

    CcommApp& owner_;

private:
    void LogPacket(std::string_view direction, ConstBytes message);

    std::optional<CqdAppLog> packetLog_;
    bool portWasUsable_ = true;
};

} // namespace qd
