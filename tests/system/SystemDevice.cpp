#include "system/SystemDevice.h"

namespace qd::test {
namespace {

constexpr u32 voltageArray = 3;
constexpr u32 noticeArray = 41;

void expectSystemAppUnlocked()
{
    // Without a system app in slot 0 there is no lock to check, and the expectation passes.
    const AppRef system = getApp(0);
    EXPECT_FALSE(system && system->HoldsLock()) << "the system app calls out with its lock held";
}

TestDevice::Library standIns(Neighbours& neighbours)
{
    return [&neighbours](AppCatalog& catalog) {
        for (const AppType type :
             {AppType::Io, AppType::Display, AppType::OrificeRun, AppType::Shutdown, AppType::Web, AppType::Facility})
            catalog.makers[type] = [type, &neighbours](const AppSetup& setup) {
                return std::make_unique<StandIn>(setup, type, neighbours);
            };
    };
}

} // namespace

StandIn::StandIn(const AppSetup& setup, AppType type, Neighbours& neighbours) : CqdApp(setup), neighbours_(neighbours)
{
    SetIdentity(type, 1);
    CreateAppDir("StandIn");
    // The setting comes from the app's own folder, so a value written before a restart or found in
    // a cold copy is back here.
    LoadCfgBlock("StandIn.cfg", writableBytesOf(setting_));
}

RegType StandIn::GetArrayType(u32 array)
{
    return array == voltageArray ? RegTypeSTATUSFLOAT : RegTypeULONG;
}

u32 StandIn::ReadRegister(u32 array, u32 index, Bytes to)
{
    expectSystemAppUnlocked();
    if (array == voltageArray)
        return store(to, index == 5 ? neighbours_.battery : neighbours_.charger);
    return store(to, setting_);
}

u32 StandIn::WriteRegister(u32 array, u32 index, ConstBytes from)
{
    expectSystemAppUnlocked();
    if (array == noticeArray) {
        neighbours_.notices.push_back(load<SystemNotice>(from));
    } else if (array == 1) {
        setting_ = load<u32>(from);
        WriteCfg();
    } else if (array == 2) {
        // The thread takes the app's lock and sleeps for good, so nobody else gets the lock until
        // the device restarts.
        const auto lockUp = [this] {
            const AppLock lock(*this);
            sleepMs(forever);
        };
        StartThread("Stuck", 0, lockUp, StartGate::Skip);
    } else {
        Note("write " + std::to_string(array) + "." + std::to_string(index));
    }
    return from.size();
}

void StandIn::WriteCfg()
{
    SaveCfgBlock("StandIn.cfg", bytesOf(setting_));
}

std::string StandIn::GetName()
{
    expectSystemAppUnlocked();
    return CqdApp::GetName();
}

bool StandIn::IsCalibrating()
{
    expectSystemAppUnlocked();
    return setting_ != 0;
}

void StandIn::Note(std::string call)
{
    expectSystemAppUnlocked();
    neighbours_.calls.push_back(std::move(call));
}

SystemDevice::SystemDevice() : device{addSystemApps, standIns(neighbours)}
{
    device.step(); // the monitor's first pass
}

std::vector<std::string> SystemDevice::systemLog()
{
    std::vector<std::string> lines;
    for (u32 age = 0; age < getSystemLogCapacity(); ++age) {
        // Ages without a record and records with an empty message are left out, so positions in
        // the result are not ages.
        if (const auto record = readSystemLog(age); record && !record->message().empty())
            lines.emplace_back(record->message());
    }
    return lines;
}

long SystemDevice::linesOf(std::string_view text)
{
    return std::ranges::count_if(systemLog(), [text](const std::string& line) { return line.starts_with(text); });
}

std::pair<std::string, u32> SystemDevice::textOf(RegAddr address)
{
    // The buffer starts zeroed, so a read that delivers nothing gives an empty text and the count
    // 0.
    RegValueBuffer value{};
    const u32 count = readRegister(address, value);
    return {std::string(textIn(value)), count};
}

u32 SystemDevice::writeText(RegAddr address, std::string_view text)
{
    // The text travels in a field of fixed size, so a full write returns 65 whatever its length.
    return writeRegister(address, bytesOf(RegText(text)));
}

} // namespace qd::test
