#pragma once

#include <string>
#include <vector>

namespace qd {

/// What the deployment folder holds, and what is wrong with it.
struct Package {
    static constexpr std::string_view programName = "Quendaris.exe";
    /// The folder with the component versions that belong to a program, in a package and on the flash.
    static constexpr std::string_view versionsFolder = "QdExeInfo";
    static constexpr std::string_view versionFile = "Version.txt";

    struct Component {
        std::string name;
        std::string target;        ///< the folder of the flash root that it replaces
        bool replacesData = false; ///< a cold-storage image that is to become the data root too
    };

    std::vector<Component> components; ///< by name
    bool hasProgram = false;
    bool hasWeb = false;
    bool wantsReset = false;
    std::string webVersion;
    std::vector<std::string> errors;

    static Package inspect();
};

/// The first 64 characters of a file, without white space around them; empty when it is missing.
std::string readShortText(std::string_view absolutePath);

} // namespace qd
