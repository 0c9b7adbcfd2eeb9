/*
 * Checks operations whose output depends on earlier seconds, by feeding a series of inputs to
 * real(0) and comparing one output per second. Within a test, the state left by one series is the
 * start of the next, so the order of the calls matters. Limit and scale are also tried with their
 * ranges unset, when they pass the input through.
 */
#include "OperationsFixture.h"
#include "qdCommon/Time.h"

namespace qd {
namespace {

TEST_F(Operations, LagLeadAndRamp)
{
    setCount(12, 1);
    set(34, 10);
    wire(35, real(0));
    // Each second covers a tenth of the remaining distance: 1, then 1 + 0.9, then 1.9 + 0.81.
    EXPECT_THAT(respond(at(36), {10, 10, 10}), are({1, 1.9f, 2.71f}));
    wire(35, {});
    EXPECT_THAT(respond(at(36), {10}), are({0}));

    setCount(14, 1);
    set(38, 3);
    wire(39, real(0));
    // The lead adds three times the change: 2 + 3 x (2 - 0) = 8, then 2 once the input rests.
    EXPECT_THAT(respond(at(40), {0, 2, 2}), are({0, 8, 2}));

    setCount(18, 1);
    set(48, 2);
    wire(49, real(0));
    // At most 2 a second, upwards and downwards; the last step up is cut to reach 5 exactly.
    EXPECT_THAT(respond(at(50), {5, 5, 5, 0}), are({2, 4, 5, 3}));
}

TEST_F(Operations, DeadTimeLimitAndScale)
{
    setCount(16, 1);
    set(42, 1);
    wire(43, real(10));
    set(44, 3);
    wire(45, real(0));
    // With a length of 3, the first input comes out in the third second.
    EXPECT_THAT(respond(at(46), {1, 2, 3, 4}), are({0, 0, 1, 2}));

    setCount(22, 1);
    wire(60, real(0));
    EXPECT_THAT(respond(at(61), {-4}), are({-4}));
    set(57, 10);
    EXPECT_THAT(respond(at(61), {-4, 14}), are({0, 10}));
    set(59, 3);
    device.restart();
    regFloat(at(61));
    // The output was at its upper limit of 10 and may now fall by only 3 a second.
    EXPECT_THAT(respond(at(61), {0, 0}), are({7, 4}));

    setCount(24, 1);
    wire(67, real(0));
    EXPECT_THAT(respond(at(68), {12}), are({12}));
    set(63, 20);
    set(64, 4);
    set(65, 100);
    // (12 - 4) / (20 - 4) x 100 = 50; inputs outside 4 to 20 are held at 0 and 100.
    EXPECT_THAT(respond(at(68), {12, 2, 25}), are({50, 0, 100}));
}

TEST_F(Operations, APulseRunsItsLengthWhateverTheTriggerAndTheClockDo)
{
    setCount(20, 1);
    set(52, 3);
    wire(53, real(0));
    set(54, 2);
    // A rise starts three seconds of output. A second rise meanwhile does not prolong it, and a
    // trigger still high at the end does not start another.
    EXPECT_THAT(respond(at(55), {0, 1, 0, 1, 1, 0, 1}), are({0, 1, 1, 1, 0, 0, 1}));
    setLocalTimeSeconds(nowSeconds() - 100);
    // With the clock set back 100 s, the running pulse lasts three more seconds, not a hundred.
    EXPECT_THAT(respond(at(55), {1, 1, 1, 1}), are({1, 1, 1, 0}));
    setLocalTimeSeconds(nowSeconds() - 100);
    EXPECT_THAT(respond(at(55), {1}), are({0}));

    set(54, 1);
    // In this mode the operation resets its trigger cell to 0 after taking it.
    EXPECT_THAT(respond(at(55), {1}), are({1}));
    EXPECT_EQ(regFloat(real(0)), 0);
    set(54, 255);
    EXPECT_THAT(respond(at(55), {0}), are({0}));
    EXPECT_EQ(regU8(at(54)), 1);
}

TEST_F(Operations, ThePidOperationIsWrittenInManualAndComputesInAuto)
{
    setCount(26, 1);
    wire(70, real(0));
    EXPECT_THAT(respond(at(78), {12}), are({0}));
    // In manual the setpoint follows the input.
    EXPECT_EQ(regFloat(at(71)), 12);
    set(78, 40);
    EXPECT_EQ(regFloat(at(78)), 40);

    set(76, 1);
    set(72, 1);
    set(73, 100);
    set(74, 6);
    EXPECT_EQ(writeRegFloat(at(78), 1), 0u);
    EXPECT_THAT(respond(at(78), {12}), are({40}));
    // The filter goes 2, 3.667; a tenth of the first output is fed back.
    set(71, 32);
    // 32 - 2 = 30, then 32 - 3.667 + 3 = 31.333.
    EXPECT_THAT(respond(at(78), {12, 12}), are({30, 31.33333f}));
}

} // namespace
} // namespace qd
