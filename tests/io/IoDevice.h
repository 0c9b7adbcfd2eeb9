#pragma once

#include "framework/AppTable.h"
#include "io/IoApps.h"
#include "platform/Inputs.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd::test {

/// A device with the I/O app, the display, and a `Meter` in place of the orifice meter run.
template <class Meter>
class IoDevice : public ::testing::Test {
protected:
    u8 slotOf(AppType type)
    {
        return countAppsOfType(type) > 0 ? static_cast<u8>(findAppOfType(type)) : device.addApp(type);
    }

    TestDevice device{addIoApps, [](AppCatalog& catalog) { catalog.add<Meter>(AppType::OrificeRun); }};
    const u8 io = slotOf(AppType::Io);
};

} // namespace qd::test
