#include "barracuda/Binding.h"

#include "barracuda/Trace.h"
#include "kit/Interpreter.h"
#include "kit/LuaSupport.h"
#include "qdCommon/Numbers.h"
#include "web/Api.h"
#include "web/Sessions.h"
#include "web/Statistics.h"
#include "web/records/RecordsApi.h"
#include "web/trends/TrendWeb.h"

#include <fmt/format.h>
#include <tuple>

namespace qd {
namespace {

struct Binding {
    const char* name;
    lua_CFunction wrapper;
    // How error texts call the types of its arguments.
    const char* textType = "char const *";
    const char* integerType = "int";
};

const char* typeNameAt(lua_State* lua, int position)
{
    return lua_isuserdata(lua, position) ? "userdata (unknown type)" : luaL_typename(lua, position);
}

template <class T>
T argumentAt(lua_State* lua, const Binding& binding, int position)
{
    constexpr bool isText = std::is_same_v<T, std::string_view>;
    if (!(isText ? lua_isstring(lua, position) : lua_isnumber(lua, position))) {
        lua_pushfstring(lua, "Error in %s (arg %d), expected '%s' got '%s'", binding.name, position,
                        isText ? binding.textType : binding.integerType, typeNameAt(lua, position));
        lua_error(lua);
    }
    if constexpr (isText)
        return lua_tostring(lua, position);
    else
        return truncateTo<T>(lua_tonumber(lua, position));
}

template <class T>
int pushResult(lua_State* lua, const T& result)
{
    if constexpr (std::is_same_v<T, bool>)
        return kit::pushBoolean(lua, result);
    else if constexpr (std::is_integral_v<T>)
        return kit::pushNumber(lua, result);
    else if constexpr (std::is_same_v<T, std::string>)
        return kit::pushText(lua, result);
    else
        return result ? pushResult(lua, *result) : pushResult(lua, 0);
}

/// Calls the operation with the lock given up, since operations wait for apps' locks, and an app may be waiting for
/// the interpreter to change the ports. `holdsAnswer`, when given, is asked first under the lock with the same
/// arguments: an operation whose usual answer needs nothing but memory under a lock of its own answers so without a
/// change of hands, and only a false sends the call to the operation itself.
template <class Result, class... Arguments>
int callOperation(lua_State* lua, Result (*operation)(Arguments...), bool (*holdsAnswer)(Arguments...) = nullptr)
{
    const auto& binding = *static_cast<const Binding*>(lua_touserdata(lua, lua_upvalueindex(1)));
    constexpr int count = sizeof...(Arguments);
    if (lua_gettop(lua) != count) {
        lua_pushfstring(lua, "Error in %s expected %d..%d args, got %d", binding.name, count, count, lua_gettop(lua));
        lua_error(lua);
    }
    const auto arguments = [&]<int... index>(std::integer_sequence<int, index...>)
    {
        return std::tuple<Arguments...>{argumentAt<Arguments>(lua, binding, index + 1)...};
    }
    (std::make_integer_sequence<int, count>());
    if constexpr (std::is_same_v<Result, bool>) {
        if (holdsAnswer && std::apply(holdsAnswer, arguments))
            return pushResult(lua, true);
    }
    const auto unlocked = [&] {
        const kit::Interpreter::Unlocked meanwhile(lua);
        return std::apply(operation, arguments);
    };
    return pushResult(lua, unlocked());
}

template <auto operation>
int callBound(lua_State* lua)
{
    return callOperation(lua, operation);
}

template <auto operation, auto holdsAnswer>
int callHeld(lua_State* lua)
{
    return callOperation(lua, operation, holdsAnswer);
}

/// The Lua function for an operation, whose signature tells what to check and convert.
template <auto operation>
constexpr lua_CFunction wrap = kit::guarded<callBound<operation>>;
/// The same for an operation whose answer true may come from `holdsAnswer` without giving the lock up.
template <auto operation, auto holdsAnswer>
constexpr lua_CFunction wrapHeld = kit::guarded<callHeld<operation, holdsAnswer>>;

std::string appSlotText(std::string_view name)
{
    const auto slot = webAppGetAppSlot(name);
    return slot ? std::to_string(*slot) : "Err";
}

/// The one function that takes any arguments, and looks at none of them.
int xmlChangeTimes(lua_State* lua)
{
    const auto times = [lua] {
        const kit::Interpreter::Unlocked meanwhile(lua);
        return webAppGetAllXmlChangeTime();
    }();
    return kit::pushText(lua, times.value_or("Error"));
}

/// Hosts read "???" for a register that is not there, and nothing for a list with an address that is none, as the
/// device has always answered; the trace says which address it was and what is wrong with it.
std::string valuesTellingFaults(std::string_view addresses)
{
    std::string values = webAppGetValues(addresses);
    for (const std::string& fault : webAppValueFaults(addresses, values))
        webServerTraceWrite(fmt::format("GetValuesFromRegister: {}\n", fault));
    return values;
}

constexpr char writableText[] = "char *";
constexpr char constantInteger[] = "int const";

constexpr Binding bindings[] = {
    {"webAppGetValues", wrap<valuesTellingFaults>},
    {"webAppSetValues", wrap<webAppSetValues>, writableText},
    {"webAppSaveUserSettings", wrap<webAppSaveUserSettings>},
    {"webAppGetUserSettings", wrap<webAppGetUserSettings>},
    {"webAppGetDeviceName", wrap<webAppGetDeviceName>},
    {"webAppCreateUserSession", wrap<webAppCreateUserSession>},
    // A page checks and refreshes its session at every request: a live one is answered from the session table alone.
    // Only a session that no entry holds is counted against its address, which can write the security log.
    {"webAppIsUserSessionValid", wrapHeld<webAppIsUserSessionValid, isLiveWebSession>},
    {"webAppRefreshUserSession", wrapHeld<webAppRefreshUserSession, refreshHeldWebSession>},
    {"webAppDeleteUserSession", wrap<webAppDeleteUserSession>},
    {"webAppCheckSecurityFile", wrap<webAppCheckSecurityFile>},
    {"webAppValidateUser", wrap<webAppValidateUser>},
    {"webAppGetConfigurationValue", wrap<webAppGetConfigurationValue>},
    {"webAppGetStatistics", wrap<webAppGetStatistics>},
    {"webAppClearStatistics", wrap<webAppClearStatistics>},
    {"webAppGetUserDetails", wrap<webAppGetUserDetails>},
    {"webAppUpdateUserDetails", wrap<webAppUpdateUserDetails>},
    {"webAppAddUser", wrap<webAppAddUser>},
    {"webAppDeleteUser", wrap<webAppDeleteUser>},
    {"webAppGetCurrentDateAndTime", wrap<webAppGetCurrentDateAndTime>},
    {"webAppGetSlot", wrap<webAppGetSlot>},
    {"webAppDirectoryDelete", wrap<webAppDirectoryDelete>, writableText},
    {"webAppCheckIfDirectoryPresent", wrap<webAppCheckIfDirectoryPresent>},
    {"webAppDeleteFileWithExtension", wrap<webAppDeleteFileWithExtension>, writableText},
    {.name = "webAppGetAppType", .wrapper = wrap<webAppGetAppType>, .integerType = constantInteger},
    {"webAppGetFlashVersion", wrap<webAppGetFlashVersion>},
    {"webAppGetBoardType", wrap<webAppGetBoardType>},
    {.name = "webAppGetRunningAppList", .wrapper = wrap<webAppGetRunningAppList>, .integerType = constantInteger},
    {.name = "webAppGetUseTableSUType", .wrapper = wrap<webAppGetUseTableSUType>, .integerType = constantInteger},
    {.name = "webAppSetUseTableSUType", .wrapper = wrap<webAppSetUseTableSUType>, .integerType = constantInteger},
    {"webAppGetAppSlot", wrap<appSlotText>},
    {"webAppGetCurrentActiveAlarms", wrap<webAppGetCurrentActiveAlarms>},
    {"webAppGetUnAcknowledgedAlarms", wrap<webAppGetUnAcknowledgedAlarms>},
    {"webAppGetCurrentAlarmLog", wrap<webAppGetCurrentAlarmLog>},
    {"webAppGetEvents", wrap<webAppGetEvents>},
    {"webAppGetCurrentHighestSeverity", wrap<webAppGetCurrentHighestSeverity>},
    {"webAppGetHighestSeverityTankAlarm", wrap<webAppGetHighestSeverityTankAlarm>},
    {.name = "webAppCollectDailyTubeData", .wrapper = wrap<webAppCollectDailyTubeData>, .integerType = constantInteger},
    {.name = "webAppCollectLogTubeData", .wrapper = wrap<webAppCollectLogTubeData>, .integerType = constantInteger},
    {.name = "webAppCollectEventTubeData", .wrapper = wrap<webAppCollectEventTubeData>, .integerType = constantInteger},
    {.name = "webAppBatchCals", .wrapper = wrap<webAppBatchCals>, .integerType = constantInteger},
    {.name = "webAppBatchCalChecks", .wrapper = wrap<webAppBatchCalChecks>, .integerType = constantInteger},
    {.name = "webAppGetTubeRecVal", .wrapper = wrap<webAppGetTubeRecVal>, .integerType = constantInteger},
    {.name = "webAppGetAllTubesRecVal", .wrapper = wrap<webAppGetAllTubesRecVal>, .integerType = constantInteger},
    {.name = "webAppGetAllTubesDayRecVal", .wrapper = wrap<webAppGetAllTubesDayRecVal>, .integerType = constantInteger},
    {"webAppReadFile", wrap<webAppReadFile>},
    {.name = "webAppCalGetTube", .wrapper = wrap<webAppCalGetTube>, .integerType = constantInteger},
    {.name = "webAppCalSetTube", .wrapper = wrap<webAppCalSetTube>, .integerType = constantInteger},
    {.name = "webAppGetPacketLogData", .wrapper = wrap<webAppGetPacketLogData>, .integerType = constantInteger},
    {.name = "webAppGetDirectoryFileList", .wrapper = wrap<webAppGetDirectoryFileList>, .integerType = constantInteger},
    {.name = "webAppGetRequestBlocksRegMapsData",
     .wrapper = wrap<webAppGetRequestBlocksRegMapsData>,
     .integerType = constantInteger},
    {"webAppSetApplications", wrap<webAppSetApplications>, writableText},
    {"webAppSetTrendFiles", wrap<webAppSetTrendFiles>, writableText},
    {"webAppSetDataPoints", wrap<webAppSetDataPoints>, writableText},
    {"webAppGetAllXmlChangeTime", kit::guarded<xmlChangeTimes>},
    {"webAppGetTrendVariableNames", wrap<webAppGetTrendVariableNames>},
    {"webAppGetTrendData", wrap<webAppGetTrendData>},
    {.name = "webAppReadTrendFile", .wrapper = wrap<webAppReadTrendFile>, .integerType = constantInteger},
    {.name = "webAppSetupTrendFile", .wrapper = wrap<webAppSetupTrendFile>, .integerType = constantInteger},
    {.name = "webAppDeleteTrendAnalysisFile",
     .wrapper = wrap<webAppDeleteTrendAnalysisFile>,
     .integerType = constantInteger},
    {"webAppListTrendFiles", wrap<webAppListTrendFiles>},
};

int typeOfValue(lua_State* lua)
{
    return kit::pushText(lua, typeNameAt(lua, 1));
}

/// Compares the objects that the binding has wrapped. It hands out none, so there is never an answer.
int compareWrapped(lua_State*)
{
    return 0;
}

} // namespace
} // namespace qd

int luaopen_qdLuaBinding(lua_State* lua)
{
    lua_register(lua, "swig_type", qd::typeOfValue);
    lua_register(lua, "swig_equals", qd::compareWrapped);
    lua_newtable(lua);
    for (const qd::Binding& binding : qd::bindings) {
        lua_pushlightuserdata(lua, const_cast<qd::Binding*>(&binding));
        lua_pushcclosure(lua, binding.wrapper, 1);
        lua_setfield(lua, -2, binding.name);
    }
    lua_setglobal(lua, "qdLuaBinding");
    return 1;
}
