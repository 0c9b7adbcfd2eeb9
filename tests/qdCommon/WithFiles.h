/*
 * Gives each test its own stepped board on a temporary folder, with helpers that write, read and
 * look up files.
 */
#pragma once

#include "platform/Board.h"
#include "qdCommon/Files.h"
#include "support/Folders.h"

#include <gmock/gmock.h>

namespace qd::test {

/// A board with an empty file system. Paths are absolute.
struct WithFiles : testing::Test {
    static void put(std::string_view path, std::string_view text = "x")
    {
        // ASSERT_TRUE returns from the function on failure, so put() has to stay void.
        ASSERT_TRUE(fileReplace(path, bytesOfText(text), PathKind::Absolute));
    }
    static std::string get(std::string_view path)
    {
        return fileReadText(path, PathKind::Absolute).value_or("(missing)");
    }
    static bool exists(std::string_view path) { return fileExists(path, PathKind::Absolute); }

    TempFolder folder;
    Board machine{{.root = folder.path(), .speed = BoardOptions::stepped}};
};

} // namespace qd::test
