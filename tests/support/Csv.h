#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qd::test {

/// One row of a table of reference figures, by column name. An unknown column throws.
struct CsvRow {
    std::map<std::string, std::string> cells;

    const std::string& text(const std::string& column) const { return cells.at(column); }
    double number(const std::string& column) const { return std::stod(text(column)); }
};

/// Reads a file below tests/data whose first line names the columns. Lines that start with '#' are comments.
std::vector<CsvRow> readReferenceTable(std::string_view name);

} // namespace qd::test
