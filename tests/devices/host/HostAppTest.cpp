#include "devices/host/HostApp.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace qd::test {
namespace {

struct HostApp : testing::Test {
    RegAddr at(u32 index) const { return {slot, 0, index}; }

    TestDevice device{{addHostApps}};
    const u8 slot = device.addApp(AppType::HostInterface);
};

TEST_F(HostApp, AFirstStartKeepsTheAppsOwnPartNumber)
{
    EXPECT_EQ(regString(at(2)), "7310019-001");
    EXPECT_EQ(regString(at(0)), "");
    EXPECT_EQ(regString(at(1)), "");
    EXPECT_EQ(getApp(slot)->GetName(), "Host Interface");
    EXPECT_EQ(fileReadAll("\\qdData\\Host-1\\Host.cfg")->size(), 3u + 130u);
}

TEST_F(HostApp, KeepsWhatItIsGivenAcrossARestart)
{
    const std::string forty(40, 'N');
    EXPECT_NE(writeRegString(at(0), forty), 0u);
    EXPECT_NE(writeRegString(at(1), "Pad 7 east"), 0u);
    EXPECT_NE(writeRegString(at(2), "1234567-009"), 0u);
    EXPECT_EQ(regString(at(0)), forty.substr(0, 31));
    EXPECT_EQ(getApp(slot)->GetPartNumber(), "1234567-009");

    device.restart();
    EXPECT_EQ(regString(at(0)), forty.substr(0, 31));
    EXPECT_EQ(regString(at(1)), "Pad 7 east");
    EXPECT_EQ(getApp(slot)->GetPartNumber(), "1234567-009");
    EXPECT_EQ(getApp(slot)->GetName(), forty.substr(0, 31));
}

TEST_F(HostApp, MovesEachTextAsItsWholeField)
{
    EXPECT_EQ(getRegisterType(slot, 0), RegTypeSTRING);
    EXPECT_EQ(getRegisterSize(slot, 0), 65u);

    // A host reads and writes each field whole: name and station 32 bytes, part number 65, whatever the text.
    // Each write here is 65 bytes without a zero; the fields keep what fits before their last byte.
    const std::vector<u8> unterminated(regValueSize, 'Q');
    for (const auto& [index, size] : {std::pair{0u, 32u}, {1u, 32u}, {2u, 65u}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(writeRegister(at(index), unterminated), size);
        RegValueBuffer value{};
        EXPECT_EQ(readRegister(at(index), value), size);
        EXPECT_EQ(regString(at(index)), std::string(size - 1, 'Q'));
        EXPECT_EQ(writeRegString(at(index), "Pad 7"), size);
        EXPECT_EQ(readRegister(at(index), value), size);
        EXPECT_EQ(regString(at(index)), "Pad 7");
    }

    // Header {type 19, version 1, 0}, then name, station, a spare zero and the part number.
    const std::vector<u8> file = fileReadAll("\\qdData\\Host-1\\Host.cfg").value();
    ASSERT_EQ(file.size(), 3u + 130u);
    EXPECT_EQ(std::vector<u8>(file.begin(), file.begin() + 3), (std::vector<u8>{19, 1, 0}));
    for (const size_t offset : {0u, 32u, 65u})
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[3 + offset])), "Pad 7") << offset;
    EXPECT_EQ(file[3 + 64], 0);
}

TEST_F(HostApp, OnlyItsThreeTextsExist)
{
    for (const RegAddr address : {at(3), RegAddr{slot, 1, 0}}) {
        EXPECT_EQ(readRegisterAs<RegText>(address), std::nullopt);
        EXPECT_EQ(writeRegString(address, "x"), 0u);
    }
}

TEST_F(HostApp, AShortFileLeavesTheRestAsItWas)
{
    EXPECT_NE(writeRegString(at(2), "1234567-009"), 0u);
    device.shutDown();
    const std::string file = "\\qdData\\Host-1\\Host.cfg";
    const std::vector<u8> whole = fileReadAll(file).value();
    EXPECT_TRUE(fileReplace(file, ConstBytes(whole).first(3 + 32)));
    device.boot();
    EXPECT_EQ(regString(at(2)), "") << "the record starts empty";
    EXPECT_TRUE(fileReplace(file, ConstBytes(whole).first(2)));
    device.restart();
    EXPECT_EQ(regString(at(2)), "7310019-001") << "a file without its header is none";

    device.shutDown();
    std::vector<u8> unterminated = fileReadAll(file).value();
    std::fill(unterminated.begin() + 3, unterminated.end(), 'P');
    EXPECT_TRUE(fileReplace(file, unterminated));
    device.boot();
    EXPECT_EQ(regString(at(0)), std::string(31, 'P'));
    EXPECT_EQ(regString(at(2)), std::string(64, 'P'));
}

} // namespace
} // namespace qd::test
