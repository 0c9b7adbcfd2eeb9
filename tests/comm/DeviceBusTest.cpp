#include "Peer.h"

#include "comm/DeviceBus.h"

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

TEST_F(Bus, AListThatRunsPastItsArrayFails)
{
    std::vector<u32> bits(3);
    EXPECT_FALSE(bus.readNumbers(std::vector{wordAt(8), wordAt(9), wordAt(10)}, ValueKind::UInt16, bits));
    EXPECT_EQ(bits[1], 109u);
}

} // namespace
} // namespace qd
