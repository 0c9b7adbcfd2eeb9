/*
 * Starts the device from its command line and keeps it running until a stop signal. The arguments
 * become BoardOptions, whose port offset may come from a file in the root; then the instance lock,
 * the Board and the Program are set up in that order. After that the main thread only waits. A
 * std::runtime_error on the way becomes a console message and exit code 2, while the help and an
 * orderly end give 0.
 */
#include "AllApps.h"
#include "framework/AppTableFiles.h"
#include "framework/Program.h"
#include "platform/Board.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/InstanceLock.h"
#include "platform/Power.h"
#include "platform/Process.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"
#include "qdCommon/NamedThreads.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"
#include "system/SystemRegisters.h"

#include <CLI/CLI.hpp>
#include <ctime>
#include <filesystem>
#include <fmt/core.h>
#include <fstream>

namespace {

using namespace qd;

constexpr int exitUnusable = 2;

void complain(std::string_view message)
{
    tellConsole(message);
}

/// The port offset that the device was commissioned with; nothing when it keeps none. Throws std::runtime_error for a
/// value that is not a port offset, which the start must not guess.
std::optional<int> keptPortOffset(const std::string& root)
{
    const auto path = std::filesystem::path(root) / keptOptionsFile;
    // A missing file makes the first getline fail, so it counts as keeping no offset.
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const std::string_view text = line;
        const size_t equals = text.find('=');
        // Other options and lines without an equals sign are passed over. The first line with the
        // name decides; a second one is never read.
        if (equals == text.npos || trim(text.substr(0, equals)) != keptPortOffsetName)
            continue;
        std::string_view value = trim(text.substr(equals + 1));
        // takeInteger consumes the number from the front of value, and anything left over makes it
        // bad: "12x" leaves "x" and is refused. The message therefore cuts the text out of the
        // line again.
        const auto number = takeInteger(value);
        if (!number || !value.empty() || *number < 0 || *number > largestPortOffset)
            throw std::runtime_error(fmt::format("{}: {} must be a number from 0 to {}, not \"{}\"", path.string(),
                                                 keptPortOffsetName, largestPortOffset, trim(text.substr(equals + 1))));
        return static_cast<int>(*number);
    }
    return std::nullopt;
}

/// Nothing when only the help was asked for. Throws std::runtime_error for a bad option.
std::optional<BoardOptions> parseOptions(int argc, char** argv)
{
    BoardOptions options;
    std::vector<std::string> serialLines;
    std::string startClock;
    CLI::App cli("Natural-gas flow computer and well-site controller", "quendaris");
    cli.option_defaults()->always_capture_default();
    cli.add_option("--root", options.root, "Folder that holds the device")->type_name("DIR");
    cli.add_option("--listen", options.listenAddress, "Address on which the device's ports listen")
        ->type_name("ADDRESS")
        ->check(CLI::ValidIPV4.description(""));
    cli.add_option("--port-offset", options.portOffset, "Added to every port that the device listens on")
        ->check(CLI::Range(0, largestPortOffset));
    cli.add_option("--serial", serialLines, "Connects a serial port to a device of the host")
        ->type_name("COM1=/dev/ttyUSB0")
        ->default_str("");
    cli.add_option("--speed", options.speed, "Runs time up to this many times as fast")
        ->check(CLI::Range(1, 1'000'000'000));
    cli.add_option("--start-at", startClock, "Sets the device's clock at switch-on")
        ->type_name("\"MM/DD/YY hh:mm:ss\"");
    cli.add_option("--stop-after", options.stopAfterSeconds,
                   "Above speed 1: the orderly shutdown after this many seconds")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber);
    cli.add_option("--spin-after-reply", options.spinAfterReplyUs,
                   "At speed 1: after a Modbus TCP reply, reads this many microseconds more without waiting")
        ->type_name("MICROSECONDS")
        ->check(CLI::Range(0, 1000));
    // CLI11 reports --help as an exception that also derives from std::runtime_error. It must be
    // caught here, or main would take it for a bad option; real parse errors pass on to main.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        fmt::print("{}", cli.help());
        return std::nullopt;
    }
    // The root must be known before its file can be read, so this follows the parse. An offset on
    // the command line, even 0, wins and leaves the file unread.
    if (cli.count("--port-offset") == 0)
        options.portOffset = keptPortOffset(options.root).value_or(options.portOffset);

    for (const std::string_view line : serialLines) {
        const size_t equals = line.find('=');
        // Without an equals sign substr takes the whole text, and the test below refuses it.
        // "com1:=/dev/ttyUSB0" gives "com1:", then "COM1".
        const std::string port = toUpper(trimRight(line.substr(0, equals), ":"));
        if (equals == line.npos || port.empty() || equals + 1 == line.size())
            throw std::runtime_error(fmt::format("--serial: expected PORT=DEVICE, as COM1=/dev/ttyUSB0, not {}", line));
        // A port named twice keeps the later device.
        options.serialLines[port] = line.substr(equals + 1);
    }
    if (!startClock.empty()) {
        options.startClock = parseDateTime(startClock);
        // Formatting the parsed time back must give the same text, which also refuses a time that
        // parses but is spelt differently from formatDateTime's own form.
        if (options.startClock == 0 || formatDateTime(options.startClock) != startClock)
            throw std::runtime_error(fmt::format("--start-at: expected MM/DD/YY hh:mm:ss, not {}", startClock));
    }
    if (options.stopAfterSeconds != 0 && options.speed == 1)
        throw std::runtime_error("--stop-after: needs a --speed above 1");
    return options;
}

/// A root without an app table starts as a device fresh from the factory: it has only its system app, and listens on
/// no port. That is most often a mistyped folder.
void tellOfAnEmptyRoot(const BoardOptions& options)
{
    if (fileExists(appTableFile) || fileExists(coldPath(appTableFile), PathKind::Absolute))
        return;
    tellConsole(fmt::format("{} holds no site, so this device has only its system app and listens on no port; "
                            "stop it and make one with: build/release/commission site/sample.site {}",
                            options.root, options.root));
}

/// A root that ran fast, or whose clock was set ahead, dates its records in the future; a start in real time says so.
void tellOfAClockAhead(const BoardOptions& options)
{
    constexpr s64 hour = 3600, day = 24 * hour;
    // Signed, so that a clock behind the host's gives a negative number and stays quiet below.
    const s64 ahead = static_cast<s64>(localTime()) - static_cast<s64>(std::time(nullptr));
    if (options.speed != 1 || ahead <= hour)
        return;
    // 93,600 seconds ahead give 1 d 2 h: 93,600 / 86,400 is 1, and the remaining 7,200 / 3,600 is
    // 2.
    const auto text = fmt::format("clock is {} d {} h ahead of the host's", ahead / day, ahead % day / hour);
    const RegAddr setting = SystemRegister::dateAndTimeText;
    const auto where = fmt::format("{}.{}.{}", setting.app, setting.array, +setting.index);
    tellConsole(fmt::format("the device's {}, so its records are dated ahead; register {} sets it, as "
                            "month/day/year hour:minute:second",
                            text, where));
    writeSystemLog(fmt::format("Device {}; set it at {}", text, where));
}

// The locals are destroyed in reverse order: the Program first and the instance lock last, so the
// root stays claimed until the rest is down.
int runDevice(const BoardOptions& options, char** argv)
{
    const InstanceLock instance(options.root);
    if (!instance.held()) {
        // Not a good start: a service manager that started this one must not take it for the device.
        complain(fmt::format("another instance is running on {}", options.root));
        return exitUnusable;
    }
    Board machine(options);
    // Registered before the Program exists, so that an early request for a reboot finds its
    // handler.
    power().onReboot([argv] { restartProcess(argv); });
    tellOfAnEmptyRoot(options);
    tellOfAClockAhead(options);

    AppCatalog catalog;
    addAllApps(catalog);
    // With other threads still running, the process ends at once, without the way back through
    // runDevice. Otherwise the signal releases waitForStopSignal below, and the locals are
    // destroyed in the ordinary way.
    Program program(std::move(catalog), [] {
        if (otherThreadsAreRunning())
            endProcessNow(0);
        raiseStopSignal();
    });
    waitForStopSignal();
    if (program.ending() == Program::Ending::LastStartFailed)
        complain("the last starts never completed, several in a row, so this one ends here; start it again");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before all else, so that a stop signal during the start is already caught.
    catchStopSignals();
    try {
        const auto options = parseOptions(argc, argv);
        return options ? runDevice(*options, argv) : 0;
    } catch (const std::runtime_error& error) {
        complain(error.what());
        return exitUnusable;
    }
}
