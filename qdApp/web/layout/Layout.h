#pragma once

#include "platform/Bytes.h"

#include <optional>
#include <string_view>

/// \file
/// The operator layout: "\Flash\web\OperatorLayout.xml", generated from the templates of the web content and from
/// the device, and the stations file "\qddpxml.cfg" of the data root, in which the pages keep a facility and their
/// stations. Each operation builds what it needs, and nothing outlives it but the files and the station registers.
///
/// Any thread, holding no app's lock. The files are read, changed and replaced (by rename) one caller at a time;
/// no register is read or written while a caller has them.
///
/// `builtInContent` is the web content that the program carries (a ZIP archive): while the server serves it, a
/// template that "\Flash\web" lacks is taken from there.

namespace qd {

/// What the pages ask through the system app's layout command register.
enum class LayoutCommandCode : u32 { Rebuild = 0, Update = 1, DeleteStation = 2, RenameStation = 3 };

/// An update command: "mode^skip^spare^" and the XML text.
struct LayoutUpdateCommand {
    u32 mode = 0; ///< 1 a station; any other a facility
    u32 skip = 0; ///< not 0: store nothing, only rebuild
    std::string_view xml;
};

/// Nothing unless the text begins with three decimal numbers, each ended by "^".
std::optional<LayoutUpdateCommand> parseLayoutUpdateCommand(std::string_view text);

/// Writes the layout anew. Always 1.
u32 regenerateOperatorLayout(ConstBytes builtInContent);
/// Any code but those of `LayoutCommandCode` answers 0, as do a station's deletion and renaming.
u32 runOperatorLayoutCommand(u32 code, std::string_view text, ConstBytes builtInContent);
/// 0 for a text that is no command; otherwise what `updateLayoutFromXml` answers.
u32 runLayoutUpdateCommand(std::string_view text, ConstBytes builtInContent);
/// 1 when the station or the facility was stored. The layout is written anew in any case.
u32 updateLayoutFromXml(u32 mode, u32 skip, std::string_view xml, ConstBytes builtInContent);

/// Removes the station from the file and from every app that had it.
void deleteLayoutStation(std::string_view name);
/// Renames it in the file and in every app that has it. Names ignore letter case.
void renameLayoutStation(std::string_view oldName, std::string_view newName);
/// "old^new", of which only the first 65 characters count. Always 0.
u32 renameLayoutStationCommand(std::string_view text);

} // namespace qd
