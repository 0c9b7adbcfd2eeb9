/*
 * Describes the I/O app's registers as tables of getters and setters over its terminals, units,
 * calibration and bus modules. The groups are joined once into a static map on top of the base
 * class's registers. Each access is handed the app it concerns and looks up inputs and modules at
 * that moment, so the map stays the same while modules come and go.
 */
#include "io/IoApp.h"

#include "framework/RegisterTable.h"
#include "platform/Inputs.h"

#include <fmt/core.h>

namespace qd {

using namespace IoRegister;

namespace {

constexpr u32 fieldsPerInput = C_Multi_MP_Cal_Cfg::fieldsPerChannel;
constexpr u32 fieldCount = analogInputCount * fieldsPerInput;

} // namespace

// Nested in the app so that its functions and their lambdas can reach the app's private members.
struct CqdioApp::Tables {
    /// A supply voltage, or what the board is built to give when the file has none.
    static auto Voltage(const Inputs::Key CqdioApp::*key, float whenMissing)
    {
        // Captures which key to read, not an app, because the map is built once and the app
        // arrives with each read. The fallback also applies when the file's value is not a usable
        // number.
        return [=](CqdioApp& app) { return ReadTerminal(app.*key).value_or(whenMissing); };
    }
    static std::vector<RegisterArray> Terminals();
    static RegisterArray InputUnits();
    static std::vector<RegisterArray> Calibration();
    static std::vector<RegisterArray> ModuleTable();
    static std::vector<RegisterArray> Modules();
    static RegisterArray ModuleData(u32 address, const std::string& module);
    static RegisterArray ModuleConfig(u32 address, const std::string& name);

    static float CalibrationField(CqdioApp& app, u32 field)
    {
        // Fields run input by input. With 16 to an input, field 37 is point 5 of input 2.
        return app.calibration_.GetPointValue(field % fieldsPerInput, field / fieldsPerInput);
    }
};

// clang-format off
std::vector<RegisterArray> CqdioApp::Tables::Terminals()
{
    // The input number is captured, as a single register's getter is given only the app.
    const auto analog = [](u32 input, std::string name) {
        return reg(input, std::move(name)).reads([input](CqdioApp& app) { return app.ReadAnalogInput(input); });
    };
    // A getter of a `regs` range receives the offset from the range's first register, not the
    // index itself: counter 109 is offset 1 from 108, the second pulse input. In the same way the
    // calibration fields among the floats start at index 16, so index 53 is field 37.
    return {
        registerArray<u32>(Counters, "Pulse inputs", {
            regs(pulsesThisSecond.index, pulseInputCount, "Pulses in the last second")
                .reads([](CqdioApp& app, u32 input) { return app.pulseInputs_[input].lastSecond(); }),
            regs(pulsesSinceStart.index, pulseInputCount, "Pulses since the start")
                .reads([](CqdioApp& app, u32 input) { return app.pulseInputs_[input].sinceStart(); }),
        }),
        registerColumn<u8>(DigitalOutputs,
            regs(0, digitalPointCount, "Digital output", place(&CqdioApp::digitalOutputs_).each())
                .onChange(&CqdioApp::MarkOutputsChanged).unit("0 off, 1 on")),
        registerColumn<u8>(DigitalInputs, regs(0, digitalPointCount, "Digital input").unit("0 off, 1 on")
            .reads([](CqdioApp& app, u32 input) { return inputs().isOn(app.digitalKeys_[input], false); })),
        registerArray<float>(Floats, "Supply and calibration", {
            reg(batteryVoltage.index, "Battery voltage").reads(Voltage(&CqdioApp::batteryKey_, 13.2f)).unit("V"),
            reg(chargerVoltage.index, "Charger voltage").reads(Voltage(&CqdioApp::chargerKey_, 18)).unit("V"),
            regs(fieldsPerInput, fieldCount, "Calibration field, as in array 209").reads(CalibrationField),
        }),
        registerArray<StatusFloat>(AnalogInputs, "Analog inputs", {
            analog(differentialPressure.index, "Differential pressure").unit("inH2O, or as 9.66 says"),
            analog(staticPressure.index, "Static pressure").unit("psia, or as 9.67 says"),
            analog(temperature.index, "Temperature").unit("deg F, or as 9.65 says"),
            analog(3, "Analog input 3"),
            analog(4, "Analog input 4"),
        }),
        InputUnits(),
    };
}

RegisterArray CqdioApp::Tables::InputUnits()
{
    // The input is passed separately because the registers are in another order than the inputs:
    // 65, 66 and 67 belong to inputs 2, 0 and 1.
    const auto unitOfInput = [](u32 index, std::string name, u32 input) {
        return reg(index, std::move(name)).unit("u8 code, u16 flags, two zeros")
            .readsBytes([input](CqdioApp& app, Bytes to) { return store(to, app.config_.units[input]); })
            .writesBytes([input](CqdioApp& app, ConstBytes from) {
                // The result is the number of bytes taken. A record is 5 bytes, so a write of 8
                // takes 5 and a write of 1 takes 1; an empty write, or a unit that SetUnit
                // refuses, takes 0.
                return !from.empty() && app.SetUnit(input, load<UnitRecord>(from))
                           ? std::min(from.size(), sizeof(UnitRecord)) : 0;
            });
    };
    return registerArray<UnitRecord>(Units, "Units", {
        unitOfInput(temperatureUnit.index, "Unit of the temperature", temperature.index),
        unitOfInput(dpUnit.index, "Unit of the differential pressure", differentialPressure.index),
        unitOfInput(pressureUnit.index, "Unit of the static pressure", staticPressure.index),
    }).saves();
}

std::vector<RegisterArray> CqdioApp::Tables::Calibration()
{
    // Writing a field runs a calibration step instead of just storing a number. All three arrays
    // follow a write with ReportCalibrations, so a new way to write a calibration needs that as
    // well.
    return {
        registerColumn<float>(CalibrationFields, regs(0, fieldCount, "Calibration field or step, 16 an input")
            .reads(CalibrationField).writes(&CqdioApp::RunCalibrationStep).then(&CqdioApp::ReportCalibrations)),
        registerColumn<u16>(CalibrationStates, regs(0, analogInputCount, "Calibration state")
            .reads([](CqdioApp& app, u32 input) { return app.calibration_.GetState(input); })
            .writes([](CqdioApp& app, u32 input, u16 mode) {
                return app.calibration_.SetMode(app.InputRegister(input), mode, input);
            })
            .then(&CqdioApp::ReportCalibrations).unit("64 field calibration, 128 factory calibration")),
        registerColumn<BatchCalibration>(CalibrationBatches, regs(0, analogInputCount, "Whole calibration")
            .writesBytes([](CqdioApp& app, u32 input, ConstBytes from) {
                // The size is tested first, so that a short write is never loaded as a whole
                // record. Bytes beyond the record are ignored.
                const bool taken = from.size() >= sizeof(BatchCalibration) &&
                    app.calibration_.RunBatch(load<BatchCalibration>(from), app.InputRegister(input), input);
                return taken ? sizeof(BatchCalibration) : 0;
            })
            .then(&CqdioApp::ReportCalibrations)),
    };
}

std::vector<RegisterArray> CqdioApp::Tables::ModuleTable()
{
    // Turns a getter of CqdioModule into one by table position. Positions have no gaps: with only
    // modules 0x50 and 0xC2 fitted, position 0 gives 80, position 1 gives 194 and position 2 gives
    // nothing. The optional holds a copy of the value, also for the identity, which the getter
    // returns by reference.
    const auto ofModule = [](auto get) {
        return [get](CqdioApp& app, u32 position) {
            const auto& table = app.moduleTable_;
            return position < table.size() ? std::optional((table[position]->*get)()) : std::nullopt;
        };
    };
    // The table holds just two kinds of module, so those that are not valve modules are the analog
    // ones: 3 fitted with 1 valve module leaves 2. A third kind would need a count of its own.
    return {
        registerColumn<u8>(ModuleAddresses,
            regs(0, moduleCount, "Bus address of module").reads(ofModule(&CqdioModule::Address))),
        registerColumn<RegText>(IoRegister::ModuleIdentities,
            regs(0, moduleCount, "Identity of module").reads(ofModule(&CqdioModule::Identity))),
        registerArray<u8>(ModuleCounts, "Module table", {
            reg(0, "Modules").reads([](CqdioApp& app) { return app.moduleTable_.size(); }),
            reg(1, "Valve-control modules").reads(&CqdioApp::CountValveModules),
            reg(2, "Analog output modules")
                .reads([](CqdioApp& app) { return app.moduleTable_.size() - app.CountValveModules(); }),
        }),
    };
}

// The array accepts any index and leaves it to the module to refuse one. The module is looked up
// on each access, so an unfitted address reads as nothing and refuses writes. The change is marked
// with `then`, as repeating a value can matter: a second 500 to a pulse length starts another
// pulse.
RegisterArray CqdioApp::Tables::ModuleData(u32 address, const std::string& module)
{
    return registerColumn<u16>(address, anyReg(module + ": inputs and channels")
        .reads([address](CqdioApp& app, u32 index) {
            const Cqdio5817301* const found = app.FindValveModule(address);
            return found ? found->ReadData(index) : std::nullopt;
        })
        .writes([address](CqdioApp& app, u32 index, u16 value) {
            Cqdio5817301* const found = app.FindValveModule(address);
            return found && found->WriteData(index, value);
        })
        .then(&CqdioApp::MarkOutputsChanged));
}

// `address` is the module's bus address, and its configuration array is the next number: 0xC1 for
// the valve module at 0xC0, 0x51 for the analog module at 0x50. FindModule serves both kinds,
// since both have outputs and parameters.
RegisterArray CqdioApp::Tables::ModuleConfig(u32 address, const std::string& name)
{
    return registerColumn<float>(address + 1, anyReg(name).unit("%")
        .reads([address](CqdioApp& app, u32 index) {
            const CqdioModule* const found = app.FindModule(address);
            return found ? found->ReadConfig(index) : std::nullopt;
        })
        .writes([address](CqdioApp& app, u32 index, float value) {
            CqdioModule* const found = app.FindModule(address);
            return found && found->WriteConfig(index, value);
        })
        .onChange(&CqdioApp::MarkOutputsChanged));
}
// clang-format on

std::vector<RegisterArray> CqdioApp::Tables::Modules()
{
    std::vector<RegisterArray> arrays;
    // Arrays are declared for every module that could be fitted, as the map is never rebuilt.
    for (u32 number = 0; number < modulesPerKind; ++number) {
        // Each module takes two array numbers, hence the step of 2: valve module 3 has its data in
        // 0xC6 and its configuration in 0xC7.
        const u32 valve = ValveModuleRegisters::firstAddress + 2 * number;
        const std::string name = fmt::format("Valve-control module {}", number);
        arrays.push_back(ModuleData(valve, name));
        arrays.push_back(ModuleConfig(valve, name + ": position"));
        arrays.push_back(ModuleConfig(AnalogModuleRegisters::firstAddress + 2 * number,
                                      fmt::format("Analog output module {}: outputs", number)));
    }
    return arrays;
}

const RegisterMap& CqdioApp::Registers() const
{
    // The first caller builds the map for all instances. `this` serves only to fetch the base
    // registers during that call; a getter that kept it would hold on to one app for the life of
    // the program.
    static const RegisterMap map = [this] {
        // The class name is needed: a plain Registers() would call this function again while its
        // static is still being built.
        RegisterMap all = CqdApp::Registers();
        for (const auto table : {Tables::Terminals, Tables::Calibration, Tables::ModuleTable, Tables::Modules})
            all = RegisterMap(all, table());
        return all;
    }();
    return map;
}

} // namespace qd
