#include "framework/Registers.h"

#include "framework/AppRegistry.h"
#include "framework/RegisterTable.h"
#include "platform/FileSystem.h"
#include "platform/Threads.h"

#include <algorithm>

namespace qd {
namespace {

/// The apps that the writes of this thread's request have reached, by slot, to be saved before it is answered. Only
/// the slot is held, not the app: a later write of the same request may remove it, and must not wait for the request.
struct UnsavedApps {
    unsigned depth = 0;
    bool ownWrites = false; ///< within an `OwnWrites` that no request has followed
    bool saving = false;    ///< the outermost request saves its apps
    std::vector<std::pair<u32, const CqdBaseApp*>> apps;
};

/// Each board thread's own: a fiber's survives the turns of the others.
UnsavedApps& unsaved()
{
    return perThread<UnsavedApps>();
}

/// One call on the slot's app; a result of zero or nothing when the slot is empty.
template <class Call>
auto onApp(u32 slot, Call call)
{
    const AppRef app = appRegistry().app(slot);
    return app ? call(*app) : decltype(call(*app)){};
}

/// The same for a call that may change the app, which is then on the flash when the result is given.
template <class Call>
u32 changingApp(u32 slot, Call call)
{
    if (unsaved().ownWrites)
        return onApp(slot, call);
    SaveBeforeAnswer request;
    u32 result = 0;
    if (const AppRef app = appRegistry().app(slot)) {
        result = call(*app);
        if (result != 0)
            saveBeforeAnswer(*app);
    }
    return request.save() ? result : 0;
}

} // namespace

SaveBeforeAnswer::SaveBeforeAnswer()
    : withinOwnWrites_(std::exchange(unsaved().ownWrites, false)), failuresBefore_(failedFileChangesOfThisThread())
{
    ++unsaved().depth;
}

SaveBeforeAnswer::~SaveBeforeAnswer()
{
    std::ignore = save();
}

bool SaveBeforeAnswer::save()
{
    if (!std::exchange(open_, false))
        return true;
    unsaved().ownWrites = withinOwnWrites_;
    if (unsaved().depth-- > 1)
        return true;
    // A save that writes registers in turn adds its apps behind the others; each app saves once.
    ++unsaved().depth;
    unsaved().saving = true;
    bool saved = true;
    for (size_t next = 0; next < unsaved().apps.size(); ++next) {
        const auto [slot, written] = unsaved().apps[next];
        if (const AppRef app = appRegistry().app(slot); app && &*app == written) {
            if (!app->HoldsLock() && app->TakeOwedSave())
                app->WriteCfg();
            saved = app->SaveUnsaved() && saved;
        }
    }
    // An app that saves as each write comes has no word for a save that failed, but the file layer has.
    const bool filesWritten = failedFileChangesOfThisThread() == failuresBefore_;
    if (!filesWritten)
        for (const auto& [slot, written] : unsaved().apps)
            if (const AppRef app = appRegistry().app(slot); app && &*app == written)
                app->OweSave();
    unsaved().apps.clear();
    unsaved().saving = false;
    --unsaved().depth;
    return saved && filesWritten;
}

OwnWrites::OwnWrites() : withinOwnWrites_(std::exchange(unsaved().ownWrites, true)) {}

OwnWrites::~OwnWrites()
{
    unsaved().ownWrites = withinOwnWrites_;
}

void saveBeforeAnswer(const CqdBaseApp& app)
{
    if (unsaved().depth == 0 || unsaved().ownWrites ||
        std::ranges::find(unsaved().apps, std::pair(u32{app.Slot()}, &app)) != unsaved().apps.end())
        return;
    unsaved().apps.emplace_back(app.Slot(), &app);
}

bool leaveSaveToAnswer(const CqdBaseApp& app)
{
    // While the request saves, an app that it saved already would not be saved again.
    if (unsaved().depth == 0 || unsaved().ownWrites || unsaved().saving)
        return false;
    saveBeforeAnswer(app);
    return true;
}

u32 readRegister(u32 slot, u32 array, u32 index, Bytes to)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.ReadRegister(array, index, to); });
}

u32 writeRegister(u32 slot, u32 array, u32 index, ConstBytes from)
{
    return changingApp(slot, [&](CqdBaseApp& app) { return app.WriteRegister(array, index, from); });
}

u32 requestRegister(u32 slot, u32 array, u32 index, RegisterRequest& request)
{
    return changingApp(slot, [&](CqdBaseApp& app) { return app.ServeRequest(array, index, request); });
}

u32 readAppRecord(u32 slot, u32 array, u32 index, Bytes to)
{
    return onApp(slot, [&](CqdBaseApp& app) { return app.ReadStructure(array, index, to); });
}

u32 writeAppRecord(u32 slot, u32 array, u32 index, ConstBytes from)
{
    return changingApp(slot, [&](CqdBaseApp& app) { return app.WriteStructure(array, index, from); });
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
    const RegType type =
        app ? app->ReadTypedRegister(address.array, address.index, value, RegTypeInvalid) : RegTypeInvalid;
    if (type == RegTypeInvalid)
        value = {};
    return type;
}

void ResolvedRegister::resolve()
{
    const AppRegistry& registry = appRegistry();
    registry_ = &registry;
    generation_ = registry.generation;
    anchor_ =
        address_.app < registry.slotCount && !isNullRegAddr(address_) ? registry.slots[address_.app].load() : nullptr;
    array_ = nullptr;
    row_ = nullptr;
    // An app that answers reads in code of its own is read through that code at every pass.
    if (const AppRef app(anchor_); app && app->AnswersReadsFromTable()) {
        const RegisterArray* array = app->Registers().find(address_.array);
        if (array && !array->sizeVaries() && array->elementSize() <= regValueSize) {
            array_ = array;
            row_ = array->find(address_.index);
        }
    }
}

void ResolvedRegister::refresh()
{
    const AppRegistry& registry = appRegistry();
    if (registry_ != &registry || generation_ != registry.generation)
        resolve();
}

RegType ResolvedRegister::readRaw(RegValueBuffer& value)
{
    refresh();
    return row_ ? readRow(value) : readRegisterRaw(address_, value);
}

RegType ResolvedRegister::readRawIf(RegValueBuffer& value, bool (*reads)(RegType type))
{
    refresh();
    if (row_ && reads(array_->type()))
        return readRow(value);
    value = {};
    if (row_)
        return array_->type();
    const AppRef app = isNullRegAddr(address_) ? AppRef() : appRegistry().app(address_.app);
    const RegType type = app ? app->GetArrayType(address_.array) : RegTypeInvalid;
    if (type == RegTypeInvalid || !reads(type))
        return type;
    const RegType read = app->ReadTypedRegister(address_.array, address_.index, value, RegTypeInvalid);
    if (read == RegTypeInvalid)
        value = {};
    return read;
}

RegType ResolvedRegister::readRow(RegValueBuffer& value)
{
    value = {};
    const AppRef app(anchor_);
    if (!app)
        return RegTypeInvalid;
    const AppLock lock(*app);
    if (array_->readRow(*app, *row_, address_.index, value) == 0) {
        value = {};
        return RegTypeInvalid;
    }
    return array_->type();
}

u32 readRegisterAsPointer(RegAddr address)
{
    RegValueBuffer value{};
    const AppRef app = isNullRegAddr(address) ? AppRef() : appRegistry().app(address.app);
    const bool isBlock =
        app && app->ReadTypedRegister(address.array, address.index, value, RegTypeBLOCK) == RegTypeBLOCK;
    return isBlock ? load<u32>(value) : 0;
}

u32 regPointerAt(u32 slot, u32 array, u32 index)
{
    const bool fits = slot <= 0xFF && array <= 0xFF && index <= 0xFFFF;
    return fits ? readRegisterAsPointer({static_cast<u8>(slot), static_cast<u8>(array), static_cast<u16>(index)}) : 0;
}

} // namespace qd
