#include "comm/Protocol.h"

#include "qdCommon/Files.h"

namespace qd {
namespace {

bool speaksText(ProtocolType type)
{
    return type == ProtocolType::ModbusAsciiSlave || type == ProtocolType::ModbusAsciiHost ||
           type == ProtocolType::TankGauge;
}

} // namespace

bool CProtocol::ReadCfg(File* mainFile)
{
    const AppLock lock(owner_);
    const SettingsFile stored = StoredSettings();
    std::vector<u8> block(stored.block.size());
    if (File own = fileSystem().openToRead(owner_.MakeAppPath(stored.name)))
        block.resize(own.read(block));
    else if (mainFile)
        block.resize(mainFile->readAt(stored.offsetInMainFile.value_or(mainFile->position()), block));
    else
        return false;
    return block.size() >= stored.shortest && copyBytes(stored.block, block) != 0;
}

bool CProtocol::WriteCfg()
{
    const AppLock lock(owner_);
    const SettingsFile stored = StoredSettings();
    return fileReplace(owner_.MakeAppPath(stored.name), stored.block);
}

void CProtocol::CreateModbusFolder() const
{
    dirCreateTree(owner_.ModbusFolder());
}

// Threads of a TCP server count at once: a count of nothing leaves the shared counters alone.
void CProtocol::Count(CommCounter counter, size_t amount)
{
    if (amount > 0)
        owner_.counters_[static_cast<size_t>(counter)] += static_cast<u32>(amount);
}

void CProtocol::NoteSent(ConstBytes message)
{
    NoteSent(message, true);
}

void CProtocol::NoteSent(ConstBytes message, bool logs)
{
    Count(CommCounter::FramesSent);
    Count(CommCounter::BytesSent, message.size());
    if (logs)
        LogPacket("<-- ", message);
}

void CProtocol::NoteReceived(ConstBytes message)
{
    Count(CommCounter::FramesReceived);
    Count(CommCounter::BytesReceived, message.size());
    LogPacket("--> ", message);
}

bool CProtocol::LogsPackets() const
{
    const AppLock lock(owner_);
    return owner_.portSettings_.packetLogRecords != 0;
}

void CProtocol::NotePortState(bool usable)
{
    if (std::exchange(portWasUsable_, usable) && !usable)
        writeSystemLog(owner_.AppDir() + ": cannot use port " + std::string(owner_.GetPortSettings().portName));
}

std::string CProtocol::Describe(ConstBytes message) const
{
    if (!speaksText(owner_.GetPortSettings().protocolType))
        return hexEncode(message);
    std::string text;
    for (const u8 byte : message) {
        if (byte >= ' ' && byte <= '~')
            text += static_cast<char>(byte);
        else
            text += '[' + hexEncode(bytesOf(byte)) + ']';
    }
    return text;
}

// Under the app's lock, since the connections of a TCP server log from threads of their own.
void CProtocol::LogPacket(std::string_view direction, ConstBytes message)
{
    const AppLock lock(owner_);
    const u8 records = owner_.portSettings_.packetLogRecords;
    if (records == 0)
        return;
    const std::string line = std::string(direction) + Describe(message);
    if (packetLog_ && packetLog_->RecordCount() == records && packetLog_->Write(line))
        return;
    packetLog_.emplace(owner_.AppDir(), "Packet.log", records).Write(line);
}

} // namespace qd
