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
                app.MarkSettingsChanged();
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

// clang-format off
RegisterArray CiecApp::StatusArray()
{
    static constexpr std::array<std::string_view, counterCount> counterNames = {
        "Queue pairs opened", "Queue pairs that failed to open", "Resource not among the stored ones",
        "Resource held by another app", "Machine launches", "Machine launches without completion",
        "Connections", "Failed connections", "Requests received", "Request reads failed or timed out",
        "Replies sent", "Replies that failed", "Passes that could not serve", "Variable reads",
        "Variable reads that failed", "Variable writes", "Variable writes that failed", "Resource restores",
        "Resource starts", "Resource stops", "Disconnections confirmed", "Completions",
        "Commands without completion", "State queries without completion", "Calls that failed"};
    std::vector<RegisterRow> rows = {
        regs(0, listCount, "Variables filed by register number").readOnly().reads([](App& app, u32 list) {
            return app.map_.named[list].filed() & 0xFFFF;
        }),
        regs(firstOtherCount, listCount, "Variables filed by place").readOnly().reads([](App& app, u32 list) {
            return app.map_.other[list].filed() & 0xFFFF;
        }),
        reg(220, "Runtime kernel starts").readOnly().reads([](App&) { return runtimeStarts(); }),
        reg(221, "Failed system dialogs").readOnly().reads([](App&) { return dialogFailures(); }),
        reg(247, "Poll interval").unit("s").readOnly().reads([](App& app) { return app.pollSeconds_.load(); }),
        reg(250, "Runtime state; a write asks for 5 run or 1 stop")
            .reads([](App& app) { return static_cast<u32>(app.runtimeState_); })
            .accepts([](App&, u32 state) { return state == Running || state == Stopped; })
            .writes([](App& app, u32 state) {
                app.desiredState_ = static_cast<s32>(state);
                app.AskForWork();
            }),
        reg(251, "App status").reads([](App& app) { return u32{app.GetStatus()}; })
            .writes([](App& app, u32 status) { app.SetStatus(static_cast<u8>(status)); }),
        reg(252, "Register table entries").reads([](App& app) { return static_cast<u32>(app.registerTable_.size()); })
            .writes(&App::SetRegisterCount),
        reg(253, "Reload the variable map").writeOnly().runs([](App& app) {
            app.LoadVariableMap();
            app.MarkSettingsChanged();
        }),
        reg(254, "Resource number").reads([](App& app) { return u32{app.settings_.resource}; })
            .writes([](App& app, u32 resource) { app.SetResource(static_cast<u16>(resource)); }),
        reg(255, "Variables in the map").readOnly().reads([](App& app) {
            return static_cast<u32>(app.map_.variables.size());
        }),
    };
    for (u32 c = 0; c < counterCount; ++c) {
        rows.push_back(reg(firstCounter + c, std::string(counterNames[c])).readOnly().reads([c](App& app) {
            return app.counters_[c].load();
        }));
    }
    return registerArray<u32>(255, "Status and control", std::move(rows));
}
// clang-format on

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
    return connection_ != 0 &&
           Accessed(runtime_->read(connection_, variable.address, static_cast<u8>(variable.type), value), VariableRead,
                    VariableReadLost);
}

bool CiecApp::WriteVariable(const Variable& variable, ConstBytes value)
{
    return connection_ != 0 &&
           Accessed(runtime_->write(connection_, variable.address, static_cast<u8>(variable.type), value),
                    VariableWritten, VariableWriteLost);
}

/// A failed access may mean a lost connection: the server thread looks at once.
bool CiecApp::Accessed(bool done, Counter success, Counter failure)
{
    if (done) {
        failures_ = 0;
        Count(success);
        return true;
    }
    Count(failure);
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

/// Only a map of the runtime's own folder is read; other paths are refused.
bool CiecApp::SetMapPath(std::string_view path)
{
    if (path.size() >= sizeof settings_.mapPath || !isRuntimePath(path))
        return false;
    if (settings_.mapPath == path)
        return true;
    settings_.mapPath = path;
    reconnectRequested_ = true;
    MarkSettingsChanged();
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
    MarkSettingsChanged();
}

void CiecApp::SetResource(u16 resource)
{
    if (resource == settings_.resource)
        return;
    machineLaunched_ = false;
    settings_.resource = resource;
    settings_.mapPath = defaultMapPath(resource);
    MarkSettingsChanged();
    reconnectRequested_ = true;
    AskForWork();
}

} // namespace qd
