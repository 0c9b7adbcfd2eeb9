#pragma once

#include "devices/transmitters/JmtApp.h"
#include "framework/RegisterTable.h"

namespace qd {

/// The transmitter app's register tables. Most arrays are a column of the device table, with `n` registers for each
/// device; the functions of such a row are called only for devices that exist.
struct CjmtApp::Tables {
    using Arrays = std::vector<RegisterArray>;
    using Record = JmtDeviceRecord;
    using Header = JmtDeviceHeader;

    static Arrays Settings();
    static Arrays Values();
    static Arrays Calibration();
    static Arrays Statistics();
    static Arrays Commands();
    static Arrays ModeWord();
    static Arrays Description();
    static Arrays Display();
    static Arrays DisplayItems();
    static Arrays AppWide();
    static Arrays PortCounters();

    static Place<Record> device() { return place(&CjmtApp::devices_).each(); }
    static Place<Header> header() { return device()[&Record::header]; }

    /// A row that refuses writes for a device that does not exist.
    static RegisterRow perDevice(u32 n, std::string name)
    {
        return regs(0, mostDevices * n, n == 1 ? name : name + ", " + std::to_string(n) + " a device")
            .accepts([n](CjmtApp& app, u32 index, u8) { return app.Device(index / n) != nullptr; });
    }

    /// For `reads`: `get(device, k)` gives register k of a device.
    template <class Get>
    static auto ofDevice(u32 n, Get get)
    {
        return [n, get](CjmtApp& app, u32 index) {
            Record* const found = app.Device(index / n);
            return found ? std::optional(get(*found, index % n)) : std::nullopt;
        };
    }
};

} // namespace qd
