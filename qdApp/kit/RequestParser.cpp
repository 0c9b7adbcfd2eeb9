#include "kit/RequestParser.h"

#include <algorithm>
#include <boost/beast/http/basic_parser.hpp>

namespace qd::kit {

namespace http = boost::beast::http;
using boost::beast::error_code;
using Text = boost::beast::string_view;

class RequestParser::Message : public http::basic_parser<true> {
public:
    explicit Message(size_t longestHead) : longestHead_(longestHead)
    {
        header_limit(static_cast<u32>(longestHead));
        body_limit(~u64{0});
    }

    void consume(std::string& pending)
    {
        error_code error;
        while (!error && !refusal && !is_done() && !pending.empty()) {
            const bool inHead = !is_header_done();
            const size_t used = put(boost::asio::buffer(pending), error);
            pending.erase(0, used);
            headSize_ += inHead ? used : 0;
        }
        if (refusal)
            return;
        const size_t headSoFar = headSize_ + (is_header_done() ? 0 : pending.size());
        if (error == http::error::header_limit || headSoFar > longestHead_)
            refusal = Status::HeadTooLarge;
        else if (error && (error != http::error::need_more || pending.size() > longestHead_))
            refusal = Status::BadRequest;
    }

    Request request;
    std::string body;
    std::optional<Status> refusal;

private:
    void on_request_impl(http::verb, Text method, Text target, int, error_code&) override
    {
        const size_t query = std::min(target.find('?'), target.size());
        const auto path = canonicalUrlPath(target.substr(0, query));
        if (!path)
            refusal = Status::BadRequest;
        request.method = method;
        request.path = path.value_or("");
        request.data = parseForm(target.substr(std::min(query + 1, target.size())));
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

    const size_t longestHead_;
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
    pending_ += bytes;
    message_->consume(pending_);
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
    message_ = std::make_unique<Message>(longestHead_);
    message_->consume(pending_);
}

} // namespace qd::kit
