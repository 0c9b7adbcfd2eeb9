/*
 * Reads a reference table into rows keyed by column name, splitting each line on its own, so a
 * quoted cell can't span lines.
 */
#include "support/Csv.h"

#include "support/Folders.h"

#include <fstream>
#include <stdexcept>

namespace qd::test {
namespace {

std::vector<std::string> splitCells(const std::string& line)
{
    // Starting with one cell means that n separators give n + 1 cells: a,"b,c", becomes a, then
    // b,c, then an empty cell.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            cells.emplace_back();
        else if (c != '\r')
            cells.back() += c;
    }
    return cells;
}

} // namespace

std::vector<CsvRow> readReferenceTable(std::string_view name)
{
    const std::string path = projectFile("tests/data/").append(name);
    std::ifstream file(path);
    std::vector<std::string> columns;
    std::vector<CsvRow> rows;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line.front() == '#')
            continue;
        const auto cells = splitCells(line);
        if (columns.empty()) {
            columns = cells;
            continue;
        }
        CsvRow& row = rows.emplace_back();
        // Short lines are padded with empty cells, and cells beyond the header are dropped.
        for (size_t i = 0; i < columns.size(); ++i)
            row.cells[columns[i]] = i < cells.size() ? cells[i] : "";
    }
    // A file that can't be opened yields no lines and so ends here too.
    if (rows.empty())
        throw std::runtime_error("no rows in " + path);
    return rows;
}

} // namespace qd::test
