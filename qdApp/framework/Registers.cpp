#include "framework/Registers.h"

#include "framework/AppRegistry.h"

namespace qd {
namespace {

/// One call on the slot's app; a result of zero or nothing when the slot is empty.
template <class Call>
auto onApp(u32 slot, Call call)
{
    const AppRef app = appRegistry().app(slot);
    return app ? call(*app) : decltype(call(*app)){};
}

} // namespace

u32 readRegister(u32 slot, u32 array, u32 index, Bytes to)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.ReadRegister(array, index, to); });
}

u32 writeRegister(u32 slot, u32 array, u32 index, ConstBytes from)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.WriteRegister(array, index, from); });
}

u32 requestRegister(u32 slot, u32 array, u32 index, RegisterRequest& request)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.ServeRequest(array, index, request); });
}

u32 readAppRecord(u32 slot, u32 array, u32 index, Bytes to)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.ReadStructure(array, index, to); });
}

u32 writeAppRecord(u32 slot, u32 array, u32 index, ConstBytes from)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.WriteStructure(array, index, from); });
}

RegType getRegisterType(u32 slot, u32 array)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.GetArrayType(array); });
}

u32 getRegisterSize(u32 slot, u32 array)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.GetArrayElementSize(array); });
}

std::optional<UnitsRow> getRegisterUnits(u32 slot, u32 array, u32 index)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.GetRegisterUnits(array, index); });
}

ValueInUnits readRegisterWithUnits(RegAddr address)
{
    const AppRef app = isNullRegAddr(address) ? AppRef() : appRegistry().app(address.app);
    if (!app)
        return {};
    const AppLock lock(*app);
    return {readRegisterAsStatusFloat(address), app->GetRegisterUnits(address.array, address.index)};
}

RegType readRegisterRaw(RegAddr address, RegValueBuffer& value)
{
    value = {};
    const AppRef app = isNullRegAddr(address) ? AppRef() : appRegistry().app(address.app);
    if (!app || app->GetArrayElementSize(address.array) > value.size())
        return RegTypeInvalid;
    if (app->ReadRegister(address.array, address.index, value) == 0) {
        value = {};
        return RegTypeInvalid;
    }
    return app->GetArrayType(address.array);
}

u32 readRegisterAsPointer(RegAddr address)
{
    u32 handle = 0;
    if (!isNullRegAddr(address) && getRegisterType(address.app, address.array) == RegTypeBLOCK)
        readRegister(address, writableBytesOf(handle));
    return handle;
}

u32 regPointerAt(u32 slot, u32 array, u32 index)
{
    const bool fits = slot <= 0xFF && array <= 0xFF && index <= 0xFFFF;
    return fits ? readRegisterAsPointer({static_cast<u8>(slot), static_cast<u8>(array), static_cast<u16>(index)}) : 0;
}

} // namespace qd
