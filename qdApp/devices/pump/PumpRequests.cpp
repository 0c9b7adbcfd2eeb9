/*
 * Builds the PollRequest for one row of a drive type's request table, as a read or as a write.
 * Both builders start from a common block with the station and the status register, then add the
 * function, the first register and either answer destinations or data words.
 */
#include "devices/pump/PumpRequests.h"

#include "comm/modbus/Pdu.h"

namespace qd::pump {
namespace {

// For pump 2 and request 7 the status index is 2 * 1000 + 7 = 2007.
PollRequest blockFor(u32 n, const RequestTarget& target)
{
    PollRequest block;
    block.status = {target.slot, requestStatusArray, static_cast<u16>(target.pump * indexesPerPump + n)};
    block.station = target.station;
    block.kind = qd::ValueKind::UInt16;
    return block;
}

u16 onTheWire(u32 driveRegister, const RequestTarget& target)
{
    return static_cast<u16>(driveRegister + (target.countedFromOne ? 1 : 0));
}

} // namespace

PollRequest pumpReadBlock(const PumpRequestEntry& row, u32 n, const RequestTarget& target)
{
    PollRequest block = blockFor(n, target);
    block.function = static_cast<ModbusFunction>(row.function);
    block.firstRegister = onTheWire(row.start, target);
    if (block.function == ModbusFunction::Diagnostics) {
        block.addData(loopbackWord);
        block.count = row.count;
        return block;
    }
    // With raw base 95, word 7 of pump 1 lands at 1000 + 102 % 100 = 1002.
    for (u32 i = 0; i < row.count; ++i)
        block.add({target.slot, rawAnswerArray,
                   static_cast<u16>(target.pump * indexesPerPump + rawWordItem(row.rawBase, i))});
    return block;
}

PollRequest pumpWriteBlock(const PumpRequestEntry& row, u32 n, const RequestTarget& target, u16 firstRegister,
                           std::span<const u16> words)
{
    PollRequest block = blockFor(n, target);
    if ((row.flags & RowFlag::broadcast) != 0)
        block.station = modbus::broadcastStation;
    // A row that names a read function is written with its counterpart; other rows, such as
    // function 16, keep theirs.
    switch (static_cast<ModbusFunction>(row.function)) {
    case ModbusFunction::ReadCoils: block.function = ModbusFunction::WriteCoils; break;
    case ModbusFunction::ReadHoldingRegisters:
        block.function = target.byteWide ? ModbusFunction::WriteRegister : ModbusFunction::WriteRegisters;
        break;
    default: block.function = static_cast<ModbusFunction>(row.function);
    }
    // Function 6 carries a single register, so words after the first are left out. An empty span
    // stays empty.
    const size_t count =
        block.function == ModbusFunction::WriteRegister ? std::min<size_t>(words.size(), 1) : words.size();
    block.firstRegister = onTheWire(firstRegister, target);
    for (size_t i = 0; i < count; ++i)
        block.addData(words[i]);
    return block;
}

} // namespace qd::pump
