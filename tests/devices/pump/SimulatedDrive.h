#pragma once

#include "platform/Bytes.h"
#include "support/SimulatedSlave.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qd::test {

/// Pump drives at stations 1 to 255 on the far end of a pseudo-terminal, which appears as the link `path`. Each answers
/// function 3 from its registers and takes functions 6 and 16 into them, and a line is kept for each request heard:
/// "1 f3 43+18" or "1 f6 100 00AA", station first, with the address on the wire.
class SimulatedDrive {
public:
    explicit SimulatedDrive(const std::string& path);
    ~SimulatedDrive();

    void setWord(u8 station, u16 address, u16 value);
    u16 wordAt(u8 station, u16 address) const;
    std::vector<std::string> requests() const;

private:
    std::vector<u8> answer(const std::vector<u8>& frame);

    mutable std::mutex mutex_;
    std::map<std::pair<u8, u16>, u16> registers_;
    std::vector<std::string> requests_;
    SimulatedSlave slave_;
};

} // namespace qd::test
