#pragma once

#include <string>
#include <vector>

namespace qd::regdocs {

/// A register that an app publishes in its header, `<folder>/<App>Registers.h`, as one line:
///
///     constexpr AppRegister holdAnalogValues{0, 3}; ///< u8, not 0 while the run holds its inputs
///     constexpr RegAddr stationId{0, 0, 4};         ///< text
struct PublishedRegister {
    std::string header; ///< relative to qdApp/
    std::string group;  ///< the namespace: "TubeRegister"
    std::string name;
    int slot = -1; ///< -1: of whichever app of the kind
    unsigned array = 0;
    unsigned index = 0;
    std::string type; ///< the first word of the comment
};

/// Every published register of the headers below `sourceFolder` (qdApp/).
std::vector<PublishedRegister> readPublishedRegisters(const std::string& sourceFolder);

/// A line of complaint for each one that no row of its app's table stands behind, with the type it states; also one
/// for a group that names no app type.
std::vector<std::string> checkPublishedRegisters(const std::vector<PublishedRegister>& registers);

/// The names for the pages: a module of scripts and a library of server pages.
std::string publishedScript(const std::vector<PublishedRegister>& registers);
std::string publishedLuaLibrary(const std::vector<PublishedRegister>& registers);

} // namespace qd::regdocs
