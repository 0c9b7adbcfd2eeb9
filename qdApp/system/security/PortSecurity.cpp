/*
 * Applies the port options of a security file to the communications apps and logs how each went.
 * The registers of an app are read into facts about its port, the first matching entry of a fixed
 * table gives the port's kind, and the kind selects the option from the file's header. Kinds for
 * which no port turned up are logged together at the end.
 */
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Text.h"
#include "system/security/SecurityManager.h"

#include <algorithm>
#include <fmt/format.h>

namespace qd {
namespace {

using Port = SecurityFileHeader::Port;

/// What a communications app's registers tell of its port.
struct PortFacts {
    // Stands for a register that could not be read. It equals none of the values tested here, so
    // such a port cannot be secured.
    static constexpr u8 unknown = 255;
    static constexpr u8 bluetoothInterface = 6;
    static constexpr u8 nativeLocal = 0;
    static constexpr u8 nativeRemote = 2;
    static constexpr u8 nativeTcp = 10;

    explicit PortFacts(u8 slot)
        : name(regString(CommRegister::portName.in(slot))),
          protocol(readRegisterAs<u8>(CommRegister::protocol.in(slot)).value_or(unknown)),
          interface(readRegisterAs<u8>(CommRegister::portType.in(slot)).value_or(unknown))
    {
    }

    /// Only the native protocol has logins.
    bool canBeSecured() const { return protocol == nativeLocal || protocol == nativeRemote || protocol == nativeTcp; }

    std::string name;
    u8 protocol;
    u8 interface;
};

// The text names the kind in the log and also identifies it in the list of missing kinds, so no
// two entries may share one. The matcher is a plain function pointer, so its lambda cannot capture
// anything.
struct PortKind {
    Port port;
    std::string_view text;
    bool (*matches)(const PortFacts&);
};

/// The first that matches is the port's kind.
constexpr PortKind portKinds[] = {
    {Port::com0, "COM0", [](const PortFacts& port) { return equalsIgnoreCase(port.name, "COM0:"); }},
    {Port::com1, "COM1", [](const PortFacts& port) { return equalsIgnoreCase(port.name, "COM1:"); }},
    {Port::com2, "COM2", [](const PortFacts& port) { return equalsIgnoreCase(port.name, "COM2:"); }},
    {Port::usb1, "USB1", [](const PortFacts& port) { return equalsIgnoreCase(port.name, "USB1:"); }},
    {Port::bluetooth, "Bluetooth",
     [](const PortFacts& port) { return port.interface == PortFacts::bluetoothInterface; }},
    {Port::network, "Network Ports", [](const PortFacts& port) { return port.protocol == PortFacts::nativeTcp; }},
};

// Indexed by the option byte from the file: 2 is the security switch, and 3 or more is unknown.
constexpr std::string_view optionTexts[] = {"Disabled", "Enabled", "Enabled by Security Switch"};

void configure(u8 slot, const PortFacts& port, const PortKind& kind, u8 option)
{
    const bool known = option < std::size(optionTexts);
    const RegAddr setting = portSecurityOption(slot);
    // The order matters: an unknown option or a port without logins is never written. Reading the
    // setting back shows whether the write took effect.
    const bool done =
        known && port.canBeSecured() && writeRegU8(setting, option) != 0 && readRegisterAs<u8>(setting) == option;
    securityLogAll(fmt::format("{} security for {} to {}", done ? "Successfully configured" : "Failed to configure",
                               kind.port == Port::network ? "TCP/" + port.name : std::string(kind.text),
                               known ? optionTexts[option] : "Unknown Option"));
}

} // namespace

void securityConfigurePorts(const SecurityFileHeader& header)
{
    // Starts with every kind and strikes off those that are found.
    std::vector<std::string_view> missing;
    for (const PortKind& kind : portKinds)
        missing.push_back(kind.text);

    for (const u8 slot : slotsIn(AppCategory::Communication)) {
        const PortFacts port(slot);
        const auto* kind = std::ranges::find_if(portKinds, [&](const PortKind& each) { return each.matches(port); });
        // A port of no known kind keeps its setting and is not logged.
        if (kind == std::end(portKinds))
            continue;
        // Done before configuring, so a port that exists but cannot be configured is logged as
        // failed and not as missing. Erasing the same text again for a second network port has no
        // effect.
        std::erase(missing, kind->text);
        configure(slot, port, *kind, header.portOptions[kind->port]);
    }
    if (!missing.empty())
        securityLogAll(fmt::format("Failed to cofigure security for {} (no such ports)", fmt::join(missing, ", ")));
}

} // namespace qd
