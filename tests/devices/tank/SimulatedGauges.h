#pragma once

#include "support/PseudoTerminal.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qd::test {

/// Tank gauges on the far end of a pseudo-terminal, which appears as the link `path`. Each answers "U07?" with the
/// line that it was given, until it is silenced.
class SimulatedGauges {
public:
    explicit SimulatedGauges(const std::string& path);
    ~SimulatedGauges();

    /// "U07D071.25F072E0000W0000"; empty: the gauge says nothing.
    void setReply(int address, std::string line);
    int questions(int address) const;

private:
    void serve(std::stop_token stop);

    PseudoTerminal line_;
    mutable std::mutex mutex_;
    std::map<int, std::string> replies_;
    std::map<int, int> questions_;
    std::jthread thread_;
};

} // namespace qd::test
