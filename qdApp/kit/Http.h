#pragma once

#include "kit/Io.h"
#include "kit/Url.h"
#include "platform/Clock.h"

#include <functional>

namespace qd::kit {

enum class Status : u16 {
    Ok = 200,
    Found = 302,
    NotModified = 304,
    BadRequest = 400,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    ContentTooLarge = 413,
    MisdirectedRequest = 421,
    TooManyRequests = 429,
    HeadTooLarge = 431,
    InternalError = 500,
    NotImplemented = 501,
    ServiceUnavailable = 503,
};

struct Request {
    std::string method;
    std::string path; ///< canonical: see `canonicalUrlPath`
    Fields headers;   ///< names in lower case
    Fields data;      ///< the query, then a form body
    bool isSecure = false;
    bool keepAlive = false;
    std::string peer;  ///< the client's address
    std::string local; ///< the device's own address on which it came

    /// Waits for the next piece of a multipart body: empty at its end, nothing when the connection has failed.
    std::function<std::optional<std::string>()> readBody;
    /// Of `cookies`: the server, the hooks and the page all ask for them.
    mutable std::optional<Fields> parsedCookies;

    std::string_view header(std::string_view name) const { return findField(headers, name).value_or(""); }
    bool hasContentType(std::string_view type) const { return startsWithIgnoreCase(header("content-type"), type); }
    /// Parsed at the first call, by one thread at a time.
    const Fields& cookies() const
    {
        if (!parsedCookies)
            parsedCookies = parseCookies(header("cookie"));
        return *parsedCookies;
    }
};

struct Cookie {
    std::string name;
    std::optional<std::string> value; ///< nothing deletes the cookie
    std::string domain;
    bool isSecure = false;
    bool isSameSiteOnly = false;
};

struct Response {
    Status status = Status::Ok;
    Fields headers;
    std::string body;
    /// Sent in blocks in place of `body`, so that no file has to fit into memory.
    std::unique_ptr<Stream> file;
    u64 fileSize = 0;

    /// The kit's own page for a refusal. It tells nothing but the status.
    static Response error(Status status);
    /// A file of `io`, or 304 when the client has it already. Nothing when there is no such file.
    static std::optional<Response> ofFile(Io& io, std::string_view name, const Request& request);

    /// Replaces a header of that name. Throws std::invalid_argument for texts that would break the head, as does
    /// `setCookie`.
    void setHeader(std::string_view name, std::string_view value);
    void setCookie(const Cookie& cookie);

    /// From the status line to the empty line.
    std::string head(bool keepAlive, LocalSeconds now) const;
};

/// A response's head, fit for a log.
std::string withoutCookieValues(std::string_view head);

} // namespace qd::kit
