/*
 * Answers register calls for an app from its table, as the defaults that app classes may override.
 * Reads and writes hold the app's recursive lock around the table. Work that must not run under
 * that hold, such as the deferred effects of a write or a post to the event log, happens after it
 * is dropped.
 */
#include "framework/BaseApp.h"
#include "framework/RegisterTable.h"
#include "framework/Services.h"

#include <fmt/core.h>

namespace qd {

const RegisterMap& CqdBaseApp::Registers() const
{
    static const RegisterMap none;
    return none;
}

RegType CqdBaseApp::GetArrayType(u32 array)
{
    const RegisterArray* const found = Registers().find(array);
    // An unknown array or a fixed type needs no lock; only a type that depends on the app's state
    // does.
    if (!found || !found->typeVaries())
        return found ? found->type() : RegTypeInvalid;
    const AppLock lock(*this);
    return found->typeIn(*this);
}

u32 CqdBaseApp::GetArrayElementSize(u32 array)
{
    const RegisterArray* const found = Registers().find(array);
    if (!found || !found->sizeVaries())
        return found ? found->elementSize() : 0;
    const AppLock lock(*this);
    return found->sizeIn(*this);
}

u32 CqdBaseApp::ReadRegister(u32 array, u32 index, Bytes to)
{
    const AppLock lock(*this);
    return Registers().read(*this, array, index, to);
}

RegType CqdBaseApp::ReadTypedRegister(u32 array, u32 index, RegValueBuffer& value, RegType only)
{
    // A class with its own read calls must be asked through them, or its overrides would be
    // bypassed.
    if (!answersFromTable_)
        return ReadTypedRegisterInTurn(array, index, value, only);
    const RegisterArray* const found = Registers().find(array);
    if (!found)
        return RegTypeInvalid;
    // The type and size of most arrays are fixed, and told without the lock, as GetArrayType and its kind tell them.
    std::optional<AppLock> lock;
    // A varying size is asked under the same hold as the read, so it cannot change between the
    // check and the read.
    if (found->sizeVaries())
        lock.emplace(*this);
    const RegType type = found->typeIn(*this);
    if (only != RegTypeInvalid && type != only)
        return type;
    if ((lock ? found->sizeIn(*this) : found->elementSize()) > value.size())
        return RegTypeInvalid;
    if (!lock)
        lock.emplace(*this);
    const Bytes to = only == RegTypeInvalid ? Bytes(value) : Bytes(value).first(regTypeWidth(only));
    // The type is asked again under the lock that the read held, so that it belongs to the bytes
    // just read.
    return found->read(*this, index, to) != 0 ? found->typeIn(*this) : RegTypeInvalid;
}

RegType CqdBaseApp::ReadTypedRegisterInTurn(u32 array, u32 index, RegValueBuffer& value, RegType only)
{
    // The type comes first here, so that an array of another type costs no read.
    if (only != RegTypeInvalid) {
        const RegType type = GetArrayType(array);
        if (type != only)
            return type;
        return ReadRegister(array, index, Bytes(value).first(regTypeWidth(only))) != 0 ? type : RegTypeInvalid;
    }
    // The size is checked beforehand because a read moves no more than the buffer holds, and a
    // wider element would otherwise come back cut short.
    if (GetArrayElementSize(array) > value.size() || ReadRegister(array, index, value) == 0)
        return RegTypeInvalid;
    return GetArrayType(array);
}

u32 CqdBaseApp::ReadRegisters(u32 array, u32 first, u32 count, u32 width, Bytes to)
{
    const AppLock lock(*this);
    return Registers().readRun(*this, array, first, count, width, to);
}

u32 CqdBaseApp::WriteRegister(u32 array, u32 index, ConstBytes from)
{
    u32 taken;
    Deferred later;
    {
        const AppLock lock(*this);
        // Marks where this write's effects begin. With two already waiting and one added by the
        // write, only the third is taken; the two stay for the call that queued them.
        const size_t before = deferredCount();
        taken = Registers().write(*this, array, index, from);
        later = takeDeferred(before);
    }
    // Run after this call's hold has ended, so the effects can call elsewhere without it. The
    // result was settled before them.
    for (const auto& effect : later)
        effect();
    return taken;
}

u32 CqdBaseApp::WriteRegisterEx(u32 array, u32 index, ConstBytes from, bool&)
{
    // The flag is left as the caller set it; an override that tracks configuration changes has to
    // set it.
    return WriteRegister(array, index, from);
}

u32 CqdBaseApp::GetRegisterCount(u32)
{
    return 0;
}

std::optional<UnitsRow> CqdBaseApp::GetRegisterUnits(u32, u32)
{
    return std::nullopt;
}

u32 CqdBaseApp::ServeRequest(u32, u32, RegisterRequest&)
{
    return 0;
}

u32 CqdBaseApp::ReadStructure(u32, u32, Bytes)
{
    return 0;
}

u32 CqdBaseApp::WriteStructure(u32, u32, ConstBytes)
{
    return 0;
}

void CqdBaseApp::OnLoggedChange(const RegisterChange& change)
{
    // Built before the lock is dropped. A change of "Limit" at array 7, index 0 in slot 3 reads
    // "Limit (3.7.0)".
    const std::string text = fmt::format("{} ({}.{}.{})", change.name, slot_, change.array, change.index);
    const AppUnlock unlock(*this);
    postSystemEvent(slot_, change.event, text, change.type, change.newValue.size(), change.oldValue, change.newValue);
}

void CqdBaseApp::OnSettingWritten()
{
    // Saves at once, within the call that reports the setting.
    WriteCfg();
}

} // namespace qd
