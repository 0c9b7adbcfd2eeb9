#include "kit/RequestParser.h"

#include <algorithm>
#include <boost/beast/http/basic_parser.hpp>

namespace qd::kit {

namespace http = boost::beast::http;
using boost::beast::error_code;
using Text = boost::beast::string_view;

class RequestParser::Message : public http::basic_parser<true> {
public:
    Message(size_t longestHead, KnownPath& lastPath) : longestHead_(longestHead), lastPath_(lastPath)
    {
        header_limit(static_cast<u32>(longestHead));
        body_limit(~u64{0});
        request.headers.reserve(likelyHeaders);
    }

    /// Parses what it can of `bytes` and returns how many it took: those that follow the request, or those of a head
    /// that has not all come, are left to the caller.
    size_t consume(std::string_view bytes)
    {
        error_code error;
        size_t taken = 0;
        while (!error && !refusal && !is_done() && taken < bytes.size()) {
            const bool inHead = !is_header_done();
            const size_t used = put(boost::asio::buffer(bytes.data() + taken, bytes.size() - taken), error);
            taken += used;
            headSize_ += inHead ? used : 0;
        }
        if (refusal)
            return taken;
        const size_t left = bytes.size() - taken;
        const size_t headSoFar = headSize_ + (is_header_done() ? 0 : left);
        if (error == http::error::header_limit || headSoFar > longestHead_)
            refusal = Status::HeadTooLarge;
        else if (error && (error != http::error::need_more || left > longestHead_))
            refusal = Status::BadRequest;
        return taken;
    }

    Request request;
    std::string body;
    std::optional<Status> refusal;

private:
    void on_request_impl(http::verb, Text method, Text target, int, error_code&) override
    {
        const size_t query = std::min(target.find('?'), target.size());
        // A kept-alive client mostly asks for one page again and again.
        const std::string_view encodedPath(target.data(), query);
        if (encodedPath != lastPath_.encoded)
            lastPath_ = {std::string(encodedPath), canonicalUrlPath(encodedPath)};
        if (!lastPath_.canonical)
            refusal = Status::BadRequest;
        request.method = method;
        request.path = lastPath_.canonical.value_or("");
        if (query + 1 < target.size())
            request.data = parseForm(target.substr(query + 1));
    }

    void on_field_impl(http::field field, Text name, Text value, error_code&) override
    {
        if (is_header_done())
            return;
        // Under any other coding the body would be taken for the next request.
        if (field == http::field::transfer_encoding && toLower(value) != "chunked")
            refusal = Status::NotImplemented;
        request.headers.push_back({toLower(name), std::string(value)});
    }

    void on_header_impl(error_code&) override { request.keepAlive = keep_alive(); }

    size_t on_body_impl(Text piece, error_code&) override
    {
        body.append(piece.data(), piece.size());
        return piece.size();
    }
    size_t on_chunk_body_impl(u64, Text piece, error_code& error) override { return on_body_impl(piece, error); }

    void on_response_impl(int, Text, int, error_code&) override {}
    void on_body_init_impl(const boost::optional<u64>&, error_code&) override {}
    void on_chunk_header_impl(u64, Text, error_code&) override {}
    void on_finish_impl(error_code&) override {}

    /// Room for the headers of most requests, so that they are not moved as they come.
    static constexpr size_t likelyHeaders = 8;

    const size_t longestHead_;
    KnownPath& lastPath_;
    size_t headSize_ = 0;
};

RequestParser::RequestParser(size_t longestHead) : longestHead_(longestHead)
{
    startNext();
}

RequestParser::~RequestParser() = default;

void RequestParser::feed(std::string_view bytes)
{
    if (refusal())
        return;
    // A request mostly comes whole in one read: it is parsed where it lies, and only what follows it is kept.
    if (pending_.empty()) {
        pending_.assign(bytes.substr(message_->consume(bytes)));
        return;
    }
    pending_ += bytes;
    pending_.erase(0, message_->consume(pending_));
}

std::optional<Status> RequestParser::refusal() const
{
    return message_->refusal;
}

bool RequestParser::hasHead() const
{
    return message_->is_header_done() && !refusal();
}

bool RequestParser::isComplete() const
{
    return message_->is_done() && !refusal();
}

Request& RequestParser::request()
{
    return message_->request;
}

std::string& RequestParser::body()
{
    return message_->body;
}

void RequestParser::startNext()
{
    message_ = std::make_unique<Message>(longestHead_, lastPath_);
    pending_.erase(0, message_->consume(pending_));
}

} // namespace qd::kit
