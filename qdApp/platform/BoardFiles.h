#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// \file
/// Private to the board: the small text files of the folder "board", which people read and edit.

namespace qd {

enum class BoardFileKind {
    Report,  ///< shows a state that the next start makes anew, so it is never synced
    Durable, ///< synced, at speed 1
    Secret,  ///< durable, and for the owner only
};

std::optional<std::string> readBoardFile(std::string_view name);

/// Replaces the file whole or not at all.
bool writeBoardFile(std::string_view name, std::string_view content, BoardFileKind kind);

struct IniEntry {
    std::string_view section, name, value;
};

/// The "name = value" lines, without the blanks around either. Lines that start with '#' or ';' are comments.
std::vector<IniEntry> parseIni(std::string_view content);

} // namespace qd
