/*
 * Runs the I/O app's modules and mirrors the outputs to a file. The constructor restores the saved
 * configuration, builds every module that could be fitted and joins a shared thread, whose scans
 * catch up the pulse inputs, rebuild the table of fitted modules and write the outputs when they
 * have changed. The app's lock guards the table, the modules and the change flag.
 */
#include "io/IoApp.h"

#include "framework/AppTable.h"
#include "framework/SharedThread.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {

CqdioApp::CqdioApp(const AppSetup& setup) : CqdApp(setup)
{
    if (!SetUp(AppType::Io))
        return;
    LoadInputs();
    LoadCfgBlock(ConfigFile(), writableBytesOf(config_));
    for (u32 input = 0; input < inputsWithUnits; ++input)
        SetUnit(input, config_.units[input]);

    // Analog modules (from 0x50) go before valve modules (from 0xC0), which keeps the list in
    // address order. The position is also the index into `heldOutputs`, so another order would
    // give saved outputs to the wrong modules.
    for (u32 number = 0; number < IoRegister::modulesPerKind; ++number)
        modules_.push_back(std::make_unique<CqdioModule>(number));
    for (u32 number = 0; number < IoRegister::modulesPerKind; ++number)
        modules_.push_back(std::make_unique<Cqdio5817301>(number));
    for (u32 i = 0; i < moduleCount; ++i)
        modules_[i]->outputs = config_.heldOutputs[i];
    DiscoverModules();
    // Comes last, since a scan needs the modules and the configuration in place.
    JoinSharedThread("I/O Scan", ThreadPriority(),
                     [](const AppGroup& apps) { apps.forEach<CqdioApp>(&CqdioApp::Scan); });
}

std::vector<Inputs::Key> CqdioApp::DigitalKeys()
{
    std::vector<Inputs::Key> keys;
    for (u32 input = 0; input < IoRegister::digitalPointCount; ++input)
        keys.emplace_back(fmt::format("digital_input_{}", input));
    return keys;
}

CqdioApp::~CqdioApp()
{
    // No modules means that SetUp failed and nothing was loaded; saving then would overwrite the
    // file with defaults.
    if (!modules_.empty() && !FilesAreBeingRemoved())
        CqdioApp::WriteCfg();
}

void CqdioApp::WriteCfg()
{
    const AppLock lock(*this);
    std::ranges::transform(modules_, config_.heldOutputs, &CqdioModule::outputs);
    SaveCfgBlock(ConfigFile(), bytesOf(config_));
}

void CqdioApp::Scan()
{
    const AppLock lock(*this);
    for (PulseInput& input : pulseInputs_)
        input.catchUp();
    DiscoverModules();
    // A change that is not yet due keeps its flag and is written by a later scan.
    if (!outputsChanged_ || !reportPace_.isDue())
        return;
    // A pulse ends by itself, and the file has to follow.
    outputsChanged_ = std::ranges::any_of(moduleTable_, [](const CqdioModule* module) {
        const auto* valve = dynamic_cast<const Cqdio5817301*>(module);
        return valve && valve->IsPulsing();
    });
    // Written after the pulse check: a pulse that ends in between is shown as off and merely
    // written once more. The other way round, "on" could stay in the file.
    ShowOutputs();
}

void CqdioApp::ShowOutputs() const
{
    std::string lines;
    for (u32 number = 0; const bool on : digitalOutputs_)
        lines += fmt::format("digital_output_{} = {}\n", number++, on ? "on" : "off");
    for (const CqdioModule* module : moduleTable_)
        module->Show(lines);
    showOutputs(lines);
}

void CqdioApp::DiscoverModules()
{
    const AppLock lock(*this);
    std::vector<CqdioModule*> found;
    for (const auto& module : modules_)
        if (module->IsFitted())
            found.push_back(module.get());
    // The file lists fitted modules only, so fitting or removing one changes it too. Scan already
    // holds the lock here, so the lock must allow the same thread to take it twice.
    if (found != moduleTable_)
        MarkOutputsChanged();
    moduleTable_ = std::move(found);
}

std::vector<std::string> CqdioApp::ModuleIdentities() const
{
    const AppLock lock(*this);
    std::vector<std::string> identities;
    for (const CqdioModule* module : moduleTable_)
        identities.push_back(module->Identity());
    return identities;
}

CqdioModule* CqdioApp::FindModule(u32 address) const
{
    // Searches all modules, not the table, so a newly fitted one is found before the next scan
    // lists it.
    const auto module = std::ranges::find(modules_, address, &CqdioModule::Address);
    return module != modules_.end() && (*module)->IsFitted() ? module->get() : nullptr;
}

u8 CqdioApp::CountValveModules() const
{
    return static_cast<u8>(std::ranges::count_if(
        moduleTable_, [](const CqdioModule* module) { return dynamic_cast<const Cqdio5817301*>(module); }));
}

} // namespace qd
