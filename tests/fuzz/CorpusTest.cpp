/*
 * Replays the stored corpus of each fuzz target as ordinary tests, one per target, feeding its
 * files in turn to a single target instance.
 */
#include "fuzz/targets/Targets.h"
#include "support/Folders.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace qd::fuzz {
namespace {

struct Corpus : testing::TestWithParam<size_t> {};

TEST_P(Corpus, EveryInputIsSurvived)
{
    const auto& [name, make] = targets[GetParam()];
    const Target target = make();
    size_t inputs = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(test::projectFile("tests/fuzz/corpus/").append(name))) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        target(std::vector<u8>(std::istreambuf_iterator<char>(file), {}));
        ++inputs;
    }
    // An empty folder would otherwise pass without testing anything.
    EXPECT_GT(inputs, 0u);
}

std::string testName(const testing::TestParamInfo<size_t>& info)
{
    std::string name(targets[info.param].name);
    // GoogleTest allows only letters, digits and underscores in parameterized test names.
    std::ranges::replace(name, '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Corpus, testing::Range<size_t>(0, std::size(targets)), testName);

} // namespace
} // namespace qd::fuzz
