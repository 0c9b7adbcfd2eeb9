#include "qdCommon/Logs.h"

#include "platform/Board.h"
#include "platform/Threads.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {

namespace {

constexpr std::string_view systemLogName = "System.log";
constexpr std::string_view startupLogName = "Startup.log";

constexpr u32 recordSize = sizeof(TextLogRecord);
constexpr size_t textSize = sizeof TextLogRecord::text;
constexpr u32 counterSize = 10;
constexpr u32 maxRecords = (0xFFFFFFFF - counterSize) / recordSize;

/// Many threads write to the logs that belong to no app.
struct SharedLogs {
    Mutex mutex;
};

MutexLock lockSharedLogs()
{
    return MutexLock(board().part<SharedLogs>().mutex);
}

constexpr u32 fileSizeFor(u32 records)
{
    return records * recordSize + counterSize;
}

constexpr u32 recordsIn(u32 fileSize)
{
    return fileSize < counterSize ? 0 : (fileSize - counterSize) / recordSize;
}

std::string counterText(u32 counter)
{
    return fmt::format("{:<{}}", counter, counterSize);
}

std::optional<u32> readCounter(File& file, u32 offset)
{
    u8 text[counterSize];
    if (file.readAt(offset, text) != counterSize)
        return std::nullopt;
    return parseUnsigned(textIn(text));
}

TextLogRecord makeRecord(std::string_view stamp, std::string_view text, char padding)
{
    TextLogRecord record{.lineEnd = {'\r', '\n'}};
    std::ranges::fill(record.stamp, ' ');
    std::ranges::fill(record.text, padding);
    stamp.copy(record.stamp, sizeof record.stamp);
    text.copy(record.text, textSize);
    return record;
}

/// Writes the record that follows `counter` others, then the new count.
bool appendRecord(File& file, u32 records, u32 counter, const TextLogRecord& record)
{
    return file.writeAt(counter % records * recordSize, bytesOf(record)) == recordSize &&
           file.writeAt(records * recordSize, bytesOfText(counterText(counter + 1))) == counterSize;
}

std::optional<TextLogRecord> readRecord(std::string_view path, u32 records, u32 age)
{
    if (age >= records)
        return std::nullopt;
    File file = fileSystem().openToRead(path);
    const u32 counter = readCounter(file, records * recordSize).value_or(0);
    TextLogRecord record{};
    if (age >= counter || !file.seek((counter - age - 1) % records * recordSize) || !file.readValue(record))
        return std::nullopt;
    return record;
}

} // namespace

std::string_view TextLogRecord::message() const
{
    return trimRight(textIn(bytesOf(text)), " ");
}

void writeSystemLog(std::string_view text)
{
    constexpr u32 records = getSystemLogCapacity();
    const auto lock = lockSharedLogs();
    File file =
        fileExists(systemLogName) ? fileOpen(systemLogName) : fileCreateSized(systemLogName, fileSizeFor(records));
    const u32 counter = readCounter(file, records * recordSize).value_or(0);
    appendRecord(file, records, counter, makeRecord(formatDateTime(nowSeconds()), text, ' '));
    file.sync(); // the last message before a reset is the one that matters
}

void writeSystemLogIfExists(std::string_view text)
{
    if (fileExists(systemLogName))
        writeSystemLog(text);
}

std::optional<TextLogRecord> readSystemLog(u32 age)
{
    const auto lock = lockSharedLogs();
    return readRecord(dataPath(systemLogName), getSystemLogCapacity(), age);
}

void writeStartupLog(std::string_view text)
{
    appendLogLine(dataPath(startupLogName), text);
}

bool deleteStartupLog()
{
    return fileDelete(startupLogName);
}

void appendLogLine(std::string_view path, std::string_view text)
{
    const auto lock = lockSharedLogs();
    File file = fileSystem().info(path) ? fileSystem().open(path) : fileSystem().create(path);
    file.writeAt(file.size(), bytesOfText(fmt::format("{} {}\n", formatDateTime(nowSeconds()), text)));
}

CqdAppLog::CqdAppLog(std::string_view directory, std::string_view name, u32 recordCount)
    : path_(dataPathJoin(directory, name))
{
    Open(recordCount);
}

bool CqdAppLog::SetPath(std::string_view name)
{
    path_ = dataPath(name);
    recordCount_ = recordsIn(fileSizeOf(path_));
    return recordCount_ > 0;
}

bool CqdAppLog::Open(u32 recordCount)
{
    recordCount_ = std::clamp(recordCount, 1u, maxRecords);
    File old = fileSystem().openToRead(path_);
    const u32 oldSize = old.size();
    if (!old && fileExists(path_, PathKind::Absolute))
        return false;
    nextSequence_ = recordsIn(oldSize) > 0 ? readCounter(old, oldSize - counterSize).value_or(0) : 0;
    if (oldSize == fileSizeFor(recordCount_))
        return true;

    std::vector<u8> kept(std::min(recordsIn(oldSize), recordCount_) * recordSize);
    if (old.readAt(0, kept) != kept.size())
        return false;
    File file = fileCreateSized(path_, fileSizeFor(recordCount_));
    file.write(kept);
    file.writeAt(recordCount_ * recordSize, bytesOfText(counterText(nextSequence_)));
    return file.close();
}

bool CqdAppLog::Write(std::string_view text)
{
    File file = fileSystem().open(path_);
    const auto counter = readCounter(file, recordCount_ * recordSize);
    if (recordCount_ == 0 || !counter)
        return false;
    nextSequence_ = *counter;

    const std::string stamp = formatDateTime(nowSeconds());
    for (size_t at = 0; at < text.size(); at += textSize) {
        if (!appendRecord(file, recordCount_, nextSequence_, makeRecord(at == 0 ? stamp : "", text.substr(at), '\0')))
            return false;
        ++nextSequence_;
    }
    return file.close();
}

std::optional<TextLogRecord> CqdAppLog::Read(u32 age) const
{
    return readRecord(path_, recordCount_, age);
}

} // namespace qd
