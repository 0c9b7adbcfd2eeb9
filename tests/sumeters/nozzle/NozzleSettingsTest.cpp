/*
 * Checks that the sizes and formats a nozzle run declares in its archive descriptor match the
 * records it really gives, for both calculation methods. The method is switched in a loop, and the
 * last checks rely on the one it leaves set.
 */
#include "sumeters/nozzle/SuNozzleFixture.h"

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr AppRegister tapType{31, 1}; ///< u8, 1 flange, 2 corner, 3 D and D/2

/// The layouts that hosts are told of, and that the records have.
TEST_F(SuNozzle, DescribesItsShorterRecords)
{
    set(logPeriod, 60);
    // Any 130 seconds hold at least two minute ends, so a whole log period has closed and age 0
    // has a record.
    device.step(130);
    EXPECT_EQ(bytesAt(TubeArray::LogsByAge, 0).size(), 56u);

    // The method decides the configuration record's format and length: 365 bytes for method 2, 380
    // for method 10.
    const struct {
        int method;
        u8 configurationFormat;
        u16 configurationSize;
    } methods[] = {{2, 2, 365}, {10, 4, 380}};
    for (const auto& [method, configurationFormat, configurationSize] : methods) {
        SCOPED_TRACE(method);
        set(calcMethod, method);
        const auto descriptor = bytesAt(TubeArray::ArchiveDescriptor);
        ASSERT_EQ(descriptor.size(), 481u);
        const auto u16At = [&](size_t offset) { return load<u16>(ConstBytes(descriptor).subspan(offset, 2)); };
        EXPECT_EQ(u16At(1), 9);
        EXPECT_EQ(u16At(3), 1);
        EXPECT_EQ(descriptor[5], configurationFormat);
        EXPECT_EQ(descriptor[18], 137);
        // The descriptor states its own length, the 481 asserted above.
        EXPECT_EQ(u16At(79), 481);
        EXPECT_EQ(u16At(81), 250);
        EXPECT_EQ(u16At(83), configurationSize);
        EXPECT_EQ(u16At(87), 120); // the daily and log record sizes
        EXPECT_EQ(u16At(89), 56);
        for (const size_t offset : {119, 121, 125, 127})
            EXPECT_EQ(u16At(offset), 28) << offset;
        EXPECT_EQ(u16At(129), 44);
        EXPECT_EQ(u16At(131), 47);
        EXPECT_EQ(u16At(133), 2);
        EXPECT_EQ(u16At(135), 16);
        EXPECT_EQ(u16At(137), 16);
        EXPECT_EQ(u16At(139), 662);
        EXPECT_EQ(descriptor[143], 1);
        EXPECT_EQ(u16At(144), 0x4000);
        EXPECT_EQ(descriptor[159], 64);
        EXPECT_EQ(descriptor[160], 1);
        EXPECT_EQ(descriptor[161 + 5], 1); // units row 1 follows row 0

        // The size declared at offset 83 has to be the length that a read of the record gives.
        EXPECT_EQ(bytesAt(TubeArray::Configuration).size(), configurationSize);
    }
    set(tapType, 3);
    // Method 10 is still set here, so this is the record of 380 bytes.
    const auto record = bytesAt(TubeArray::Configuration);
    EXPECT_EQ(load<u16>(ConstBytes(record).subspan(318, 2)), 14);
    EXPECT_EQ(record[320], 3);
}

} // namespace
} // namespace qd::test
