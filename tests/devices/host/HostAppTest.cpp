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
