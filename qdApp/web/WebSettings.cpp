/*
 * Keeps one copy of the web settings per board behind a mutex, and stores it in a file as the raw
 * bytes of the packed struct. Loading reads the file, corrects what is too low and only then
 * publishes the result; readers get a copy by value.
 */
#include "web/WebSettings.h"

#include "platform/Board.h"
#include "platform/Threads.h"
#include "qdCommon/Files.h"

namespace qd {
namespace {

constexpr std::string_view settingsFile = "\\WebApplication.cfg";

struct SettingsInForce {
    Mutex mutex;
    WebApplicationSettings settings;
};

void putInForce(const WebApplicationSettings& settings)
{
    auto& inForce = board().part<SettingsInForce>();
    const MutexLock lock(inForce.mutex);
    inForce.settings = settings;
}

} // namespace

WebApplicationSettings webSettings()
{
    auto& inForce = board().part<SettingsInForce>();
    const MutexLock lock(inForce.mutex);
    return inForce.settings;
}

void loadWebApplicationConfig()
{
    // Starts from the defaults, so a file shorter than the struct replaces just the leading fields
    // that it holds.
    WebApplicationSettings settings;
    if (fileExists(settingsFile))
        fileReadFrom(settingsFile, writableBytesOf(settings));
    else
        fileReplace(settingsFile, bytesOf(settings));
    const WebApplicationSettings defaults;
    if (settings.sessionMinutes < fewestSessionMinutes)
        settings.sessionMinutes = defaults.sessionMinutes;
    if (settings.sessionCount < fewestWebSessions)
        settings.sessionCount = defaults.sessionCount;
    putInForce(settings);
}

void saveWebApplicationConfig(const WebApplicationSettings& settings)
{
    // In force before the file is written, so the change applies even when the write fails.
    putInForce(settings);
    fileWriteTo(settingsFile, bytesOf(settings));
}

} // namespace qd
