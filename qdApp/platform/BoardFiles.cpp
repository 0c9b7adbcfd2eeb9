/*
 * Reads, replaces and parses small text files in the board's folder. A replacement is written
 * beside the old file under a name ending in ".new" and renamed over it, so a reader opens either
 * the old content or the new. Parsed entries are views into the text that was passed in, which
 * must outlive them.
 */
#include "platform/BoardFiles.h"

#include "platform/Board.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd {
namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    return first == text.npos ? std::string_view() : text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

// Makes a rename last through a power cut: the name is an entry of the folder, which syncing the
// file does not cover.
void syncBoardFolder()
{
    const int folder = open(board().boardFile("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

} // namespace

std::optional<std::string> readBoardFile(std::string_view name)
{
    const int file = open(board().boardFile(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    std::string content;
    char chunk[4096];
    for (ssize_t count; (count = read(file, chunk, sizeof chunk)) > 0;)
        content.append(chunk, count);
    close(file);
    return content;
}

bool writeBoardFile(std::string_view name, std::string_view content, BoardFileKind kind)
{
    constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;
    const bool synced = kind != BoardFileKind::Report && board().options().speed == 1;
    const std::string path = board().boardFile(name);
    const std::string temporary = path + ".new";

    // A leftover would make `O_EXCL` fail. Creating the file anew also makes the mode count, which
    // `open` ignores for a file that exists.
    unlink(temporary.c_str());
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          kind == BoardFileKind::Secret ? ownerOnly : DEFFILEMODE);
    if (file < 0)
        return false;
    // A short write counts as a failure. The sync comes before the rename, or a cut could leave
    // the final name on incomplete content.
    const bool whole =
        write(file, content.data(), content.size()) == std::ssize(content) && (!synced || fsync(file) == 0);
    close(file);
    if (!whole || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    if (synced)
        syncBoardFolder();
    return true;
}

std::vector<IniEntry> parseIni(std::string_view content)
{
    std::vector<IniEntry> entries;
    std::string_view section;
    while (!content.empty()) {
        // The last line may lack its newline: for "a = 1", `end` is 5 and 5 characters are
        // removed, not 6.
        const size_t end = std::min(content.find('\n'), content.size());
        const std::string_view line = trimmed(content.substr(0, end));
        content.remove_prefix(std::min(end + 1, content.size()));

        if (line.starts_with('#') || line.starts_with(';'))
            continue;
        // A section holds until the next heading; entries before the first have an empty one.
        if (line.starts_with('[') && line.ends_with(']'))
            section = line.substr(1, line.size() - 2);
        else if (const size_t equals = line.find('='); equals != line.npos)
            entries.push_back({section, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))});
    }
    return entries;
}

} // namespace qd
