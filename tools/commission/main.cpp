// Stands in for the factory: turns a site file into a device that is ready to start.
//
//     commission site/sample.site device

#include "Commissioning.h"

#include <ctime>
#include <filesystem>
#include <fmt/core.h>
#include <fstream>
#include <map>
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

/// The device is made beside its place and moved there when it is whole. A folder "board" may be there already, with
/// the owner's settings.
void commissionInto(const std::vector<site::Section>& sections, const fs::path& root, const fs::path& staging)
{
    constexpr auto copyAll = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    if (fs::exists(root / "fs"))
        throw std::runtime_error(fmt::format("{} holds a device already", root.string()));
    fs::create_directories(staging);
    if (fs::exists(root / "board"))
        fs::copy(root / "board", staging / "board", copyAll);
    site::commission(sections, staging, hostLocalTime());

    fs::create_directories(root);
    fs::copy(staging / "board", root / "board", copyAll);
    fs::rename(staging / "fs", root / "fs");
}

/// What a person who commissioned a device wants to know next: what is in it, and how to start and reach it.
void describe(const std::vector<site::Section>& sections, const fs::path& root)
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
    fmt::print("Start it with: build/release/quendaris --root {}\n"
               "It listens on 127.0.0.1, each port moved by 8000: the web on http://127.0.0.1:8080/ when it has a web "
               "app, Modbus TCP on port 8502 when a communications app serves it.\n"
               "The web login is raviz, password raviz, unless {} says otherwise.\n",
               root.string(), (root / "board/settings.ini").string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fmt::print(stderr, "usage: commission SITE-FILE ROOT\n");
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
        describe(sections, root);
        result = 0;
    } catch (const site::SiteError& error) {
        fmt::print(stderr, "{}:{}: {}\n", argv[1], error.line, error.what());
    } catch (const std::runtime_error& error) {
        fmt::print(stderr, "commission: {}\n", error.what());
    }
    fs::remove_all(staging, ignored);
    return result;
}
