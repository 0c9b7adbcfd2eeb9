#pragma once

#include "kit/Http.h"

namespace qd::kit {

/// Turns the bytes of one connection into requests. It knows no sockets, and any input is safe.
class RequestParser {
public:
    /// `longestHead` also bounds the lines of a chunked body.
    explicit RequestParser(size_t longestHead);
    ~RequestParser();

    void feed(std::string_view bytes);

    /// Why the request cannot be served. The connection is of no further use then.
    std::optional<Status> refusal() const;
    bool hasHead() const;
    bool isComplete() const;

    /// Filled once the head has come.
    Request& request();
    /// The decoded body as far as it has come; the caller may take it away.
    std::string& body();

    /// Goes on with the bytes that followed a complete request.
    void startNext();

private:
    class Message;
    /// A path as it came, and what it stands for.
    struct KnownPath {
        std::string encoded;
        std::optional<std::string> canonical;
    };

    const size_t longestHead_;
    std::string pending_;
    KnownPath lastPath_;
    std::unique_ptr<Message> message_;
};

} // namespace qd::kit
