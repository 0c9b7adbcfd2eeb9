#pragma once

#include "framework/RegisterTypes.h"

/// \file
/// Every value of the device, by its address. These functions take no lock of their own and keep the app alive for
/// the call. Mind the lock order: a caller may hold its own app's lock only if the app that it calls never calls back.

namespace qd {

class CqdBaseApp;
struct AppAnchor;
class RegisterArray;
class RegisterRow;

// Values in the array's own type. The result is the bytes moved, never more than the span holds; 0 when refused.

u32 readRegister(u32 slot, u32 array, u32 index, Bytes to);
u32 writeRegister(u32 slot, u32 array, u32 index, ConstBytes from);

inline u32 readRegister(RegAddr address, Bytes to)
{
    return readRegister(address.app, address.array, address.index, to);
}

inline u32 writeRegister(RegAddr address, ConstBytes from)
{
    return writeRegister(address.app, address.array, address.index, from);
}

/// The value's bytes, unconverted, in a zeroed buffer that is wide enough for any plain register.
template <Stored T>
u32 writeRegisterV(u32 slot, u32 array, u32 index, const T& value)
{
    std::array<u8, (sizeof(T) > regValueSize ? sizeof(T) : regValueSize)> buffer{};
    store(buffer, value);
    return writeRegister(slot, array, index, buffer);
}

/// A write is answered only once what it changed is on the flash. Each write through these functions ends by having
/// the apps that it reached save what they would otherwise keep for a later pass (`CqdBaseApp::SaveUnsaved`), and
/// returns 0 when that fails. A request that writes many registers holds one of these meanwhile, so that each app
/// saves once, at `save`, before the request is answered. They nest: only the outermost on a thread saves.
class [[nodiscard]] SaveBeforeAnswer {
public:
    SaveBeforeAnswer();
    ~SaveBeforeAnswer(); ///< saves, unless `save` has
    SaveBeforeAnswer(const SaveBeforeAnswer&) = delete;
    SaveBeforeAnswer& operator=(const SaveBeforeAnswer&) = delete;

    /// False when an app could not save, or a file that this thread changed meanwhile could not be written. An inner
    /// one leaves the saving, and its result, to the outermost.
    bool save();

private:
    bool open_ = true;
    bool withinOwnWrites_;
    u64 failuresBefore_;
};

/// The writes that the device makes of its own accord on this thread, as a pass of an app's thread or a poll does:
/// nobody waits for their answer, and their apps save them on their passes, lest the flash be written at every one.
/// A request answered meanwhile holds a `SaveBeforeAnswer` of its own, which this does not touch.
class [[nodiscard]] OwnWrites {
public:
    OwnWrites();
    ~OwnWrites();
    OwnWrites(const OwnWrites&) = delete;
    OwnWrites& operator=(const OwnWrites&) = delete;

private:
    bool withinOwnWrites_;
};

/// An app that a write changed without passing these functions, as a page's facility command does, is saved with the
/// writes of the request in progress on this thread. Outside a request it does nothing: the app's pass saves.
void saveBeforeAnswer(const CqdBaseApp& app);

/// Within a request on this thread, the app is saved before its answer, as `saveBeforeAnswer` does, and this is true:
/// a change that must reach the flash whole can wait for the request's other writes. Outside one, false.
bool leaveSaveToAnswer(const CqdBaseApp& app);

u32 requestRegister(u32 slot, u32 array, u32 index, RegisterRequest& request);
u32 readAppRecord(u32 slot, u32 array, u32 index, Bytes to);
u32 writeAppRecord(u32 slot, u32 array, u32 index, ConstBytes from);

/// RegTypeInvalid for an array that the app lacks, but 0, which is RegTypeBOOL, for an empty slot.
RegType getRegisterType(u32 slot, u32 array);
u32 getRegisterSize(u32 slot, u32 array);
std::optional<UnitsRow> getRegisterUnits(u32 slot, u32 array, u32 index);

/// Clears the buffer and reads into it. Returns the type; RegTypeInvalid for 0.0.0, a refusal or a large record.
RegType readRegisterRaw(RegAddr address, RegValueBuffer& value);
/// A register that a reader comes back to at every pass, as a poller does to its triggers: its app, array and row are
/// found once, and again only after an app has entered or left a slot. Arrays whose type or size the app's state sets,
/// and apps that answer reads in code of their own, are read the long way. One thread at a time.
class ResolvedRegister {
public:
    ResolvedRegister() = default;
    explicit ResolvedRegister(RegAddr address) : address_(address) {}

    RegAddr address() const { return address_; }
    /// As `readRegisterRaw`.
    RegType readRaw(RegValueBuffer& value);
    /// The same, but only when `reads` takes the array's type: of another it gives that type and a cleared value,
    /// and reads nothing. For a reader that can use a few types alone, so that a read of a text or a record does not
    /// do its work (which may write a file) for nothing.
    RegType readRawIf(RegValueBuffer& value, bool (*reads)(RegType type));

private:
    void refresh();
    void resolve();
    RegType readRow(RegValueBuffer& value);

    RegAddr address_{};
    const void* registry_ = nullptr;
    u64 generation_ = 0;
    AppAnchor* anchor_ = nullptr;
    const RegisterArray* array_ = nullptr;
    const RegisterRow* row_ = nullptr;
};

/// The handle in a RegTypeBLOCK register; 0 for none. Only the register's owner can turn it into its block again.
u32 readRegisterAsPointer(RegAddr address);
/// The same by slot, array and index; 0 for numbers that name no register.
u32 regPointerAt(u32 slot, u32 array, u32 index);

/// The raw value of a register of 32 bits or fewer as a float; 0 for any other.
float registerValueToFloat(RegAddr address, ConstBytes raw);

// Values in the caller's type: u8, s16, u16, s32, u32, s64, u64, float, double or RegText. References are followed.
// Narrowing keeps the low bits, except that reads of 64-bit and double registers are held at the reader's limits.

/// False, with the value as it was, when the register cannot be read.
template <class T>
bool readRegisterInto(RegAddr address, T& value);
template <class T>
bool readRegisterInto(ResolvedRegister& resolved, T& value);

/// Nothing when the register cannot be read. Inline, so that the value goes back in registers and not through the
/// stack, which would stall a read that is over in a few dozen nanoseconds.
template <class T>
std::optional<T> readRegisterAs(RegAddr address)
{
    T value{};
    return readRegisterInto(address, value) ? std::optional(value) : std::nullopt;
}
template <class T>
std::optional<T> readRegisterAs(ResolvedRegister& resolved)
{
    T value{};
    return readRegisterInto(resolved, value) ? std::optional(value) : std::nullopt;
}
/// All zero when it cannot be read. A register without a status of its own counts as good.
StatusFloat readRegisterAsStatusFloat(RegAddr address);

/// A value and the unit that its app gives it in, which nothing else can change between the two reads.
struct ValueInUnits {
    StatusFloat value;
    std::optional<UnitsRow> units; ///< nothing where the app names none
};
/// Under one hold of the app's lock: for an app that gives its values in the unit of whoever asked last.
ValueInUnits readRegisterWithUnits(RegAddr address);

/// The bytes that the app took; 0 when it refused, and for records and measured values.
template <class T>
u32 writeRegisterFrom(RegAddr address, T value);

// The same, by name. These readers give 0, or no text, for a register that cannot be read.
// clang-format off
inline u8 regU8(RegAddr address) { return readRegisterAs<u8>(address).value_or(0); }
inline s16 regS16(RegAddr address) { return readRegisterAs<s16>(address).value_or(0); }
inline u16 regU16(RegAddr address) { return readRegisterAs<u16>(address).value_or(0); }
inline s32 regS32(RegAddr address) { return readRegisterAs<s32>(address).value_or(0); }
inline u32 regU32(RegAddr address) { return readRegisterAs<u32>(address).value_or(0); }
inline s64 regS64(RegAddr address) { return readRegisterAs<s64>(address).value_or(0); }
inline u64 regU64(RegAddr address) { return readRegisterAs<u64>(address).value_or(0); }
inline float regFloat(RegAddr address) { return readRegisterAs<float>(address).value_or(0); }
inline double regDouble(RegAddr address) { return readRegisterAs<double>(address).value_or(0); }
inline std::string regString(RegAddr address) { return std::string(readRegisterAs<RegText>(address).value_or("")); }

inline u32 writeRegU8(RegAddr address, u8 value) { return writeRegisterFrom(address, value); }
inline u32 writeRegS16(RegAddr address, s16 value) { return writeRegisterFrom(address, value); }
inline u32 writeRegU16(RegAddr address, u16 value) { return writeRegisterFrom(address, value); }
inline u32 writeRegS32(RegAddr address, s32 value) { return writeRegisterFrom(address, value); }
inline u32 writeRegU32(RegAddr address, u32 value) { return writeRegisterFrom(address, value); }
inline u32 writeRegS64(RegAddr address, s64 value) { return writeRegisterFrom(address, value); }
inline u32 writeRegU64(RegAddr address, u64 value) { return writeRegisterFrom(address, value); }
inline u32 writeRegFloat(RegAddr address, float value) { return writeRegisterFrom(address, value); }
inline u32 writeRegDouble(RegAddr address, double value) { return writeRegisterFrom(address, value); }
inline u32 writeRegString(RegAddr address, std::string_view text) { return writeRegisterFrom(address, RegText(text)); }
// clang-format on

} // namespace qd
