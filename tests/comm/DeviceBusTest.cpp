#include "Peer.h"

#include "comm/DeviceBus.h"
#include "framework/Registers.h"

#include <gmock/gmock.h>

namespace qd {
namespace {

using namespace test;

struct Bus : CommTest {
    Bus()
    {
        for (unsigned i = 0; i < 10; ++i) {
            writeRegFloat(floatAt(i), 0.5f + static_cast<float>(i));
            writeRegU16(wordAt(i), static_cast<u16>(100 + i));
            writeRegU8(byteAt(i), static_cast<u8>(200 + i));
        }
    }
    DeviceBus bus;
};

// Neighbours are read in one go; each value must be what a read of that register alone gives.
TEST_F(Bus, AListOfRegistersReadsAsEachOneAlone)
{
    const auto run = [this](RegAddr (Bus::*at)(unsigned) const, unsigned first, unsigned count) {
        std::vector<RegAddr> list;
        for (unsigned i = first; i < first + count; ++i)
            list.push_back((this->*at)(i));
        return list;
    };
    const std::vector<std::vector<RegAddr>> lists = {
        run(&Bus::wordAt, 0, 10),
        run(&Bus::floatAt, 2, 7),
        run(&Bus::byteAt, 0, 10),
        {wordAt(3), wordAt(4), floatAt(5), floatAt(6), wordAt(9), wordAt(8), byteAt(1), byteAt(2)},
    };
    for (const ValueKind kind : {ValueKind::UInt16, ValueKind::UInt32, ValueKind::Float}) {
        for (const auto& list : lists) {
            std::vector<u32> bulk(list.size());
            ASSERT_TRUE(bus.readNumbers(list, kind, bulk));
            for (size_t i = 0; i < list.size(); ++i)
                EXPECT_EQ(bulk[i], bus.readNumber(list[i], kind)) << i << " of a list, kind " << int(kind);
        }
    }
}

// Every number type that a holding array can take, with values whose sign, high bits, fraction or zero show a wrong
// conversion, read in every kind from every start, coils too: a list must read as each of its registers alone.
TEST_F(Bus, EveryHoldingTypeReadsInAListAsAlone)
{
    const std::vector<std::pair<RegType, std::vector<double>>> arrays = {
        {RegTypeSINT, {-2, 32767, -32768, 0, 7}},
        {RegTypeSLONG, {-70000, 2147483647, -1, 65536, 3}},
        {RegTypeULONG, {4000000000.0, 65535, 65536, 0, 1}},
        {RegTypeSTATUSFLOAT, {-1.5, 1e9, 0.25, -0.0, 3}},
        {RegTypeFLOAT, {0, -0.0, std::numeric_limits<double>::quiet_NaN(), 1e-40, -2}},
        {RegTypeUCHAR, {0, 255, 1, 0, 128}},
        {RegTypeDOUBLE, {-1.5, 1e12, 0.1, -70000, 3}},
        {RegTypeSCHAR, {-5, 127, -128, 0, 1}},
        {RegTypeUINT64, {5e9, 1, 65536, 0, 2}},
    };
    const u8 first = 3;
    writeRegU16({holding, 255, 255}, static_cast<u16>(first + arrays.size()));
    for (u8 n = 0; n < arrays.size(); ++n) {
        const u8 array = first + n;
        ASSERT_NE(writeRegU8({holding, 253, array}, static_cast<u8>(arrays[n].first)), 0u);
        writeRegU16({holding, 255, array}, static_cast<u16>(arrays[n].second.size()));
        for (u16 i = 0; i < arrays[n].second.size(); ++i)
            writeRegDouble({holding, array, i}, arrays[n].second[i]);
    }
    for (u8 n = 0; n < arrays.size(); ++n) {
        const u8 array = first + n;
        const u16 size = static_cast<u16>(arrays[n].second.size());
        for (const ValueKind kind : {ValueKind::UInt16, ValueKind::UInt32, ValueKind::Float, ValueKind::Bit}) {
            for (u16 start = 0; start < size; ++start) {
                std::vector<RegAddr> list;
                for (u16 i = start; i < size; ++i)
                    list.push_back({holding, array, i});
                std::vector<u32> bulk(list.size());
                ASSERT_TRUE(bus.readNumbers(list, kind, bulk));
                for (size_t i = 0; i < list.size(); ++i)
                    EXPECT_EQ(bulk[i], bus.readNumber(list[i], kind))
                        << regTypeName(arrays[n].first) << " from " << start << ", " << i << ", kind " << int(kind);
            }
        }
    }
}

// The arrays of apps that declare their registers in tables, with rows that compute their value, rows that cannot be
// read and indexes that no row declares: a list reads as each of its registers alone, and fails where one of them
// cannot be read.
TEST_F(Bus, TableArraysReadInAListAsAlone)
{
    size_t lists = 0, refused = 0;
    for (const u8 slot : {u8{0}, u8{1}, holding}) {
        for (u32 array = 0; array < 256; ++array) {
            const RegType type = canonicalType(getRegisterType(slot, array));
            if (type != RegTypeUCHAR && type != RegTypeUINT && type != RegTypeSINT && type != RegTypeULONG &&
                type != RegTypeSLONG && type != RegTypeFLOAT && type != RegTypeSTATUSFLOAT)
                continue;
            for (const ValueKind kind : {ValueKind::UInt16, ValueKind::UInt32, ValueKind::Float, ValueKind::Bit}) {
                for (u16 start = 0; start < 40; ++start) {
                    std::vector<RegAddr> list;
                    for (u16 i = start; i < start + 4; ++i)
                        list.push_back({slot, static_cast<u8>(array), i});
                    std::vector<u32> bulk(list.size());
                    const bool read = bus.readNumbers(list, kind, bulk);
                    bool alone = true;
                    for (size_t i = 0; i < list.size() && alone; ++i) {
                        const auto value = bus.readNumber(list[i], kind);
                        alone = value.has_value();
                        if (alone && read) {
                            EXPECT_EQ(bulk[i], *value) << formatDottedAddress(list[i]) << " kind " << int(kind);
                        }
                    }
                    EXPECT_EQ(read, alone) << formatDottedAddress(list.front()) << " kind " << int(kind);
                    ++lists;
                    refused += !read;
                }
            }
        }
    }
    EXPECT_GT(lists, 100u);
    EXPECT_GT(refused, 0u);
    EXPECT_LT(refused, lists);
}

TEST_F(Bus, AListThatRunsPastItsArrayFails)
{
    std::vector<u32> bits(3);
    EXPECT_FALSE(bus.readNumbers(std::vector{wordAt(8), wordAt(9), wordAt(10)}, ValueKind::UInt16, bits));
    EXPECT_EQ(bits[1], 109u);
}

} // namespace
} // namespace qd
