#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "qdCommon/Text.h"
#include "web/facility/FacilityApp.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {

using namespace facility;

namespace {

constexpr u32 facilityNames = 100, facilityBytes = 101, facilityTimes = 104, facilityNumbers = 105;
constexpr u32 addNode = 186;
/// 105.1 to 105.10 set the counts of kinds 1 to 10, 105.11 to 105.20 delete from them.
constexpr u32 firstCount = 1, firstDelete = 11, firstChangedTime = 1, firstWrittenTime = 11;
constexpr u32 facilityChangedTime = 21, facilitySaveTime = 22;
constexpr u32 rebuild = 2;
constexpr u32 countAnswer = 2, slotAnswer = 1;

/// Arrays that are declared with a type and hold nothing.
constexpr u32 emptyWords = 0, emptyAddresses = 102, emptyFloats = 103;

std::optional<Kind> kindOfCommand(u32 index, u32 first)
{
    if (index < first || index >= first + 10)
        return std::nullopt;
    return static_cast<Kind>(index - first + 1);
}

/// A text of a write: nothing when it would not fit a field.
std::optional<std::string_view> textOf(ConstBytes from)
{
    const std::string_view text = textIn(from);
    return text.size() <= maxTextLength ? std::optional(text) : std::nullopt;
}

u32 give(Bytes to, ConstBytes value)
{
    const size_t size = std::min(to.size(), value.size());
    std::copy_n(value.begin(), size, to.begin());
    return static_cast<u32>(size);
}

template <class T>
u32 giveValue(Bytes to, const T& value)
{
    return give(to, bytesOf(value));
}

u32 giveText(Bytes to, std::string_view text)
{
    return giveValue(to, FixedText<textSize>(text));
}

} // namespace

template <class T>
RegisterArray CfacilityApp::FieldArray(u32 number, std::string name)
{
    const auto read = [number](CfacilityApp& app, u32 index, Bytes to) { return app.ReadField(number, index, to); };
    const auto write = [number](CfacilityApp& app, u32 index, ConstBytes from) {
        return app.WriteField(number, index, from, Mark::Yes);
    };
    return registerColumn<T>(number, anyReg(std::move(name)).readsBytes(read).writesBytes(write));
}

const RegisterMap& CfacilityApp::Registers() const
{
    static const RegisterMap map(CqdApp::Registers(), FacilityArrays());
    return map;
}

std::vector<RegisterArray> CfacilityApp::FacilityArrays()
{
    std::vector<RegisterArray> arrays;
    const auto empty = [&]<class T>(u32 number, T) {
        arrays.push_back(registerColumn<T>(number, anyReg("Not used")
                                                       .readsBytes([](CfacilityApp&, Bytes) { return 0; })
                                                       .writesBytes([](CfacilityApp&, ConstBytes) { return 0; })));
    };
    empty(emptyWords, u16{});
    empty(emptyAddresses, RegAddr{});
    empty(emptyFloats, float{});
    arrays.push_back(FieldArray<RegText>(facilityNames, "Facility: 0 app name, 1 name, 2 parent"));
    arrays.push_back(FieldArray<u8>(facilityBytes, "Facility: 0 enable, 1 type; 2 not 0 rebuilds the model"));
    arrays.push_back(FieldArray<u32>(facilityTimes, "Facility: 0 id; 1-10 changed, 11-20 written times of the lists; "
                                                    "21 changed time of its file, 22 save time"));
    arrays.push_back(FieldArray<u16>(facilityNumbers, "Facility: 0 icon; 1-10 node counts; 11-20 delete the node"));
    arrays.push_back(FieldArray<u32>(addNode, "Adds a node of kind n"));
    for (const ListInfo& list : lists())
        for (const Field& field : list.fields) {
            std::string name = fmt::format("{} {} of node n", list.title, field.element);
            switch (field.type) {
            case RegTypeSTRING: arrays.push_back(FieldArray<RegText>(field.array, std::move(name))); break;
            case RegTypeULONG: arrays.push_back(FieldArray<u32>(field.array, std::move(name))); break;
            case RegTypeUINT: arrays.push_back(FieldArray<u16>(field.array, std::move(name))); break;
            case RegTypeREGISTER: arrays.push_back(FieldArray<RegAddr>(field.array, std::move(name))); break;
            default: arrays.push_back(FieldArray<u8>(field.array, std::move(name))); break;
            }
        }
    return arrays;
}

u32 CfacilityApp::ReadField(u32 array, u32 index, Bytes to)
{
    if (array >= facilityNames && array <= facilityNumbers)
        return ReadFacilityField(array, index, to);
    Kind kind;
    const Field* const field = findListField(array, &kind);
    if (!field || index >= Count(kind))
        return 0;
    return give(to, RecordBytes(kind, index).subspan(field->offset, widthOf(field->type)));
}

u32 CfacilityApp::ReadFacilityField(u32 array, u32 index, Bytes to)
{
    switch (array) {
    case facilityNames:
        switch (index) {
        case 0: return giveText(to, GetName());
        case 1: return giveText(to, cfg_.name);
        case 2: return giveText(to, cfg_.parent);
        }
        return 0;
    case facilityBytes:
        switch (index) {
        case 0: return giveValue(to, cfg_.enable);
        case 1: return giveValue(to, cfg_.type);
        case rebuild: return giveValue(to, u8{0});
        }
        return 0;
    case facilityTimes:
        if (index == 0)
            return giveValue(to, cfg_.id);
        if (const auto kind = kindOfCommand(index, firstChangedTime))
            return giveValue(to, cfg_.changed[listInfo(*kind).timeSlot]);
        if (const auto kind = kindOfCommand(index, firstWrittenTime))
            return giveValue(to, cfg_.written[listInfo(*kind).timeSlot]);
        if (index == facilityChangedTime)
            return giveValue(to, cfg_.facilityChanged);
        if (index == facilitySaveTime)
            return giveValue(to, cfg_.saved);
        return 0;
    case facilityNumbers:
        if (index == 0)
            return giveValue(to, cfg_.icon);
        if (const auto kind = kindOfCommand(index, firstCount))
            return giveValue(to, Count(*kind));
        return 0;
    }
    return 0;
}

u32 CfacilityApp::WriteField(u32 array, u32 index, ConstBytes from, Mark mark)
{
    if (array >= facilityNames && array <= facilityNumbers)
        return WriteFacilityField(array, index, from, mark);
    if (array == addNode) {
        const auto kind = kindOfCommand(index, 1);
        return kind && AddNode(*kind) ? countAnswer : 0;
    }
    Kind kind;
    const Field* const field = findListField(array, &kind);
    if (!field || index >= Count(kind))
        return 0;
    return WriteListField(kind, *field, index, from, mark);
}

u32 CfacilityApp::WriteFacilityField(u32 array, u32 index, ConstBytes from, Mark mark)
{
    const auto marked = [&](u32 taken) {
        if (mark == Mark::Yes && taken != 0)
            MarkCfg();
        return taken;
    };
    switch (array) {
    case facilityNames: {
        const auto text = textOf(from);
        if (!text)
            return 0;
        if (index == 0)
            return marked(SetName(*text) ? static_cast<u32>(textSize) : 0);
        if (index != 1)
            return 0;
        const std::string name(trim(*text, " "));
        if (NameInUse(Kind::Facility, name, 0))
            return 0;
        const std::string old(cfg_.name);
        cfg_.name = name;
        RenameParentRefs(Kind::Facility, old, name);
        return marked(textSize);
    }
    case facilityBytes:
        if (index == 0)
            return marked(static_cast<u32>(store(writableBytesOf(cfg_.enable), load<u8>(from))));
        if (index == rebuild && load<u8>(from) != 0) {
            RebuildRequested();
            return 1;
        }
        return 0;
    case facilityTimes: {
        const u32 value = load<u32>(from);
        if (index == 0)
            return marked((cfg_.id = value, 4));
        if (const auto kind = kindOfCommand(index, firstChangedTime))
            return cfg_.changed[listInfo(*kind).timeSlot] = value, 4;
        if (const auto kind = kindOfCommand(index, firstWrittenTime))
            return cfg_.written[listInfo(*kind).timeSlot] = value, 4;
        if (index == facilityChangedTime)
            return cfg_.facilityChanged = value, 4;
        if (index == facilitySaveTime)
            return cfg_.saved = value, 4;
        return 0;
    }
    case facilityNumbers: {
        const u16 value = load<u16>(from);
        if (index == 0)
            return marked((cfg_.icon = value, 2));
        if (const auto kind = kindOfCommand(index, firstCount))
            return SetCountCommand(*kind, value, mark);
        if (const auto kind = kindOfCommand(index, firstDelete))
            return DeleteCommand(*kind, value);
        return 0;
    }
    }
    return 0;
}

u32 CfacilityApp::WriteListField(Kind kind, const Field& field, u32 index, ConstBytes from, Mark mark)
{
    const auto marked = [&](u32 taken) {
        if (mark == Mark::Yes && taken != 0)
            MarkList(kind);
        return taken;
    };
    if (field.type == RegTypeSTRING) {
        const auto text = textOf(from);
        if (!text)
            return 0;
        switch (field.rule) {
        case Rule::Name: return WriteName(kind, index, *text, mark);
        case Rule::Parent: return WriteParent(kind, index, *text, mark);
        case Rule::Trimmed: SetText(kind, index, field.offset, trim(*text, " ")); return marked(textSize);
        default: SetText(kind, index, field.offset, *text); return marked(textSize);
        }
    }
    const u32 width = widthOf(field.type);
    if (from.size() < width)
        return 0;
    std::copy_n(from.begin(), width, RecordBytes(kind, index).begin() + field.offset);
    if (field.rule != Rule::AppSlot)
        return marked(width);

    // An application's slot brings the app's type, and takes the app off the unassociated list once it is placed.
    const u8 slot = from[0];
    const AppType type = getAppType(slot);
    Set<u8>(kind, index, at::appType, static_cast<u8>(type));
    if (type == AppType::TankGauge)
        Set<u8>(kind, index, at::appAttribute1, static_cast<u8>(regU16(TankRegister::tankCount.in(slot))));
    if (!Text(kind, index, at::parent).empty())
        if (const auto lone = FindBySlot(Kind::UnAssociatedApp, slot))
            DeleteNode(Kind::UnAssociatedApp, *lone + 1);
    marked(1);
    return slotAnswer;
}

u32 CfacilityApp::WriteName(Kind kind, u32 index, std::string_view name, Mark mark)
{
    const std::string trimmed(trim(name, " "));
    const std::string old(NameOf(kind, index));
    if (kind == Kind::UnAssociatedApp) {
        if (FindNodeByName(trimmed))
            return 0;
    } else if (kind == Kind::Application || webBatches_ == 0) {
        if (NameInUse(kind, trimmed, index))
            return 0;
    } else if (old != trimmed && std::ranges::none_of(renames_, [&](const PendingRename& rename) {
                   return rename.kind == kind && rename.index == index;
               })) {
        renames_.push_back({kind, index, old});
    }
    SetText(kind, index, at::name, trimmed);
    if (mark == Mark::Yes)
        MarkList(kind);
    if (webBatches_ == 0 && (kind == Kind::SubFacility || kind == Kind::Station))
        RenameParentRefs(kind, old, trimmed);
    return textSize;
}

u32 CfacilityApp::WriteParent(Kind kind, u32 index, std::string_view parent, Mark mark)
{
    std::string trimmed(trim(parent, " "));
    const bool free = kind == Kind::SubFacility || kind == Kind::Station || kind == Kind::Application ||
                      kind == Kind::TrendFile || kind == Kind::DataPoint;
    const bool valid =
        kind == Kind::TrendFile || kind == Kind::DataPoint ? IsValidParent(parent, kind) : IsValidParent(trimmed, kind);
    if (free ? !trimmed.empty() && !valid : !valid)
        return 0;
    SetText(kind, index, at::parent, trimmed);
    if (mark == Mark::Yes)
        MarkList(kind);
    if (kind == Kind::Application) {
        const u8 slot = Get<u8>(kind, index, at::appSlot);
        const auto lone = FindBySlot(Kind::UnAssociatedApp, slot);
        if (trimmed.empty() && !lone) {
            const AppEntry app{slot, static_cast<AppType>(Get<u8>(kind, index, at::appType)),
                               std::string(NameOf(kind, index)), "", Get<u8>(kind, index, at::appAttribute1)};
            ListAppAsUnassociated(app);
        } else if (!trimmed.empty() && lone) {
            DeleteNode(Kind::UnAssociatedApp, *lone + 1);
        }
    }
    return textSize;
}

// Nodes beyond a shrunk count take their children's references with them.
u32 CfacilityApp::SetCountCommand(Kind kind, u16 count, Mark mark)
{
    const u16 before = Count(kind);
    if (count == before)
        return countAnswer;
    if (count > maxNodes)
        return 0;
    for (u32 i = count; i < before; ++i) {
        if (kind == Kind::SubFacility || kind == Kind::Station)
            OrphanChildren(std::string(NameOf(kind, i)), kind);
        const u8 slot = Get<u8>(kind, i, at::appSlot);
        if (kind == Kind::Application && slot >= 1 && slot <= 254 && !Text(kind, i, at::parent).empty()) {
            const AppEntry app{slot, static_cast<AppType>(Get<u8>(kind, i, at::appType)), std::string(NameOf(kind, i)),
                               "", Get<u8>(kind, i, at::appAttribute1)};
            ListAppAsUnassociated(app);
        }
    }
    std::erase_if(renames_, [&](const PendingRename& rename) { return rename.kind == kind && rename.index >= count; });
    ResizeList(kind, count);
    if (mark == Mark::Yes) {
        MarkCfg();
        MarkList(kind);
    }
    return countAnswer;
}

u32 CfacilityApp::DeleteCommand(Kind kind, u32 position)
{
    if (position == 0 || position > Count(kind))
        return 0;
    const u32 index = position - 1;
    const std::string name(NameOf(kind, index));
    const AppEntry app{Get<u8>(kind, index, at::appSlot), static_cast<AppType>(Get<u8>(kind, index, at::appType)), name,
                       "", Get<u8>(kind, index, at::appAttribute1)};
    const bool wasPlaced = !Text(kind, index, at::parent).empty();
    DeleteNode(kind, position);
    if (kind == Kind::SubFacility || kind == Kind::Station)
        OrphanChildren(name, kind);
    if (kind == Kind::Application && wasPlaced)
        ListAppAsUnassociated(app);
    return countAnswer;
}

void CfacilityApp::RebuildRequested()
{
    std::optional<DeviceView> device;
    {
        const AppUnlock unlock(*this);
        device.emplace(ReadDevice());
    }
    RebuildModel(*device);
}

} // namespace qd
