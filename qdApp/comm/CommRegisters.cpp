#include "comm/CommApp.h"

#include "comm/GaugeProtocol.h"
#include "comm/ModbusHost.h"
#include "comm/ModbusSlave.h"
#include "framework/RegisterTable.h"

namespace qd {

/// A register of a protocol exists only while the app speaks such a protocol.
struct CcommApp::Tables {
    template <class Protocol>
    static Protocol* speaking(CcommApp& app)
    {
        return dynamic_cast<Protocol*>(app.protocol_.get());
    }

    template <class Protocol, class T>
    static Place<T> in(T Protocol::*member)
    {
        return place([member](CcommApp& app) -> T* {
            Protocol* protocol = speaking<Protocol>(app);
            return protocol ? &(protocol->*member) : nullptr;
        });
    }

    /// A register that two protocols have.
    template <class T>
    static Place<T> either(const Place<T>& first, const Place<T>& second)
    {
        return {{[first, second](RegisterOwner& owner, u32 element) {
            u8* const found = first.location.find(owner, element);
            return found ? found : second.location.find(owner, element);
        }}};
    }

    static RegisterArray Settings();
    static RegisterArray Times();
    static RegisterArray Counters();
    static RegisterArray Texts();
    static RegisterArray LastExchange();
};

RegisterArray CcommApp::Tables::Settings()
{
    const auto port = place(&CcommApp::portSettings_);
    const auto host = in(&CmbhProtocol::settings);
    const auto slave = in(&CmbsProtocol::settings);
    const auto gauge = in(&CthProtocol::settings);
    const auto format = either(host[&ModbusHostSettings::format], slave[&ModbusSlaveSettings::format]).as<u8>();
    // clang-format off
    return registerArray<u8>(0, "Port and protocol settings", {
        reg(CommRegister::baudRate.index, "Baud rate", port[&PortSettings::baudCode]).within(0, std::size(baudRates) - 1)
            .unit("0 to 7: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"),
        reg(3, "Data bits", port[&PortSettings::dataBits]).within(7, 8),
        reg(4, "Parity", port[&PortSettings::parity]).within(0, 2).unit("0 none, 1 even, 2 odd"),
        reg(5, "Stop bits", port[&PortSettings::stopBits]).within(1, 2),
        reg(CommRegister::protocol.index, "Protocol").reads(&CcommApp::GetProtocolTypeCode).writes(&CcommApp::CreateProtocol)
            .unit("slave: 1 ASCII, 5 RTU, 12 TCP; host: 8 ASCII, 9 RTU, 11 TCP; 7 tank gauges"),
        reg(7, "Interface", port[&PortSettings::lineInterface]).within(0, 2).unit("0 RS-232, 1 RS-485, 2 RS-422"),
        reg(CommRegister::station.index, "Station address of the slave", slave[&ModbusSlaveSettings::station]).within(1, 255),
        reg(CommRegister::registerFormat.index, "Register format", format)
            .unit("0 32-bit registers, 1 high word first, 2 low word first; +64 numbered from 1"),
        reg(13, "Retries", either(host[&ModbusHostSettings::retries], gauge[&GaugeSettings::retries])),
        reg(CommRegister::uploadsUnderWay.index, "Record uploads under way").reads([](CcommApp&) { return u8{0}; }),
        reg(17, "Trailing pad of the host", host[&ModbusHostSettings::trailingPad]).unit("characters"),
        reg(19, "Packet log size", port[&PortSettings::packetLogRecords]).unit("records; 0 off"),
        reg(CommRegister::portType.index, "Port type", port[&PortSettings::portType]).unit("0 serial, 1 TCP, 6 Bluetooth"),
        reg(25, "Polling", in(&PollingProtocol::pollEnabled)).saves(false).unit("0 off, 1 on"),
        reg(CommRegister::portSecurity.index, "Port security", port[&PortSettings::securityOption]).within(0, 2)
            .unit("0 off, 1 on, 2 by the security switch"),
    }).saves();
    // clang-format on
}

RegisterArray CcommApp::Tables::Times()
{
    const auto delays = place([](CcommApp& app) { return app.protocol_ ? &app.protocol_->Delays() : nullptr; });
    const auto slave = in(&CmbsProtocol::settings);
    // clang-format off
    return registerArray<u16>(1, "Times", {
        reg(CommRegister::replyTimeout.index, "Reply time-out", place(&CcommApp::portSettings_)[&PortSettings::timeoutMs]).unit("ms"),
        reg(1, "Transmit key delay", delays[&KeyDelays::keyMs]).unit("ms"),
        reg(2, "Transmit unkey delay", delays[&KeyDelays::unkeyMs]).unit("ms"),
        reg(3, "Receive time-out of the slave", slave[&ModbusSlaveSettings::receiveTimeoutMs]).unit("ms"),
        reg(11, "Archive record asked for", in(&CmbsProtocol::archiveRecord)).saves(false),
        reg(14, "Poll delay", in(&PollingProtocol::pollDelayMs)).saves(false).unit("ms"),
    }).saves();
    // clang-format on
}

RegisterRow CcommApp::CounterRow(CommCounter which)
{
    constexpr std::string_view names[] = {
        "Messages received",
        "Messages sent",
        "Bad messages",
        "Modbus exceptions",
        "Successful polls",
        "Failed polls",
        "Passes longer than a second",
        "Retries",
        "Time-outs",
        "Bytes received",
        "Bytes sent",
    };
    static_assert(std::size(names) == static_cast<size_t>(CommCounter::Count));
    const auto index = static_cast<u32>(which);
    return reg(CommRegister::counters.index + index, std::string(names[index]))
        .reads([index](CcommApp& app) { return app.counters_[index].load(); })
        .writes([index](CcommApp& app, u32 value) { app.counters_[index] = value; });
}

RegisterArray CcommApp::Tables::Counters()
{
    std::vector<RegisterRow> rows;
    for (u32 which = 0; which < static_cast<u32>(CommCounter::Count); ++which)
        rows.push_back(CounterRow(static_cast<CommCounter>(which)));
    return registerArray<u32>(CommRegister::counters.array, "Counters", std::move(rows));
}

RegisterArray CcommApp::Tables::Texts()
{
    // clang-format off
    return registerArray<RegText>(3, "Names", {
        reg(CommRegister::modbusFolder.index, "Folder of map and request files").reads(&CcommApp::ModbusFolder),
        reg(1, "Protocol name").reads(&CcommApp::GetProtocolTypeName),
        reg(CommRegister::portName.index, "Port name", place(&CcommApp::portSettings_)[&PortSettings::portName])
            .onChange(&CcommApp::RestartProtocol).saves().unit("COM1:, 502 (server), 10.0.0.5/502 (client), None"),
    });
    // clang-format on
}

RegisterArray CcommApp::Tables::LastExchange()
{
    const auto text = [](std::string (PollingProtocol::*last)() const) {
        return [last](CcommApp& app) {
            const auto* host = speaking<PollingProtocol>(app);
            return host ? std::optional((host->*last)()) : std::nullopt;
        };
    };
    // clang-format off
    return registerArray<RegText>(4, "The host's last exchange", {
        reg(0, "Last request").reads(text(&PollingProtocol::LastRequestText)),
        reg(1, "Last response").reads(text(&PollingProtocol::LastResponseText)),
    });
    // clang-format on
}

const RegisterMap& CcommApp::Registers() const
{
    static const RegisterMap map = [this] {
        std::vector<RegisterArray> arrays = MovedHoldingRegisters();
        for (const auto table :
             {Tables::Settings, Tables::Times, Tables::Counters, Tables::Texts, Tables::LastExchange})
            arrays.push_back(table());
        return RegisterMap(CqdApp::Registers(), std::move(arrays));
    }();
    return map;
}

} // namespace qd
