#pragma once

#include "framework/BaseApp.h"

#include <utility>

#include <map>
#include <string>
#include <vector>

namespace qd::regdocs {

/// The page that lists the rows of a units table and the codes of every unit, and that the "units row" of every
/// other page links to.
constexpr std::string_view unitsPage = "units";

/// The registers that give their value in the unit of a row, by row, then by page.
using RowUsers = std::map<u32, std::map<std::string, std::vector<std::string>>>;

/// A register's unit as the pages show it: each row number after "units row" becomes a link to that row. The register
/// is added to `users` under each row that it names.
std::string linkUnitRows(const std::string& unit, const std::string& page, const std::string& address, RowUsers& users);

/// An app of the device, and the name of its page.
using PagedApp = std::pair<std::string, CqdBaseApp*>;

/// The tables of the units page, from the unit table and the units tables of the device's apps.
std::string unitsTables(const std::vector<PagedApp>& apps, const RowUsers& users);

} // namespace qd::regdocs
