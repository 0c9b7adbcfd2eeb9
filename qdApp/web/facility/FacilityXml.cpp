/*
 * Writes the facility and its lists as XML files and reads changed files back into the registers.
 * WriteXml turns a table of fields into one element per field and node; ImportXml finds the same
 * fields again by element name. ImportChangedFiles compares the change times in cfg_ with those
 * last imported, fits each list to the number of nodes in its file and then stores the values. The
 * title ties it together, being the name of the file, of its root element and, with "Node" added,
 * of each node.
 */
#include "framework/Registers.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"
#include "system/SystemRegisters.h"
#include "web/facility/FacilityApp.h"

#include <algorithm>
#include <fmt/core.h>
#include <memory>
#include <pugixml.hpp>

namespace qd {

using namespace facility;

namespace {

// Gives the file Facility.xml, with the root Facility and a single FacilityNode.
constexpr std::string_view facilityTitle = "Facility";

// The text of the Type attribute. The import goes by the type in the field table and does not read
// this attribute.
std::string_view typeName(RegType type)
{
    switch (type) {
    case RegTypeBOOL: return "RegTypeBOOL";
    case RegTypeSCHAR: return "RegTypeSCHAR";
    case RegTypeUCHAR: return "RegTypeUCHAR";
    case RegTypeSINT: return "RegTypeSINT";
    case RegTypeUINT: return "RegTypeUINT";
    case RegTypeSLONG: return "RegTypeSLONG";
    case RegTypeULONG: return "RegTypeULONG";
    case RegTypeFLOAT: return "RegTypeFLOAT";
    case RegTypeSTRING: return "RegTypeSTRING";
    case RegTypeREGISTER: return "RegTypeREGISTER";
    case RegTypeSINT64: return "RegTypeSINT64";
    case RegTypeUINT64: return "RegTypeUINT64";
    case RegTypeDOUBLE: return "RegTypeDOUBLE";
    case RegTypeLONGTIME: return "RegTypeLONGTIME";
    default: return "RegTypeInvalid";
    }
}

std::string_view accessName(Access access)
{
    // Indexed by the number of the Access value, so the order must follow that type: 1 gives "RO",
    // 3 gives "RW".
    constexpr std::string_view names[] = {"?", "RO", "WO", "RW"};
    return names[static_cast<u8>(access)];
}

std::string xmlFileOf(std::string_view title)
{
    return fmt::format("{}.xml", title);
}

// Collects the document in memory; pugixml may hand it over in several pieces, so each is
// appended.
struct TextWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

/// False for a number that a byte cannot hold, such as a slot beyond the table or below 0: cut to its low byte it
/// would name another app.
bool fitsItsRegister(RegType type, const char* text, unsigned long number)
{
    constexpr unsigned long largestByte = 0xFF;
    // The sign is looked for in the text because %lu accepts a minus and wraps the number: where
    // unsigned long has 32 bits, -4294967295 reads as 1 and would pass the size test.
    return type != RegTypeUCHAR || (number <= largestByte && trimLeft(text).find('-') != 0);
}

/// The value of an element's text in a register's layout; nothing when it is no such value.
std::optional<RegValueBuffer> parseValue(RegType type, const char* text)
{
    RegValueBuffer value{};
    switch (type) {
    // Text cannot fail, so an empty element stores an empty text, while an empty number is refused
    // below.
    case RegTypeSTRING: store(value, FixedText<textSize>(text)); return value;
    case RegTypeREGISTER: {
        const auto address = parseDottedAddress(text);
        if (!address)
            return std::nullopt;
        store(value, *address);
        return value;
    }
    case RegTypeFLOAT: {
        float number = 0;
        // A number at the front is enough: "3.5 abc" gives 3.5, and the rest is ignored.
        if (std::sscanf(text, "%f", &number) != 1)
            return std::nullopt;
        store(value, number);
        return value;
    }
    default: {
        unsigned long number = 0;
        if (std::sscanf(text, "%lu", &number) != 1 || !fitsItsRegister(type, text, number))
            return std::nullopt;
        // A negative number for a signed register survives this: -5 wraps to 0xFFFFFFFB in its low
        // 32 bits, which reads as -5 again.
        store(value, static_cast<u32>(number));
        return value;
    }
    }
}

} // namespace

std::string CfacilityApp::FormatValue(const Field& field, u32 node)
{
    RegValueBuffer value{};
    // A field's index is that of node 0, and node n lies n further on. A register that gives no
    // bytes shows as an empty element.
    if (ReadField(field.array, field.index + node, value) == 0)
        return "";
    switch (field.type) {
    case RegTypeBOOL:
    case RegTypeSCHAR:
    case RegTypeUCHAR: return std::to_string(value[0]);
    case RegTypeSINT: return std::to_string(load<s16>(value));
    case RegTypeUINT: return std::to_string(load<u16>(value));
    case RegTypeSLONG: return std::to_string(load<s32>(value));
    case RegTypeULONG: return std::to_string(load<u32>(value));
    // Six significant digits: 1234567 is written as 1.23457e+06.
    case RegTypeFLOAT: return fmt::format("{:g}", load<float>(value));
    case RegTypeSTRING: return xmlSafe(textIn(value));
    case RegTypeREGISTER: {
        const auto address = load<RegAddr>(value);
        return fmt::format("{}.{}.{}", address.app, address.array, u32{address.index});
    }
    default: return "";
    }
}

// Each element names the register that it shows, its type and whether a page may change it.
void CfacilityApp::WriteXml(std::span<const Field> fields, u32 nodes, std::string_view title)
{
    // Keeps a file from being written again while the files are being removed.
    if (FilesAreBeingRemoved())
        return;
    pugi::xml_document document;
    // pugixml takes zero-terminated names, which a string_view does not promise, hence the copies
    // into strings here and below.
    const std::string rootName(title);
    pugi::xml_node root = document.append_child(rootName.c_str());
    root.append_attribute("Partnum") = GetPartNumber().c_str();
    root.append_attribute(" AppId") = fmt::format("{}-{}", static_cast<u8>(GetType()), GetVersion()).c_str();
    root.append_attribute(" AppSlot") = std::to_string(Slot()).c_str();
    root.append_attribute(" Date") = xmlSafe(regString(SystemRegister::dateAndTimeText)).c_str();
    const std::string nodeName = rootName + "Node";
    for (u32 n = 0; n < nodes; ++n) {
        pugi::xml_node node = root.append_child(nodeName.c_str());
        for (const Field& field : fields) {
            pugi::xml_node element = node.append_child(std::string(field.element).c_str());
            element.text() = FormatValue(field, n).c_str();
            element.append_attribute("Type") = std::string(typeName(field.type)).c_str();
            // The register of this very node: a field at 115.0 shows as 115.2 in the third node.
            element.append_attribute("Register") = fmt::format("{}.{}", field.array, field.index + n).c_str();
            element.append_attribute("Access") = std::string(accessName(field.access)).c_str();
        }
    }
    // The text is complete in memory before the file is touched.
    TextWriter writer;
    document.save(writer, "\t", pugi::format_indent);
    fileReplace(MakeAppPath(xmlFileOf(title)), bytesOfText(writer.text));
}

void CfacilityApp::WriteListXml(Kind kind)
{
    const ListInfo& list = listInfo(kind);
    WriteXml(list.fields, Count(kind), list.title);
}

void CfacilityApp::WriteFacilityXml()
{
    WriteXml(facilityFields(), 1, facilityTitle);
}

namespace {

/// The file's nodes, when it loads and is of that kind.
std::unique_ptr<pugi::xml_document> loadXml(const std::string& path, std::string_view title)
{
    // The root's name is checked against the title, so a file of another list under this name is
    // not read as this one. load_buffer works on its own copy, so the content may go when this
    // returns; nodes, however, live no longer than the document they came from.
    const auto content = fileReadAll(path);
    if (!content)
        return nullptr;
    auto document = std::make_unique<pugi::xml_document>();
    if (!document->load_buffer(content->data(), content->size()) ||
        std::string_view(document->document_element().name()) != title)
        return nullptr;
    return document;
}

} // namespace

// The file's own Access attributes decide what is written. A value that its register refuses is skipped.
bool CfacilityApp::ImportXml(std::span<const Field> fields, std::string_view title)
{
    const auto document = loadXml(MakeAppPath(xmlFileOf(title)), title);
    if (!document)
        return false;
    // Counts elements only, so a comment or stray text between two nodes does not shift the
    // registers of those after it.
    u32 n = 0;
    for (const pugi::xml_node node : document->document_element().children()) {
        if (node.type() != pugi::node_element)
            continue;
        for (const pugi::xml_node element : node.children()) {
            // Fields are matched by name, so their order in the file is free and unknown elements
            // are passed over.
            const auto field = std::ranges::find(fields, std::string_view(element.name()), &Field::element);
            if (field == fields.end())
                continue;
            // A missing attribute reads as empty text, so such an element is not written either.
            const std::string_view access = element.attribute("Access").value();
            if (access != "RW" && access != "WO")
                continue;
            if (const auto value = parseValue(field->type, element.text().get())) {
                // The facility's name is left alone when it is already the app's own.
                if (field->array == 100 && field->index == 0 && textIn(*value) == GetName())
                    continue;
                WriteField(field->array, field->index + n, *value, Mark::No);
            }
        }
        ++n;
    }
    return true;
}

std::optional<u32> CfacilityApp::CountXmlNodes(std::string_view title)
{
    const auto document = loadXml(MakeAppPath(xmlFileOf(title)), title);
    // No value means that the file cannot be used; 0 means a good file without nodes, for which
    // the list is emptied.
    if (!document)
        return std::nullopt;
    const std::string nodeName = std::string(title) + "Node";
    u32 count = 0;
    // The cast marks the loop variable as used; only the count matters.
    for (const pugi::xml_node node : document->document_element().children(nodeName.c_str()))
        (void)node, ++count;
    return count;
}

// A file that does not load, or is of another kind, changes nothing, and is not tried again until it changes.
void CfacilityApp::ImportChangedFiles()
{
    bool imported = false;
    // A time of 0 means that no change was noted. The times are compared for being different, not
    // later, so a clock set back does not hide a change.
    if (cfg_.facilityChanged != 0 && cfg_.facilityChanged != cfg_.facilityImported) {
        imported |= ImportXml(facilityFields(), facilityTitle);
        cfg_.facilityImported = cfg_.facilityChanged;
    }
    for (const Kind kind :
         {Kind::SubFacility, Kind::Station, Kind::Application, Kind::UnAssociatedApp, Kind::TrendFile, Kind::DataPoint,
          Kind::TankDevice, Kind::JmtDevice, Kind::Alarm, Kind::Url, Kind::XmlPage}) {
        const ListInfo& list = listInfo(kind);
        if (cfg_.changed[list.timeSlot] == 0 || cfg_.changed[list.timeSlot] == cfg_.imported[list.timeSlot])
            continue;
        // Noted before the file is opened, so that the early way out below also counts as done.
        cfg_.imported[list.timeSlot] = cfg_.changed[list.timeSlot];
        imported = true;
        const auto nodes = CountXmlNodes(list.title);
        if (!nodes)
            continue;
        // The size comes first, so that the nodes of a longer file have registers to go to. A
        // count above maxNodes leaves the size as it is, and the import still runs.
        if (*nodes != Count(kind) && *nodes <= maxNodes)
            ResizeList(kind, static_cast<u16>(*nodes), false);
        ImportXml(list.fields, list.title);
        WriteList(kind, false);
    }
    // One mark after the loop covers all the lists.
    if (imported)
        MarkCfg();
}

std::string CfacilityApp::XmlChangeTimes()
{
    const AppLock lock(*this);
    // Each number ends with "~", the last one too: saved at 50 with lists written at 7 and 9
    // begins "50~7~9~". A reader must rely on the position, as no list is named.
    std::string text = fmt::format("{}~", static_cast<s32>(cfg_.saved));
    for (u32 list = 0; list < listCount; ++list)
        text += fmt::format("{}~", static_cast<s32>(cfg_.written[list]));
    return text;
}

} // namespace qd
