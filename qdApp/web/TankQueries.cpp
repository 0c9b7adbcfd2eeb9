#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Text.h"
#include "system/alarms/AlarmRecords.h"
#include "system/alarms/AlarmRegisters.h"
#include "web/WebApp.h"

#include <algorithm>

namespace qd {
namespace {

constexpr u32 tankCountArray = 107;
constexpr u32 tankNameArray = 117;

/// Registers of a tank that can have alarms: `count` of them from `first` on, among the tank's `stride`.
struct TankRegisters {
    u32 array, stride, first, count;
};
constexpr TankRegisters alarmedRegisters[] = {{103, 6, 0, 6}, {102, 4, 0, 2}, {105, 3, 1, 1}};

unsigned levelOf(u8 priority)
{
    constexpr u8 lowestOfLevel[] = {0, 100, 200, 255};
    return static_cast<unsigned>(std::ranges::upper_bound(lowestOfLevel, priority) - lowestOfLevel);
}

std::vector<AlarmReportRecord> activeAlarms(u8 slot)
{
    const RegAddr list = AlarmAppRegister::activeReports.in(slot);
    std::vector<u8> block(getRegisterSize(list.app, list.array));
    block.resize(readRegister(list, block));
    std::vector<AlarmReportRecord> alarms;
    const size_t count = load<AlarmListHead>(block).count;
    for (size_t at = sizeof(AlarmListHead); alarms.size() < count && at < block.size(); at += sizeof(AlarmReportRecord))
        alarms.push_back(load<AlarmReportRecord>(block, at));
    return alarms;
}

std::optional<u32> findTank(u32 slot, std::string_view name)
{
    const u32 tanks = getAppType(slot) == AppType::TankGauge ? regU16({slot, tankCountArray, 0}) : 0;
    for (u32 tank = 0; tank < tanks; ++tank) {
        if (regString({slot, tankNameArray, tank}) == name)
            return tank;
    }
    return std::nullopt;
}

} // namespace

std::vector<RegAddr> CqdwebApp::GetTankAlarmAddresses(std::string_view nameAndSlot)
{
    const size_t comma = nameAndSlot.find(',', 1);
    const u32 slot = comma == nameAndSlot.npos ? 0 : parseUnsigned(nameAndSlot.substr(comma + 1));
    std::vector<RegAddr> addresses;
    if (const auto tank = findTank(slot, nameAndSlot.substr(0, comma))) {
        for (const auto& [array, stride, first, count] : alarmedRegisters) {
            for (u32 offset = first; offset < first + count; ++offset)
                addresses.emplace_back(slot, array, *tank * stride + offset);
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
        for (const AlarmReportRecord& alarm : activeAlarms(slot)) {
            if (std::ranges::count(addresses, RegAddr(alarm.source)) > 0)
                severity = {severity.alarms + 1, std::max(severity.highestLevel, levelOf(alarm.priority))};
        }
    }
    return severity;
}

} // namespace qd
