#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The I/O app's registers, for the apps that use them. A header alone: there is nothing to link. `slot` is the I/O
/// app's, `findAppOfType(AppType::Io)`. docs/board.md tells which keys of the board's files lie behind them.

namespace qd {

namespace IoRegister {

enum Array : u8 {
    Counters = 0,            ///< u32
    DigitalOutputs = 1,      ///< u8, 0 to 7: "digital_output_0"
    DigitalInputs = 2,       ///< u8, 0 to 7: "digital_input_0"
    Floats = 3,              ///< f32
    AnalogInputs = 4,        ///< StatusFloat
    Units = 9,               ///< a `UnitsRow` from its code on
    CalibrationFields = 209, ///< f32, 16 an analog input
    CalibrationStates = 212, ///< u16
    CalibrationBatches = 250,
    ModuleAddresses = 253,  ///< u8, by position in the module table
    ModuleIdentities = 254, ///< text, the same
    ModuleCounts = 255,     ///< u8
};

// For the first pulse input; the second has the next index.
constexpr AppRegister pulsesThisSecond{0, 100}; ///< u32
constexpr AppRegister pulsesSinceStart{0, 108}; ///< u32

constexpr AppRegister batteryVoltage{3, 5}; ///< f32, V
constexpr AppRegister chargerVoltage{3, 6}; ///< f32, V

// The on-board analog inputs, and the units that the meter runs give them.
constexpr AppRegister differentialPressure{4, 0}; ///< StatusFloat
constexpr AppRegister staticPressure{4, 1};       ///< StatusFloat
constexpr AppRegister temperature{4, 2};          ///< StatusFloat
constexpr AppRegister temperatureUnit{9, 65};     ///< record, a `UnitRecord`
constexpr AppRegister dpUnit{9, 66};              ///< record
constexpr AppRegister pressureUnit{9, 67};        ///< record

constexpr u32 analogInputCount = 5;
constexpr u32 pulseInputCount = 2;
constexpr u32 digitalPointCount = 8;
/// Modules of a kind are numbered from 0.
constexpr u32 modulesPerKind = 8;

} // namespace IoRegister

/// Of the display app.
namespace DisplayRegister {
constexpr AppRegister heldInput{0, 4}; ///< u8, 0 none; 1 to 5: analog input 0 to 4
constexpr AppRegister line{2, 0};      ///< text, the first of the two lines shown
} // namespace DisplayRegister

/// An analog output of a module, in percent, and the parameters that set it up. All are f32.
struct AnalogOutputRegisters {
    static constexpr u32 parametersPerOutput = 16;
    enum Parameter : u8 { Zero = 2, FullScale = 5, Enabled = 15 };

    RegAddr value;

    /// 18, 21 and 31 for output 0.
    constexpr RegAddr parameter(Parameter which) const
    {
        return {value.app, value.array, (value.index + 1u) * parametersPerOutput + which};
    }
};

/// A valve-control module, which "valve_module_0 = on" fits. Its data array is u16.
struct ValveModuleRegisters {
    static constexpr u8 firstAddress = 0xC0;
    static constexpr std::string_view partNumber = "5817301";

    enum Input : u8 { FullyOpen = 1, FullyClosed = 2, Lockout = 3, ExternalEvent = 4 };
    static constexpr u32 inputCount = 4;
    static constexpr u32 channelCount = 8;
    /// A motor is driven through two channels at once. The first of each pair is the one to watch.
    static constexpr u8 raiseChannels[] = {4, 7};
    static constexpr u8 lowerChannels[] = {6, 5};

    /// The index of each word for channel 0.
    enum Word : u8 {
        Enabled = 21,
        State = 29, ///< 0 is off; writing it ends a pulse
        Mode = 37,
        PulseLength = 45, ///< in ms: a write starts a pulse, and a read gives what is left of it
        PulseCount = 62,
    };

    u32 slot;
    u32 number;

    constexpr u32 dataArray() const { return firstAddress + 2 * number; }
    constexpr RegAddr input(Input which) const { return {slot, dataArray(), which}; }
    constexpr RegAddr word(Word which, u32 channel) const { return {slot, dataArray(), which + channel}; }
    /// The valve's position.
    constexpr AnalogOutputRegisters analogOutput() const { return {{slot, dataArray() + 1, 0}}; }
};

/// An analog output module, which "analog_module_0 = on" fits.
struct AnalogModuleRegisters {
    static constexpr u8 firstAddress = 0x50;
    static constexpr std::string_view partNumber = "5817101";
    static constexpr u32 outputCount = 4;

    u32 slot;
    u32 number;

    constexpr u32 configArray() const { return firstAddress + 2 * number + 1; }
    constexpr AnalogOutputRegisters output(u32 index) const { return {{slot, configArray(), index}}; }
};

} // namespace qd
