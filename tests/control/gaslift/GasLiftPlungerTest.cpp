/*
 * Walks a lift through the states of a well's plunger and checks the rate it injects, the close it
 * asks for and the multiplier it adjusts. The fixture prepares the well's registers and the lift's
 * links before a test begins; plunger() then writes a state and steps one pass, so the checks
 * after it see the lift's answer to that state. The last test uses the plain Lift fixture, without
 * this well.
 */
#include "Lift.h"

namespace qd::test {
namespace {

using namespace glossary;

/// A gas lift in plunger mode, following a well whose plunger lift is stood in for by holding registers.
struct PlungerMode : Lift {
    PlungerMode()
    {
        // The arrays get their type and size first, because the plungerApp registers written later
        // on this app lie in them.
        const std::pair<u8, u16> arrays[] = {{0, 1}, {1, 140}, {2, 1}, {3, 1}, {4, 30}, {5, 30}};
        using namespace glossary::holdingApp;
        writeRegU16(arrayCount.in(well), std::size(arrays));
        for (const auto& [array, size] : arrays) {
            writeRegU8(arrayType.next(array).in(well), RegTypeFLOAT);
            writeRegU16(arraySize.next(array).in(well), size);
        }
        wireProcess();
        put(Tubing, 400);
        put(Temperature, 80);
        put(Compressibility, 0.92f);
        writeRegFloat(plungerApp::tubingDiameter.in(well), 2.441f);
        setAll({{1, 16, well}, {1, 30, 1}, {1, 38, 1}, {1, 24, 1}, {1, 6, 0}, {3, 38, 5}});
    }

    void plunger(float state)
    {
        writeRegFloat(plungerApp::state.in(well), state);
        device.step();
    }

    // Declared below the constructor but initialised before its body runs, so the app and its
    // number exist when the body uses them.
    const u8 well = device.addApp(AppType::HoldingRegisters);
};

TEST_F(PlungerMode, AnAfterflowAtItsMostRateClosesThePlungerAndIsLoggedOnce)
{
    plunger(2);
    EXPECT_EQ(get(liftState), 0);
    EXPECT_EQ(get(setPoint), 0);
    plunger(3);
    EXPECT_EQ(get(liftState), 1); // Open, injecting the multiplied critical rate
    EXPECT_GT(get(setPoint), 5);
    EXPECT_EQ(get(setPoint), get(multipliedCriticalRate));

    plunger(5);
    EXPECT_EQ(get(logStates.next(1)), 12); // the cleanup close
    EXPECT_EQ(get(logStates.next(2)), 1);
    EXPECT_EQ(get(liftState), 0);
    EXPECT_EQ(get(setPoint), 0);
    EXPECT_EQ(regFloat(plungerApp::closeNow.in(well)), 1);
    device.step();
    EXPECT_EQ(get(logStates.next(1)), 12);
}

TEST_F(PlungerMode, PrechargeFillsALowCasingUntilItIsAboveItsHighLimit)
{
    wire(15, Casing);
    setAll({{3, 51, 100}, {3, 52, 200}, {3, 53, 7}});
    // The limits are 100 and 200, the fill rate 7. A casing at 50 starts the fill, 150 lies
    // between the limits and keeps a fill under way going, and 250 ends it.
    put(Casing, 50);
    plunger(2);
    EXPECT_EQ(get(setPoint), 7);
    put(Casing, 150);
    device.step();
    EXPECT_EQ(get(setPoint), 7);
    put(Casing, 250);
    device.step();
    EXPECT_EQ(get(setPoint), 0);
}

TEST_F(PlungerMode, FastArrivalsLowerTheMultiplierDownToItsMinimum)
{
    setAll({{1, 1, 1}, {3, 22, 5}, {3, 23, 80}});
    writeRegFloat(plungerApp::arrivalStatus.in(well), 2); // fast
    // Each fast arrival takes 5 off the multiplier: 100 gives 95, while 82 would give 77 and stops
    // at the minimum of 80. Going back to state 2 first makes the move to 6 a change of state in
    // both rounds.
    for (const auto& [from, to] : {std::pair{100.0, 95.0}, {82.0, 80.0}}) {
        setAll({{3, 21, from}});
        plunger(2);
        plunger(6);
        EXPECT_EQ(get(criticalMultiplier), to);
    }
}

TEST_F(Lift, WithoutACriticalRateTheShareOfItIsZero)
{
    wireProcess();
    // With production flowing and a critical rate of 0, a plain quotient would be infinite; the
    // share has to read 0.
    put(Rate, 25000);
    setAll({{1, 30, 1}, {1, 43, 3}, {1, 44, 2}, {3, 55, 4}, {1, 83, 1}});
    device.step(6);
    EXPECT_EQ(get(GasLiftRegister::mode), 4);
    EXPECT_EQ(get(GasLiftRegister::criticalRate), 0);
    EXPECT_EQ(get(percentOfCritical), 0);
}

} // namespace
} // namespace qd::test
