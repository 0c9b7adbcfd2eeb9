/*
 * Drives the operations app through its registers on a test device: a test sets opcodes and input
 * addresses, steps the clock and reads the results. The tests on Adding share a first math
 * operation that adds real(0) and real(1), 2 + 3 at the start. The others change the counts,
 * restart the device and look at the configuration files, or chain several kinds of operation.
 */
#include "OperationsFixture.h"
#include "control/operations/States.h"

#include <thread>

namespace qd {
namespace {

using operations::Force;

constexpr AppRegister mathOpcode{8, 0};    ///< u8, of the first math operation; the others follow it
constexpr AppRegister everyRead{255, 255}; ///< u16, 1 evaluates the operations at every read

struct Adding : Operations {
    Adding()
    {
        set(mathOpcode, 1);
        wire(9, real(0));
        wire(10, real(1));
        writeRegFloat(real(0), 2);
        writeRegFloat(real(1), 3);
    }
    // Initialised after the base class, whose slot it needs, and before the constructor body runs.
    const RegAddr sum = at(OperationsRegister::mathResult);
};

TEST_F(Adding, FollowsItsInputsOnceASecondAndSurvivesARestart)
{
    EXPECT_EQ(regFloat(sum), 5);
    writeRegFloat(real(0), 10);
    // A second read within the same second returns the stored result; the new input counts after
    // the step, as 10 + 3.
    EXPECT_EQ(regFloat(sum), 5);
    device.step();
    EXPECT_EQ(regFloat(sum), 13);

    device.restart();
    EXPECT_EQ(regFloat(sum), 13);
    set(everyRead, 1);
    // With everyRead set, no step is needed: the read itself computes 10 + 4.
    writeRegFloat(real(1), 4);
    EXPECT_EQ(regFloat(sum), 14);
}

TEST_F(Adding, ACircleOfOperationsTakesTheStoredOutput)
{
    // The second input is the operation's own result, so it adds up: 1 + 0, 2 + 1, 3 + 3. The
    // stored output ends what would otherwise be an endless evaluation.
    wire(10, sum);
    EXPECT_THAT(respond(sum, {1, 2, 3}), are({1, 3, 6}));

    setCount(30, 1);
    wire(95, at(99));
    EXPECT_EQ(readRegisterAs<u8>(at(99)), 0);
}

TEST_F(Adding, ForcesAndHoldsLastUntilTheHostFallsSilent)
{
    // The state is written as one block of 21 bytes; members not named in the braces are zero.
    const auto force = [&](operations::BinaryState state) { EXPECT_EQ(writeRegister(at(100), bytesOf(state)), 21u); };
    force({.input1 = 100, .forced = Force::Input1});
    device.step(28);
    EXPECT_EQ(regFloat(sum), 103);

    force({.output = 7, .forced = Force::Output});
    EXPECT_EQ(regFloat(sum), 7);
    operations::BinaryState seen{};
    EXPECT_EQ(readRegister(at(100), writableBytesOf(seen)), 21u);
    // While the output is forced to 7, the state still carries the computed 2 + 3.
    EXPECT_EQ(seen.result, 5);
    device.step(29);
    // This read of the sum does not prolong the force, which ends one second later; the accesses
    // that count are those to register 100.
    EXPECT_EQ(regFloat(sum), 7);
    device.step();
    EXPECT_EQ(regFloat(sum), 5) << "released in the 30th second after the last access";

    force({.output = 7, .forced = Force::Output});
    // The write reports 0 bytes moved, yet the force is gone at the next read, without a step.
    EXPECT_EQ(writeRegU8(at(121), 1), 0u);
    EXPECT_EQ(regFloat(sum), 5);
}

TEST_F(Adding, AFamilyMayBeRebuiltUnderItsReaders)
{
    set(everyRead, 1);
    // The count goes through 1, 2 and 3 but never 0, so the operation being read exists in every
    // round and must read 5. The jthread asks its reader to stop and joins it when the test body
    // ends, before the fixture goes.
    std::jthread reader([&](std::stop_token stop) {
        while (!stop.stop_requested())
            ASSERT_EQ(regFloat(sum), 5);
    });
    for (u16 round = 0; round < 50; ++round)
        setCount(OperationsRegister::mathCount, 1 + round % 3);
}

TEST_F(Operations, FilesFollowTheCounts)
{
    const std::string math = "\\Operations\\Math.cfg";
    // Ten operations of 74 bytes after a header of 4: 4 + 740 = 744.
    EXPECT_EQ(fileSizeOf(math), 744u);
    RegValueBuffer text{};
    EXPECT_EQ(readRegister(at(OperationsRegister::mathDescription.next(3)), text), 12u);
    EXPECT_EQ(textIn(text), " Operation 3");
    EXPECT_EQ(writeRegU8(at(mathOpcode.next(10)), 1), 0u);

    for (const u32 number : {3, 5}) {
        set(mathOpcode.next(number), 4);
        writeRegister(at(OperationsRegister::mathDescription.next(number)), bytesOfText(std::string(65, 'x')));
    }
    // Shrinking to 4 keeps operation 3 and drops operation 5; growing again brings 5 back with its
    // defaults, not its old settings.
    setCount(OperationsRegister::mathCount, 4);
    setCount(OperationsRegister::mathCount, 12);
    device.restart();
    EXPECT_EQ(regString(at(OperationsRegister::mathDescription.next(3))), std::string(64, 'x'));
    EXPECT_EQ(regString(at(OperationsRegister::mathDescription.next(5))), " Operation 5");
    EXPECT_EQ(regU8(at(mathOpcode.next(5))), 0);

    const auto file = *fileReadAll(math);
    EXPECT_EQ(file.size(), 4u + 12 * 74);
    EXPECT_EQ(load<u32>(file), 0x00010312u);
    // The opcode is the first byte of its record, here at 4 + 3 x 74 = 226.
    EXPECT_EQ(file[4 + 3 * 74], 4);
    const auto config = *fileReadAll("\\Operations\\Operate.cfg");
    EXPECT_EQ(config.size(), 103u);
    EXPECT_EQ(load<u16>(config, 71), 12);
    EXPECT_EQ(load<u16>(config, 75), 10);

    setCount(OperationsRegister::mathCount, 0);
    EXPECT_FALSE(fileExists(math));
    device.addApp(AppType::Operations);
    EXPECT_TRUE(fileExists("\\Oper-2\\Math.cfg"));
}

TEST_F(Operations, BitCompareArrayAndSelectReadTheirInputs)
{
    writeRegS32(whole(0), 0x7000000F);
    writeRegS32(whole(1), 5);
    setCount(2, 1);
    set(12, 22);
    wire(13, whole(0));
    wire(14, whole(1));
    // The value needs more bits than a float holds exactly, so it shows that whole numbers are not
    // passed through one.
    EXPECT_EQ(regU32(at(11)), 0x7000000Au);

    writeRegFloat(real(19), 10);
    setCount(4, 1);
    set(20, 70);
    wire(21, real(0));
    set(22, 20);
    set(16, 42);
    wire(17, real(0));
    wire(18, whole(1));
    setCount(10, 1);
    wire(29, at(15));
    wire(30, real(0));
    wire(31, at(19));
    // At 5 the comparison with whole(1) passes on real(0) itself; at 6 it passes on the sum of the
    // twenty cells, 6 + 10 = 16.
    EXPECT_THAT(respond(at(32), {5, 6}), are({5, 16}));
}

TEST_F(Operations, ALatchIsSetByItsEdgeAndResetWins)
{
    setCount(30, 1);
    wire(95, real(0));
    wire(96, real(1));
    set(97, 3);
    // In mode 3 the falling edge sets the latch: it turns on when the input goes from 1 to 0, then
    // stays.
    EXPECT_THAT(respond(at(99), {0, 1, 0, 1}), are({0, 0, 1, 1}));
    EXPECT_EQ(regU8(at(97)), 3);
    writeRegFloat(real(1), 1);
    // The input falls from 1 to 0 again in this second, but the reset input is 1 and takes
    // precedence.
    EXPECT_THAT(respond(at(99), {0}), are({0}));
}

} // namespace
} // namespace qd
