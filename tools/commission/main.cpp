// Stands in for the factory: turns a site file into a device that is ready to start.
//
//     commission site/sample.site device

#include "Commissioning.h"

#include <ctime>
#include <filesystem>
#include <fmt/core.h>
#include <fstream>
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
        commissionInto(site::parseSiteFile(text), root, staging);
        result = 0;
    } catch (const site::SiteError& error) {
        fmt::print(stderr, "{}:{}: {}\n", argv[1], error.line, error.what());
    } catch (const std::runtime_error& error) {
        fmt::print(stderr, "commission: {}\n", error.what());
    }
    fs::remove_all(staging, ignored);
    return result;
}
