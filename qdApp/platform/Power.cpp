/*
 * Carries the reset reason from one run to the next through power.ini. The constructor reads what
 * the last run left and then records a power failure, which stands unless `reboot`,
 * `forceNextResetReason` or the destructor replaces it. `endRecorded_` keeps the destructor from
 * overwriting a reason recorded on purpose.
 */
#include "platform/Power.h"

#include "platform/Board.h"
#include "platform/BoardFiles.h"
#include "platform/LetterCase.h"

#include <charconv>
#include <filesystem>
#include <fmt/format.h>

namespace qd {
namespace {

constexpr std::string_view fileName = "power.ini";

void recordForNextStart(u32 reason, bool cleanBoot = false)
{
    writeBoardFile(fileName, fmt::format("reset_reason = {}\nclean_boot = {:d}\n", reason, cleanBoot),
                   BoardFileKind::Durable);
}

void loseBatteryBackedMemory()
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Listed in full first, because removing entries during the iteration could disturb it. If the
    // folder cannot be read, the list is empty.
    const std::vector<fs::path> entries(fs::directory_iterator(board().options().root + "/fs", ignored), {});
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename();
        if (!equalsIgnoreCase(name, "Flash") && !equalsIgnoreCase(name, "SD Card"))
            fs::remove_all(entry, ignored);
    }
}

} // namespace

Power::Power()
{
    const std::string content = readBoardFile(fileName).value_or("");
    for (const IniEntry& entry : parseIni(content)) {
        if (entry.name == "reset_reason")
            std::from_chars(entry.value.begin(), entry.value.end(), resetReason_);
        else if (entry.name == "clean_boot" && entry.value == "1")
            loseBatteryBackedMemory();
    }
    // Comes after the clean boot and clears its flag: a process killed during the removal finds
    // the flag again and repeats it.
    recordForNextStart(ResetReason::powerFail);
}

Power::~Power()
{
    if (!endRecorded_)
        recordForNextStart(ResetReason::none);
}

void Power::onReboot(std::function<void()> handler)
{
    const std::scoped_lock lock(mutex_);
    handler_ = std::move(handler);
}

void Power::reboot(u32 reason)
{
    std::unique_lock lock(mutex_);
    if (rebootRequested_)
        return;
    recordForNextStart(reason, cleanBoot_);
    endRecorded_ = true;
    rebootRequested_ = true;
    const auto handler = handler_;
    // The handler may never return, and would then keep the mutex locked for good.
    lock.unlock();
    if (handler)
        handler();
}

bool Power::suspendUntil(LocalSeconds alarm)
{
    suspended_ = true;
    while (localTime() < alarm && sleepUntilTick()) {
    }
    suspended_ = false;
    // Asks the clock again, since the loop also ends when the sleep is cut short.
    return localTime() >= alarm;
}

void Power::forceNextResetReason(u32 reason)
{
    const std::scoped_lock lock(mutex_);
    recordForNextStart(reason);
    endRecorded_ = true;
}

Power& power()
{
    return board().part<Power>();
}

} // namespace qd
