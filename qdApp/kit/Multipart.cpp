#include "kit/Multipart.h"

#include "kit/Url.h"

namespace qd::kit {
namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view headEnd = "\r\n\r\n";
constexpr std::string_view dashes = "--";
constexpr size_t longestBoundary = 70;
constexpr size_t longestHead = 2048;

} // namespace

// The first boundary need not follow a line end, so one is put in front of the body.
MultipartParser::MultipartParser(std::string_view contentType, Receiver receiver)
    : receiver_(std::move(receiver)), pending_(lineEnd)
{
    const std::string boundary = headerParameter(contentType, "boundary").value_or("");
    if (boundary.empty() || boundary.size() > longestBoundary)
        state_ = State::Broken;
    delimiter_.append(lineEnd).append(dashes).append(boundary);
}

void MultipartParser::feed(std::string_view piece)
{
    if (isBroken() || isComplete())
        return;
    pending_ += piece;
    while (step()) {
    }
}

bool MultipartParser::step()
{
    switch (state_) {
    case State::Preamble:
    case State::Data: return passUpToBoundary();
    case State::AfterBoundary: return readBoundaryEnd();
    case State::Head: return readHead();
    default: return false;
    }
}

bool MultipartParser::passUpToBoundary()
{
    const size_t boundary = pending_.find(delimiter_);
    const bool found = boundary != pending_.npos;
    // The last bytes may be the beginning of a delimiter.
    const size_t certain = found ? boundary : pending_.size() - std::min(pending_.size(), delimiter_.size() - 1);
    if (state_ == State::Data && certain > 0)
        receiver_.data(std::string_view(pending_).substr(0, certain));
    pending_.erase(0, found ? certain + delimiter_.size() : certain);
    if (found)
        state_ = State::AfterBoundary;
    return found;
}

bool MultipartParser::readBoundaryEnd()
{
    pending_.erase(0, pending_.find_first_not_of(" \t"));
    if (pending_.size() < lineEnd.size())
        return false;
    state_ = pending_.starts_with(dashes)    ? State::Complete
             : pending_.starts_with(lineEnd) ? State::Head
                                             : State::Broken;
    return true;
}

bool MultipartParser::readHead()
{
    const size_t size = pending_.find(headEnd);
    if (size > longestHead) {
        if (pending_.size() >= longestHead + headEnd.size())
            state_ = State::Broken;
        return false;
    }
    const std::string_view head = std::string_view(pending_).substr(0, size);
    const size_t start = findIgnoreCase(head, "\r\ncontent-disposition:");
    if (start == head.npos) {
        state_ = State::Broken;
        return false;
    }
    std::string_view disposition = head.substr(start + lineEnd.size());
    disposition = disposition.substr(0, disposition.find(lineEnd));
    receiver_.begin({headerParameter(disposition, "name").value_or(""), headerParameter(disposition, "filename")});
    pending_.erase(0, size + headEnd.size());
    state_ = State::Data;
    return true;
}

} // namespace qd::kit
