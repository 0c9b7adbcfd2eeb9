/*
 * An in-memory register bus for the protocol tests: a test fills the two maps, runs requests
 * through the code under test and compares the maps afterwards.
 */
#pragma once

#include "../Hex.h"
#include "comm/modbus/Values.h"

#include <map>

namespace qd::test {

/// Array 0 holds numbers, array 1 records of any size, array 2 texts. Only what a test has put there exists.
struct FakeBus : modbus::RegisterBus {
    std::map<unsigned, u32> numbers;
    std::map<unsigned, std::vector<u8>> records;

    static RegAddr number(unsigned index) { return {9, 0, index}; }
    static RegAddr record(unsigned index) { return {9, 1, index}; }
    static RegAddr text(unsigned index) { return {9, 2, index}; }

    std::optional<u32> readNumber(RegAddr address, ValueKind) override
    {
        return numbers.contains(address.index) ? std::optional(numbers[address.index]) : std::nullopt;
    }
    bool writeNumber(RegAddr address, ValueKind, u32 bits) override
    {
        // The comma expression stores the bits and yields true. It runs after the contains test
        // has passed, so a write to a missing index returns false and adds no entry.
        return numbers.contains(address.index) && (numbers[address.index] = bits, true);
    }
    // Indexing adds an empty record for an unknown index, so a missing record has size 0.
    Element element(RegAddr address) override { return {records[address.index].size(), address.array == 2}; }
    size_t readBytes(RegAddr address, Bytes into) override { return copyBytes(into, records[address.index]); }
    bool writeBytes(RegAddr address, ConstBytes value) override { return copyBytes(records[address.index], value); }
};

} // namespace qd::test
