/*
 * Checks the system event log both through its registers and in the bytes of \Event.log. Records
 * are 425 bytes long, and the one with sequence number n lies at position n modulo the capacity,
 * which is 400 on a new device. The fixture posts events and reads them back singly or all at
 * once, newest first.
 */
#include "system/SystemDevice.h"
#include "system/SystemRegisters.h"

#include <numeric>

namespace qd::test {
namespace {

using testing::ElementsAre;

struct SystemEvents : SystemDevice {
    static void post(u32 slot, float value)
    {
        postSystemEvent(slot, 9, "Limit", RegTypeFLOAT, 4, bytesOf(0.0f), bytesOf(value));
    }

    static EventRecord event(u16 sequence)
    {
        EventRecord record{};
        EXPECT_EQ(readRegister({0, 27, sequence}, writableBytesOf(record)), 425u);
        return record;
    }

    static std::vector<u16> sequences()
    {
        std::vector<u8> all(getRegisterSize(SystemRegister::allEvents.app, SystemRegister::allEvents.array));
        EXPECT_EQ(readRegister(SystemRegister::allEvents, all), all.size());
        std::vector<u16> numbers;
        // The sequence number is at offset 290 of each record. The register's size covers the
        // stored events and not the capacity, so no empty records appear here.
        for (size_t offset = 0; offset < all.size(); offset += 425)
            numbers.push_back(load<u16>(all, offset + 290));
        return numbers;
    }
};

/// CRC-16/ARC from the last byte to the first, bit by bit; both its bytes and all of the record's add up to 0.
bool isIntact(ConstBytes record)
{
    unsigned crc = 0;
    // The decrement in the condition makes the loop begin at the second to last byte: the last one
    // balances the sum and is not part of the CRC. An empty record would wrap the index.
    for (size_t i = record.size() - 1; i-- > 0;) {
        crc ^= record[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1;
    }
    // Adding the high byte to the whole CRC is enough modulo 256: 0x1234 + 0x12 is 0x1246, and
    // 0x46 is 0x12 + 0x34.
    return std::accumulate(record.begin(), record.end(), crc + (crc >> 8)) % 256 == 0;
}

TEST_F(SystemEvents, ARecordIsCompletedAndSurvivesAPowerCut)
{
    device.addApp(AppType::OrificeRun);
    const u8 second = device.addApp(AppType::OrificeRun);
    const LocalSeconds postedAt = nowSeconds();
    post(second, 1.5f);
    post(200, 2.5f);
    // What was not synced is lost here, so both records must have been synced by the time `post`
    // returned.
    device.cutPower();
    device.boot();

    const std::vector<u8> file = *fileReadAll("\\Event.log");
    const ConstBytes first = ConstBytes(file).subspan(425, 425);
    EXPECT_EQ(textIn(first.subspan(65)), "Limit");
    EXPECT_EQ(textIn(first.subspan(205)), "suAGA-3 Measurement-2");
    // The instance counts from 0, so the 1 belongs to the app whose name ends in "-2".
    EXPECT_THAT((load<std::array<u16, 7>>(first, 270)), ElementsAre(second, 0, 0, 20, 1, 4, RegTypeFLOAT));
    EXPECT_EQ(load<u32>(first, 284), postedAt);
    EXPECT_EQ(load<u16>(first, 292), 9);
    EXPECT_EQ(load<float>(first, 359), 1.5f);
    EXPECT_TRUE(isIntact(first));

    // Slot 200 has no app, which the record shows with these two values.
    EXPECT_EQ(u16{event(2).appType}, 255);
    EXPECT_EQ(u16{event(2).appInstance}, 0xFFFF);
    post(0, 3);
    EXPECT_THAT(sequences(), ElementsAre(3, 2, 1));
}

TEST_F(SystemEvents, NothingButThePostersFieldsIsTakenOver)
{
    std::vector<u8> hostile(425, 'x');
    store(hostile, u16{RegTypeSTRING}, 282);
    // The old value begins at 294, so this zero ends its text after three characters. What follows
    // it must be cleared.
    store(hostile, u8{0}, 294 + 3);
    EXPECT_EQ(writeRegister({0, 27, 5}, ConstBytes(hostile).first(424)), 0u);
    EXPECT_EQ(writeRegister({0, 27, 5}, hostile), 425u);
    store(hostile, u16{RegTypeULONG}, 282);
    writeRegister({0, 27, 0}, hostile);

    const EventRecord text = event(1);
    EXPECT_EQ(text.text.chars[64], 0);
    EXPECT_EQ(text.reserved0[0] + text.reserved130[0] + text.oldValue[4] + text.newValue[64], 0);
    EXPECT_EQ(textIn(text.oldValue), "xxx");
    // A value that is not a text is taken over byte for byte, so its last byte stays.
    EXPECT_EQ(event(2).newValue[64], 'x');

    for (const u8 array : {19, 27, 28, 33})
        EXPECT_EQ(textOf({0, array, 1}).second, 0u) << "a record must not be squeezed into a value buffer";
}

TEST_F(SystemEvents, TheSequenceWrapsAtAMultipleOfTheCapacity)
{
    device.shutDown();
    // The stored number is the last one used, and the first post gets 65198. It is written while
    // the program is off, so that the next boot loads it.
    fileWriteTo("\\System.cfg", bytesOf(u16{65197}), 343);
    device.boot();
    for (int i = 0; i < 4; ++i)
        post(0, 1);

    // Numbers run up to 65199, as 65200 is 163 * 400, the largest multiple of 400 that 16 bits
    // hold. Position 399 is thus followed by position 0, without a jump.
    EXPECT_THAT(sequences(), ElementsAre(1, 0, 65199, 65198));
    EXPECT_EQ(load<u16>(*fileReadAll("\\Event.log"), 399 * 425 + 290), 65199);
    EventRecord record;
    EXPECT_EQ(readRegister({0, 27, 65200}, writableBytesOf(record)), 0u);
}

TEST_F(SystemEvents, ANewSizeIsLoggedOnce)
{
    EXPECT_EQ(writeRegU16({0, 8, 12}, 3), 2u);
    EXPECT_EQ(writeRegU16({0, 8, 12}, 3), 2u);
    EXPECT_EQ(fileSizeOf("\\Event.log"), 3 * 425u);
    const EventRecord resized = event(1);
    EXPECT_EQ(resized.text.view(), "System Event Log Size");
    EXPECT_EQ(load<u16>(resized.oldValue), 400);
    EXPECT_EQ(load<u16>(resized.newValue), 3);
    for (int i = 0; i < 3; ++i)
        post(0, 1);
    // The change of size took number 1 and the repeated write took none. With room for three
    // records, the fourth displaces number 1.
    EXPECT_THAT(sequences(), ElementsAre(4, 3, 2));

    fileSystem().faults().setDiskFull(true);
    EXPECT_EQ(writeRegU16({0, 8, 12}, 500), 0u);
    fileSystem().faults().setDiskFull(false);

    writeRegU16({0, 8, 12}, 0);
    post(0, 1);
    EXPECT_THAT(sequences(), ElementsAre());
    device.restart();
    // A stored size of 0 does not outlast the restart, after which the log has its 400 records
    // again.
    EXPECT_EQ(regU16({0, 8, 12}), 400);
}

} // namespace
} // namespace qd::test
