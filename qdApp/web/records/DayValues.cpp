#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Time.h"
#include "web/WebApp.h"
#include "web/WebFacility.h"
#include "web/records/TubeExports.h"

#include <algorithm>
#include <fmt/format.h>

namespace qd::records {
namespace {

using webtext::Scope;
using Lists = WebFacility::Tree;

/// The liquid of an API liquid run: 7 is water; 255 has never been set.
constexpr AppRegister liquidType{35, 2};
constexpr u8 water = 7, unset = 255;
constexpr size_t longestNodeName = 64;
constexpr float noEnergy = -1;

bool holds(const std::vector<std::string>& names, std::string_view name)
{
    return std::ranges::find(names, name) != names.end();
}

std::vector<std::string> childrenOf(const std::vector<Lists::Node>& nodes, const std::vector<std::string>& parents)
{
    std::vector<std::string> names;
    for (const Lists::Node& node : nodes)
        if (holds(parents, node.parent) && !holds(names, node.name))
            names.push_back(node.name);
    return names;
}

void addAppsUnder(const Lists& lists, const std::vector<std::string>& parents, std::vector<u8>& slots)
{
    for (const Lists::App& app : lists.applications)
        if (holds(parents, app.parent) && isInCategory(getAppType(app.slot), AppCategory::Measurement))
            slots.push_back(app.slot);
}

/// The runs of the node's stations, and of a facility's sub-facilities; apps placed directly under a facility or a
/// sub-facility are not its production. A sub-facility or station without a parent stands directly under the
/// facility, as the pages draw it, and its runs are the facility's as those of one that names the facility are.
std::vector<u8> runsOf(const Lists& lists, Scope scope, const std::string& node)
{
    std::vector<u8> slots;
    if (scope == Scope::Station) {
        addAppsUnder(lists, {node}, slots);
        return slots;
    }
    std::vector<std::string> stationParents{node};
    if (scope == Scope::Facility) {
        const std::vector<std::string> facilityParents{node, std::string()};
        const std::vector<std::string> subFacilities = childrenOf(lists.subFacilities, facilityParents);
        addAppsUnder(lists, subFacilities, slots);
        stationParents = subFacilities;
        stationParents.insert(stationParents.end(), facilityParents.begin(), facilityParents.end());
    }
    addAppsUnder(lists, childrenOf(lists.stations, stationParents), slots);
    return slots;
}

std::string_view fluidOf(u8 slot, bool isLiquidRun)
{
    if (!isLiquidRun)
        return "Gas";
    const auto type = readRegisterAs<u8>(liquidType.in(slot));
    if (!type || *type == unset)
        return "Gas";
    return *type == water ? "Water" : "Oil";
}

/// One run's days, newest first, each taking the daily records that began in it.
class RunDays {
public:
    explicit RunDays(u8 slot)
        : slot_(slot), isLiquidRun_(getAppType(slot) == AppType::LiquidRun),
          // A ring of one record shows the same record at every age.
          records_(regU16(TubeRegister::dailyCapacity.in(slot)))
    {
    }

    std::string header() const { return fmt::format("{},{},", slot_, fluidOf(slot_, isLiquidRun_)); }

    std::string day(LocalSeconds start)
    {
        double volume = 0, energy = 0;
        for (; next_ < records_; ++next_) {
            const u32 time = field<u32>(TubeArray::DayStartByAge);
            if (time < start || time - start >= secondsPerDay)
                break;
            volume += field<float>(isLiquidRun_ ? TubeArray::DayIndicatedVolumeByAge : TubeArray::DayVolumeByAge);
            if (!isLiquidRun_)
                energy += field<float>(TubeArray::DayEnergyByAge);
        }
        return fmt::format("{},{:f},{:f},", start, volume, isLiquidRun_ ? noEnergy : energy);
    }

private:
    template <class T>
    T field(u32 array) const
    {
        return load<T>(CqdwebApp::ReadTubeRecordRegister(slot_, array, next_));
    }

    u8 slot_;
    bool isLiquidRun_;
    u32 records_;
    u32 next_ = 0;
};

} // namespace

std::optional<std::string> collectDayValues(Scope scope, std::string_view node, u32 days, size_t capacity)
{
    const auto facility = getAppAs<WebFacility>(findAppOfType(AppType::Facility));
    if (!facility)
        return std::nullopt;
    const Lists lists = facility->CopyTree();
    const std::string name(node.substr(0, longestNodeName));
    const LocalSeconds today = nowSeconds() / secondsPerDay * secondsPerDay;

    std::string text;
    for (const u8 slot : runsOf(lists, scope, name)) {
        RunDays run(slot);
        std::string part = run.header();
        for (u32 day = 0; day < days; ++day) {
            std::string values = run.day(today - day * secondsPerDay);
            if (text.size() + part.size() + values.size() >= capacity)
                break;
            part += values;
        }
        if (text.size() + part.size() >= capacity)
            break;
        text += part;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

} // namespace qd::records
