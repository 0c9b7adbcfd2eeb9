#pragma once

#include "framework/CfgHeaders.h"
#include "framework/RegisterTypes.h"

#include <span>
#include <vector>

/// \file
/// The facility model's node kinds, record layouts and field tables. Every field of a node is a register of the
/// facility app and an element of its kind's XML file; one table per kind serves the registers, the files and the
/// rebuild alike.

namespace qd::facility {

enum class Kind : u8 {
    Facility,
    SubFacility,
    Station,
    Application,
    TrendFile,
    DataPoint,
    TankDevice,
    JmtDevice,
    Alarm,
    Url,
    XmlPage,
    UnAssociatedApp,
};

/// The lists, kinds 1 to 11.
constexpr u32 listCount = 11;
constexpr u32 textSize = 65;
constexpr u32 maxTextLength = textSize - 1;
/// More nodes of a kind than this are refused: a count is a register that anyone may write.
constexpr u16 maxNodes = 1000;

constexpr u32 listIndex(Kind kind)
{
    return static_cast<u32>(kind) - 1;
}
constexpr Kind listKind(u32 list)
{
    return static_cast<Kind>(list + 1);
}

/// Offsets within a record. Every record starts with the name, its position and its kind.
namespace at {
constexpr u32 name = 0, id = 65, kind = 69, parent = 70;
// Sub-facility and station
constexpr u32 nodeIcon = 135, plungerState = 137, plungerTubeSlot = 202;
// Application
constexpr u32 appSlot = 135, appAssocSlot = 136, appIcon = 137, appType = 139, appAttribute1 = 140;
// Unassociated app
constexpr u32 loneSlot = 70, loneType = 71, loneAttribute1 = 72;
// Trend file, URL and XML page
constexpr u32 linkText = 135, linkAssocSlot = 200, linkIcon = 201;
// Data point
constexpr u32 pointRegister = 135, pointAssocSlot = 139, pointX = 140, pointY = 142, pointIcon = 144, pointType = 146,
              pointAttributes = 148, pointUnits = 164;
// Tank device, transmitter device and alarm
constexpr u32 deviceSlot = 135, deviceNumber = 136, deviceAssocSlot = 137, deviceIcon = 138;
} // namespace at

/// What a write of a field does besides storing it.
enum class Rule : u8 {
    Plain,   ///< stored with the width of its type
    Name,    ///< trimmed, and unique as the name rules say
    Parent,  ///< trimmed, and the name of a node that may be the parent
    Trimmed, ///< a text, trimmed
    AsGiven, ///< a text, as given
    AppSlot, ///< an application's slot, which brings its type with it
};

enum class Access : u8 { Unknown, ReadOnly, WriteOnly, ReadWrite };

/// One field: an element of the XML file and a register of the app, array.(index + n) for node n.
struct Field {
    std::string_view element;
    u8 array;
    u16 index;
    u16 offset;
    RegType type;
    Access access;
    Rule rule;
};

constexpr u32 widthOf(RegType type)
{
    switch (type) {
    case RegTypeSTRING: return textSize;
    case RegTypeULONG:
    case RegTypeREGISTER:
    case RegTypeFLOAT: return 4;
    case RegTypeUINT: return 2;
    default: return 1;
    }
}

/// One kind of list.
struct ListInfo {
    Kind kind;
    std::string_view title;      ///< the XML root element; the file is title + ".xml", a node title + "Node"
    std::string_view recordFile; ///< in the app's directory
    u16 recordSize;
    std::string_view defaultName; ///< with " %d" numbered from 1 when `numbered`
    bool numbered;
    u8 countSlot; ///< of the count among `FacilityCfg::counts`
    u8 timeSlot;  ///< of the times among the changed, imported and written times
    std::span<const Field> fields;
};

const ListInfo& listInfo(Kind kind);
std::span<const ListInfo> lists();
/// The facility node's own file.
std::span<const Field> facilityFields();
/// Of a list's field by its array; null for an array that is no list field.
const Field* findListField(u32 array, Kind* kind);

/// The lists whose Parent fields may name a node of that kind.
std::vector<Kind> childListsOf(Kind parent);

/// "\facility.cfg", behind its `CfgHeader3`.
struct [[gnu::packed]] FacilityCfg {
    FixedText<32> appName;
    FixedText<32> station;
    u8 reserved1;
    FixedText<textSize> name;
    u8 reserved2[2];
    u32 id;
    u8 type;
    u8 reserved3;
    FixedText<textSize> parent;
    u8 reserved4;
    u16 icon;
    u8 enable;
    u8 reserved5;
    u16 counts[listCount]; ///< by `ListInfo::countSlot`
    u8 reserved6[2];
    u32 changed[listCount]; ///< by `ListInfo::timeSlot`
    u32 imported[listCount];
    u32 written[listCount];
    u32 facilityChanged;
    u32 facilityImported;
    u32 saved;
};
static_assert(sizeof(FacilityCfg) == 376);
static_assert(offsetof(FacilityCfg, name) == 65 && offsetof(FacilityCfg, id) == 132 &&
              offsetof(FacilityCfg, parent) == 138 && offsetof(FacilityCfg, icon) == 204);
static_assert(offsetof(FacilityCfg, counts) == 208 && offsetof(FacilityCfg, changed) == 232 &&
              offsetof(FacilityCfg, written) == 320 && offsetof(FacilityCfg, saved) == 372);

/// Whatever a text holds that XML 1.0 cannot carry becomes "?".
std::string xmlSafe(std::string_view text);

} // namespace qd::facility
