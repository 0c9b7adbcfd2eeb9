#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Text.h"
#include "system/alarms/AlarmRecords.h"
#include "system/alarms/AlarmRegisters.h"
#include "web/WebApp.h"

#include <algorithm>

namespace qd {
namespace {

/// Registers of a tank that can have alarms: `count` of them from `first` on, among the tank's `stride`.
struct TankRegisters {
    AppRegister first;
    u32 stride, count;
};
constexpr TankRegisters alarmedRegisters[] = {{TankRegister::level, TankRegister::readingsPerTank, 6},
                                              {TankRegister::errorCode, TankRegister::errorCodesPerTank, 2},
                                              {TankRegister::pollStatus, TankRegister::pollBytesPerTank, 1}};

std::optional<u32> findTank(u32 slot, std::string_view name)
{
    const u32 tanks = getAppType(slot) == AppType::TankGauge ? regU16(TankRegister::tankCount.in(slot)) : 0;
    for (u32 tank = 0; tank < tanks; ++tank) {
        if (regString(TankRegister::tankName.next(tank).in(slot)) == name)
            return tank;
    }
    return std::nullopt;
}

} // namespace

unsigned CqdwebApp::AlarmLevelOf(u8 priority)
{
    constexpr u8 lowestOfLevel[] = {0, 100, 200, 255};
    return static_cast<unsigned>(std::ranges::upper_bound(lowestOfLevel, priority) - lowestOfLevel);
}

// A list can grow between the question of its size and the read: the read then gives nothing, as it would not fit,
// and the count in the head is never trusted beyond the whole reports that came.
std::vector<AlarmReportRecord> CqdwebApp::ReadAlarmReports(RegAddr list)
{
    std::vector<u8> block(getRegisterSize(list.app, list.array));
    block.resize(readRegister(list, block));
    std::vector<AlarmReportRecord> alarms;
    if (block.size() < sizeof(AlarmListHead))
        return alarms;
    // The log's head gives its size in one byte, as hosts read it, so a log of more than 255 records would be cut
    // short: the log is walked to the end of what was read.
    const size_t count =
        list.array == AlarmAppRegister::logReports.array ? block.size() : load<AlarmListHead>(block).count;
    for (size_t at = sizeof(AlarmListHead); alarms.size() < count && at + sizeof(AlarmReportRecord) <= block.size();
         at += sizeof(AlarmReportRecord))
        alarms.push_back(load<AlarmReportRecord>(block, at));
    return alarms;
}

std::vector<RegAddr> CqdwebApp::GetTankAlarmAddresses(std::string_view nameAndSlot)
{
    const size_t comma = nameAndSlot.find(',', 1);
    const u32 slot = comma == nameAndSlot.npos ? 0 : parseUnsigned(nameAndSlot.substr(comma + 1));
    std::vector<RegAddr> addresses;
    if (const auto tank = findTank(slot, nameAndSlot.substr(0, comma))) {
        for (const auto& [first, stride, count] : alarmedRegisters) {
            for (u32 offset = 0; offset < count; ++offset)
                addresses.push_back(first.next(*tank * stride + offset).in(slot));
        }
    }
    return addresses;
}

TankSeverity CqdwebApp::GetHighestTankSeverity(std::string_view nameAndSlot)
{
    const std::vector<RegAddr> addresses = GetTankAlarmAddresses(nameAndSlot);
    TankSeverity severity;
    if (addresses.empty())
        return severity;
    for (const u8 slot : slotsOfType(AppType::Alarms)) {
        for (const AlarmReportRecord& alarm : ReadAlarmReports(AlarmAppRegister::activeReports.in(slot))) {
            if (std::ranges::count(addresses, RegAddr(alarm.source)) > 0)
                severity = {severity.alarms + 1, std::max(severity.highestLevel, AlarmLevelOf(alarm.priority))};
        }
    }
    return severity;
}

} // namespace qd
