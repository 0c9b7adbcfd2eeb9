/*
 * Builds the default unit table as the bytes of a file: a header, then the names of all classes,
 * then the unit records class by class. All of it comes from one array, where a row's position is
 * the class number and an entry's position in its row is the unit code. The header's counts are
 * gathered while the records are appended, so it is stored last, over room kept for it at the
 * start.
 */
#include "units/BuiltInUnits.h"

namespace qd {

namespace {

struct BuiltInUnit {
    // Not unique, even within a class: "M" stands in Pre Multiplier both as code 4 with 1000 and
    // as code 6 with 1000000. Only class and code together identify a unit.
    std::string_view name;
    // The size of the unit in terms of its class's first unit, so 10 in are 10 * 25.4 = 254 mm.
    // For Post Multiplier it is the length of the period in seconds, by which a rate is divided:
    // 7200 /hr are 7200 / 3600 = 2 /s. The temperature scales all have 1 and the date formats 0,
    // so the factor alone does not convert those.
    float factor;
};

// The class number is nowhere in the row, and a name can differ from it: "Spare 16" is class 22.
// Removing a spare row would renumber the classes after it.
struct BuiltInClass {
    std::string_view name;
    // The list only refers to its units. They last because the rows are initialised in place at
    // namespace scope; a row built inside a function and returned would lose them.
    std::initializer_list<BuiltInUnit> units;
};

// Positions are class numbers and unit codes, which are stored in files and known to hosts.
// clang-format off
const BuiltInClass builtInClasses[] = {
    {"None", {{"None", 1}}},
    {"Dimensional", {{"mm", 1}, {"in", 25.4f}, {"ft", 304.8f}, {"m", 1000}}},
    {"Pressure", {{"kPa", 1}, {"inh2o", 0.24884f}, {"mbar", 0.1f}, {"inHg", 3.37685f}, {"psia", 6.894757f},
        {"bar", 100}, {"mmHg", 0.1329468f}, {"psfa", 0.04788026f}, {"MPa", 1000}, {"Pa", 0.001f},
        {"kg/cm2", 98.0665f}}},
    {"Temperature", {{"deg C", 1}, {"deg F", 1}, {"deg R", 1}, {"deg K", 1}}},
    {"Expansion", {{"mm/mm-C", 1}, {"in/in-F", 1.8f}, {"ft/ft-F", 1.8f}, {"m/m-C", 1}, {"mm/mm-K", 1}, {"m/m-K", 1}}},
    {"Viscosity", {{"cP", 1}, {"lbm/ft-s", 1488.164f}, {"Pa-s", 1000}, {"lbf-s/in2", 6894757},
        {"lbf-s/ft2", 47880.26f}, {"kgf-s/m2", 9806.65f}, {"dyn-s/cm2", 100}, {"Pa", 100}}},
    {"Density", {{"kg/m3", 1}, {"lbm/ft3", 16.01846f}, {"lb/USgal", 119.8264f}, {"lb/UKgal", 99.77633f},
        {"kg/Sdm3", 1000}, {"g/cm3", 1000}, {"g/m3", 0.001f}, {"kg/kL", 1}, {"lbm/MMSCF", 1.6018459e-5f},
        {"kg/Mm3", 1e-6f}}},
    {"HV Volume", {{"MJ/m3", 1}, {"Btu/SCF", 0.03725895f}, {"Btu/MCF", 3.725895e-5f}, {"Btu/MMCF", 3.725895e-8f},
        {"J/m3", 1e-6f}, {"kJ/m3", 0.001f}, {"thrm/USgal", 27871.63f}, {"thrm/UKgal", 23207.98f},
        {"thrm/Cngal", 23207.99f}, {"Btu/USgal", 0.2787163f}, {"Btu/UKgal", 0.23208f}, {"Btu/Cangal", 0.2320799f},
        {"kcal/m3", 0.004184f}, {"kWh/m3", 3.6f}, {"kcal/cm3", 4184}}},
    {"HV Mass", {{"MJ/kg", 1}, {"Btu/lbm", 0.002326f}, {"kJ/kg", 0.001f}, {"cal/g", 0.004184f},
        {"cal/lbm", 9.224141e-6f}}},
    {"Mass", {{"kg", 1}, {"tonnes", 1000}, {"lbm", 0.4535924f}, {"UKton", 1016.047f}, {"USton", 907.1847f}}},
    {"Volume", {{"Sm3", 1}, {"SCF", 0.02831685f}, {"bbl", 0.1589873f}, {"Cngal", 0.00454609f},
        {"UKgal", 0.004546092f}, {"USgal", 0.003785412f}, {"Scm3", 1e-6f}, {"SkL", 1}}},
    {"Energy", {{"MJ", 1}, {"Btu", 0.001055056f}, {"MBtu", 1.055056f}, {"MMBtu", 1055.056f}, {"J", 1e-6f},
        {"kJ", 0.001f}, {"GJ", 1000}, {"quad", 1e12f}, {"thrm", 105.5056f}, {"kW-h", 3.6f}, {"ch-h", 2.647796f},
        {"CV-h", 2.647796f}, {"hp-h", 2.68452f}, {"Chu", 0.001899101f}, {"kcal", 0.004184f}, {"cal", 4.184e-6f},
        {"ft-lbf", 1.355818e-6f}, {"ft-pdl", 4.214011e-8f}, {"erg", 1e-13f}, {"Mcal", 4.184f}, {"Gcal", 4184}}},
    {"Percent", {{"percent", 1}}},
    {"Mole Percent", {{"mol percnt", 1}}},
    {"Spare 14", {{" ", 1}}},
    {"Spare 15", {{" ", 1}}},
    {"Elapsed Time", {{"seconds", 1}, {"minutes", 60}, {"hours", 3600}, {"days ", 86400}, {"mS", 0.001f},
        {"uS", 1e-6f}}},
    {"Date/Time", {{"mdy hms", 0}, {"dmy hms", 0}, {"ymd hms", 0}}},
    {"Volts", {{"volts", 1}, {"microvolts", 1e-6f}, {"millivolts", 0.001f}}},
    {"LCP Integral", {{"mbar.bar/K", 1}, {"h2o.psia/R", 0.5557197f}, {"Pa.Pa/K", 0.0003162278f}}},
    {"LCP Fip", {{"MT FIP", 1}, {"US FIP", 11.36093f}, {"IP FIP", 11.36093f}, {"SI FIP", 316.2278f}}},
    {"Pulses", {{"Pulses", 1}}},
    {"Spare 16", {{"", 1}}},
    {"Uncorrected Volume", {{"m3", 1}, {"ACF", 0.02831685f}, {"Abbl", 0.1589873f}, {"ACngal", 0.00454609f},
        {"AUKgal", 0.004546092f}, {"AUSgal", 0.003785412f}, {"kL", 1}}},
    {"Current", {{"Amps", 1}, {"mA", 0.001f}, {"uA", 1e-6f}}},
    {"Hertz", {{"Hz", 1}}},
    {"Gage Pressure", {{"kPag", 1}, {"inh2og", 0.24884f}, {"mbarg", 0.1f}, {"inHgg", 3.37685f}, {"psig", 6.894757f},
        {"barg", 100}, {"mmHgg", 0.1329468f}, {"psfg", 0.04788026f}, {"MPag", 1000}, {"Pag", 0.001f},
        {"kg/cm2g", 98.0665f}}},
    {"Velocity", {{"m", 1}, {"in", 0.0254f}, {"ft", 0.3048f}, {"mile", 1609.344f}, {"cm", 0.01f}, {"mm", 0.001f}}},
    {"Decibel", {{"db", 1}}},
    {"Spare 29", {{" ", 1}}},
    {"Pre Multiplier", {{"", 1}, {"MM", 1000000}, {"CM", 100000}, {"DM", 10000}, {"M", 1000}, {"k", 1000},
        {"M", 1000000}, {"G", 1e9f}, {"m", 0.001f}, {"c", 0.01f}, {"d", 0.1f}, {"da", 10}, {"dak", 10000},
        {"ck", 100000}, {"h", 100}, {"T", 1e12f}, {"P", 1e15f}, {"E", 1e18f}}},
    {"Post Multiplier", {{"/s", 1}, {"/mn", 60}, {"/hr", 3600}, {"/dy", 86400}, {"/us", 1e-6f}, {"/ms", 0.001f},
        {"/wk", 604800}, {"/a", 31536000}}},
    {"Liquid Dropout", {{"liter/m3", 1}, {"USgal/MCF", 0.1336806f}}},
    {"Input Density", {{"kg/m3", 1}, {"lbm/ft3", 16.01846f}, {"lb/USgal", 119.8264f}, {"lb/UKgal", 99.77633f},
        {"kg/Sdm3", 1000}, {"g/cm3", 1000}, {"g/m3", 0.001f}, {"kg/kL", 1}, {"lbm/MMSCF", 1.6018459e-5f},
        {"kg/Mm3", 1e-6f}, {"API60F", 1}, {"RelDen", 1}}},
    {"Output Density", {{"kg/m3", 1}, {"lbm/ft3", 16.01846f}, {"lb/USgal", 119.8264f}, {"lb/UKgal", 99.77633f},
        {"kg/Sdm3", 1000}, {"g/cm3", 1000}, {"g/m3", 0.001f}, {"kg/kL", 1}, {"lbm/MMSCF", 1.6018459e-5f},
        {"kg/Mm3", 1e-6f}, {"API60F", 1}, {"RelDen", 1}}},
    {"Spare 35", {{" ", 1}}},
};
// clang-format on

void append(std::vector<u8>& file, ConstBytes bytes)
{
    // The source must not lie in `file` itself, since growing the vector can move its content.
    file.insert(file.end(), bytes.begin(), bytes.end());
}

} // namespace

// A class's records begin after those of all classes before it, so Pressure starts at the sixth
// record, after one for None and four for Dimensional.
std::vector<u8> builtInUnitFile()
{
    std::vector<u8> file(sizeof(UnitTabHeader));
    // The names need a pass of their own, because all of them come before the first record.
    for (const BuiltInClass& unitClass : builtInClasses)
        append(file, bytesOf(UnitClassName(unitClass.name)));

    // The counts must start at zero, as the loop below adds to them.
    UnitTabHeader header{unitTabVersion, unitTabVersion};
    for (const BuiltInClass& unitClass : builtInClasses) {
        u8 code = 0;
        // Until the row is finished, classCount is the number of the class at hand: 2 for
        // Pressure, whose "inh2o" becomes class 2, code 1.
        for (const auto& [name, factor] : unitClass.units)
            append(file, bytesOf(UnitRecord{static_cast<u8>(header.classCount), code++, factor, name}));
        ++header.classCount;
        // After the row, the next free code equals the number of units, 11 for Pressure. Being a
        // u8, it limits a row to 255 units.
        header.unitCount += code;
    }
    store(file, header);
    return file;
}

} // namespace qd
