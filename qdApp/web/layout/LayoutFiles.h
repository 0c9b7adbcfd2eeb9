#pragma once

#include "platform/Bytes.h"
#include "platform/Threads.h"

#include <string_view>

namespace pugi {
class xml_document;
}

/// \file
/// The files of the operator layout, and the lock under which their callers take turns: every change of one is a
/// read, a change in memory and a replacement by rename, all under the lock. No register is read or written under it.

namespace qd::layout_files {

constexpr std::string_view layoutPath = "\\Flash\\web\\OperatorLayout.xml"; ///< absolute
constexpr std::string_view layoutTemplate = "OperatorLayoutTemplate.xml";   ///< in the content
constexpr std::string_view templateNodes = "templateNodes.xml";             ///< in the content
constexpr std::string_view stationsPath = "\\qddpxml.cfg";                  ///< under the data root

/// Held while a caller reads or changes one of the files.
class [[nodiscard]] FilesLock {
public:
    FilesLock();

private:
    MutexLock lock_;
};

/// A template from "\Flash\web", or when that has none and `builtInContent` is not empty, from there. False, with
/// an empty document, when neither has it or it does not parse.
bool loadTemplate(pugi::xml_document& document, std::string_view name, ConstBytes builtInContent);
/// False, with an empty document, when the file is missing or does not parse.
bool loadStations(pugi::xml_document& document);
/// Indented by tabs. Replaces the file whole, or leaves it as it was.
bool saveLayout(const pugi::xml_document& document);
bool saveStations(const pugi::xml_document& document);

} // namespace qd::layout_files
