/*
 * Checks how the slave app turns 44 input registers into stored analyses, without any
 * communication line. The fixture writes the input words in array 100 as a master would, and the
 * write of the last word, the time, makes the app judge the whole record. An accepted record
 * raises the counter at {102, 1} and lands in the array and file of its stream; a rejected one
 * leaves both as they were. The last test joins a master app to the slave by carrying the requests
 * over by hand.
 */
#include "Chromatograph.h"

#include "qdCommon/Files.h"

#include <cmath>

namespace qd::test {
namespace {

struct Slave : testing::Test {
    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }

    /// As a master's write of registers 2001 to 2044 arrives: word by word, the time last.
    void receive(const std::vector<float>& record) const
    {
        for (u16 i = 0; i < record.size(); ++i)
            writeRegFloat(at(100, i), record[i]);
    }
    // Reads what is kept for stream k + 1: 26 values, of which the first 25 are words 0 to 24 of
    // the record and the last is its word 36.
    std::vector<float> view(u32 k) const
    {
        std::vector<float> values;
        for (u16 i = 0; i < 26; ++i)
            values.push_back(regFloat(at(251 + k, i)));
        return values;
    }

    // Builds a record that the slave accepts as long as stream is 1 to 4. Methane replaces the 0.5
    // that the loop put in word 5; the words not set here stay 0.
    static std::vector<float> analysis(float stream, float methane)
    {
        std::vector<float> record(44);
        for (u32 i = 0; i < 25; ++i)
            record[i] = 0.1f * static_cast<float>(i);
        record[5] = methane;
        record[36] = 0.05f;
        record[42] = stream;
        record[43] = 1.7e9f;
        return record;
    }

    TestDevice device{{addCommApps, addChromatographApps}};
    // Declared after device, because members are initialized in order and the slot comes from the
    // running device.
    const u8 slot = device.addApp(AppType::ThermsSlave);
};

TEST_F(Slave, OffersItsInputRegistersAsAFloatMap)
{
    // The bytes D1 07 are 2001 and 44 0 is the register count, both low byte first. One entry of
    // slot, array and index follows for each register.
    std::vector<u8> expected{3, 0, 2, 0, 2, 0xD1, 0x07, 44, 0, 1};
    for (u8 i = 0; i < 44; ++i)
        expected.insert(expected.end(), {slot, 100, i, 0});
    EXPECT_EQ(fileReadAll("\\qdData\\ThermsSlave-1\\Modbus\\TSLV2001.MRM"), expected);
}

TEST_F(Slave, StoresEachCompleteRecordForItsStream)
{
    const std::vector<float> second = analysis(2, 88);
    receive(second);
    EXPECT_EQ(regU32(at(102, 1)), 1u);
    std::vector<float> expected(second.begin(), second.begin() + 25);
    expected.push_back(0.05f);
    EXPECT_EQ(view(1), expected);
    EXPECT_EQ(view(0), std::vector<float>(26));
    // The file number counts from 0, so stream 2 is in Stream1. It holds the same 26 floats as the
    // view, in memory order and with nothing around them.
    const auto file = fileReadAll("\\qdData\\ThermsSlave-1\\Stream1");
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, std::vector<u8>(reinterpret_cast<const u8*>(expected.data()),
                                     reinterpret_cast<const u8*>(expected.data() + 26)));

    // The last word again counts the same record again; the stream number is cut to a whole one.
    writeRegFloat(at(100, 43), 1.7e9f);
    EXPECT_EQ(regU32(at(102, 1)), 2u);
    receive(analysis(2.9f, 87));
    EXPECT_EQ(regU32(at(102, 1)), 3u);

    struct Case {
        const char* what;
        u32 word;
        float value;
    };
    const Case ignored[] = {{"stream 0", 42, 0},
                            {"stream 5", 42, 5},
                            {"a methane that is no number", 5, NAN},
                            {"an infinite time", 43, INFINITY},
                            {"a stream that is no number", 42, NAN}};
    // Each record is complete and valid but for one word, and its methane of 80 differs from the
    // stored 87, so a record wrongly taken would show in the view as well as in the counter.
    for (const Case& c : ignored) {
        std::vector<float> record = analysis(2, 80);
        record[c.word] = c.value;
        receive(record);
        EXPECT_EQ(regU32(at(102, 1)), 3u) << c.what;
        EXPECT_EQ(view(1)[5], 87) << c.what;
    }

    // What a master wrote, and what it made of it, outlives a restart.
    receive(analysis(4, 86));
    device.restart();
    EXPECT_EQ(view(1)[5], 87);
    EXPECT_EQ(view(3)[5], 86);
    // The input registers themselves survive too, not just the analyses made from them.
    EXPECT_EQ(regFloat(at(100, 42)), 4);
}

TEST_F(Slave, RecordsForwardedByAMasterReachItUnchanged)
{
    const u8 master = device.addApp(AppType::ThermsMaster);
    writeRegU16({master, 107, 1}, 1);
    writeRegU16({master, 111, 0}, 0b0010);
    writeRegU8({master, 122, 0}, 1);
    writeRegFloat({master, 104, 5}, 91);
    writeRegFloat({master, 104, 42}, 2);
    writeRegU16({master, 101, 33}, 2);
    writeRegU16({master, 126, 0}, 0);
    writeRegU8({master, 109, 0}, 1);
    const auto request = getAppAs<CcommApp>(master)->TakeRequest(0);
    EXPECT_FALSE(request);

    // Play the host: send what the master hands over to the slave's registers, as its map places them.
    std::vector<float> sent;
    // The bound ends the loop even if the master never stops handing out requests.
    for (unsigned n = 0; n < 20; ++n) {
        const auto next = getAppAs<CcommApp>(master)->TakeRequest(readRegisterAsPointer({master, 123, 0}));
        if (!next)
            break;
        // The list also holds reads and writes whose trigger is not set; a host would not send
        // those.
        if (next->function != modbus::Function::WriteRegisters || regU8(next->trigger) == 0)
            continue;
        writeRegU8(next->trigger, 0);
        // The index restarts with each request, so the copy suits one write that carries the full
        // record in order. A second triggered write would push sent past the 44 checked below.
        // Word 43 goes last and makes the slave store the record.
        for (u16 i = 0; i < next->list.size(); ++i) {
            sent.push_back(regFloat(next->list[i]));
            writeRegFloat(at(100, i), sent.back());
        }
        // Status 0 reports success to the master, which then clears its forwarding flag at {109,
        // 0}.
        writeRegU8(next->status, 0);
    }
    ASSERT_EQ(sent.size(), 44u);
    EXPECT_EQ(regU8({master, 109, 0}), 0);
    EXPECT_EQ(regU32(at(102, 1)), 1u);
    EXPECT_EQ(view(1)[5], 91);
}

} // namespace
} // namespace qd::test
