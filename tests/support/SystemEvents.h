#pragma once

#include "framework/Registers.h"
#include "framework/Services.h"
#include "support/Glossary.h"

namespace qd::test {

/// The newest entry of the system event log, for a device that has a system app.
inline EventRecord newestEvent()
{
    constexpr RegAddr allEvents = glossary::systemApp::allEvents;
    std::vector<u8> all(getRegisterSize(allEvents.app, allEvents.array));
    readRegister(allEvents, all);
    return load<EventRecord>(all);
}

} // namespace qd::test
