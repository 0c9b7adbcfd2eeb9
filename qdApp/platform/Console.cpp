/*
 * Writes prefixed lines to standard error and remembers, for each board, which subjects were told,
 * so that repeats stay silent until the subject is cleared.
 */
#include "platform/Console.h"

#include "platform/Board.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace qd {
namespace {

struct ToldSubjects {
    std::mutex mutex;
    std::set<std::string, std::less<>> subjects;
};

} // namespace

void tellConsole(std::string_view line)
{
    std::string text = "quendaris: ";
    text.append(line).push_back('\n');
    // The whole line goes out in one call, so lines from different threads do not mix.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void tellConsoleOnce(std::string_view subject, std::string_view line)
{
    auto& [mutex, subjects] = board().part<ToldSubjects>();
    {
        // Of two threads with the same subject, one inserts it and goes on. The lock ends before
        // the write, so a slow console does not hold up the others.
        const std::scoped_lock lock(mutex);
        if (!subjects.emplace(subject).second)
            return;
    }
    tellConsole(line);
}

bool clearConsoleSubject(std::string_view subject)
{
    auto& [mutex, subjects] = board().part<ToldSubjects>();
    const std::scoped_lock lock(mutex);
    const auto found = subjects.find(subject);
    if (found == subjects.end())
        return false;
    subjects.erase(found);
    return true;
}

std::string hostErrorText(int error)
{
    std::string text = std::strerror(error);
    // `tolower` is undefined for negative values, which a plain `char` may have.
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace qd
