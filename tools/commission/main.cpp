// Stands in for the factory: turns a site file into a device that is ready to start.
//
//     commission site/sample.site device [--port-offset N] [--listen ADDRESS]
//
// The device keeps the port offset for a start without --port-offset; the address changes only what it says about
// reaching the device once it runs with the same --listen.

#include "Commissioning.h"
#include "framework/AppLifecycle.h"
#include "platform/Board.h"
#include "platform/InstanceLock.h"

#include <ctime>
#include <filesystem>
#include <fmt/core.h>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace qd;

LocalSeconds hostLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<LocalSeconds>(now + local.tm_gmtoff);
}

/// True when the file is there and is not the app table that a device without a site makes for itself.
bool holdsApps(const fs::path& appTable)
{
    if (!fs::exists(appTable))
        return false;
    std::ifstream file(appTable, std::ios::binary);
    const std::vector<u8> table(std::istreambuf_iterator<char>(file), {});
    return !file || table != defaultAppTable();
}

/// What the program makes of a folder that holds no site is a device with the built-in apps only, whose logs tell
/// nothing but its starts. It is replaced; a device with a site never is.
bool holdsASite(const fs::path& root)
{
    return holdsApps(root / "fs/qdData/appTable.cfg") || holdsApps(root / "fs/Flash/qdCold/appTable.cfg");
}

/// The device is made beside its place and moved there when it is whole. A folder "board" may be there already, with
/// the owner's settings.
void commissionInto(const std::vector<site::Section>& sections, const fs::path& root, const fs::path& staging)
{
    constexpr auto copyAll = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    // A program that runs on the root would go on with the device that it has and write over the new one.
    std::optional<InstanceLock> running;
    if (fs::exists(root / "board") && !running.emplace(root.string()).held())
        throw std::runtime_error(fmt::format("a program is running on {}: stop it first", root.string()));
    if (fs::exists(root / "fs") && holdsASite(root))
        throw std::runtime_error(fmt::format("{} holds a device already", root.string()));
    fs::create_directories(staging);
    if (fs::exists(root / "board"))
        fs::copy(root / "board", staging / "board", copyAll);
    site::commission(sections, staging, hostLocalTime());

    fs::create_directories(root);
    if (fs::exists(root / "fs")) { // one without a site, whose board keeps its state: the new one starts anew
        fs::rename(root / "fs", staging / "replaced");
        for (const auto& entry : fs::directory_iterator(root / "board"))
            if (!fs::exists(staging / "board" / entry.path().filename()) && entry.path().filename() != "instance.lock")
                fs::remove_all(entry);
    }
    fs::copy(staging / "board", root / "board", copyAll);
    fs::rename(staging / "fs", root / "fs");
}

/// A start without --port-offset takes the one that the device was commissioned with.
void keepPortOffset(const fs::path& root, unsigned offset)
{
    const fs::path path = root / keptOptionsFile;
    std::ofstream file(path);
    file << "# The port offset of a start without --port-offset\n" << keptPortOffsetName << " = " << offset << "\n";
    if (!file.flush())
        throw std::runtime_error(fmt::format("cannot write {}", path.string()));
}

/// Where the program that starts on the device will listen: scripts/run passes on its own options.
struct Listening {
    std::string address = "127.0.0.1";
    unsigned portOffset = 8000;
};

/// What a person who commissioned a device wants to know next: what is in it, and how to start and reach it.
void describe(const std::vector<site::Section>& sections, const fs::path& root, const Listening& listening)
{
    std::map<int, std::string> apps;
    for (const site::Section& section : sections) {
        const auto& words = section.heading.words;
        if (words.size() >= 3 && words[0] == "slot")
            apps[std::stoi(words[1])] = words[2];
    }
    fmt::print("Made a device in {} with these apps:\n", root.string());
    for (const auto& [slot, app] : apps)
        fmt::print("  slot {:>3}  {}\n", slot, app);
    const std::string& at = listening.address;
    const unsigned offset = listening.portOffset;
    fmt::print("Start it with: build/release/quendaris --root {}{}\n"
               "It listens on {}, each port moved by {}: the web on http://{}:{}/ when it has a web app, Modbus TCP on "
               "port {} when a communications app serves it. {} keeps that offset for a start without --port-offset.\n"
               "The web login is raviz, password raviz, unless {} says otherwise.\n",
               root.string(), at == "127.0.0.1" ? "" : fmt::format(" --listen {}", at), at, offset, at, 80 + offset,
               502 + offset, (root / keptOptionsFile).string(), (root / "board/settings.ini").string());
}

/// The options after the two arguments; nullopt for one that is not known or a number that is not a port offset.
std::optional<Listening> listeningOf(std::span<char* const> options)
{
    Listening listening;
    if (options.size() % 2 != 0)
        return std::nullopt;
    for (size_t i = 0; i < options.size(); i += 2) {
        const std::string_view option = options[i];
        const std::string value = options[i + 1];
        const bool number = !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == value.npos;
        if (option == "--listen")
            listening.address = value;
        else if (option == "--port-offset" && number && std::stoul(value) <= largestPortOffset)
            listening.portOffset = static_cast<unsigned>(std::stoul(value));
        else
            return std::nullopt;
    }
    return listening;
}

} // namespace

int main(int argc, char** argv)
{
    const auto listening = argc >= 3 ? listeningOf(std::span(argv + 3, argc - 3)) : std::nullopt;
    if (!listening) {
        fmt::print(stderr, "usage: commission SITE-FILE ROOT [--port-offset N] [--listen ADDRESS]\n");
        return 2;
    }
    std::error_code ignored;
    const fs::path root = (fs::absolute(argv[2]) / "").lexically_normal().parent_path();
    const fs::path staging = fmt::format("{}.staging-{}", root.string(), getpid());
    int result = 1;
    try {
        std::ifstream text(argv[1]);
        if (!text || fs::is_directory(argv[1]))
            throw std::runtime_error(fmt::format("cannot read {}", argv[1]));
        const auto sections = site::parseSiteFile(text);
        commissionInto(sections, root, staging);
        keepPortOffset(root, listening->portOffset);
        describe(sections, root, *listening);
        result = 0;
    } catch (const site::SiteError& error) {
        fmt::print(stderr, "{}:{}: {}\n", argv[1], error.line, error.what());
    } catch (const std::runtime_error& error) {
        fmt::print(stderr, "commission: {}\n", error.what());
    }
    fs::remove_all(staging, ignored);
    return result;
}
