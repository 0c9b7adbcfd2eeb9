// Writes the tables of docs/registers from the apps' own register tables. What stands above a page's marker line is
// written by hand and kept.
//
//     regdocs docs/registers            brings the pages up to date
//     regdocs docs/registers --check    fails if one is not

#include "../AppKeywords.h"
#include "AllApps.h"
#include "Published.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "support/TestDevice.h"

#include <fmt/core.h>
#include <fstream>
#include <sstream>

namespace {

using namespace qd;

constexpr std::string_view marker = "<!-- From here on, written by tools/regdocs. -->\n";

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
    if (array.typeVaries())
        return "as configured";
    const auto name = names.find(array.type());
    return name == names.end() ? "untyped" : name->second;
}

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
    return row.writable() ? "write" : "in process";
}

std::string tableOf(const CqdBaseApp& app)
{
    std::string text = fmt::format("\nApp type {}. An address is the app's slot, a dot, and the first column.\n\n"
                                   "| Register | Name | Type | Access | Unit | Event |\n|---|---|---|---|---|---|\n",
                                   static_cast<int>(app.GetType()));
    for (u32 number = 0; number < RegisterMap::arrayCount; ++number) {
        const RegisterArray* const array = app.Registers().find(number);
        for (const RegisterRow* row : array ? array->rows() : std::vector<const RegisterRow*>())
            text += fmt::format("| {} | {} | {} | {} | {} | {} |\n", addressText(number, *row), row->name(),
                                typeText(*array), accessText(*row), row->unit(),
                                row->event() ? std::to_string(*row->event()) : "");
    }
    return text;
}

std::string contentOf(const std::string& path)
{
    std::ostringstream content;
    content << std::ifstream(path).rdbuf();
    return content.str();
}

/// Writes the file unless it holds that already; with `checkOnly`, says that it does not.
bool keep(const std::string& path, const std::string& content, bool checkOnly)
{
    if (contentOf(path) == content || (!checkOnly && std::ofstream(path) << content))
        return true;
    fmt::print(stderr, "{} is out of date\n", path);
    return false;
}

/// The published registers: each must be a register of its table, of the type it states, and the pages take their
/// names from the files written here.
bool keepPublishedNames(const std::string& project, bool checkOnly)
{
    const auto published = regdocs::readPublishedRegisters(project + "/qdApp");
    bool sound = true;
    for (const std::string& complaint : regdocs::checkPublishedRegisters(published)) {
        fmt::print(stderr, "{}\n", complaint);
        sound = false;
    }
    const std::string content = project + "/qdApp/web/content";
    const bool script = keep(content + "/scripts/published.js", regdocs::publishedScript(published), checkOnly);
    const bool library = keep(content + "/lib/published.lua", regdocs::publishedLuaLibrary(published), checkOnly);
    return sound && script && library;
}

} // namespace

int main(int argc, char** argv)
{
    const bool checkOnly = argc == 3 && std::string_view(argv[2]) == "--check";
    if (argc != 2 && !checkOnly) {
        fmt::print(stderr, "usage: regdocs FOLDER [--check]\n");
        return 2;
    }

    AppCatalog catalog;
    addAllApps(catalog);
    test::TestDevice device{addAllApps};
    int result = 0;
    for (const auto& [type, name] : appKeywords) {
        if (!catalog.makers.contains(type))
            continue;
        const AppRef app = getApp(countAppsOfType(type) > 0 ? findAppOfType(type) : device.addApp(type));
        const std::string path = fmt::format("{}/{}.md", argv[1], name);
        const std::string old = contentOf(path);
        const std::string byHand =
            old.empty() ? fmt::format("# {}\n\n", getAppTypeName(type)) : old.substr(0, old.find(marker));
        const std::string page = fmt::format("{}{}{}", byHand, marker, tableOf(*app));
        if (page != old && (checkOnly || !(std::ofstream(path) << page))) {
            fmt::print(stderr, "{} is out of date\n", path);
            result = 1;
        }
    }
    if (!keepPublishedNames(std::string(argv[1]) + "/../..", checkOnly))
        result = 1;
    return result;
}
