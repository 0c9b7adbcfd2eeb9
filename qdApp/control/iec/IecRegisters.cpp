#include "control/iec/IecApp.h"

#include "framework/RegisterTable.h"

#include <cstring>

namespace qd {

using namespace iec;

namespace {

using App = CiecApp;

constexpr u32 firstOtherArray = 200;
constexpr u32 firstNameArray = 20;
constexpr u32 firstOtherCount = 200;
constexpr u32 firstCounter = 222;

} // namespace

const RegisterMap& CiecApp::Registers() const
{
    std::vector<RegisterArray> arrays = ValueArrays();
    for (RegisterArray& array : FieldArrays())
        arrays.push_back(std::move(array));
    for (RegisterArray& array : TableArrays())
        arrays.push_back(std::move(array));
    arrays.push_back(StatusArray());
    static const RegisterMap map(std::move(arrays));
    return map;
}

template <class T>
RegisterArray CiecApp::ValueColumn(u32 number, size_t list, bool named, RegType reported)
{
    return registerColumn<T>(number, anyReg(named ? "Variable by register number" : "Variable by place in the map")
                                         .readsBytes([named, list](App& app, u32 element, Bytes to) {
                                             return app.ReadValueOf(named, list, element, to);
                                         })
                                         .writesBytes([named, list](App& app, u32 element, ConstBytes from) {
                                             return app.WriteValueOf(named, list, element, from);
                                         }))
        .reportedAs(reported);
}

std::vector<RegisterArray> CiecApp::ValueArrays()
{
    std::vector<RegisterArray> arrays;
    for (const bool named : {true, false}) {
        const u32 base = named ? 0 : firstOtherArray;
        arrays.push_back(ValueColumn<u8>(base + 0, 0, named, RegTypeBOOL));
        arrays.push_back(ValueColumn<s8>(base + 1, 1, named, RegTypeSCHAR));
        arrays.push_back(ValueColumn<u8>(base + 2, 2, named, RegTypeUCHAR));
        arrays.push_back(ValueColumn<s16>(base + 3, 3, named, RegTypeSINT));
        arrays.push_back(ValueColumn<u16>(base + 4, 4, named, RegTypeUINT));
        arrays.push_back(ValueColumn<s32>(base + 5, 5, named, RegTypeSLONG));
        arrays.push_back(ValueColumn<u32>(base + 6, 6, named, RegTypeULONG));
        arrays.push_back(ValueColumn<s64>(base + 7, 7, named, RegTypeSINT64));
        arrays.push_back(ValueColumn<u64>(base + 8, 8, named, RegTypeUINT64));
        arrays.push_back(ValueColumn<float>(base + 9, 9, named, RegTypeFLOAT));
        arrays.push_back(ValueColumn<double>(base + 10, 10, named, RegTypeDOUBLE));
        arrays.push_back(ValueColumn<RegText>(base + 11, 11, named, RegTypeSTRING));
        arrays.push_back(ValueColumn<u32>(base + 12, 12, named, RegTypeULONG));
        arrays.push_back(ValueColumn<u32>(base + 13, 13, named, RegTypeULONG));
        for (size_t list = 0; list < listCount; ++list) {
            arrays.push_back(registerColumn<RegText>(
                base + firstNameArray + static_cast<u32>(list),
                anyReg("Name of the variable").readOnly().reads([named, list](App& app, u32 element) {
                    const Variable* variable = app.VariableOf(named, list, element);
                    return variable ? std::optional(RegText(variable->nameView())) : std::nullopt;
                })));
        }
    }
    return arrays;
}

// clang-format off
std::vector<RegisterArray> CiecApp::FieldArrays()
{
    const auto field = [](u32 number, std::string name, auto member) {
        using T = std::remove_cvref_t<decltype(std::declval<Variable>().*member)>;
        using Shown = std::conditional_t<sizeof(T) == 1, u8, u32>;
        return registerColumn<Shown>(number, anyReg(std::move(name)).readOnly().reads([member](App& app, u32 position) {
            const Variable* variable = app.VariableAt(position);
            return variable ? std::optional(static_cast<Shown>(variable->*member)) : std::nullopt;
        }));
    };
    return {
        registerColumn<RegText>(240, anyReg("Variable name").readOnly().reads([](App& app, u32 position) {
            const Variable* variable = app.VariableAt(position);
            return variable ? std::optional(RegText(variable->nameView())) : std::nullopt;
        })),
        field(241, "Variable address", &Variable::address),
        field(242, "Variable type", &Variable::type),
        field(243, "Variable size", &Variable::size),
        field(244, "Variable value 1", &Variable::value1),
        field(245, "Variable value 3", &Variable::value3),
        field(246, "Variable register number", &Variable::registerNumber),
        field(247, "Variable value 5", &Variable::value5),
        field(248, "Variable character 8", &Variable::char8),
        field(249, "Variable character 11", &Variable::char11),
        field(250, "Variable character 9", &Variable::char9),
        field(251, "Variable character 7", &Variable::char7),
    };
}

std::vector<RegisterArray> CiecApp::TableArrays()
{
    return {
        registerColumn<RegAddr>(253, anyReg("Register table entry")
            .reads([](App& app, u32 index) {
                return index >= 1 && index <= app.registerTable_.size() ? std::optional(app.registerTable_[index - 1])
                                                                       : std::nullopt;
            })
            .writes([](App& app, u32 index, RegAddr address) {
                if (index < 1 || index > app.registerTable_.size())
                    return false;
                app.registerTable_[index - 1] = address;
                app.settingsChanged_ = true;
                return true;
            })),
        registerArray<RegText>(254, "Texts", {
            reg(0, "Variable map path")
                .reads([](App& app) { return RegText(app.settings_.mapPath.view()); })
                .writes(&App::SetMapPath),
            reg(1, "Runtime version").readOnly().reads([](App& app) { return RegText(app.runtime_->versionText(1)); }),
            reg(2, "Runtime version 2").readOnly().reads([](App& app) { return RegText(app.runtime_->versionText(2)); }),
        }),
    };
}
// clang-format on

RegisterArray CiecApp::StatusArray()
{
    return registerColumn<u32>(255, anyReg("Status and control")
                                        .reads([](App& app, u32 index) { return app.ReadStatus(index); })
                                        .writes(&App::WriteControl));
}

const Variable* CiecApp::VariableOf(bool named, size_t list, u32 element) const
{
    const IndexList& lists = named ? map_.named[list] : map_.other[list];
    const std::optional<u32> position = lists.positionAt(element);
    return position ? VariableAt(*position) : nullptr;
}

const Variable* CiecApp::VariableAt(u32 position) const
{
    return position < map_.variables.size() ? &map_.variables[position] : nullptr;
}

bool CiecApp::ReadVariable(const Variable& variable, Bytes value)
{
    if (connection_ == 0)
        return false;
    if (runtime_->read(connection_, variable.address, static_cast<u8>(variable.type), value)) {
        failures_ = 0;
        Count(VariableRead);
        return true;
    }
    Count(VariableReadLost);
    reconnectRequested_ = true;
    AskForWork();
    return false;
}

bool CiecApp::WriteVariable(const Variable& variable, ConstBytes value)
{
    if (connection_ == 0)
        return false;
    if (runtime_->write(connection_, variable.address, static_cast<u8>(variable.type), value)) {
        failures_ = 0;
        Count(VariableWritten);
        return true;
    }
    Count(VariableWriteLost);
    reconnectRequested_ = true;
    AskForWork();
    return false;
}

u32 CiecApp::ReadValueOf(bool named, size_t list, u32 element, Bytes to)
{
    const Variable* variable = VariableOf(named, list, element);
    const u32 size = valueSizes[list];
    if (!variable || to.size() < size)
        return 0;
    if (list != *listOfType(stringType))
        return ReadVariable(*variable, to.first(size)) ? size : 0;
    // The register shows the characters of the runtime's string: capacity and length stand before them.
    std::array<u8, stringValueSize> value{};
    if (!ReadVariable(*variable, value))
        return 0;
    std::memset(to.data(), 0, size);
    std::memcpy(to.data(), value.data() + 2, value.size() - 2);
    return size;
}

u32 CiecApp::WriteValueOf(bool named, size_t list, u32 element, ConstBytes from)
{
    const Variable* variable = VariableOf(named, list, element);
    const u32 size = valueSizes[list];
    if (!variable || from.size() < size)
        return 0;
    if (list != *listOfType(stringType))
        return WriteVariable(*variable, from.first(size)) ? size : 0;
    std::array<u8, stringValueSize> value{};
    if (!ReadVariable(*variable, value))
        return 0;
    // 65 bytes hold the capacity, the length and 63 characters; the length never claims more than that.
    constexpr size_t room = stringValueSize - 2;
    const char* const text = reinterpret_cast<const char*>(from.data());
    const size_t length = std::min({strnlen(text, from.size()), size_t{value[0]}, room});
    value[1] = static_cast<u8>(length);
    std::memset(value.data() + 2, 0, room);
    std::memcpy(value.data() + 2, text, length);
    return WriteVariable(*variable, value) ? size : 0;
}

std::optional<u32> CiecApp::ReadStatus(u32 index) const
{
    if (index < listCount)
        return map_.named[index].filed() & 0xFFFF;
    if (index >= firstOtherCount && index < firstOtherCount + listCount)
        return map_.other[index - firstOtherCount].filed() & 0xFFFF;
    if (index >= firstCounter && index < firstCounter + counterCount)
        return counters_[index - firstCounter];
    switch (index) {
    case 220: return runtimeStarts();
    case 221: return dialogFailures();
    case 247: return pollSeconds_;
    case 250: return static_cast<u32>(runtimeState_);
    case 251: return GetStatus();
    case 252: return static_cast<u32>(registerTable_.size());
    case 254: return settings_.resource;
    case 255: return static_cast<u32>(map_.variables.size());
    default: return std::nullopt;
    }
}

bool CiecApp::WriteControl(u32 index, u32 value)
{
    switch (index) {
    case 250:
        desiredState_ = static_cast<s32>(value);
        AskForWork();
        return true;
    case 251: SetStatus(static_cast<u8>(value)); return true;
    case 252: SetRegisterCount(value); return true;
    case 253:
        LoadVariableMap();
        settingsChanged_ = true;
        return true;
    case 254: SetResource(static_cast<u16>(value)); return true;
    default: return false;
    }
}

/// Only a map of the runtime's own folder is read; other paths are refused.
bool CiecApp::SetMapPath(std::string_view path)
{
    if (path.size() >= sizeof settings_.mapPath || !isRuntimePath(path))
        return false;
    if (settings_.mapPath == path)
        return true;
    settings_.mapPath = path;
    reconnectRequested_ = true;
    settingsChanged_ = true;
    AskForWork();
    return true;
}

/// The entries that there were stay.
void CiecApp::SetRegisterCount(u32 count)
{
    count = std::min(count, maxRegisterCount);
    if (count == registerTable_.size())
        return;
    registerTable_.resize(count);
    settings_.registerCount = count;
    settingsChanged_ = true;
}

void CiecApp::SetResource(u16 resource)
{
    if (resource == settings_.resource)
        return;
    machineLaunched_ = false;
    settings_.resource = resource;
    settings_.mapPath = defaultMapPath(resource);
    settingsChanged_ = true;
    reconnectRequested_ = true;
    AskForWork();
}

} // namespace qd
