// Writes the tables of docs/registers from the apps' own register tables. What stands above a page's marker line is
// written by hand and kept.
//
//     regdocs docs/registers            brings the pages up to date
//     regdocs docs/registers --check    fails if one is not

#include "../AppKeywords.h"
#include "AllApps.h"
#include "Published.h"
#include "UnitsPage.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "support/TestDevice.h"
#include "web/layout/AppDefinitions.h"

#include <algorithm>
#include <fmt/core.h>
#include <fstream>
#include <sstream>

namespace {

using namespace qd;

// updatePage cuts an existing page at exactly this text, line end included. If the wording
// changes, the old marker is no longer found, and the whole old page, tables and all, is kept as
// handwritten with new tables below it.
constexpr std::string_view marker = "<!-- From here on, written by tools/regdocs. -->\n";

// The type column of a page. A type that is not in the map shows as "untyped".
std::string typeText(const RegisterArray& array)
{
    static const std::map<RegType, std::string> names = {
        {RegTypeBOOL, "bool"},     {RegTypeSCHAR, "s8"},         {RegTypeUCHAR, "u8"},
        {RegTypeSINT, "s16"},      {RegTypeUINT, "u16"},         {RegTypeSLONG, "s32"},
        {RegTypeULONG, "u32"},     {RegTypeFLOAT, "float"},      {RegTypeSTRING, "text"},
        {RegTypeRECORD, "record"}, {RegTypeREGISTER, "address"}, {RegTypeSTATUSFLOAT, "float with status"},
        {RegTypeSINT64, "s64"},    {RegTypeUINT64, "u64"},       {RegTypeDOUBLE, "double"},
        {RegTypeBLOCK, "handle"},
    };
    // Asked first, because an array whose type varies has no single type to print.
    if (array.typeVaries())
        return "as configured";
    const auto name = names.find(array.type());
    return name == names.end() ? "untyped" : name->second;
}

// In array 3, a row of one register at index 4 gives "3.4", and ten registers from index 0 give
// "3.0 to 3.9". A row that reaches index 65535 counts as open-ended: "3.n" from index 0, "3.5 on"
// from index 5.
std::string addressText(u32 array, const RegisterRow& row)
{
    constexpr u32 lastIndex = 0xFFFF;
    const u32 last = row.first() + row.count() - 1;
    if (last >= lastIndex)
        return row.first() == 0 ? fmt::format("{}.n", array) : fmt::format("{}.{} on", array, row.first());
    if (row.count() == 1)
        return fmt::format("{}.{}", array, row.first());
    return fmt::format("{0}.{1} to {0}.{2}", array, row.first(), last);
}

std::string_view accessText(const RegisterRow& row)
{
    if (row.readable())
        return row.writable() ? "read, write" : "read";
    // A register that can be neither read nor written is still listed, as "in process".
    return row.writable() ? "write" : "in process";
}

// Besides returning the table, this files the registers with a units row in unitUsers under this
// page, which the units page needs later.
std::string tableOf(const CqdBaseApp& app, const std::string& page, regdocs::RowUsers& unitUsers)
{
    std::string text = fmt::format("\nApp type {}. An address is the app's slot, a dot, and the first column.\n\n"
                                   "| Register | Name | Type | Access | Unit | Event |\n|---|---|---|---|---|---|\n",
                                   static_cast<int>(app.GetType()));
    for (u32 number = 0; number < RegisterMap::arrayCount; ++number) {
        const RegisterArray* const array = app.Registers().find(number);
        // An array number that the app does not use gives an empty list, so the loop passes over
        // it.
        for (const RegisterRow* row : array ? array->rows() : std::vector<const RegisterRow*>()) {
            const std::string address = addressText(number, *row);
            // The address carries no slot, and the same text goes into unitUsers, so the units
            // page names a register just as its own page does.
            text += fmt::format("| {} | {} | {} | {} | {} | {} |\n", address, row->name(), typeText(*array),
                                accessText(*row), regdocs::linkUnitRows(row->unit(), page, address, unitUsers),
                                row->event() ? std::to_string(*row->event()) : "");
        }
    }
    return text;
}

// A file that is missing or cannot be opened gives an empty string, which updatePage takes as a
// page yet to be made.
std::string contentOf(const std::string& path)
{
    std::ostringstream content;
    content << std::ifstream(path).rdbuf();
    return content.str();
}

/// Writes the file unless it holds that already; with `checkOnly`, says that it does not.
bool keep(const std::string& path, const std::string& content, bool checkOnly)
{
    // The comparison comes first, so a file that is already right is not written again. With
    // checkOnly the file is not opened for writing. A file that cannot be opened for writing ends
    // in the same message and false.
    if (contentOf(path) == content || (!checkOnly && std::ofstream(path) << content))
        return true;
    fmt::print(stderr, "{} is out of date\n", path);
    return false;
}

/// Brings the page up to date, or with `checkOnly` says whether it is. What stands above the marker is kept.
bool updatePage(const std::string& folder, std::string_view name, std::string_view title, const std::string& tables,
                bool checkOnly)
{
    const std::string path = fmt::format("{}/{}.md", folder, name);
    const std::string old = contentOf(path);
    // A missing or empty page starts with its title. In a page without a marker, find returns npos
    // and substr keeps the whole text, so the tables are added below it.
    const std::string byHand = old.empty() ? fmt::format("# {}\n\n", title) : old.substr(0, old.find(marker));
    return keep(path, fmt::format("{}{}{}", byHand, marker, tables), checkOnly);
}

/// The published registers: each must be a register of its table, of the type it states, and the pages take their
/// names from the files written here.
bool keepPublishedNames(const std::string& project, bool checkOnly)
{
    // The check looks registers up in the apps of the running device, so the device must have its
    // apps before this is called.
    const auto published = regdocs::readPublishedRegisters(project + "/qdApp");
    bool sound = true;
    for (const std::string& complaint : regdocs::checkPublishedRegisters(published)) {
        fmt::print(stderr, "{}\n", complaint);
        sound = false;
    }
    const std::string content = project + "/qdApp/web/content";
    // Both files are handled before the results are combined; joining the two calls with && would
    // skip the library whenever the script fails. Complaints do not stop the writing either, but
    // they do make the result false.
    const bool script = keep(content + "/scripts/published.js", regdocs::publishedScript(published), checkOnly);
    const bool library = keep(content + "/lib/published.lua", regdocs::publishedLuaLibrary(published), checkOnly);
    return sound && script && library;
}

/// What the operator pages show of each app, and the settings that the layout carries, from the same tables.
bool keepLayoutFiles(const std::string& project, const std::vector<AppRef>& apps, bool checkOnly)
{
    std::vector<CqdBaseApp*> each;
    for (const AppRef& app : apps)
        each.push_back(&*app);
    const auto ofType = [&](AppType type) {
        // The list must hold an app of the type asked for, since the result of find is
        // dereferenced at once.
        return *std::ranges::find(each, type, [](CqdBaseApp* app) { return app->GetType(); });
    };
    const std::string content = project + "/qdApp/web/content";
    const bool definitions =
        keep(content + "/appDefs/OperatorLayoutAppDefs.xml", operatorAppDefinitions(each), checkOnly);
    const bool nodes = keep(content + "/templateNodes.xml",
                            layoutTemplateNodes(*ofType(AppType::System), *ofType(AppType::Web)), checkOnly);
    return definitions && nodes;
}

} // namespace

int main(int argc, char** argv)
{
    // A third argument other than --check leaves this false and so leads to the usage message.
    const bool checkOnly = argc == 3 && std::string_view(argv[2]) == "--check";
    if (argc != 2 && !checkOnly) {
        fmt::print(stderr, "usage: regdocs FOLDER [--check]\n");
        return 2;
    }

    // Serves only to tell which app types can be made; the apps themselves live in the device
    // below. A keyword whose type has no maker gets no page.
    AppCatalog catalog;
    addAllApps(catalog);
    test::TestDevice device{addAllApps};
    bool upToDate = true;
    std::vector<AppRef> apps;
    std::vector<regdocs::PagedApp> pagedApps;
    regdocs::RowUsers unitUsers;
    for (const auto& [type, name] : appKeywords) {
        if (!catalog.makers.contains(type))
            continue;
        // An app that the device already has is used as it is; one is added only for a type that
        // has none. Both ways give a slot for getApp.
        apps.push_back(getApp(countAppsOfType(type) > 0 ? findAppOfType(type) : device.addApp(type)));
        pagedApps.emplace_back(name, &*apps.back());
        const std::string page(name);
        // Unlike &&, the &= still calls updatePage after an earlier page has failed, so one run
        // reports or writes all pages.
        upToDate &= updatePage(argv[1], name, getAppTypeName(type), tableOf(*apps.back(), page, unitUsers), checkOnly);
    }
    // Must follow the loop: unitUsers is complete only when tableOf has run for the last app.
    upToDate &= updatePage(argv[1], regdocs::unitsPage, "Units", regdocs::unitsTables(pagedApps, unitUsers), checkOnly);
    // The project is taken to be two levels above the folder given, as it is for docs/registers.
    upToDate &= keepPublishedNames(std::string(argv[1]) + "/../..", checkOnly);
    upToDate &= keepLayoutFiles(std::string(argv[1]) + "/../..", apps, checkOnly);
    return upToDate ? 0 : 1;
}
