/*
 * Locates files of the source tree and gives a test a scratch folder that lives as long as its
 * object.
 */
#include "support/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qd::test {

std::string projectFile(std::string_view relativePath)
{
    return std::string(QD_SOURCE_DIR "/").append(relativePath);
}

TempFolder::TempFolder() : path_(std::filesystem::temp_directory_path() / "quendaris-XXXXXX")
{
    // mkdtemp overwrites the six X's in place, so path_ holds the real name afterwards.
    if (!mkdtemp(path_.data()))
        throw std::runtime_error("cannot create " + path_);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace qd::test
