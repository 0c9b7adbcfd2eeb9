#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qd::kit {

/// Parses a multipart/form-data body (RFC 7578) as it arrives, in pieces of any size. It holds back no more than one
/// piece and the head of one part.
class MultipartParser {
public:
    struct Part {
        std::string name;
        std::optional<std::string> fileName; ///< nothing for a form field
    };
    struct Receiver {
        std::function<void(const Part&)> begin;
        std::function<void(std::string_view)> data;
    };

    /// A content type without a boundary makes the parser broken from the start.
    MultipartParser(std::string_view contentType, Receiver receiver);

    void feed(std::string_view piece);
    bool isBroken() const { return state_ == State::Broken; }
    /// True once the closing boundary has come.
    bool isComplete() const { return state_ == State::Complete; }

private:
    enum class State { Preamble, AfterBoundary, Head, Data, Complete, Broken };

    // Each step consumes from `pending_` and is false when it needs more.
    bool step();
    bool passUpToBoundary();
    bool readBoundaryEnd();
    bool readHead();

    Receiver receiver_;
    std::string delimiter_;
    std::string pending_;
    State state_ = State::Preamble;
};

} // namespace qd::kit
