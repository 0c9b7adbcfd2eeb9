/*
 * Checks how driveCommand turns a drive type, a command number, an output value and the current
 * control word into at most one register write. The tests read the write and the clearsCommand
 * flag from its result. Some types get a fixed word, while others get a word worked out from the
 * control word.
 */
#include "devices/pump/PumpCommands.h"

#include <gtest/gtest.h>

namespace qd::pump {
namespace {

TEST(PumpCommands, EachDriveTypeSendsItsOwnWord)
{
    struct Case {
        u8 type, k, output;
        u16 control;
        u8 array;
        u16 index;
        s64 value;
    };
    // The type 7 rows start from the control word given: command 7 turns 0x10 into 0x13, and
    // command 6 turns 0x13 back into 0x10, so bit 0x10 survives both.
    const Case cases[] = {
        {0, 7, 0, 0, 100, 303, 170},     {0, 6, 0, 0, 100, 303, 221},     {8, 4, 0, 0, 100, 303, 119},
        {5, 8, 0, 0, 100, 303, 170},     {3, 4, 0, 0, 100, 307, 1},       {3, 7, 0, 0, 100, 307, 3},
        {3, 6, 0, 0, 100, 307, 2},       {6, 4, 2, 0, 100, 354, 1},       {6, 7, 2, 0, 100, 303, 1},
        {6, 6, 9, 0, 100, 301, 0},       {7, 4, 0, 0x0F, 101, 312, 0x07}, {7, 7, 0, 0x10, 101, 312, 0x13},
        {7, 6, 0, 0x13, 101, 312, 0x10}, {7, 8, 0, 0x11, 101, 312, 0x12}, {1, 4, 0, 0x23, 101, 312, 0x03},
        {1, 7, 0, 0x02, 101, 312, 0x01}, {2, 5, 0, 0x02, 101, 312, 0x02},
    };
    for (const Case& c : cases) {
        const DriveCommand command = driveCommand(c.type, c.k, c.output, c.control);
        // A missing write ends the test here, because the checks below dereference it.
        ASSERT_TRUE(command.write) << int{c.type} << " " << int{c.k};
        EXPECT_EQ(command.write->array, c.array) << int{c.type} << " " << int{c.k};
        EXPECT_EQ(command.write->index, c.index) << int{c.type} << " " << int{c.k};
        EXPECT_EQ(command.write->value, c.value) << int{c.type} << " " << int{c.k};
    }
    EXPECT_TRUE(driveCommand(0, 7, 0, 0).clearsCommand);
    EXPECT_FALSE(driveCommand(7, 7, 0, 0).clearsCommand) << "kept until the control word shows it";
}

TEST(PumpCommands, CommandsWithoutAMeaningSendNothing)
{
    EXPECT_FALSE(driveCommand(0, 9, 0, 0).write);
    EXPECT_FALSE(driveCommand(3, 1, 0, 0).write);
    EXPECT_FALSE(driveCommand(6, 2, 0, 0).write);
    // Type 4 is unpolled, so even the start command 7 writes nothing. Type 12 lies above the
    // highest type and behaves the same.
    EXPECT_FALSE(driveCommand(4, 7, 0, 0).write);
    EXPECT_FALSE(driveCommand(12, 7, 0, 0).write);
    // Of the run commands, a type 0 drive's command register only ever sees start, stop and reset.
    for (u8 k : {Command::resetFault, Command::stop, Command::start, Command::startVariant}) {
        const s64 v = driveCommand(0, k, 0, 0).write->value;
        EXPECT_TRUE(v == 170 || v == 221 || v == 119) << int{k};
    }
}

} // namespace
} // namespace qd::pump
