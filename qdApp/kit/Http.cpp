/*
 * Fills a Response for the common cases (an error page, a file with its ETag, a header, a cookie)
 * and writes its HTTP/1.1 head. Texts that come in through setHeader and setCookie pass
 * checkedHeader, while the literal lists in error and ofFile go in directly. Status, headers and
 * body or file must be final before head is called, since the Content-Length is worked out there.
 * withoutCookieValues works on such a finished text and relies on the header spelling that
 * setCookie writes.
 */
#include "kit/Http.h"

#include <algorithm>
#include <fmt/chrono.h>
#include <stdexcept>

namespace qd::kit {
namespace {

constexpr std::string_view setCookieHeader = "Set-Cookie";

constexpr std::pair<Status, std::string_view> reasons[] = {
    {Status::Ok, "OK"},
    {Status::Found, "Found"},
    {Status::NotModified, "Not Modified"},
    {Status::BadRequest, "Bad Request"},
    {Status::Forbidden, "Forbidden"},
    {Status::NotFound, "Not Found"},
    {Status::MethodNotAllowed, "Method Not Allowed"},
    {Status::ContentTooLarge, "Content Too Large"},
    {Status::MisdirectedRequest, "Misdirected Request"},
    {Status::TooManyRequests, "Too Many Requests"},
    {Status::HeadTooLarge, "Request Header Fields Too Large"},
    {Status::InternalError, "Internal Server Error"},
    {Status::NotImplemented, "Not Implemented"},
    {Status::ServiceUnavailable, "Service Unavailable"},
};

constexpr std::pair<std::string_view, std::string_view> mediaTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".json", "application/json"},
    {".xml", "application/xml"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".gif", "image/gif"},
    {".ico", "image/x-icon"},
};

/// The status line's code and reason, as in "200 OK".
std::string statusText(Status status)
{
    const auto* found = std::ranges::find(reasons, status, [](const auto& row) { return row.first; });
    // A status without a row keeps its code and the space after it, which the status line needs
    // even when the reason is empty.
    return std::to_string(static_cast<int>(status))
        .append(" ")
        .append(found == std::end(reasons) ? std::string_view() : found->second);
}

std::string_view mediaTypeOf(std::string_view name)
{
    for (const auto& [ending, type] : mediaTypes) {
        if (endsWithIgnoreCase(name, ending))
            return type;
    }
    return "application/octet-stream";
}

Field checkedHeader(std::string_view name, std::string_view value)
{
    // In ASCII, whatever the locale: these run for every header of every answer.
    const auto isNameCharacter = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    };
    // The bytes come in unsigned: where char is signed, those of UTF-8 text would be negative and
    // count as below 0x20. CR and LF are refused because they would end the line and let a value
    // add headers of its own; a tab is refused too.
    const auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    if (name.empty() || !std::ranges::all_of(name, isNameCharacter) || std::ranges::any_of(value, isControl))
        throw std::invalid_argument("invalid header");
    return {std::string(name), std::string(value)};
}

} // namespace

Response Response::error(Status status)
{
    return {.status = status,
            .headers = {{"Content-Type", std::string(mediaTypeOf(".txt"))}},
            .body = statusText(status) + '\n'};
}

std::optional<Response> Response::ofFile(Io& io, std::string_view name, const Request& request)
{
    const auto entry = io.stat(name);
    if (!entry || entry->isFolder)
        return std::nullopt;
    // Browsers ask every time, so that they show new pages right after an upgrade.
    const std::string tag = fmt::format("\"{:x}-{:x}\"", entry->version, entry->size);
    Response response{.headers = {{"ETag", tag}, {"Cache-Control", "no-cache"}}};
    // Compared as one exact text, quotes included: version 0x1a2b and size 4096 give "1a2b-1000".
    // A list of tags or a weak W/ tag does not match and gets the whole file.
    if (request.header("if-none-match") == tag) {
        response.status = Status::NotModified;
        return response;
    }
    response.setHeader("Content-Type", mediaTypeOf(name));
    response.file = io.openToRead(name);
    response.fileSize = entry->size;
    // An entry that stat found but that cannot be opened becomes a 500, not the empty result that
    // stands for a missing file.
    return response.file ? std::move(response) : error(Status::InternalError);
}

void Response::setHeader(std::string_view name, std::string_view value)
{
    // Checked and copied before anything is erased, so that a refused text leaves the old header
    // in place.
    Field header = checkedHeader(name, value);
    // Every header of that name goes, in any letter case: setting Set-Cookie this way would drop
    // all the cookies set before.
    std::erase_if(headers, [&](const Field& old) { return equalsIgnoreCase(old.name, name); });
    headers.push_back(std::move(header));
}

void Response::setCookie(const Cookie& cookie)
{
    // The "=" belongs to the key, so that setting sid does not remove sid2.
    const std::string start = percentEncode(cookie.name) + '=';
    std::string text = start + percentEncode(cookie.value.value_or("")) + "; Path=/";
    if (!cookie.domain.empty())
        text += "; Domain=" + percentEncode(cookie.domain);
    // Deleting sid thus sends "sid=; Path=/; Max-Age=0", which makes the browser expire it at
    // once.
    if (!cookie.value)
        text += "; Max-Age=0";
    if (cookie.isSecure)
        text += "; Secure";
    if (cookie.isSameSiteOnly)
        text += "; SameSite=Strict";
    std::erase_if(headers,
                  [&](const Field& old) { return old.name == setCookieHeader && old.value.starts_with(start); });
    // Appended rather than passed to setHeader, because each cookie needs a Set-Cookie line of its
    // own.
    headers.push_back(checkedHeader(setCookieHeader, text));
}

std::string Response::head(bool keepAlive, LocalSeconds now) const
{
    // Many answers go out within one second: each thread formats the date once a second.
    thread_local std::pair<LocalSeconds, std::string> date;
    // An empty text marks the thread's first call, when the default time could happen to equal
    // `now`.
    if (date.second.empty() || date.first != now)
        date = {now, fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(std::time_t{now}))};
    std::string text;
    text.reserve(256 + body.size());
    text.append("HTTP/1.1 ").append(statusText(status)).append("\r\nDate: ").append(date.second);
    text.append("\r\nServer: Quendaris\r\nConnection: ").append(keepAlive ? "Keep-Alive" : "Close");
    text.append("\r\nX-Content-Type-Options: nosniff\r\n");
    // A 304 carries no body, and a length of 0 would misstate the size of the file that it stands
    // for.
    if (status != Status::NotModified)
        text.append("Content-Length: ").append(std::to_string(file ? fileSize : body.size())).append("\r\n");
    for (const auto& [name, value] : headers)
        text.append(name).append(": ").append(value).append("\r\n");
    return text.append("\r\n");
}

std::string withoutCookieValues(std::string_view head)
{
    std::string text(head);
    const std::string line = fmt::format("\n{}:", setCookieHeader);
    for (size_t at = text.find(line); at != text.npos; at = text.find(line, at + 1)) {
        // For "\nSet-Cookie: sid=abc; Path=/" this is the index after the "=", and the erasing
        // stops at the ";", leaving "sid=; Path=/". With neither "=" nor CR left, the clamp makes
        // it the text's end; otherwise npos + 1 would wrap to 0 and the erasing would begin at the
        // status line.
        const size_t value = std::min(text.find_first_of("=\r", at), text.size() - 1) + 1;
        text.erase(value, text.find_first_of(";\r", value) - value);
    }
    return text;
}

} // namespace qd::kit
