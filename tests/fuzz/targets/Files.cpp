/*
 * Feeds arbitrary bytes to the parsers of site files, tank gauge lines and the board's ini files.
 * Each target is a closure called once per input: a broken property throws through require,
 * whereas a SiteError counts as an accepted refusal as long as it carries a proper line number.
 * The site and gauge targets keep no state of their own between inputs. The ini target keeps one
 * folder for all inputs, and for the registry it starts a second board on that folder to read back
 * what the first one stored.
 */
#include "comm/GaugeMessages.h"
#include "commission/SiteFile.h"
#include "fuzz/targets/Targets.h"
#include "platform/Board.h"
#include "platform/BoardFiles.h"
#include "platform/Controls.h"
#include "platform/Inputs.h"
#include "platform/Power.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "support/Folders.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qd::fuzz {
namespace {

/// Every helper that a line offers, on every word and value it has.
void examine(const site::Line& line)
{
    // Wraps each helper on its own, so that one refusal does not keep the next helper from
    // running. The logic_error that require throws is no SiteError and passes through to the
    // caller.
    const auto attempt = [&](auto use) {
        try {
            use();
        } catch (const site::SiteError& error) {
            require(error.line == line.number, "a fault blamed on another line");
        }
    };
    for (const std::string& word : line.words) {
        attempt([&] { line.toAddress(word); });
        attempt([&] { line.attribute(word); });
    }
    attempt([&] { line.allowAttributes({"every", "named", "keeping"}); });
    // An empty list has to be refused with a SiteError; returning one is the failure.
    attempt([&] { require(!line.addresses().empty(), "an empty list of registers"); });
    attempt([&] { require(std::isfinite(line.toNumber(line.value)), "a number that is not finite"); });
    // Shifts the range to start at zero: 2 gives 0 and 900 gives 898, which pass, while 901 gives
    // 899 and throws.
    attempt([&] { require(line.toWholeNumber(line.value, 2, 900) - 2 <= 898, "a number out of its range"); });
}

/// The files of the folder "board" that people edit by hand.
enum class BoardIni : u8 { Inputs, Registry, Settings, Power, Count };
// Indexed by BoardIni, so the order must follow the enumerators: Settings is 2 and gives
// "settings.ini". Count has no name here.
constexpr std::string_view boardIniNames[] = {"inputs.ini", "registry.ini", "settings.ini", "power.ini"};

void writeHostFile(const std::string& path, std::string_view content)
{
    // Binary mode keeps the line breaks of the input as they are. The temporary stream closes the
    // file at the end of the statement, so the content is there for whoever reads next.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Needs a live Board whose file already holds the content, since the accessors take no board as an
// argument.
void readBoardIni(BoardIni which, std::string_view content)
{
    constexpr std::string_view probeKey = "\\Software\\Fuzz\\";
    constexpr std::string_view probeValue = " a = [b] ; # \\c ";
    // Parsed here only to learn which names to ask for; the values come from the board's own
    // reading.
    const auto entries = parseIni(content);
    switch (which) {
    case BoardIni::Inputs:
        for (const IniEntry& entry : entries) {
            const auto number = inputs().number(entry.name);
            require(!number || std::isfinite(*number), "an input that is not finite");
            inputs().text(entry.name);
        }
        controlRegistersPresent();
        break;
    case BoardIni::Registry:
        for (const IniEntry& entry : entries) {
            registry().number(entry.section, entry.name);
            registry().text(entry.section, entry.name);
        }
        // Must succeed whatever the file held. boardIniFiles reads this value back, so key, name
        // and value have to agree with its check.
        require(registry().setText(probeKey, "probe", probeValue), "a registry that cannot be written");
        break;
    case BoardIni::Settings: settings().text("fuzz_probe", "default"); break;
    case BoardIni::Power: power(); break;
    case BoardIni::Count: break;
    }
}

} // namespace

/// The text of a site file, through every helper of its lines.
Target siteFile()
{
    return [](ConstBytes bytes) {
        std::istringstream text{std::string(asText(bytes))};
        try {
            for (const site::Section& section : site::parseSiteFile(text)) {
                examine(section.heading);
                for (const site::Line& line : section.lines)
                    examine(line);
            }
        } catch (const site::SiteError& error) {
            require(error.line > 0, "a fault without its line");
        }
    };
}

/// Lines from a tank gauge, as the protocol cuts them; then the bytes as a request file.
Target gaugeReplies()
{
    return [](ConstBytes bytes) {
        std::string_view text = asText(bytes);
        while (!text.empty()) {
            // Without a line break the search gives npos, which the minimum turns into the rest of
            // the text. "ab\r\ncd" is cut into "ab", an empty line and "cd".
            const size_t end = std::min(text.find_first_of("\r\n"), text.size());
            if (const auto reading = parseGaugeReply(text.substr(0, end)))
                require(std::isfinite(reading->level1) && std::isfinite(reading->level2) &&
                            std::isfinite(reading->temperature),
                        "a reading that is not finite");
            // Removes the break too, except after a last line without one, where end + 1 would go
            // past the text. At least one character goes each time, so the loop ends.
            text.remove_prefix(std::min(end + 1, text.size()));
        }
        if (const auto request = parseGaugeRequestFile(bytes))
            require(request->marker == ModbusRequestBlockHeader::fileMarker, "a request file without its marker");
    };
}

/// The first byte picks a file of the folder "board"; the rest is its content, which a new board reads.
Target boardIniFiles()
{
    return [](ConstBytes bytes) {
        static const test::TempFolder root;
        Input input(bytes);
        // The remainder keeps the value below Count, so it is a valid index for the names: 6 % 4
        // gives Settings.
        const auto which = static_cast<BoardIni>(input.take<u8>() % static_cast<u8>(BoardIni::Count));
        const std::string content(asText(input.takeBytes(bytes.size())));
        {
            // The board comes first because it supplies the path of the file. The block ends its
            // life before another board is built on the same folder.
            Board board({.root = root.path(), .speed = BoardOptions::stepped});
            writeHostFile(board.boardFile(boardIniNames[static_cast<size_t>(which)]), content);
            readBoardIni(which, content);
        }
        if (which == BoardIni::Registry) {
            // What the registry wrote back is read again as it was written.
            const Board board({.root = root.path(), .speed = BoardOptions::stepped});
            // Asks without the final backslash that the writing key had, so both spellings must
            // reach the same key. Blanks at the ends and the ini's own signs must survive as well.
            require(registry().text("\\Software\\Fuzz", "probe") == " a = [b] ; # \\c ", "a registry value changed");
        }
    };
}

} // namespace qd::fuzz
