#pragma once

#include "platform/Bytes.h"
#include "support/PseudoTerminal.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qd::test {

/// The far end of a Modbus RTU line on a pseudo-terminal, which appears as the link `path`, for the simulated
/// devices of the tests. A thread of its own gathers the requests of functions 3, 6 and 16 (a silence ends a frame),
/// drops those whose check sum is wrong, and sends what `answer` makes of each, with its check sum; an empty answer
/// sends nothing. `answer` runs on that thread. The owner declares its slave last, so that the thread has ended
/// before what `answer` uses goes.
class SimulatedSlave {
public:
    using Answer = std::function<std::vector<u8>(const std::vector<u8>& frame)>;

    SimulatedSlave(const std::string& path, Answer answer);
    ~SimulatedSlave();

    /// The big-endian word of a frame at that offset.
    static u16 wordIn(const std::vector<u8>& frame, size_t at);
    /// The answer to function 3 from the words that `word` finds by their address on the wire, or to 16 (and 6, where
    /// `takesSingle`) into them; exception 1 to any other function. The words written are added to `heard`, as
    /// " 00AA".
    static std::vector<u8> answerFrom(const std::vector<u8>& frame, const std::function<u16&(u16 address)>& word,
                                      bool takesSingle, std::string& heard);

private:
    void serve(std::stop_token stop);
    void take(std::vector<u8>& pending);

    PseudoTerminal line_;
    Answer answer_;
    std::jthread thread_;
};

} // namespace qd::test
