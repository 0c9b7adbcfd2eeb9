/*
 * Keeps a two-line display current from a thread of its own. Each slot's status is an atomic byte,
 * seeded from the apps that exist at construction and then overwritten from outside, so status
 * changes need no lock. Every refresh composes the time or a held analog input first, and then
 * takes the app's lock to draw. Preparing for sleep sets a flag under that same lock, which stops
 * later refreshes from drawing.
 */
#include "io/DisplayApp.h"

#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "io/IoApps.h"
#include "io/IoRegisters.h"
#include "platform/Display.h"
#include "qdCommon/Time.h"

#include <fmt/core.h>

namespace qd {
namespace {

constexpr u16 version = 1;
constexpr u8 threadPriority = 250;
constexpr u8 noStatus = 0xFF;

/// A status is a character of the display, whose own symbols lie outside ASCII.
char signOf(u8 status)
{
    // Codes 1 to 4 have signs of their own; other printable characters stand for themselves. So 2
    // gives 'v', 65 gives 'A', and 0 or 200 gives '*'.
    constexpr std::pair<u8, char> symbols[] = {{1, '^'}, {2, 'v'}, {3, '+'}, {4, '!'}};
    for (const auto& [code, sign] : symbols)
        if (code == status)
            return sign;
    return status > ' ' && status <= '~' ? static_cast<char>(status) : '*';
}

std::string timeLine()
{
    return fmt::format("{} {:7.1f} V", formatDateTime(nowSeconds(), "M/D/Y h:m"), readBatteryVoltage());
}

std::string inputLine(u32 input)
{
    // `input` counts from 0. With one digit the line is 24 characters long: 8 for "Input 0 " and
    // 16 for the right-aligned value or "fault".
    const StatusFloat reading =
        readRegisterAsStatusFloat({findAppOfType(AppType::Io), IoRegister::AnalogInputs, input});
    return fmt::format("Input {} {:>16}", input, reading.isGood() ? fmt::format("{:.3f}", +reading.value) : "fault");
}

} // namespace

ClcdApp::ClcdApp(const AppSetup& setup) : CqdApp(setup)
{
    for (u32 slot = 0; slot < slotCount; ++slot) {
        const AppRef app = getApp(slot);
        statuses_[slot] = app ? app->GetStatus() : noStatus;
    }
}

std::string ClcdApp::StatusLine() const
{
    std::string line;
    // An empty slot, a blank status and 255 are all left out, so the slot number is printed with
    // each sign to tell which app it belongs to.
    for (u32 slot = 0, slots = getAppCount(); slot < slots; ++slot)
        if (const u8 status = StatusOf(slot); status != noStatus && status != ' ' && getApp(slot))
            line += fmt::format("{}{}{}", line.empty() ? "" : " ", slot, signOf(status));
    return line;
}

Clcd2x24::Clcd2x24(const AppSetup& setup) : ClcdApp(setup)
{
    // Only one display app can work. The count comes before SetIdentity, and a second one stops
    // here without a type or a directory.
    if (countAppsOfType(AppType::Display) > 0) {
        MarkFailed();
        return;
    }
    SetIdentity(AppType::Display, version);
    CreateAppDir("Display");
}

void Clcd2x24::Initialize()
{
    // Above speed 1 the display changes only a few times in a second of real time: the seconds in between go by
    // without this thread.
    StartThread("Display", threadPriority, [this] {
        while (pace_.awaitTurn() && waitTick())
            Refresh();
    });
}

void Clcd2x24::Refresh()
{
    // Read once, because a register write may change it between the test and the subtraction; a 0
    // that slipped through would wrap to a huge input number.
    const u8 held = heldInput_;
    const std::string first = held ? inputLine(held - 1u) : timeLine();
    // The first line reads registers of the I/O app, so it is composed before this app's own lock
    // is taken.
    const AppLock lock(*this);
    // Tested under the lock: a refresh that was still composing when sleep began must not draw
    // over "Sleep".
    if (asleep_)
        return;
    display().show(0, first);
    display().show(1, StatusLine());
}

void Clcd2x24::PrepareForSleep()
{
    const AppLock lock(*this);
    asleep_ = true;
    display().show(0, "Sleep");
    display().show(1, "");
}

const RegisterMap& Clcd2x24::Registers() const
{
    // clang-format off
    static const RegisterMap map(CqdApp::Registers(), {
        registerColumn<u8>(DisplayRegister::heldInput.array, reg(DisplayRegister::heldInput.index, "Input held on the display").unit("0 none; 1 to 5: analog input 0 to 4")
            .reads([](Clcd2x24& app) { return app.heldInput_.load(); })
            .within(0, IoRegister::analogInputCount)
            .writes([](Clcd2x24& app, u8 input) { app.heldInput_ = input; })),
        registerColumn<u8>(1, regs(0, slotCount, "Status of the app in that slot").unit("255 none")
            .reads([](Clcd2x24& app, u32 slot) { return app.StatusOf(slot); })),
        registerColumn<RegText>(2, regs(0, Display::lineCount, "Display line")
            .reads([](Clcd2x24&, u32 line) { return display().line(line); })),
    });
    // clang-format on
    return map;
}

} // namespace qd
