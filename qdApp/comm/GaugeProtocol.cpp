#include "comm/GaugeProtocol.h"

#include "devices/tank/TankRegisters.h"
#include "framework/Registers.h"

#include <fmt/core.h>

namespace qd {
namespace {

constexpr u32 settingsInMainFile = 159;
constexpr u32 errorLogRecords = 100;

// Of the tank app.
constexpr unsigned pollBytesPerTank = TankRegister::pollBytesPerTank;
constexpr unsigned mostTanks = 32;

unsigned tankOf(const GaugeRequest& request)
{
    return request.targets.address.index / pollBytesPerTank % mostTanks;
}

template <class T>
void storeIn(RegAddr target, T value)
{
    if (!isNullRegAddr(target))
        writeRegisterFrom(target, value);
}

} // namespace

/// Passes over the echo of the query, and over lines of other gauges.
class CthProtocol::LineReader : public ReplyReader {
public:
    explicit LineReader(u8 address) : address_(address) {}

    bool take(ConstBytes bytes, u64) override
    {
        for (const u8 byte : bytes) {
            if (byte != '\r' && byte != '\n') {
                line_ += static_cast<char>(byte);
            } else if (const auto parsed = parseGaugeReply(std::exchange(line_, {}));
                       parsed && parsed->address == address_) {
                reading = *parsed;
                return true;
            }
        }
        return false;
    }

    GaugeReading reading;

private:
    u8 address_;
    std::string line_;
};

CthProtocol::CthProtocol(CcommApp& owner)
    : PollingProtocol(owner), files_(owner.ModbusFolder(), gaugeRequestPattern, parseGaugeRequestFile)
{
}

CProtocol::SettingsFile CthProtocol::StoredSettings()
{
    return {"\\Th.cfg", writableBytesOf(settings), sizeof settings, settingsInMainFile};
}

void CthProtocol::Poll()
{
    files_.refresh();
    for (size_t i = 0; i < files_.names().size() && IsWanted(); ++i) {
        const std::string& name = files_.names()[i];
        const GaugeRequest& request = files_.contents()[i];
        if (IsDue(name, request.triggerKind, request.trigger, request.intervalSeconds))
            PollGauge(request, lastCodes_[name]);
    }
}

// The status comes last: it makes the tank app work out its volumes from the rest. A reply with values that no gauge
// can give fails as a silent gauge does, and none of its values is stored.
void CthProtocol::PollGauge(const GaugeRequest& request, Codes& last)
{
    const auto address =
        isNullRegAddr(request.addressSource) ? request.address : readRegisterAs<u8>(request.addressSource);
    if (!address)
        return ReportStatus(request.targets.status, PollStatus::cannotSend);

    const GaugeSettings now = Snapshot(settings);
    LineReader reader(*address);
    if (Exchange(bytesOfText(gaugeQuery(*address)), &reader, {now.delays.keyMs, now.delays.unkeyMs}, now.retries)) {
        if (!isPossibleGaugeReading(reader.reading))
            return Fail(request, static_cast<u8>(TankPollStatus::Invalid));
        const std::string gauge = fmt::format("Tank {} ID: {}", tankOf(request) + 1, *address);
        LogChange(gauge, "Error", last.error, reader.reading.error);
        LogChange(gauge, "Warning", last.warning, reader.reading.warning);
        Store(request.targets, reader.reading);
        ReportStatus(request.targets.status, PollStatus::success);
    } else if (IsWanted()) {
        Fail(request, PollStatus::noReply);
    }
}

// The tank marks its readings as failed first, and then takes the status.
void CthProtocol::Fail(const GaugeRequest& request, u8 status)
{
    bus_.writeNumber(TankRegister::pollFailure.next(tankOf(request)).in(request.targets.address.app), ValueKind::Bit,
                     1);
    ReportStatus(request.targets.status, status);
}

void CthProtocol::Store(const GaugeRequest::Targets& targets, const GaugeReading& reading)
{
    storeIn(targets.address, reading.address);
    storeIn(targets.level1, reading.level1);
    storeIn(targets.level2, reading.level2);
    storeIn(targets.temperature, reading.temperature);
    storeIn(targets.error, reading.error);
    storeIn(targets.warning, reading.warning);
    storeIn(targets.time, nowSeconds());
}

void CthProtocol::LogChange(std::string_view gauge, std::string_view what, u32& last, u32 code)
{
    if (std::exchange(last, code) == code)
        return;
    CqdAppLog(owner_.AppDir(), "Error.log", errorLogRecords)
        .Write(code != 0 ? fmt::format("{} {}: {}", gauge, what, code) : fmt::format("{} {} Cleared", gauge, what));
}

} // namespace qd
