#pragma once

#include "platform/Bytes.h"
#include "support/SimulatedSlave.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qd::test {

/// A Coriolis transmitter at station 1 on the far end of a pseudo-terminal, which appears as the link `path`. It
/// answers function 3 from its registers and takes function 16 into them, and keeps a line for each request it
/// heard: "f3 244+6" or "f16 38+2 0050 005E", with the address on the wire.
class SimulatedMeter {
public:
    explicit SimulatedMeter(const std::string& path);
    ~SimulatedMeter();

    /// A float in two registers from that number on, counted from 1 and low word first, as the interface sends them
    /// unless told otherwise.
    void setFloat(u16 number, float value);
    float floatAt(u16 number) const;
    u16 wordAt(u16 address) const;
    /// It hears and says nothing.
    void silence(bool on) { silent_ = on; }
    std::vector<std::string> requests() const;
    void forget();

private:
    std::vector<u8> answer(const std::vector<u8>& frame);

    std::atomic<bool> silent_ = false;
    mutable std::mutex mutex_;
    std::map<u16, u16> registers_;
    std::vector<std::string> requests_;
    SimulatedSlave slave_;
};

} // namespace qd::test
