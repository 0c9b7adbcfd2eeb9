/*
 * Maps each register of the pump arrays to the field behind it and carries reads and writes both
 * ways. A number within a pump splits into a group (hundreds) and an item (the rest), and
 * ReadValue and StoreValue turn that pair into a field of the configuration, the state or the
 * drive block. Reads and writes from outside enter through ReadAs and WriteAs, which apply the
 * narrower limits of driveItems; the Access object reaches the same fields without those limits.
 * Values travel as a PumpValue, which holds an integer and a float form, until valueAs or a cast
 * gives them the type of their field.
 */
#include "devices/pump/PumpApp.h"
#include "devices/pump/PumpSettings.h"
#include "framework/RegisterTable.h"
#include "framework/TextRegisters.h"
#include "qdCommon/Numbers.h"
#include "qdCommon/Time.h"

#include <cmath>

/// \file
/// The values of the pumps' arrays by group: settings and state are stored (and sent to the drive where the drive
/// has them), drive settings and values are sent and only the answers store them.

namespace qd {
namespace {

using pump::PumpValue;
namespace Setting = pump::Setting;
namespace StateByte = pump::StateByte;
namespace StateLong = pump::StateLong;
namespace DriveType = pump::DriveType;

/// The items of a drive type's settings (group 2) or values (group 3) in an array: what a read takes and what an
/// answer may fill.
struct DriveItems {
    u8 read = 0;
    // Never below read, so an item that passes the limit for outside reads is also within the
    // limit that ReadValue checks.
    u8 stored = 0;
};

// Looks up the counts for one drive type. A type without a column, or an array and group without a
// row, gives 0 and 0, so every item is refused.
DriveItems driveItems(u8 type, u8 array, u8 group)
{
    // Columns: types 0 and 8, 5, 1, 2, 7, 3, 6; counts of items from 0.
    struct Row {
        u8 array, group;
        u8 counts[7];
    };
    // The order of the counts must match the column chosen in the switch below. Arrays 101 and 103
    // have rows for group 3 only, and ReadValue and StoreValue rely on that, since the drive block
    // keeps those two arrays without a group.
    static constexpr Row rows[] = {
        {100, 2, {0, 0, 0, 0, 0, 15, 1}},      {102, 2, {12, 12, 0, 0, 0, 17, 0}},
        {104, 2, {10, 10, 24, 21, 21, 10, 0}}, {100, 3, {10, 12, 0, 0, 0, 15, 29}},
        {101, 3, {11, 15, 22, 18, 28, 0, 0}},  {102, 3, {1, 1, 0, 0, 0, 0, 69}},
        {103, 3, {0, 5, 0, 0, 0, 0, 0}},       {104, 3, {15, 20, 23, 17, 22, 1, 19}},
    };
    int column = -1;
    switch (type) {
    case DriveType::type0:
    case DriveType::type8: column = 0; break;
    case DriveType::type5: column = 1; break;
    case DriveType::type1: column = 2; break;
    case DriveType::type2: column = 3; break;
    case DriveType::type7: column = 4; break;
    case DriveType::type3: column = 5; break;
    case DriveType::type6: column = 6; break;
    default: return {};
    }
    for (const Row& row : rows)
        if (row.array == array && row.group == group) {
            // For example type 5, array 104, group 3 is column 1 of its row, so 20 items:
            // registers 300 to 319 of the pump.
            const u8 n = row.counts[column];
            // Answers of type 3 fill more bytes of its values than a read shows.
            return {n, type == DriveType::type3 && array == 100 && group == 3 ? u8{34} : n};
        }
    return {};
}

// Fills both forms, so the reader can pick either one. The float form is exact for whole numbers
// up to 16777216; beyond that it may round, while the integer form stays exact.
PumpValue fromInteger(s64 value)
{
    return {value, static_cast<float>(value)};
}

PumpValue fromFloat(float value)
{
    return {truncateTo<s64>(value), value};
}

/// The 32 bits of a pump register as its array keeps them.
template <class T>
T valueAs(u8 array, PumpValue value)
{
    // Only the float array takes the float form; a float asked of another array is converted from
    // the integer. Integer targets keep the low bits of the integer form, so 300 stored in a byte
    // becomes 44.
    if constexpr (std::is_same_v<T, float>)
        return array == PumpArray::floats ? value.real : static_cast<float>(value.integer);
    else
        return static_cast<T>(value.integer);
}

} // namespace

// Holds a reference to the app and the number of a pump, so it must not outlive the app, and the
// number must be that of an existing pump: the members index pumps_ with it unchecked.
CpumpApp::Access::Access(CpumpApp& app, u32 p) : app_(app), p_(p) {}

// A register that the pump lacks reads as a default PumpValue, so the caller cannot tell it from
// one that holds that value.
PumpValue CpumpApp::Access::read(u8 array, u16 index)
{
    return app_.ReadValue(array, app_.pumps_[p_], index).value_or(PumpValue{});
}

// Starts the save delay only when something was stored, and not for the state bytes, registers 100
// to 199 of the byte array.
void CpumpApp::Access::store(u8 array, u16 index, PumpValue value)
{
    Pump& pump = app_.pumps_[p_];
    if (app_.StoreValue(array, pump, index, value) && !(array == PumpArray::bytes && index / 100 == 1))
        app_.StartSaveDelay(pump);
}

u16 CpumpApp::Access::rawWord(u32 item)
{
    // The remainder wraps an item past the end round to the start, which keeps the index within
    // the answer.
    return app_.pumps_[p_].raw[item % pump::rawAnswerWords];
}

void CpumpApp::Access::logEvent(u8 code)
{
    app_.LogEvent(p_, code);
}

void CpumpApp::Access::driveTypeCheck(u32 request)
{
    app_.DriveTypeCheck(p_, request);
}

u32 CpumpApp::Access::command()
{
    return app_.Command(p_);
}

pump::ScaleFactors CpumpApp::Access::scaleFactors()
{
    return app_.FactorsOf(app_.pumps_[p_]);
}

// Group 0 settings, group 1 state, groups 2 and 3 the drive's, as far as the pump's drive type has them.
std::optional<PumpValue> CpumpApp::ReadValue(u8 array, Pump& pump, u16 inPump)
{
    // Register 215 of a pump, for example, is group 2, item 15.
    const u8 group = static_cast<u8>(inPump / 100);
    const u16 i = inPump % 100;
    const PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    const pump::PumpPoller& poller = pump.poller;
    // Bounds the item by the size of the container and picks the conversion by its element type,
    // so a float keeps its fraction.
    const auto at = [&](const auto& values) -> std::optional<PumpValue> {
        if (i >= values.size())
            return std::nullopt;
        if constexpr (std::is_same_v<typename std::decay_t<decltype(values)>::value_type, float>)
            return fromFloat(values[i]);
        else
            return fromInteger(values[i]);
    };
    if (group == 0) {
        switch (array) {
        case 100: return at(c.bytes);
        case 102: return at(c.words);
        case 103: return at(c.longs);
        case 104: return at(c.floats);
        default: return std::nullopt;
        }
    }
    if (group == 1) {
        switch (array) {
        case 100:
            // The poller owns these values, and the state gets a copy at each read of a state
            // byte. A value stored straight into one of these state bytes is overwritten at the
            // next read; this copying is also why the pump is not const here.
            s.bytes[StateByte::lastSent] = poller.lastSent;
            s.bytes[StateByte::commState] = poller.commState;
            s.bytes[StateByte::testRequest] = poller.testRequest;
            s.bytes[StateByte::fixed] = 14;
            return at(s.bytes);
        case 102: return at(s.eventCounts);
        case 103:
            // The poller's counters are copied in the same way, so the state's longs are only as
            // fresh as the last read of that array.
            s.longs[StateLong::readsBuilt] = poller.readsBuilt;
            s.longs[StateLong::othersBuilt] = poller.othersBuilt;
            s.longs[StateLong::readFailures] = poller.readFailures;
            s.longs[StateLong::writeFailures] = poller.writeFailures;
            return at(s.longs);
        case 104: return at(s.floats);
        default: return std::nullopt;
        }
    }
    // The limit is the stored count, not the read count: with type 3, items 15 to 33 of the group
    // 3 bytes can be read here although ReadAs refuses them.
    if (group > 3 || i >= driveItems(c.bytes[Setting::driveType], array, group).stored)
        return std::nullopt;
    // Group 2 becomes block 0 and group 3 block 1. The check above has already turned away groups
    // over 3.
    const u32 g = group - 2u;
    PumpDriveBlock& d = pump.drive;
    switch (array) {
    case 100: return fromInteger(d.bytes[g][i]);
    case 101: return fromInteger(d.signedWords[i]);
    case 102: return fromInteger(d.words[g][i]);
    case 103: return fromInteger(d.longs[i]);
    case 104: return fromFloat(d.floats[g][i]);
    default: return std::nullopt;
    }
}

// Writes memory only: sending to the drive and saving to file are left to the caller. False means
// that the register does not exist for this pump and its drive type.
bool CpumpApp::StoreValue(u8 array, Pump& pump, u16 inPump, PumpValue value)
{
    const u8 group = static_cast<u8>(inPump / 100);
    const u16 i = inPump % 100;
    PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    const auto put = [&](auto& values) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        if (i >= values.size())
            return false;
        values[i] = valueAs<T>(array, value);
        return true;
    };
    if (group == 0) {
        switch (array) {
        case 100: return put(c.bytes);
        case 102: return put(c.words);
        case 103: return put(c.longs);
        case 104: return put(c.floats);
        default: return false;
        }
    }
    if (group == 1) {
        switch (array) {
        case 100:
            // The poller must get this value as well, because ReadValue copies the poller's
            // testRequest into the state.
            if (i == 21)
                pump.poller.testRequest = static_cast<u8>(value.integer);
            return put(s.bytes);
        case 102: return put(s.eventCounts);
        case 103: return put(s.longs);
        case 104: return put(s.floats);
        default: return false;
        }
    }
    // The drive type in the configuration decides which items exist, so the same register can be
    // stored under one type and refused under another.
    if (group > 3 || i >= driveItems(c.bytes[Setting::driveType], array, group).stored)
        return false;
    const u32 g = group - 2u;
    PumpDriveBlock& d = pump.drive;
    switch (array) {
    case 100: d.bytes[g][i] = static_cast<u8>(value.integer); return true;
    case 101: d.signedWords[i] = static_cast<s16>(value.integer); return group == 3;
    case 102: d.words[g][i] = static_cast<u16>(value.integer); return true;
    case 103: d.longs[i] = static_cast<u32>(value.integer); return group == 3;
    case 104: d.floats[g][i] = value.real; return true;
    default: return false;
    }
}

// The pump must be an element of pumps_, since its number comes from its position there. The write
// map gets a way to read other registers of the same pump, and callers that check the result take
// 0 as nothing sent.
u32 CpumpApp::SendToDrive(Pump& pump, u8 array, u16 inPump, PumpValue value)
{
    const u32 p = static_cast<u32>(&pump - pumps_.data());
    Access access(*this, p);
    return pump.poller.writeMap.write(
        array, inPump, value, [&access](u8 a, u16 i) { return access.read(a, i); }, FactorsOf(pump));
}

// A write from outside: settings and state are stored and, where the drive has them, sent; the drive's own
// registers are sent, and hold what the drive answers next.
bool CpumpApp::WriteExternal(u8 array, u32 index, PumpValue value)
{
    const std::optional<Item> at = At(index, true);
    if (!at)
        return false;
    Pump& pump = *at->pump;
    const u8 group = at->group;
    if (group <= 1) {
        if (array == PumpArray::signedWords)
            return false;
        // A new drive type changes which registers exist, so it does not go through the plain
        // store. Polling is off while the type is switched and then returns to what it was, so an
        // app that was not polling does not start. An exit added between the two calls would have
        // to restore it too.
        if (group == 0 && array == PumpArray::bytes && at->item == Setting::driveType) {
            if (value.integer < 0 || value.integer > pump::highestDriveType)
                return false;
            const bool polling = PollEnabled();
            SetPollEnabled(false);
            pump.config.bytes[Setting::driveType] = static_cast<u8>(value.integer);
            SelectDriveType(at->p);
            SetPollEnabled(polling);
            WritePumpFile(at->p);
            return true;
        }
        // Stored before it is sent, so that the write map, which reads registers through Access,
        // finds the new value. The result of sending is not checked: the write counts as done once
        // it is stored.
        if (!StoreValue(array, pump, at->inPump, value))
            return false;
        if (!(group == 0 && array == PumpArray::longs))
            SendToDrive(pump, array, at->inPump, value);
        // A setting written from outside is saved at once; statistics wait for the save delay.
        if (group == 0)
            WritePumpFile(at->p);
        else if (array != PumpArray::bytes)
            StartSaveDelay(pump);
        return true;
    }
    // Outside writes stop at the read count, so the extra bytes that type 3 answers fill cannot be
    // written from here.
    if (group > 3 || at->item >= driveItems(pump.config.bytes[Setting::driveType], array, group).read)
        return false;
    switch (array) {
    // A byte write reports success whatever SendToDrive returns; the other arrays report failure
    // when it returns 0.
    case PumpArray::bytes: SendToDrive(pump, array, at->inPump, value); return true;
    case PumpArray::signedWords:
    case PumpArray::longs: return group == 3 && SendToDrive(pump, array, at->inPump, value) > 0;
    case PumpArray::words: return SendToDrive(pump, array, at->inPump, value) > 0;
    case PumpArray::floats:
        // A value that cannot be sent (divided by a scale factor of 0) is refused: the drive's answer alone
        // stores it.
        if (pump.poller.writeMap.find(array, at->inPump))
            return SendToDrive(pump, array, at->inPump, value) > 0;
        // A float without an entry in the write map is not sent, so it is stored here and kept on
        // file: group 2 at once, group 3 after the save delay.
        if (!StoreValue(array, pump, at->inPump, value))
            return false;
        if (group == 2)
            WritePumpFile(at->p);
        else
            StartSaveDelay(pump);
        return true;
    default: return false;
    }
}

template <class T>
std::optional<T> CpumpApp::ReadAs(u8 array, u32 index)
{
    const std::optional<Item> at = At(index, true);
    if (!at)
        return std::nullopt;
    // Groups 0 and 1 are bounded by their containers, and for the signed words the read and stored
    // counts are equal, so the check in ReadValue is enough for these.
    if (at->group <= 1 || array == PumpArray::signedWords) {
        if (const std::optional<PumpValue> value = ReadValue(array, *at->pump, at->inPump))
            return valueAs<T>(array, *value);
        return std::nullopt;
    }
    // Hides what is stored beyond the read count: item 20 of the type 3 bytes in group 3 gives no
    // value here, though Access still reads it.
    if (at->group > 3 || at->item >= driveItems(at->pump->config.bytes[Setting::driveType], array, at->group).read)
        return std::nullopt;
    if (const std::optional<PumpValue> value = ReadValue(array, *at->pump, at->inPump))
        return valueAs<T>(array, *value);
    return std::nullopt;
}

// Widens the value into a PumpValue first, so a u32 above the signed 32-bit range stays positive
// in the 64-bit integer.
template <class T>
bool CpumpApp::WriteAs(u8 array, u32 index, T value)
{
    if constexpr (std::is_same_v<T, float>)
        return WriteExternal(array, index, fromFloat(value));
    else
        return WriteExternal(array, index, fromInteger(value));
}

// The types of the value columns in the register table.
template std::optional<u8> CpumpApp::ReadAs<u8>(u8 array, u32 index);
template std::optional<s16> CpumpApp::ReadAs<s16>(u8 array, u32 index);
template std::optional<u16> CpumpApp::ReadAs<u16>(u8 array, u32 index);
template std::optional<u32> CpumpApp::ReadAs<u32>(u8 array, u32 index);
template std::optional<float> CpumpApp::ReadAs<float>(u8 array, u32 index);
// Both templates are defined in this source file, so a new column type needs a line for reading
// and one for writing here before other sources can link to it.
template bool CpumpApp::WriteAs<u8>(u8 array, u32 index, u8 value);
template bool CpumpApp::WriteAs<s16>(u8 array, u32 index, s16 value);
template bool CpumpApp::WriteAs<u16>(u8 array, u32 index, u16 value);
template bool CpumpApp::WriteAs<u32>(u8 array, u32 index, u32 value);
template bool CpumpApp::WriteAs<float>(u8 array, u32 index, float value);

} // namespace qd
