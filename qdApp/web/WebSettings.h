#pragma once

#include "platform/Bytes.h"

namespace qd {

/// The content of "\WebApplication.cfg".
struct [[gnu::packed]] WebApplicationSettings {
    u8 loginEnabled = 1;
    u8 httpsEnabled = 0;
    u32 sessionMinutes = 15;
    u32 sessionCount = 4;
    u32 pageSetting = 8; ///< only kept, for the pages
    u32 httpCommands = 4;
    u8 units = 1; ///< only kept, for the pages
};
static_assert(sizeof(WebApplicationSettings) == 19 && offsetof(WebApplicationSettings, httpCommands) == 14);

/// The least time-out in minutes and the least number of sessions. With 0 of either no session could be opened or stay
/// valid, so that nobody, the administrator included, could log in again to set it back.
constexpr u32 fewestSessionMinutes = 1;
constexpr u32 fewestWebSessions = 1;

/// The settings in force. Any thread.
WebApplicationSettings webSettings();
/// Puts the file's settings in force. What it lacks keeps its default, as does a time-out or number of sessions below
/// the least, and a missing file is created.
void loadWebApplicationConfig();
/// Puts these in force, and into the file if there is one.
void saveWebApplicationConfig(const WebApplicationSettings& settings);

inline bool isHttpsEnabled()
{
    return webSettings().httpsEnabled != 0;
}

/// The number of requests that may be served at once.
inline u32 getWebAppConfigWord()
{
    return webSettings().httpCommands;
}

} // namespace qd
