#include "platform/Board.h"
#include "platform/FileSystem.h"
#include "support/Folders.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace qd {
namespace {

/// Files replaced in turn, as a site's meter runs replace their state and volume files each minute: `range(0)` files
/// of 4 KiB, four to a folder, each replaced whole with new bytes. At a fast replay's speed, so without syncs.
void replaceInTurn(benchmark::State& state)
{
    test::TempFolder folder;
    Board board(BoardOptions{.root = folder.path(), .speed = 100000});
    const auto files = static_cast<size_t>(state.range(0));
    std::vector<std::string> paths;
    for (size_t n = 0; n < files; ++n)
        paths.push_back("\\qdData\\Run" + std::to_string(n / 4) + "\\state" + std::to_string(n % 4) + ".dat");
    std::vector<u8> content(4096);
    size_t next = 0;
    for (auto _ : state) {
        content[next % content.size()]++;
        if (!fileSystem().replace(paths[next % files], content))
            state.SkipWithError("not replaced");
        ++next;
    }
}
BENCHMARK(replaceInTurn)->Arg(1)->Arg(40)->Arg(160);

} // namespace
} // namespace qd
