#pragma once

#include "framework/AppCatalog.h"
#include "framework/Registers.h"
#include "platform/Board.h"
#include "support/Folders.h"

namespace qd {
class Program;
}

namespace qd::test {

/// The whole program on a board in a temporary folder, with the apps of the given libraries:
///
///     TestDevice device{addCommApps};
///     const u8 slot = device.addApp(AppType::HoldingRegisters);
///     writeRegFloat({slot, 0, 3}, 1.5f);
///     device.step(60);
///     device.restart();
///
/// The clock is stepped: it starts at 2024-01-15 08:00:00 and moves only while the test's own thread waits in the
/// board. Between steps the device is at rest, so a test may look at anything. Switched off, it still has a board
/// whose files can be read and changed. The system app, if there is one, sets a new device's clock to
/// 2015-03-26 23:59:50.
class TestDevice {
public:
    using Library = std::function<void(AppCatalog&)>;
    enum class Power { On, Off };
    /// How far a boot goes: at the start gate the apps exist, but no thread has yet run a pass.
    enum class Boot { PastTheStartGate, AtTheStartGate };

    TestDevice(std::initializer_list<Library> libraries, Power power = Power::On);
    ~TestDevice();

    /// Starts the program and lets its threads pass the start gate, which takes six seconds in all.
    void boot(Boot until = Boot::PastTheStartGate);
    /// The orderly stop.
    void shutDown();
    /// Nothing more reaches the flash, and what was not synced is lost.
    void cutPower();
    void restart(Boot until = Boot::PastTheStartGate);
    bool isRunning() const;

    /// Lets seconds pass, and returns when the device has done all their work. A reboot that the program asks for
    /// meanwhile is carried out.
    void step(u32 seconds = 1);
    /// Steps a second at a time until `done` holds; false when it still does not after `limit` seconds.
    bool stepUntil(const std::function<bool()>& done, u32 limit);
    u32 reboots() const { return reboots_; }

    /// Creates an app in the first spare slot from 4 on, and lets its threads pass the start gate, in three seconds.
    u8 addApp(AppType type);
    /// With its files.
    void removeApp(u8 slot);

    /// Takes effect with the next board, that is, after `shutDown`, `cutPower` or `restart`.
    BoardOptions& options() { return options_; }
    /// The host folder that holds "fs" and "board".
    const std::string& root() const { return folder_.path(); }

private:
    void newBoard();

    TempFolder folder_;
    BoardOptions options_;
    AppCatalog catalog_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<Program> program_;
    u32 reboots_ = 0;
};

} // namespace qd::test
