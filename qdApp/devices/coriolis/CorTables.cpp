/*
 * Declares which registers the app offers and ties each to a field or a method. App() covers the
 * arrays of the app as a whole and Devices() those that hold a run for each device; Registers()
 * joins both to the registers of the base class. Two arrays drive the polling: a read of the next
 * request moves the sequence on, and a write of the status closes the request. App settings mark
 * their change in configChanged_, device settings in the saveWanted flag of their record.
 */
#include "devices/coriolis/CorDataApp.h"
#include "framework/RegisterTable.h"
#include "framework/TextRegisters.h"

namespace qd {
namespace {

/// Device names and unit texts move as their whole field, zeros and all.
constexpr texts::TextCount wholeField = regValueSize;

} // namespace

using namespace CoriolisArray;
using namespace CoriolisRegister;

// Being nested, it may name the private members of the app.
struct CCorDataApp::Tables {
    static std::vector<RegisterArray> App();
    static std::vector<RegisterArray> Devices();

    static void ConfigChanged(CCorDataApp& app) { app.configChanged_ = true; }
    /// Every register of a device, `n` a device.
    static RegisterRow perDevice(u32 n, std::string name)
    {
        // The number goes into the description only. The methods behind each array divide the
        // index themselves and refuse a device that does not exist.
        return anyReg(name + ", " + std::to_string(n) + " a device");
    }
};

// clang-format off
std::vector<RegisterArray> CCorDataApp::Tables::App()
{
    // A written device count goes through AllocDevices, not straight into the field, and is cut to
    // its low byte first: 300 asks for 44 devices. The status and the request counters are filled
    // by CountAppCompletion after each poll.
    return {
        registerArray<u16>(appWords, "The app", {
            reg(deviceCount.index, "Devices", place(&CCorDataApp::data_)[&CorDataBlock::deviceCount])
                .writes([](CCorDataApp& app, u16 count) { app.AllocDevices(static_cast<u8>(count)); })
                .then(ConfigChanged).unit("0 to 255; a larger value gives its low byte"),
            reg(1, "Status of the last request of any device", place(&CCorDataApp::appCommStatus_)).readOnly(),
            reg(2, "Spare word", place(&CCorDataApp::data_)[&CorDataBlock::spareWord]).then(ConfigChanged),
        }),
        registerArray<u32>(appCounters, "Requests of all devices", {
            regs(0, 4, "Completed, failed, and again completed and failed", place(&CCorDataApp::appCounters_).each())
                .then(ConfigChanged),
            reg(4, "Spare value", place(&CCorDataApp::spareCounter_)).writeOnly().then(ConfigChanged),
        }),
        registerColumn<float>(appFloats, reg(6, "Spare value", place(&CCorDataApp::spareValue_)).writeOnly().then(ConfigChanged)),
        registerColumn<RegText>(appText, reg(0, "Text", place(&CCorDataApp::data_)[&CorDataBlock::text]).then(ConfigChanged)),
        // Declared, so that hosts learn their types; nothing is kept in them.
        registerArray<u8>(reservedBytes, "Reserved", {}),
        registerArray<RegText>(reservedTexts, "Reserved", {}),
    };
}

std::vector<RegisterArray> CCorDataApp::Tables::Devices()
{
    // Triggers and bytes are reached through pointers, so the byte array needs its own step to ask
    // for a save, whereas WriteWord and WriteValue see to that themselves. Triggers and counters
    // ask for none.
    return {
        registerColumn<u16>(triggers, perDevice(triggersPerDevice, "Request trigger: 1 sends the request once")
            .at(place(&CCorDataApp::TriggerAt))),
        registerColumn<u8>(deviceBytes, perDevice(bytesPerDevice, "Forward run, reverse run, Modbus address, scanning")
            .at(place(&CCorDataApp::ByteAt))
            .then([](CCorDataApp& app, u32 index) { app.devices_[index / bytesPerDevice].saveWanted = 1; })),
        registerColumn<u16>(deviceWords, perDevice(wordsPerDevice, "Settings and states")
            .reads(&CCorDataApp::ReadWord).writes(&CCorDataApp::WriteWord)),
        registerColumn<u32>(deviceCounters, perDevice(countersPerDevice, "Counters and status word")
            .reads(&CCorDataApp::ReadCounter).writes(&CCorDataApp::WriteCounter)),
        registerColumn<float>(deviceValues, perDevice(valuesPerDevice, "Rates, readings and calibration parameters")
            .reads(&CCorDataApp::ReadValue).writes(&CCorDataApp::WriteValue)),
        registerColumn<RegText>(deviceName, anyReg("Device name").readsBytes(texts::gives(&CCorDataApp::ReadName, wholeField))
            .writesBytes(texts::takes([](CCorDataApp& app, u32 d, std::string_view name) {
                // The lookup decides the result: an unknown device refuses the name and nothing is
                // marked for saving.
                CorDeviceRecord* const device = app.Device(d);
                if (device) {
                    device->name = name;
                    device->saveWanted = 1;
                }
                return device != nullptr;
            }, wholeField))),
        registerColumn<u16>(CoriolisArray::commStatus, anyReg("Status of the last request").unit("0 good, 255 none or not scanned")
            .reads(&CCorDataApp::ReadCommStatus).writes(&CCorDataApp::WriteCommStatus)),
        registerColumn<RegText>(unitTexts, perDevice(unitTextsPerDevice, "Unit texts")
            .readsBytes(texts::gives(&CCorDataApp::ReadUnitText, wholeField))),
        registerColumn<u32>(nextRequest, anyReg("Next request, for the host").reads(&CCorDataApp::NextRequest))
            .reportedAs(RegTypeBLOCK),
    };
}
// clang-format on

const RegisterMap& CCorDataApp::Registers() const
{
    // Built at the first call and then shared by every instance of the class. The entries must
    // therefore work through member pointers or the app passed to them, and never hold on to the
    // `this` of the instance that happened to come first.
    static const RegisterMap map = [this] {
        RegisterMap all(CcommApp::Registers(), Tables::App());
        // Takes the map joined so far as its base, so the device arrays add to those of the base
        // class and the app.
        all = RegisterMap(all, Tables::Devices());
        return std::move(all.thenEvery(&CCorDataApp::SaveIfDirty));
    }();
    return map;
}

} // namespace qd
