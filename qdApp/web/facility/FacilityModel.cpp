/*
 * Keeps the constant tables that tie each node field to its XML element, its register and its
 * place in the record, together with the lookups over them. Small constexpr helpers build the
 * rows, each kind has one table of rows, and listTable joins that table to the kind's files,
 * record size and counter slots. listInfo finds an entry from a kind by position, while
 * findListField searches the rows to get from a register array to the field and its kind. The
 * lookups hand out references and pointers into static tables, which stay valid for the whole run.
 * childListsOf and xmlSafe work without the tables.
 */
#include "web/facility/FacilityModel.h"

#include <algorithm>
#include <array>

namespace qd::facility {
namespace {

constexpr auto RO = Access::ReadOnly;
constexpr auto RW = Access::ReadWrite;
constexpr RegType STRING = RegTypeSTRING, ULONG = RegTypeULONG, UINT = RegTypeUINT, UCHAR = RegTypeUCHAR,
                  REGISTER = RegTypeREGISTER;

/// The three fields with which every list begins, on its first three arrays.
constexpr Field name(u8 first)
{
    return {"Name", first, 0, at::name, STRING, RW, Rule::Name};
}
// Id and Type follow the name on the next two arrays and are read-only registers: with first =
// 110, Name is on 110, Id on 111 and Type on 112.
constexpr Field id(u8 first)
{
    return {"Id", static_cast<u8>(first + 1), 0, at::id, ULONG, RO, Rule::Plain};
}
constexpr Field type(u8 first)
{
    return {"Type", static_cast<u8>(first + 2), 0, at::kind, UCHAR, RO, Rule::Plain};
}
// The index is fixed at 0, so node n is register array.n, and the field can be written. A
// read-only field needs its row spelled out, as in id and type.
constexpr Field field(std::string_view element, u8 array, u16 offset, RegType type, Rule rule = Rule::Plain)
{
    return {element, array, 0, offset, type, RW, rule};
}

/// Tank devices, transmitter devices and alarms: the device's app, its number among the app's, and the common rest.
constexpr std::array<Field, 8> deviceTable(u8 first, std::string_view number)
{
    // Uses eight consecutive arrays: first = 148 covers 148 to 155, and the next device table
    // starts at 156. A ninth field would need an array elsewhere, or it would run into the
    // following kind.
    return {name(first),
            id(first),
            type(first),
            field("Parent", static_cast<u8>(first + 3), at::parent, STRING, Rule::Parent),
            field("AppSlot", static_cast<u8>(first + 4), at::deviceSlot, UCHAR),
            field(number, static_cast<u8>(first + 5), at::deviceNumber, UCHAR),
            field("AssocAppSlot", static_cast<u8>(first + 6), at::deviceAssocSlot, UCHAR),
            field("Icon", static_cast<u8>(first + 7), at::deviceIcon, UINT)};
}

// clang-format off
constexpr Field facilityTable[] = {
    {"AppName", 100, 0, 0, STRING, RW, Rule::AsGiven},
    {"Name", 100, 1, 0, STRING, RW, Rule::Name},
    {"Id", 104, 0, 0, ULONG, RO, Rule::Plain},
    {"Type", 101, 1, 0, UCHAR, RO, Rule::Plain},
    {"Parent", 100, 2, 0, STRING, RW, Rule::Parent},
    {"Icon", 105, 0, 0, UINT, RW, Rule::Plain},
    {"Enable", 101, 0, 0, UCHAR, RW, Rule::Plain},
    {"NumSubFacilities", 105, 1, 0, UINT, RW, Rule::Plain},
    {"NumStations", 105, 2, 0, UINT, RW, Rule::Plain},
    {"NumApplications", 105, 3, 0, UINT, RW, Rule::Plain},
    {"NumTrendFiles", 105, 4, 0, UINT, RW, Rule::Plain},
    {"NumDataPoints", 105, 5, 0, UINT, RW, Rule::Plain},
    {"NumTankDevices", 105, 6, 0, UINT, RW, Rule::Plain},
    {"NumJmtDevices", 105, 7, 0, UINT, RW, Rule::Plain},
    {"NumAlarms", 105, 8, 0, UINT, RW, Rule::Plain},
    {"NumUrls", 105, 9, 0, UINT, RW, Rule::Plain},
    {"NumXmlPages", 105, 10, 0, UINT, RW, Rule::Plain},
};

constexpr Field subFacilityTable[] = {
    name(110), id(110), type(110),
    field("Parent", 113, at::parent, STRING, Rule::Parent),
    field("Icon", 114, at::nodeIcon, UINT),
};
// The plunger fields sit on arrays 189 and 190 because 120, the next after Icon, already carries
// the application names. An array number may belong to one list only, since findListField stops at
// the first match.
constexpr Field stationTable[] = {
    name(115), id(115), type(115),
    field("Parent", 118, at::parent, STRING, Rule::Parent),
    field("Icon", 119, at::nodeIcon, UINT),
    field("FirstPlungerState", 189, at::plungerState, STRING, Rule::Trimmed),
    field("FirstPlungerTubeSlot", 190, at::plungerTubeSlot, UCHAR),
};
constexpr Field applicationTable[] = {
    name(120), id(120), type(120),
    field("Parent", 123, at::parent, STRING, Rule::Parent),
    field("AppSlot", 124, at::appSlot, UCHAR, Rule::AppSlot),
    field("AssocAppSlot", 125, at::appAssocSlot, UCHAR),
    field("Icon", 126, at::appIcon, UINT),
    field("AppType", 188, at::appType, UCHAR),
    field("Attribute1", 197, at::appAttribute1, ULONG),
};
// This kind has no parent. Its slot lies at offset 70, where the other records keep the parent
// text, so reading at::parent from such a record would give slot, type and attribute bytes.
constexpr Field unassociatedTable[] = {
    name(191), id(191), type(191),
    field("AppSlot", 194, at::loneSlot, UCHAR),
    field("AppType", 195, at::loneType, UCHAR),
    field("Attribute1", 196, at::loneAttribute1, ULONG),
};
constexpr Field trendFileTable[] = {
    name(127), id(127), type(127),
    field("Parent", 130, at::parent, STRING, Rule::Parent),
    field("FileName", 131, at::linkText, STRING, Rule::Trimmed),
    field("AssocAppSlot", 132, at::linkAssocSlot, UCHAR),
    field("Icon", 133, at::linkIcon, UINT),
};
// The four attributes lie 4 bytes apart at 148, 152, 156 and 160 and end at 164, where the units
// text begins. Fields are listed in another order than their offsets, which is harmless because
// each row carries its own.
constexpr Field dataPointTable[] = {
    name(134), id(134), type(134),
    field("Parent", 137, at::parent, STRING, Rule::Parent),
    field("Register", 138, at::pointRegister, REGISTER),
    field("Units", 187, at::pointUnits, STRING, Rule::Trimmed),
    field("AssocAppSlot", 139, at::pointAssocSlot, UCHAR),
    field("XLocation", 140, at::pointX, UINT),
    field("YLocation", 141, at::pointY, UINT),
    field("Icon", 142, at::pointIcon, UINT),
    field("DataPointType", 143, at::pointType, UINT),
    field("Attribute1", 144, at::pointAttributes, ULONG),
    field("Attribute2", 145, at::pointAttributes + 4, ULONG),
    field("Attribute3", 146, at::pointAttributes + 8, ULONG),
    field("Attribute4", 147, at::pointAttributes + 12, ULONG),
};
constexpr auto tankTable = deviceTable(148, "DeviceNum");
constexpr auto jmtTable = deviceTable(156, "DeviceNum");
constexpr auto alarmTable = deviceTable(164, "AlarmNum");
constexpr Field urlTable[] = {
    name(172), id(172), type(172),
    field("Parent", 175, at::parent, STRING, Rule::Parent),
    field("IpAddress", 176, at::linkText, STRING, Rule::AsGiven),
    field("AssocAppSlot", 177, at::linkAssocSlot, UCHAR),
    field("Icon", 178, at::linkIcon, UINT),
};
constexpr Field xmlPageTable[] = {
    name(179), id(179), type(179),
    field("Parent", 182, at::parent, STRING, Rule::Parent),
    field("FileName", 183, at::linkText, STRING, Rule::Trimmed),
    field("AssocAppSlot", 184, at::linkAssocSlot, UCHAR),
    field("Icon", 185, at::linkIcon, UINT),
};

// The record size must reach the end of the last field: for a data point, units at 164 plus 65
// bytes gives 229. The two numbers after the flag are the count slot and the time slot. They index
// arrays in the saved configuration and differ for some kinds (a tank device has 6 and 7), so
// neither can be derived from the kind, and each slot may be used once.
constexpr ListInfo listTable[listCount] = {
    {Kind::SubFacility, "SubFacility", "Subfacility.cfg", 137, "[SubFacility]", false, 0, 0, subFacilityTable},
    {Kind::Station, "Station", "Station.cfg", 203, "[Station]", false, 3, 1, stationTable},
    {Kind::Application, "Application", "Application.cfg", 144, "[Application]", false, 1, 2, applicationTable},
    {Kind::TrendFile, "TrendFile", "TrendFile.cfg", 203, "[TrendFile]", false, 4, 4, trendFileTable},
    {Kind::DataPoint, "DataPoint", "DataPoint.cfg", 229, "[DataPoint]", false, 5, 5, dataPointTable},
    {Kind::TankDevice, "TankDevice", "TankDevice.cfg", 140, "TankDevice", true, 6, 7, tankTable},
    {Kind::JmtDevice, "JmtDevice", "JmtDevice.cfg", 140, "JmtDevice", true, 7, 6, jmtTable},
    {Kind::Alarm, "Alarm", "Alarms.cfg", 140, "Alarm", true, 8, 8, alarmTable},
    {Kind::Url, "Url", "Url.cfg", 203, "Url", true, 9, 9, urlTable},
    {Kind::XmlPage, "XmlPage", "XmlPage.cfg", 203, "XmlPage", true, 10, 10, xmlPageTable},
    {Kind::UnAssociatedApp, "UnAssociatedApp", "UnAssociatedApp.cfg", 76, "[UnAssociatedApp]", false, 2, 3,
     unassociatedTable},
};
// clang-format on

constexpr bool inKindOrder()
{
    for (u32 list = 0; list < listCount; ++list)
        if (listTable[list].kind != listKind(list))
            return false;
    return true;
}
// listInfo indexes the table by kind without comparing, so a row out of place would silently give
// one kind another's layout. The check makes that a compile error.
static_assert(inKindOrder());

// Leaves out the control characters other than tab, line feed and carriage return, the surrogates,
// and 0xFFFE and 0xFFFF.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

std::vector<Kind> childListsOf(Kind parent)
{
    // The comparisons depend on the order Facility, SubFacility, Station, Application in the enum.
    // A station, for example, skips the first two tests and gets applications, trend files, data
    // points and the five device and link kinds; an application gets trend files and data points
    // alone.
    std::vector<Kind> children;
    if (parent == Kind::Facility)
        children.push_back(Kind::SubFacility);
    if (parent <= Kind::SubFacility)
        children.push_back(Kind::Station);
    if (parent <= Kind::Station)
        children.push_back(Kind::Application);
    children.insert(children.end(), {Kind::TrendFile, Kind::DataPoint});
    if (parent <= Kind::Station)
        children.insert(children.end(), {Kind::TankDevice, Kind::JmtDevice, Kind::Alarm, Kind::Url, Kind::XmlPage});
    return children;
}

const ListInfo& listInfo(Kind kind)
{
    // Kind::Facility has no entry, and its index would wrap around below 0, so it must not be
    // passed here.
    return listTable[listIndex(kind)];
}

std::span<const ListInfo> lists()
{
    return listTable;
}

std::span<const Field> facilityFields()
{
    return facilityTable;
}

const Field* findListField(u32 array, Kind* kind)
{
    // Facility fields are not searched, so array 105 gives null, while 189 gives the station's
    // FirstPlungerState. The kind is written only on a match; after null the caller's variable is
    // unchanged.
    for (const ListInfo& list : listTable)
        if (const auto found = std::ranges::find(list.fields, array, &Field::array); found != list.fields.end()) {
            *kind = list.kind;
            return &*found;
        }
    return nullptr;
}

// A byte that does not begin a well-formed UTF-8 sequence of a character that XML allows stands for itself, and is
// replaced.
std::string xmlSafe(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<u8>(text[i]);
        // The top bits of the lead byte give the sequence length; 0 marks a continuation byte or
        // another byte that cannot lead.
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The length is checked against the remaining text first, so a sequence cut off at the end
        // is never read past it.
        bool good = length != 0 && i + length <= text.size();
        for (size_t k = 1; good && k < length; ++k) {
            const auto next = static_cast<u8>(text[i + k]);
            good = (next >> 6) == 0x2;
            c = (c << 6) | (next & 0x3F);
        }
        // Smallest value that needs each length, which rejects overlong forms. C3 A9 decodes to
        // 0xE9, at least 0x80, and is kept; C0 80 decodes to 0 and is refused.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (good && c >= smallest[length] && isXmlChar(c)) {
            safe.append(text.substr(i, length));
            i += length;
        } else {
            // Only one byte is skipped, so a valid character right after a broken lead byte
            // survives. Each refused byte becomes one "?", which keeps the length of the text.
            // Markup characters such as & and < pass through unchanged.
            safe.push_back('?');
            ++i;
        }
    }
    return safe;
}

} // namespace qd::facility
