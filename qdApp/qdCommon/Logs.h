#pragma once

#include "qdCommon/Time.h"

#include <optional>
#include <string>

/// \file
/// The plain text logs. They are the last resort of reporting, so a message that cannot be written is simply lost.

namespace qd {

/// One line of a circular log. The file is a ring of these, followed by the count of all that were ever written, as
/// ten characters of text.
struct TextLogRecord {
    char stamp[18]; ///< "12/31/23 23:59:00 ", or blanks where a message goes on
    char text[80];  ///< not terminated
    char lineEnd[2];

    /// Without its padding.
    std::string_view message() const;
};
static_assert(sizeof(TextLogRecord) == 100);

constexpr u32 getSystemLogCapacity()
{
    return 100;
}

/// One record in "System.log", cut at 80 characters. Any thread.
void writeSystemLog(std::string_view text);
void writeSystemLogIfExists(std::string_view text);
inline void logSystemMessage(std::string_view text)
{
    writeSystemLog(text);
}
/// The record that is `age` older than the newest.
std::optional<TextLogRecord> readSystemLog(u32 age);

/// "Startup.log" tells of the current start only.
void writeStartupLog(std::string_view text);
bool deleteStartupLog();

/// Adds a time-stamped line to a text file, given by its full path.
void appendLogLine(std::string_view path, std::string_view text);

/// A circular log of an app. The file is closed between operations. One thread at a time.
class CqdAppLog {
public:
    CqdAppLog() = default;
    /// Attaches to a file under the data root and opens it.
    CqdAppLog(std::string_view directory, std::string_view name, u32 recordCount);
    virtual ~CqdAppLog() = default;

    /// Attaches to a file under the data root and takes the record count from its size. False when it is missing or
    /// too short to be a log.
    bool SetPath(std::string_view name);
    /// Creates the file, or brings it to that many records (at least one). Its counter and its records stay.
    bool Open(u32 recordCount);
    /// One record for every 80 characters.
    bool Write(std::string_view text);
    /// The record that is `age` older than the newest.
    std::optional<TextLogRecord> Read(u32 age) const;

    const std::string& Path() const { return path_; }
    u32 RecordCount() const { return recordCount_; }
    /// The file's counter as last read or written.
    u32 NextSequence() const { return nextSequence_; }

private:
    std::string path_;
    u32 recordCount_ = 0;
    u32 nextSequence_ = 0;
};

} // namespace qd
