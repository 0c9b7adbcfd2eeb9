#include "devices/enron/EnronTables.h"

#include "measurement/TubeRegisters.h"

/// \file
/// The app's own settings, and the notices that meter runs send it.

namespace qd {

using namespace enron;
using App = CEnronIfcApp;

u32 CEnronIfcApp::Tables::ReadSettings(App& app, u32 field, Bytes to)
{
    return put<u8>(to, field == 0 ? app.block_.deviceCount : app.block_.perDeviceLogs);
}

u32 CEnronIfcApp::Tables::WriteSettings(App& app, u32 field, ConstBytes from)
{
    const auto value = taken<u8>(from);
    if (!value)
        return 0;
    if (field == 0) {
        // A count the table cannot have is refused, not taken as done.
        if (*value > mostDevices)
            return 0;
        app.AllocDevices(*value);
        return 1;
    }
    if (app.block_.perDeviceLogs == 0 && *value != 0) {
        app.block_.perDeviceLogs = *value;
        for (u32 d = 0; d < app.DeviceCount(); ++d) {
            app.RefreshCapacity(d);
            app.ResetEventPositions(d);
        }
    }
    app.block_.perDeviceLogs = *value;
    return 1;
}

// 0: a meter run has logged an event. 1: the register that the host knows a run's event code by.
u32 CEnronIfcApp::Tables::Notice(App& app, u32 field, ConstBytes from)
{
    if (field == 0) {
        if (from.size() >= sizeof(TubeEventNotice)) {
            app.LogMeterEvent(load<TubeEventNotice>(from));
            return 2;
        }
        const auto slot = taken<u8>(from);
        if (!slot)
            return 0;
        TubeEventNotice notice{.slot = *slot};
        {
            const AppUnlock unlock(app);
            const u16 newest = meterValue<u16>(*slot, TubeRegister::eventSequence);
            if (readRegister(*slot, TubeArray::Events, newest, writableBytesOf(notice.record)) < sizeof notice.record)
                return 2;
        }
        app.LogMeterEvent(notice);
        return 2;
    }
    struct [[gnu::packed]] Lookup {
        u8 slot;
        u16 code;
    };
    const auto asked = taken<Lookup>(from);
    if (!asked)
        return 0;
    u16 answer = 0xFFFF;
    for (u32 d = 0; d < app.DeviceCount(); ++d)
        if (app.devices_[d].meterSlot == asked->slot && app.DeviceMeter(d)) {
            const u16 entry = app.EventListEntry(d, asked->code);
            answer = entry != 0 ? entry : asked->code;
            break;
        }
    // The answer goes back in the caller's value, where the code was.
    store(Bytes(const_cast<u8*>(from.data()), from.size()).subspan(1), answer);
    return 2;
}

} // namespace qd
