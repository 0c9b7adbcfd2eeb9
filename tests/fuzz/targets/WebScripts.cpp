#include "fuzz/targets/Targets.h"
#include "kit/Interpreter.h"
#include "platform/Board.h"
#include "platform/FileSystem.h"
#include "support/Folders.h"

namespace qd::fuzz {
namespace {

/// As the upload page unpacks a package: each member read to its end beside another reader of it.
constexpr char unpackScript[] = R"(
    local archive = ba.mkio(ba.openio(), "package.zip")
    for _, entry in ipairs(archive and archive:entries() or {}) do
        if not entry.isdir then
            local from, to = archive:open(entry.name), archive:open(entry.name)
            while from and from:read(512) do
            end
            for _, file in pairs({from, to}) do
                file:discard()
            end
        end
    end
)";

/// Little memory, so that an archive of a few thousand members fills it, as one of many more fills the device's.
constexpr size_t scriptMemory = 1 << 20;

struct ScriptSite {
    test::TempFolder folder;
    Board board{{.root = folder.path(), .speed = BoardOptions::stepped}};
    kit::Server server{{}, {}};
};

} // namespace

/// A package unpacked by a script, whose interpreter is then closed: what the scripts leave must not harm it.
Target packageScript()
{
    const auto site = std::make_shared<ScriptSite>();
    fileSystem().createFolder("\\site");
    fileSystem().replace("\\site\\unpack", bytesOfText(unpackScript));
    return [site](ConstBytes bytes) {
        fileSystem().replace("\\site\\package.zip", bytes);
        kit::Interpreter interpreter(
            site->server, kit::InterpreterSettings{.content = kit::openDiskIo("\\site"), .memoryLimit = scriptMemory});
        interpreter.runScript("unpack"); // which may run out of memory
    };
}

} // namespace qd::fuzz
