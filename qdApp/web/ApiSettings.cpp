#include "qdCommon/Profile.h"
#include "web/Api.h"
#include "web/ApiLists.h"
#include "web/WebSettings.h"

namespace qd {
namespace {

/// At the root of the device, not in the content folder of the same name.
constexpr std::string_view userSettingsFile = "\\web\\UserSettings.ini";
constexpr size_t longestUserName = 64;
constexpr size_t longestKeyOrValue = 511;
constexpr size_t userSettingsCapacity = 4096;

enum ConfigurationValue { loginValue = 1, httpsValue, timeoutValue };

} // namespace

std::string webAppGetConfigurationValue(int which)
{
    const WebApplicationSettings settings = webSettings();
    if (which == loginValue || which == httpsValue)
        return (which == loginValue ? settings.loginEnabled : settings.httpsEnabled) ? "ENABLED" : "DISABLED";
    return which == timeoutValue ? std::to_string(settings.sessionMinutes) : "";
}

bool webAppSaveUserSettings(std::string_view user, std::string_view pairs)
{
    for (const std::string_view item : listItems(pairs)) {
        const std::vector<std::string_view> pair = split(item, '=');
        const bool fits = pair.size() == 2 && user.size() <= longestUserName && pair[0].size() <= longestKeyOrValue &&
                          pair[1].size() <= longestKeyOrValue;
        if (!fits || !WritePrivateProfileString(user, pair[0], pair[1], userSettingsFile))
            return false;
    }
    return true;
}

std::string webAppGetUserSettings(std::string_view user, std::string_view keys)
{
    return mapList(keys, userSettingsCapacity, [&](std::string_view key) {
        return GetPrivateProfileString(user, key, "", userSettingsFile).substr(0, longestKeyOrValue);
    });
}

} // namespace qd
