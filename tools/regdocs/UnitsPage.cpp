/*
 * Builds the tables of the units page and the links that lead to it. The two public functions
 * share a RowUsers map: linkUnitRows fills it while the other pages are written, and unitsTables
 * reads it to name registers beside a row, so the units page has to come after the pages that link
 * to it. The links work because rowLink and the anchors in rowsTable spell the row number alike.
 */
#include "UnitsPage.h"

#include "framework/Registers.h"
#include "units/BuiltInUnits.h"

#include <algorithm>
#include <fmt/core.h>
#include <regex>

namespace qd::regdocs {
namespace {

/// The register array of a units app that reads the label of row n at index n.
constexpr u32 labelArray = 11;
/// So many registers of one page are named beside a row; the page has the rest.
constexpr size_t namedUsers = 6;

// Row 12 links to units.md#row-12. The part behind the # must stay the same as the id that
// rowsTable writes.
std::string rowLink(std::string_view text, u32 row)
{
    return fmt::format("[{}]({}.md#row-{})", text, unitsPage, row);
}

// A name's position in the result is its class number, so an empty name must keep its place:
// rowsTable and codesTable look names up by that number.
std::vector<std::string> classNames()
{
    const std::vector<u8> file = builtInUnitFile();
    const auto header = load<UnitTabHeader>(file);
    std::vector<std::string> names;
    // The names follow the header directly, as records of one size, and the header says how many
    // there are.
    for (size_t at = sizeof header; names.size() < header.classCount; at += sizeof(UnitClassName))
        names.emplace_back(textIn(ConstBytes(file).subspan(at, sizeof(UnitClassName))));
    return names;
}

// Both tests count: a row without a class is still listed if it lacks the spare flag.
bool isSpare(const UnitsRow& row)
{
    return classOf(row) == UnitClass::None && (row.flags & UnitFlag::spare) != 0;
}

// Pages come in the order of their names, the addresses of a page in the order in which
// linkUnitRows added them. Of eight addresses on one page, six are named and "and 2 more" follows.
std::string usersOf(const RowUsers& users, u32 row)
{
    const auto found = users.find(row);
    if (found == users.end())
        return "";
    std::string text;
    for (const auto& [page, addresses] : found->second) {
        text += fmt::format("{}[{}]({}.md) ", text.empty() ? "" : "; ", page, page);
        for (size_t i = 0; i < std::min(addresses.size(), namedUsers); ++i)
            text += fmt::format("{}{}", i == 0 ? "" : ", ", addresses[i]);
        if (addresses.size() > namedUsers)
            text += fmt::format(" and {} more", addresses.size() - namedUsers);
    }
    return text;
}

/// Rows as an app of the device has them, with their labels as the app reads them out.
std::string rowsTable(CqdBaseApp& app, const std::vector<std::string>& classes, const RowUsers& users)
{
    const auto rows = app.GetUnitsTable();
    std::string text = "| Row | Class | Code (16.n) | Flags | Label (11.n) | Registers in this unit |\n"
                       "|---|---|---|---|---|---|\n";
    u32 spares = 0;
    for (const UnitsRow& row : rows) {
        if (isSpare(row)) {
            ++spares;
            continue;
        }
        // A class number past the end of the names gives an empty name instead of a read outside
        // the list.
        const std::string className = row.unitClass < classes.size() ? classes[row.unitClass] : "";
        text += fmt::format("| <a id=\"row-{0}\"></a>{0} | {1} {2} | {3} | 0x{4:04X} | {5} | {6} |\n", row.row,
                            row.unitClass, className, row.unitCode, row.flags,
                            regString({app.Slot(), labelArray, row.row}), usersOf(users, row.row));
    }
    if (spares > 0)
        text += fmt::format("\nThe other {} rows are spare: class 0, flags 0x{:04X}.\n", spares, UnitFlag::spare);
    return text;
}

/// Some names end in a space, and a few are empty.
std::string nameText(std::string name)
{
    // A name made of spaces alone ends up empty here too and shows as "(none)".
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name.empty() ? "(none)" : fmt::format("`{}`", name);
}

std::string codesTable(const std::vector<std::string>& classes)
{
    std::string text = "| Class | Codes |\n|---|---|\n";
    for (u32 unitClass = 0; unitClass < classes.size(); ++unitClass) {
        std::string codes;
        // The first index without a record ends the loop. The name is fetched by the same index,
        // so it belongs to this record.
        for (u32 index = 0; const auto record = unitTable().GetUnitRecord(index); ++index) {
            if (record->unitClass == unitClass)
                codes += fmt::format("{}{} {}", codes.empty() ? "" : ", ", record->code,
                                     nameText(*unitTable().GetUnitName(index)));
        }
        text += fmt::format("| {} {} | {} |\n", unitClass, classes[unitClass], codes);
    }
    return text;
}

} // namespace

// In "units row 3 or 5" the first link reads "units row 3" and the second "5", and the address is
// filed in users under rows 3 and 5. A unit without the lead comes back as it is and adds nothing.
std::string linkUnitRows(const std::string& unit, const std::string& page, const std::string& address, RowUsers& users)
{
    constexpr std::string_view lead = "units row ";
    const size_t at = unit.find(lead);
    if (at == std::string::npos)
        return unit;
    static const std::regex number("[0-9]+");
    std::string text = unit.substr(0, at);
    const std::string tail = unit.substr(at + lead.size());
    // Marks how far tail has been copied into text; what lies between two numbers is taken over
    // from there unchanged.
    size_t done = 0;
    for (std::sregex_iterator match(tail.begin(), tail.end(), number), end; match != end; ++match) {
        const auto row = static_cast<u32>(std::stoul(match->str()));
        const auto position = static_cast<size_t>(match->position());
        text += tail.substr(done, position - done);
        text += rowLink(done == 0 && position == 0 ? fmt::format("{}{}", lead, row) : match->str(), row);
        done = position + match->str().size();
        users[row][page].push_back(address);
    }
    // Still 0 when no number followed the lead; the whole unit is then returned, lead included.
    return done == 0 ? unit : text + tail.substr(done);
}

std::string unitsTables(const std::vector<PagedApp>& apps, const RowUsers& users)
{
    const std::vector<std::string> classes = classNames();
    // Apps whose tables start alike share one list.
    std::vector<std::pair<std::vector<std::string>, CqdBaseApp*>> kinds;
    for (const auto& [page, app] : apps) {
        const auto rows = app->GetUnitsTable();
        if (rows.empty())
            continue;
        // Labels and row numbers are left out of the comparison, and tables of different length do
        // not match.
        const auto same = std::ranges::find_if(kinds, [&](const auto& kind) {
            const auto other = kind.second->GetUnitsTable();
            return std::ranges::equal(rows, other, [](const UnitsRow& a, const UnitsRow& b) {
                return a.unitClass == b.unitClass && a.unitCode == b.unitCode && a.flags == b.flags;
            });
        });
        // The first app of a kind stands for the others: the rows and labels shown are read from
        // it, and later apps add just their page names to the heading.
        if (same == kinds.end())
            kinds.push_back({{page}, app});
        else
            same->first.push_back(page);
    }

    std::string text;
    for (const auto& [pages, app] : kinds) {
        std::string names;
        for (const std::string& page : pages)
            names += fmt::format("{}[{}]({}.md)", names.empty() ? "" : ", ", page, page);
        text += fmt::format("\n## Rows of a new units table: {}\n\n{}", names, rowsTable(*app, classes, users));
    }
    text +=
        fmt::format("\n## Unit codes\n\nA row's code (16.n) counts within its class. The prefix (18.n) is a code of "
                    "class 30 and the time base (22.n) one of class 31.\n\n{}",
                    codesTable(classes));
    return text;
}

} // namespace qd::regdocs
