#pragma once

#include "io/IoRegisters.h"
#include "platform/Inputs.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qd {

/// A module on the I/O bus: a board of software, which a key of inputs.ini fits. The I/O app's lock guards it.
class CqdioModule {
public:
    using Outputs = std::array<float, AnalogModuleRegisters::outputCount>;

    /// An analog output module, with that number.
    explicit CqdioModule(u32 number);
    virtual ~CqdioModule() = default;

    u8 Address() const { return address_; }
    /// Begins with the part number.
    const std::string& Identity() const { return identity_; }
    bool IsFitted() const;

    // The configuration array: the analog outputs, then 16 parameters for each.
    std::optional<float> ReadConfig(u32 index) const;
    bool WriteConfig(u32 index, float value);

    /// Appends the lines of outputs.ini.
    virtual void Show(std::string& lines) const;

    Outputs outputs{}; ///< percent

protected:
    CqdioModule(std::string key, u32 address, std::string identity, u32 outputCount);
    const std::string& Key() const { return key_; }

private:
    static constexpr u32 firstParameter = AnalogOutputRegisters::parametersPerOutput;
    bool IsParameter(u32 index) const { return index >= firstParameter && index < firstParameter * (outputCount_ + 1); }

    std::string key_;
    const Inputs::Key fitted_{key_};
    u8 address_;
    std::string identity_;
    u32 outputCount_;
    float parameters_[AnalogModuleRegisters::outputCount * firstParameter] = {};
};

/// The valve-control module: four digital inputs, eight channels that it switches or pulses, and one analog output.
class Cqdio5817301 : public CqdioModule {
public:
    explicit Cqdio5817301(u32 number);

    std::optional<u16> ReadData(u32 index) const;
    bool WriteData(u32 index, u16 value);
    bool IsPulsing() const;

    void Show(std::string& lines) const override;

private:
    struct Channel {
        u16 enabled = 0;
        u16 mode = 0;
        bool heldOn = false;
        u64 pulseEndMs = 0;
        u16 pulseCount = 0;

        u16 pulseLeft() const;
        bool isOn() const { return heldOn || pulseLeft() > 0; }
    };

    std::array<Channel, ValveModuleRegisters::channelCount> channels_;
    /// Of the digital inputs, from `FullyOpen` on.
    std::vector<Inputs::Key> inputKeys_;
};

} // namespace qd
