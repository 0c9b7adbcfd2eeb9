#pragma once

#include "platform/FileSystem.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Paths.h"

namespace qd {

/// The map or request files of a folder, parsed, by name, and kept up with the folder.
template <class Content>
class WatchedFiles {
public:
    using Parser = std::optional<Content> (*)(ConstBytes);

    WatchedFiles(std::string folder, std::string_view pattern, Parser parse)
        : folder_(std::move(folder)), pattern_(pattern), parse_(parse)
    {
    }

    /// Reads the files again if the folder has changed, and then returns true. A damaged file is logged and skipped.
    bool refresh()
    {
        const auto fingerprint = fileSystem().fingerprint(folder_, false);
        if (std::exchange(fingerprint_, fingerprint) == fingerprint)
            return false;
        names_.clear();
        contents_.clear();
        for (const FileInfo& file : fileSystem().list(folder_, pattern_))
            read(file);
        return true;
    }

    const std::vector<std::string>& names() const { return names_; }
    const std::vector<Content>& contents() const { return contents_; }

private:
    /// No head can announce a longer list.
    static constexpr u32 largestFile = 1 << 19;

    void read(const FileInfo& file)
    {
        const std::string path = joinPath(folder_, file.name);
        const auto bytes = file.size <= largestFile ? fileSystem().readAll(path) : std::nullopt;
        if (auto content = bytes ? parse_(*bytes) : std::nullopt) {
            names_.push_back(file.name);
            contents_.push_back(std::move(*content));
        } else {
            writeSystemLog("Skipped damaged file " + path);
        }
    }

    std::string folder_;
    std::string_view pattern_;
    Parser parse_;
    std::optional<u64> fingerprint_;
    std::vector<std::string> names_;
    std::vector<Content> contents_;
};

} // namespace qd
