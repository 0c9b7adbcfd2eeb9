/*
 * Builds the system app's array of text registers and supplies the reads and writes behind several
 * of its rows. Small helpers make the rows that read the registry, a version file or a constant;
 * others go to methods of CsysApp or straight to fields of config_. The lambdas in the rows run
 * when a register is accessed, after Texts() has returned, so the views that they capture must
 * refer to text that lasts.
 */
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "framework/TextRegisters.h"
#include "platform/Registry.h"
#include "platform/Threads.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Text.h"
#include "system/SystemApp.h"
#include "system/SystemRegisters.h"

#include <utility>

namespace qd {
namespace {

using namespace texts;

// Pads the text with spaces, or cuts it, to N - 1 characters: with N = 9, "AB" is stored with six
// spaces behind it.
template <size_t N>
void setPadded(FixedText<N>& field, std::string text)
{
    text.resize(N - 1, ' ');
    field = text;
}

/// Of a list of texts in the registry, the first.
std::string registryText(std::string_view key, std::string_view name)
{
    // A missing value reads as empty text. Going through c_str() ends the result at the first NUL,
    // so a terminator stored with the value does not become part of it.
    return registry().text(key, name).value_or("").c_str();
}

/// Reads as what DHCP assigned while that is on. A write always goes to the static setting.
RegisterRow networkSetting(u32 index, std::string name, std::string_view staticName, std::string_view dhcpName)
{
    const auto read = [=](CsysApp&) {
        // Asked at each read, so turning DHCP on or off takes effect without rebuilding the row; a
        // missing value counts as off. While DHCP is on, a static setting just written does not
        // read back here.
        const bool dhcp = registry().number(RegistryKey::tcpIp, "EnableDHCP").value_or(0) != 0;
        return registryText(RegistryKey::tcpIp, dhcp ? dhcpName : staticName);
    };
    const auto write = [=](CsysApp&, std::string_view text) {
        return registry().setText(RegistryKey::tcpIp, staticName, text);
    };
    return reg(index, std::move(name)).readsBytes(gives(read, bareLength)).writesBytes(takes(write, bareLength));
}

RegisterRow versionFile(u32 index, std::string name, std::string_view path, std::string_view whenMissing)
{
    const auto read = [=](CsysApp&) {
        // The file is read anew each time; whenMissing stands in when it cannot be read.
        return fileReadText(path, PathKind::Absolute).value_or(std::string(whenMissing));
    };
    return reg(index, std::move(name)).readsBytes(gives(read, bareLength));
}

RegisterRow constantText(u32 index, std::string name, std::string_view text)
{
    return reg(index, std::move(name)).reads([text](CsysApp&) { return text; });
}

} // namespace

std::string CsysApp::SystemPartText()
{
    return registryText(RegistryKey::identity, "OS Part_Rev");
}

bool CsysApp::SetStationId(std::string_view text)
{
    // Too long a text is refused and the old ID stays, whereas SetLocation cuts one to fit.
    if (text.size() >= sizeof(SystemConfig::stationId))
        return false;
    setPadded(config_.stationId, toUpper(text));
    return true;
}

void CsysApp::SetLocation(std::string_view text)
{
    setPadded(config_.location, std::string(text));
    // Registers 5 and 30 both write through this method, which keeps the two fields equal.
    config_.locationCopy = config_.location;
}

/// The reference may lead back here, directly or through other apps; the inner read then finds no text.
std::string CsysApp::ReferenceBText()
{
    struct Reading {
        bool now = false;
    };
    // One flag for each thread: with the lock dropped below, another thread may read this register
    // meanwhile, and that is no recursion. If reference B names this very register, the outer read
    // sets the flag, the inner one finds it set and returns empty text, and the outer one then
    // clears it.
    bool& reading = perThread<Reading>().now;
    if (std::exchange(reading, true))
        return {};
    // Copied first, as another thread may change the member once the lock is dropped.
    const RegAddr reference = referenceB_;
    const AppUnlock unlock(*this);
    std::string text = regString(reference);
    reading = false;
    return text;
}

// Rows that other code addresses take their index from SystemRegister, so a change there moves the
// register here too; the array number must stay the 0 of those addresses. The closing saves() is
// for the whole array, and rows with saves(false) opt out.
RegisterArray CsysApp::Texts()
{
    const auto config = place(&CsysApp::config_);
    // These rows get a write but no read, so a code cannot be fetched through them.
    const auto securityCode = [](u32 index, std::string name, SecurityCode SystemConfig::*code) {
        const auto set = [code](CsysApp& app, std::string_view text) {
            if (!app.securitySwitch_)
                app.config_.*code = text;
            return !app.securitySwitch_;
        };
        return reg(index, name + ", refused while the security switch is on")
            .writesBytes(takes(set, sizeof(SecurityCode)));
    };
    // The comma drops whatever Reboot returns and answers false, as a refused write does.
    const auto reboot = [](CsysApp& app, std::string_view kind) { return app.Reboot(kind), false; };
    const auto logLine = [](CsysApp&, std::string_view line) { writeSystemLog(line); };

    // clang-format off
    return registerArray<RegText>(0, "System texts", {
        constantText(SystemRegister::basePartNumber.index, "Base part number; write WARM or COLD to reboot (COLD loses all logs)", basePartNumber)
            .writes(reboot),
        constantText(SystemRegister::partNumber.index, "Part number", programPartNumber),
        constantText(2, "Product", productTitle),
        reg(SystemRegister::dateAndTimeText.index, "Date and time; set as month/day/year hour:minute:second")
            .readsBytes(gives(&CsysApp::GetDateTimeText, bareLength)).writes(&CsysApp::SetDateTimeText).saves(false),
        reg(SystemRegister::stationId.index, "Station ID").readsBytes(gives(config[&SystemConfig::stationId]))
            .writesBytes(takes(&CsysApp::SetStationId, sizeof(SystemConfig::stationId))),
        reg(SystemRegister::location.index, "Location").readsBytes(gives(config[&SystemConfig::location]))
            .writesBytes(takes(&CsysApp::SetLocation, sizeof(SystemConfig::location))),
        securityCode(6, "Security code of level 1", &SystemConfig::securityCodeLevel1),
        securityCode(7, "Security code of level 2", &SystemConfig::securityCodeLevel2),
        wholeText(regs(8, 4, "Spare texts"), config[&SystemConfig::spareTexts].each()),
        networkSetting(12, "IP address", "IpAddress", "DhcpIPAddress"),
        networkSetting(13, "DNS server", "DNS", "DhcpDNS"),
        networkSetting(14, "WINS server", "WINS", "DhcpWINS"),
        reg(15, "Host name").readsBytes(gives(&CsysApp::GetHostName, bareLength))
            .writesBytes(takes(&CsysApp::SetHostName, bareLength)),
        networkSetting(16, "Subnet mask", "Subnetmask", "DhcpSubnetmask"),
        networkSetting(17, "Default gateway", "DefaultGateway", "DhcpDefaultGateway"),
        reg(18, "Operating system's part number").reads([](CsysApp&) { return SystemPartText(); }),
        reg(19, "Line for the system log").writesBytes(takes(logLine, bareLength)).saves(false),
        reg(20, "Text of the linked app").readsBytes(gives(&CsysApp::GetLinkedAppText, regValueSize)),
        wholeText(reg(21, "Spare text, not saved").saves(false), place(&CsysApp::scratchText_)),
        reg(23, "Time").readsBytes(gives(&CsysApp::GetTimeText, bareLength)),
        reg(24, "Date").readsBytes(gives(&CsysApp::GetDateText, bareLength)),
        reg(25, "Value of reference B").readsBytes(gives(&CsysApp::ReferenceBText, bareLength)),
        versionFile(SystemRegister::webVersionShipped.index, "Web version that came with the program", "\\Flash\\QdExeInfo\\Web\\Version.txt", "0"),
        versionFile(SystemRegister::webVersionInstalled.index, "Web version installed", "\\Flash\\Web\\Version.txt", "0.0"),
        wholeText(reg(SystemRegister::deployMessage.index, "Last deployment: message"), config[&SystemConfig::deployMessage]),
        wholeText(reg(SystemRegister::deployTime.index, "Last deployment: time"), config[&SystemConfig::deployTime]),
        reg(30, "Location (copy)").readsBytes(gives(config[&SystemConfig::locationCopy], regValueSize))
            .writesBytes(takes(&CsysApp::SetLocation, regValueSize)),
        reg(31, "Board identity").readsBytes(gives(&CsysApp::ReadBoardIdentity, regValueSize)),
    }).saves();
    // clang-format on
}

} // namespace qd
