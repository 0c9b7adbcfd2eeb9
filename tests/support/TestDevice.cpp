/*
 * Runs a whole device inside the test, as a board with a program on it, and moves it on by ticks.
 * Shutting down or cutting power puts a fresh board in place without a program until boot makes
 * one. Each board is built from the same options_, so the root folder outlasts them.
 */
#include "support/TestDevice.h"

#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "framework/Program.h"
#include "platform/Power.h"

#include <stdexcept>

namespace qd::test {
namespace {

constexpr u32 startGateTicks = 3;
constexpr u8 firstFreeSlot = 4;

} // namespace

TestDevice::TestDevice(std::initializer_list<Library> libraries, Power power)
    : options_{.root = folder_.path(), .speed = BoardOptions::stepped}
{
    for (const Library& library : libraries)
        library(catalog_);
    newBoard();
    if (power == Power::On)
        boot();
}

TestDevice::~TestDevice() = default;

void TestDevice::newBoard()
{
    // The program goes before the board it runs on, and the old board before its successor is
    // built.
    program_.reset();
    board_.reset();
    board_ = std::make_unique<Board>(options_);
}

void TestDevice::boot(Boot until)
{
    program_ = std::make_unique<Program>(catalog_);
    if (program_->waitUntilStarted() && until == Boot::PastTheStartGate)
        step(startGateTicks);
}

void TestDevice::shutDown()
{
    newBoard();
}

void TestDevice::cutPower()
{
    fileSystem().faults().cutPowerAfter(0);
    // A reboot that was already requested keeps its own reset reason.
    if (!qd::power().rebootRequested())
        qd::power().forceNextResetReason(ResetReason::powerFail);
    newBoard();
}

void TestDevice::restart(Boot until)
{
    shutDown();
    boot(until);
}

bool TestDevice::isRunning() const
{
    return program_ && !program_->hasEnded();
}

void TestDevice::step(u32 seconds)
{
    for (; seconds > 0; --seconds) {
        sleepUntilTick();
        settle();
        if (qd::power().rebootRequested()) {
            ++reboots_;
            // A program still running at a reboot is cut off; one that has ended is shut down
            // normally.
            if (isRunning())
                cutPower();
            else
                shutDown();
            boot();
        }
    }
}

bool TestDevice::stepUntil(const std::function<bool()>& done, u32 limit)
{
    // The condition is tested before the first step and after the last: a limit of 2 allows three
    // tests and two steps.
    for (; !done(); --limit) {
        if (limit == 0)
            return false;
        step();
    }
    return true;
}

u8 TestDevice::addApp(AppType type)
{
    u8 slot = firstFreeSlot;
    while (getApp(slot))
        ++slot;
    createAppInSlot(slot, type);
    if (getAppType(slot) != type)
        throw std::runtime_error("the device did not create the app");
    step(startGateTicks);
    return slot;
}

void TestDevice::removeApp(u8 slot)
{
    createAppInSlot(slot, AppType::None);
    settle();
}

} // namespace qd::test
