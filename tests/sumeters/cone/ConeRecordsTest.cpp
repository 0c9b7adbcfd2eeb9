/*
 * Pins the byte layout of the records a cone run hands out: configuration, archive descriptor,
 * record formats, live data and status. The offsets are literal numbers, so a field that moves
 * fails here even if reader and writer still agree. Configuration sizes and formats depend on
 * calcMethod, so they are checked under 2 and 10, set before the records are read. The first test
 * also sends a record back as a download and compares the registers before and after.
 */
#include "measurement/TubeRegisters.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/cone/ConeFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

using namespace coneRun;
using namespace TubeRegister;

TEST_F(ConeRecords, AConfigurationRecordGoesBackThroughTheDownloadUnchanged)
{
    // Method 10 adds 15 bytes to the record (633 against 618) but only 13 to the download; points
    // is the offset of the first point, 8 bytes before the second.
    const struct {
        int method;
        size_t recordSize, downloadSize, points;
    } cases[] = {{2, 618, 428, 321}, {10, 633, 441, 336}};
    for (const auto& c : cases) {
        set(calcMethod, c.method);
        const auto record = bytesAt(TubeArray::Configuration);
        ASSERT_EQ(record.size(), c.recordSize) << c.method;
        EXPECT_EQ(record[1], c.method == 2 ? 2 : 4);
        EXPECT_FLOAT_EQ(load<float>(record, 293), 68);
        EXPECT_FLOAT_EQ(load<float>(record, c.points + 8), 2e6f) << "the second point's Reynolds number";
        EXPECT_EQ(record[c.points - 1], 3) << "the number of points";
        // The cone block starts three bytes before the points, at 318 for method 2 and 333 for
        // method 10.
        const size_t cone = c.points - 3;
        EXPECT_EQ(record[cone], 1) << "the heating value by mass";
        EXPECT_EQ(record[cone + 1], 1) << "the cone type";
        EXPECT_FLOAT_EQ(load<float>(record, cone + 158), 55) << "the fixed differential";
        EXPECT_FLOAT_EQ(load<float>(record, cone + 162), 300) << "its high error limit";
        EXPECT_EQ(record[cone + 170 + 46], 11) << "the end of the input ranges";
        // The 15 extra bytes fill 318 to 332; the pipe size at 329 is the last float before the
        // cone block at 333.
        if (c.method == 10) {
            EXPECT_EQ(record[318], 14);
            EXPECT_EQ(record[320], 1) << "flange taps";
            EXPECT_FLOAT_EQ(load<float>(record, 329), 4.026f * 25.4f) << "the pipe in mm";
        }
        // Taken after calcMethod is set, so that any difference found later comes from the
        // download alone.
        const auto before = registers();

        const auto sent = coneDownloadFrom(record, c.method == 10);
        ASSERT_EQ(sent.size(), c.downloadSize);
        EXPECT_EQ(download(sent), c.downloadSize);
        EXPECT_EQ(bytesAt(TubeArray::Configuration), record) << c.method;
        EXPECT_EQ(registers(), before) << c.method;
        EXPECT_FLOAT_EQ(get(rateHighLimit), 1234.5f);

        // One byte less must be refused outright, with 0 returned rather than a partial count.
        auto shortened = sent;
        shortened.pop_back();
        EXPECT_EQ(download(shortened), 0u) << "too short for its method";
    }
}

TEST_F(ConeRecords, DescribesItsRecordsInTheLayoutOfTheCone)
{
    const auto bytes = bytesAt(TubeArray::ArchiveDescriptor);
    ASSERT_EQ(bytes.size(), 509u);
    EXPECT_EQ(bytes[171], 1);
    EXPECT_EQ(bytes[187], 64);
    EXPECT_EQ(bytes[188], 1);
    EXPECT_EQ(load<u32>(bytes, 15), 0x89000000u);
    const u32 features = load<u32>(bytes, 19);
    EXPECT_EQ(features & 0x08000020u, 0x08000020u);
    EXPECT_EQ(features & (7u << 28), 1u << 30) << "a heating value by mass, and absolute pressures";
    // Rows of five bytes start at 189, and 64 of them end exactly at 509, the size of the
    // descriptor.
    const size_t lengthRow = 189 + 5 * SuRow::length;
    EXPECT_EQ(bytes[lengthRow], SuRow::length);
    EXPECT_EQ(bytes[lengthRow + 2], get(UnitsRegister::code.next(SuRow::length)));

    for (const int method : {2, 10}) {
        set(calcMethod, method);
        EXPECT_EQ(bytesAt(TubeArray::ArchiveDescriptor)[5], method == 2 ? 2 : 4);
        EXPECT_EQ(bytesAt(TubeArray::ArchiveDescriptor)[83], method == 2 ? 'j' : 'y');
        EXPECT_EQ(getRegisterSize(slot, TubeArray::ConfigDownload), method == 2 ? 511 : 526);
        EXPECT_EQ(getRegisterSize(slot, TubeArray::Configuration), method == 2 ? 618 : 633);
        for (const u8 array : {TubeArray::CurrentData, TubeArray::DescribedCurrentData, TubeArray::Configuration,
                               TubeArray::DescribedConfiguration}) {
            const auto format = load<TubeRecordFormatDescriptor>(bytesAt(TubeArray::RecordFormat, array));
            // Live records keep format 1 and 253 bytes under both methods; only the configuration
            // ones follow the method.
            const bool live = array == TubeArray::CurrentData || array == TubeArray::DescribedCurrentData;
            EXPECT_EQ(format.length, 8);
            EXPECT_EQ(format.array, array);
            EXPECT_EQ(format.format, live ? 1 : method == 2 ? 2 : 4) << int{array};
            EXPECT_EQ(static_cast<int>(format.method), method);
            EXPECT_EQ(format.recordSize, live ? 253 : method == 2 ? 618 : 633) << int{array};
        }
    }

    const auto live = bytesAt(TubeArray::CurrentData);
    ASSERT_EQ(live.size(), 253u);
    EXPECT_EQ(live[0], 'Q');
    EXPECT_EQ(load<u16>(live, 1), 1);
    EXPECT_EQ(live[252], 1) << "the method group";
}

/// The record that hosts poll: the time, the method and the low three bytes of the alarm summary.
TEST_F(Cone, ItsStatusRecordCarriesTheTimeMethodAndAlarms)
{
    set(DpRegister::dpHighLimit, 50); // the differential stays above its high limit
    set(calcMethod, 10);
    device.step(2);
    const auto status = bytesAt(TubeArray::Status);
    ASSERT_EQ(status.size(), 11u);
    EXPECT_EQ(status[0], '\\');
    EXPECT_EQ(load<u16>(status, 1), 0);
    EXPECT_EQ(load<u32>(status, 3), nowSeconds());
    EXPECT_EQ(status[7], 10);
    const u32 summary = regU32(at(9, 0));
    EXPECT_TRUE(Flags<TubeAlarm>::fromWord(summary).has(TubeAlarm::MeterHigh));
    // The load at 7 takes in the method byte and the three alarm bytes up to the record's end.
    // Shifting by 8 drops the method: 0x0004000A becomes 0x000400.
    EXPECT_EQ(load<u32>(status, 7) >> 8, summary & 0xFFFFFF);
}

} // namespace
} // namespace qd::test
