/*
 * Checks how the IEC interface app reads a runtime's map, shows it through registers and serves
 * request messages while no runtime is installed. The map tests hand text straight to
 * parseVariableMap and look at the expanded variables and the index lists filed by type. The
 * IecInterface tests put files into the runtime's folder, then write and read the registers of one
 * app on a test device. Array 255 holds the app's controls and counts, 254 its texts and 253 its
 * table of register addresses. The resource test builds its own device, since its files come
 * before the apps.
 */
#include "control/iec/IecApp.h"
#include "control/iec/IecRequests.h"
#include "control/operations/OperationsApps.h"
#include "control/pulse/PulseApp.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"

#include <gmock/gmock.h>

namespace qd::test {
namespace {

using namespace iec;

/// A map of the runtime's own layout: 64 bytes of head, types, then variables.
std::string mapText(std::string_view types, std::string_view variables)
{
    // The 63 signs and the line break fill the head, so [TYPE] starts at byte 64.
    return std::string(63, '#') + "\n[TYPE]\n" + std::string(types) + "[VARIABLE]\n" + std::string(variables) +
           "[END]\n";
}

// A variable names its type by the position of the T line, from 1. F lines belong to the T line
// above and are not counted, so EMPTY after S (4) is 5. A line put in between would renumber the
// types after it.
constexpr std::string_view types = "T=BOOL,0,1,1,\n"             // 1
                                   "T=DINT,0,4,3,\n"             // 2
                                   "T=A2,1,6,1,6,0,2,0,1,0,2,\n" // 3: BOOL[0..1][0..2]
                                   "T=S,2,8,0,0\n"               // 4
                                   "F=X,2,0,3\n"
                                   "F=Y,2,4,3\n"
                                   "T=EMPTY,1,4,1,0,0,1,0,0,\n" // 5: no elements
                                   "T=SELF,1,8,7,2,6,1,0,1,\n"  // 6: elements of itself
                                   "T=ODD,0,4,99,\n";           // 7: unknown basic type

TEST(IecVariableMap, ExpandsAndFilesVariablesAsTheMapDescribesThem)
{
    // Addresses and register numbers are hexadecimal. Flag gives one entry, A six, S two, and
    // Count, _hidden, TRUE and Odd one each, 13 in all. None, Loop and Minus give nothing: their
    // types have no elements, contain themselves or do not exist.
    const VariableMap map = parseVariableMap(mapText(types, "V=Flag,0,10,0,1005,0,1,a,b,c,0,d\n"
                                                            "V=A ,0,20,0,10,0,3,a,b,c,0,d\n"
                                                            "V=S,0,40,0,30,0,4,a,b,c,0,d\n"
                                                            "V=Count,0,50,0,0,0,2,a,b,c,0,d\n"
                                                            "V=_hidden,0,60,0,0,0,2,a,b,c,0,d\n"
                                                            "V=TRUE,0,64,0,0,0,1,a,b,c,0,d\n"
                                                            "V=None,0,70,0,7,0,5,a,b,c,0,d\n"
                                                            "V=Loop,0,70,0,8,0,6,a,b,c,0,d\n"
                                                            "V=Minus,0,70,0,9,0,-3,a,b,c,0,d\n"
                                                            "V=Odd,0,70,0,0,0,7,a,b,c,0,d\n"));
    std::vector<std::string> names;
    for (const Variable& variable : map.variables)
        names.emplace_back(variable.nameView());
    // The blank after A's name is dropped, and the last index of an array runs fastest.
    EXPECT_THAT(names, testing::ElementsAre("Flag", "A[0][0]", "A[0][1]", "A[0][2]", "A[1][0]", "A[1][1]", "A[1][2]",
                                            "S.X", "S.Y", "Count", "_hidden", "TRUE", "Odd"));
    EXPECT_EQ(map.variables[0].address, 0x10u);
    EXPECT_EQ(map.variables[0].char7, 'a');
    EXPECT_EQ(map.variables[0].char11, 'd');
    // Position 6 is A[1][2], five elements after A[0][0]: register number 0x10 + 5 and, at one
    // byte an element, address 0x20 + 5.
    EXPECT_EQ(map.variables[6].registerNumber, 0x15u);
    EXPECT_EQ(map.variables[6].address, 0x20u + 5);
    EXPECT_EQ(map.variables[8].address, 0x40u + 4);
    EXPECT_EQ(map.variables[8].registerNumber, 0x30u) << "every field carries the structure's number";
    EXPECT_EQ(map.variables[8].size, 4);

    // An index list leads from a register index to a position in map.variables. Its 7 entries are
    // Flag and the six elements of A.
    const IndexList& bools = map.named[0];
    EXPECT_EQ(bools.filed(), 7u);
    EXPECT_EQ(bools.positionAt(5), 0u) << "register number 1005 files at index 5";
    EXPECT_EQ(bools.positionAt(0x10), 1u);
    EXPECT_EQ(bools.positionAt(0x15), 6u);
    EXPECT_FALSE(bools.positionAt(0)) << "element 0 holds the count, not a position";
    EXPECT_FALSE(bools.positionAt(7)) << "a free element is no variable";
    // S.X and S.Y both ask for 0x30: the first gets it and the second falls back to 1. Count has
    // register number 0 and takes the next free one, 2.
    const IndexList& dints = map.named[5];
    EXPECT_EQ(dints.positionAt(0x30), 7u);
    EXPECT_EQ(dints.positionAt(1), 8u) << "the second field takes the first free element";
    EXPECT_EQ(dints.positionAt(2), 9u);
    // _hidden and TRUE are filed in lists of their own that also start at 1, so they use up no
    // index of the named ones. Odd stays among the variables but does not join TRUE in its list.
    EXPECT_EQ(map.other[5].positionAt(1), 10u);
    EXPECT_EQ(map.other[0].positionAt(1), 11u);
    EXPECT_EQ(map.other[0].filed(), 1u);
}

TEST(IecVariableMap, StopsAtTheMostVariablesThatAListCanHold)
{
    // The array claims a thousand million elements, so the parser has to stop by its own limit.
    // The last index, 65534 counted from 0, makes that limit 65535 variables.
    const VariableMap map = parseVariableMap(
        mapText("T=HUGE,1,1000000000,1,1000000000,0,1,0,999999999,\n", "V=Big,0,0,0,0,0,1,a,b,c,0,d\n"));
    EXPECT_EQ(map.variables.size(), maxVariables);
    EXPECT_EQ(map.variables.back().nameView(), "Big[65534]");
}

/// An IEC interface app on a device without a runtime.
struct IecInterface : testing::Test {
    // Gives the number of bytes written: 4 when the app accepts the value, 0 when it refuses.
    u32 control(u32 index, u32 value) { return writeRegU32({slot, 255, index}, value); }
    u32 status(u32 index) { return regU32({slot, 255, index}); }
    RegAddr tableEntry(u32 index)
    {
        // Zeroed first, so an entry that cannot be read comes back as the null address.
        RegAddr entry{};
        readRegister({slot, 253, index}, writableBytesOf(entry));
        return entry;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void putMap(std::string_view path, const std::string& text)
    {
        dirCreateTree(std::string(runtimeFolder), PathKind::Absolute);
        ASSERT_TRUE(fileReplace(path, bytesOfText(text), PathKind::Absolute));
    }

    // Declared before slot, whose initializer adds the app to it.
    TestDevice device{addOperationsApps, addPulseApps, addSystemApps, addIecApps};
    const u8 slot = device.addApp(AppType::Iec);
};

TEST_F(IecInterface, WithoutARuntimeReportsSoAndParsesItsMapOnRequest)
{
    device.step(5);
    EXPECT_EQ(regString({slot, 254, 1}), "no runtime installed");
    EXPECT_EQ(status(250), 0u);
    EXPECT_EQ(status(254), 1u) << "no resource file: resource 1";
    // The name is IDS, the resource number in three hexadecimal digits, then 01: resource 1 gives
    // 001 and 01.
    EXPECT_EQ(regString({slot, 254, 0}), "\\Flash\\IsaGraf\\IDS00101");
    EXPECT_EQ(regString({0, 5, static_cast<u32>(slot + 1)}), "7310013-003") << "the app type's part number";

    putMap("\\Flash\\IsaGraf\\IDS00101", mapText(types, "V=Flag,0,10,0,1005,0,1,a,b,c,0,d\n"
                                                        "V=Count,0,50,0,0,0,2,a,b,c,0,d\n"));
    // The write loads the map before it returns: the counts below are right without a step in
    // between.
    EXPECT_EQ(control(253, 0), 4u);
    EXPECT_EQ(status(255), 2u);
    EXPECT_EQ(status(0), 1u);
    // Array 20 gives names by register index, where 0x1005 files Flag at 5. Arrays 240 to 242 and
    // 251 go by position in the map from 0, so Count is at 1.
    EXPECT_EQ(regString({slot, 20, 5}), "Flag");
    EXPECT_EQ(regString({slot, 240, 1}), "Count");
    EXPECT_EQ(regU32({slot, 241, 0}), 0x10u);
    EXPECT_EQ(regU32({slot, 242, 1}), 3u);
    EXPECT_EQ(regU8({slot, 251, 0}), 'a');
    u8 value = 0;
    EXPECT_EQ(readRegister({slot, 0, 5}, writableBytesOf(value)), 0u) << "no runtime: no values, none invented";
    EXPECT_EQ(writeRegU8({slot, 0, 5}, 1), 0u);
    // A read refused for want of a runtime does not count as a lost one.
    EXPECT_EQ(status(222 + VariableReadLost), 0u);
}

TEST(IecResource, ComesFromTheRuntimesResourceFileForTheAppsInstance)
{
    TestDevice device{addOperationsApps, addSystemApps, addIecApps};
    // The files are in place before the apps are added, and the numbers are read without a step.
    dirCreateTree(std::string(runtimeFolder), PathKind::Absolute);
    ASSERT_TRUE(fileReplace("\\Flash\\IsaGraf\\ISP01A03", bytesOfText("resource"), PathKind::Absolute));
    ASSERT_TRUE(fileReplace("\\Flash\\IsaGraf\\ISP01A04", bytesOfText("no resource"), PathKind::Absolute));
    const u8 first = device.addApp(AppType::Iec), second = device.addApp(AppType::Iec);
    // The 01A in the file's name is hexadecimal, 26; the map's path writes it in lower case.
    EXPECT_EQ(regU32({first, 255, 254}), 26u);
    EXPECT_EQ(regString({first, 254, 0}), "\\Flash\\IsaGraf\\IDS01a01");
    EXPECT_EQ(regU32({second, 255, 254}), 2u) << "one file for two apps: the second takes its own number";
    EXPECT_EQ(regString({second, 254, 0}), "\\Flash\\IsaGraf\\IDS00201");
}

TEST_F(IecInterface, RefusesAMapPathOutsideTheRuntimesFolder)
{
    // Four ways to be outside: another folder, a way out through "..", a folder whose name merely
    // begins alike, and the folder itself without a file.
    for (const std::string_view path : {"\\qdData\\appTable.cfg", "\\Flash\\IsaGraf\\..\\qdCold\\x",
                                        "\\Flash\\IsaGrafOther\\IDS00101", "\\Flash\\IsaGraf"}) {
        EXPECT_EQ(writeRegString({slot, 254, 0}, path), 0u) << path;
    }
    EXPECT_EQ(regString({slot, 254, 0}), "\\Flash\\IsaGraf\\IDS00101");
    // Case does not matter and this ".." stays inside the folder, so the check has to judge the
    // resolved path, not the text.
    EXPECT_NE(writeRegString({slot, 254, 0}, "\\flash\\isagraf\\sub\\..\\IDS00201"), 0u);
}

// The server thread still waits at its start gate: what is kept here was saved as the app was destroyed.
TEST_F(IecInterface, KeepsItsSettingsAndRegisterTableAcrossARestart)
{
    ASSERT_EQ(control(252, 3), 4u);
    const RegAddr target{slot, 255, 254};
    ASSERT_EQ(writeRegister({slot, 253, 2}, bytesOf(target)), 4u);
    EXPECT_EQ(control(252, 4), 4u);
    EXPECT_EQ(tableEntry(2), target) << "a count write keeps entries";
    RegAddr none{};
    // Entries run from 1 to the count: with a count of 4, both 0 and 5 give no bytes.
    EXPECT_EQ(readRegister({slot, 253, 0}, writableBytesOf(none)), 0u);
    EXPECT_EQ(readRegister({slot, 253, 5}, writableBytesOf(none)), 0u);
    // Too large a count is accepted but cut to 65535. Going back to 4 must still leave entry 2
    // alone, which the check after the restart shows.
    EXPECT_EQ(control(252, 100000), 4u);
    EXPECT_EQ(status(252), 65535u);
    ASSERT_EQ(control(252, 4), 4u);
    ASSERT_EQ(control(254, 0x1a), 4u);
    EXPECT_EQ(regString({slot, 254, 0}), "\\Flash\\IsaGraf\\IDS01a01");
    device.restart();
    EXPECT_EQ(status(252), 4u);
    EXPECT_EQ(status(254), 0x1au);
    EXPECT_EQ(tableEntry(2), target);
    EXPECT_EQ(regString({slot, 254, 0}), "\\Flash\\IsaGraf\\IDS01a01");
}

// What a configuration tool does: it reads every setting and writes it back in index order.
TEST_F(IecInterface, ADownloadOfWhatItReadsChangesNothing)
{
    ASSERT_EQ(control(252, 2), 4u);
    ASSERT_EQ(writeRegister({slot, 253, 1}, bytesOf(RegAddr{slot, 255, 254})), 4u);
    device.step(2);
    const auto before = fileReadAll("\\qdData\\IEC-1\\IEC.cfg");
    ASSERT_TRUE(before);

    std::vector<std::pair<RegAddr, RegValueBuffer>> settings;
    // An ASSERT in a lambda ends only the lambda, so a setting that cannot be read is reported and
    // left out of the list.
    const auto keep = [&](RegAddr address) {
        RegValueBuffer value{};
        ASSERT_NE(readRegister(address, value), 0u) << formatDottedAddress(address);
        settings.emplace_back(address, value);
    };
    keep({slot, 253, 1});
    keep({slot, 253, 2});
    // The path goes back before the resource number, whose write can set the path anew; the order
    // is part of what is tested.
    keep({slot, 254, 0});
    for (const u32 index : {250u, 251u, 252u, 254u})
        keep({slot, 255, index});
    for (const auto& [address, value] : settings) {
        // The path is written as a text of 65 bytes, the table entries and controls as 4 bytes
        // each.
        const u32 size = address.array == 254 ? 65 : 4;
        writeRegister(address, std::span(value).first(size));
    }
    device.step(2);
    EXPECT_EQ(fileReadAll("\\qdData\\IEC-1\\IEC.cfg"), before);
    device.restart();
    for (const auto& [address, value] : settings) {
        RegValueBuffer now{};
        readRegister(address, now);
        EXPECT_EQ(now, value) << formatDottedAddress(address);
    }
}

TEST_F(IecInterface, ServesRequestsThatFitTheirMessage)
{
    // The read requests below all ask for this resource number, so each value in a reply must be
    // 7.
    ASSERT_EQ(control(252, 2), 4u);
    ASSERT_EQ(control(254, 7), 4u);
    // A read of 2000 addresses answers 1024 values; a message of 3 entries says 1024 but holds 3.
    std::vector<u8> request(8 + 4 * 2000);
    store(request, RequestHeader{0x01020304, 0, 3, 2000});
    // ownApp stands for the app that serves the request, so the message need not know its slot.
    for (u32 i = 0; i < 2000; ++i)
        store(request, RegAddr{ownApp, 255, 254}, 8 + 4 * i);
    std::vector<u8> reply = serveRequest(request, slot);
    EXPECT_EQ(reply.size(), 8u + 4 * 1024);
    EXPECT_EQ(load<RequestHeader>(reply).count, 1024);
    EXPECT_EQ(load<RequestHeader>(reply).tag, 0x01020304u);
    EXPECT_EQ(load<s32>(reply, 8 + 4 * 1023), 7);
    // 64-bit values: 512 at most.
    store(request, RequestHeader{0x01020304, 0, 12, 600});
    reply = serveRequest(request, slot);
    EXPECT_EQ(load<RequestHeader>(reply).count, 512);
    // 512 values of 8 bytes fill the same 4096 bytes as 1024 values of 4.
    EXPECT_EQ(reply.size(), 8u + 8 * 512);
    EXPECT_EQ(load<s64>(reply, 8 + 8 * 511), 7);

    store(request, RequestHeader{0x01020304, 0, 3, 2000});
    // 22 bytes: after the header, 14 bytes hold three whole addresses and two stray bytes, which
    // are ignored.
    request.resize(8 + 4 * 3 + 2);
    reply = serveRequest(request, slot);
    EXPECT_EQ(load<RequestHeader>(reply).count, 3);
    EXPECT_EQ(reply.size(), 8u + 12);
    // Seven bytes: the tag and the count's low byte, answered with no value.
    store(request, RequestHeader{0x01020304, 0, 3, 0x0103});
    // The cut takes away the count's high byte. The low byte alone would say 3, but an incomplete
    // header must not be believed.
    reply = serveRequest(std::span(request).first(7), slot);
    EXPECT_EQ(reply.size(), 8u);
    EXPECT_EQ(load<RequestHeader>(reply).tag, 0x01020304u);
    EXPECT_EQ(load<RequestHeader>(reply).count, 0);

    // A write of 64-bit values: address, padding, value. Type 7 is no value type and touches nothing.
    std::vector<u8> write(8 + 16);
    store(write, RequestHeader{9, 1, 13, 1});
    // The address takes bytes 8 to 11 and the value starts at 16, which keeps it on a multiple of
    // 8.
    store(write, RegAddr{ownApp, 255, 252}, 8);
    store(write, u64{5}, 16);
    // The reply to a write is the header alone; whether the value arrived shows in the register.
    EXPECT_EQ(serveRequest(write, slot).size(), 8u);
    EXPECT_EQ(status(252), 5u);
    store(write, RequestHeader{9, 1, 7, 1});
    store(write, u64{9}, 16);
    EXPECT_EQ(serveRequest(write, slot).size(), 8u);
    EXPECT_EQ(status(252), 5u);
}

} // namespace
} // namespace qd::test
