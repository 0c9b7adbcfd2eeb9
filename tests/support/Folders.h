#pragma once

#include <string>
#include <string_view>

namespace qd::test {

/// Host path of a file of the project, such as "tests/data/gas/aga8_detail.csv".
std::string projectFile(std::string_view relativePath);

/// A new, empty host folder that is removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace qd::test
