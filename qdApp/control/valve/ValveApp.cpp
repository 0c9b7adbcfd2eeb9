#include "control/valve/ValveApp.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"

#include <algorithm>

namespace qd {
namespace {

constexpr std::string_view stateFile = "Valve.dat";
constexpr u16 featuresAtStart = 0x29B7;
/// `sourceKind`: how the valve reads its flow source.
constexpr s8 orificeSource = 0, linearSource = -1;

u8 defaultIoSlot()
{
    constexpr u8 customarySlot = 7;
    // Ours first, then the older one.
    for (const AppType type : {AppType::Io, AppType::RemoteIo100})
        if (countAppsOfType(type) > 0)
            return findAppOfType(type);
    return customarySlot;
}

} // namespace

CvalveApp::CvalveApp(const AppSetup& setup) : CqdApp(setup)
{
    SetUp(AppType::Valve);
}

CvalveApp::~CvalveApp()
{
    if (!FilesAreBeingRemoved()) {
        CvalveApp::WriteCfg();
        WriteStateFile();
    }
    SetStatus(0xFF);
}

void CvalveApp::Initialize()
{
    constexpr u16 defaultSettlingTime = 3000;
    config_.Tube = findAppIn(AppCategory::Measurement, Instance());
    config_.ioSlot = defaultIoSlot();
    config_.moduleNumber = Instance();
    config_.AnalogValveDelay = defaultSettlingTime;
    state_.saveRequest = true;
    SetupSourceRegisters();
    if (ReadCfg())
        ReadStateFile();

    state_.zeroAtStart = 0;
    config_.features = featuresAtStart;
    config_.started = 1;
    ResumeCommand();
    StartThread("Valve Control", ThreadPriority(), [this] { ControlLoop(); });
}

/// A stored automatic command is latched again, but a stored manual one is not repeated. This is settled before other
/// apps can write, since a plunger lift may shut the well ahead of the first pass.
void CvalveApp::ResumeCommand()
{
    state_.lastHandover = config_.handover();
    config_.mode.set(ValveMode::Latched, config_.mode.has(ValveMode::Manual));
    state_.mode = config_.mode;
    state_.mode.clear({ValveMode::Command, ValveMode::Latched});
    state_.options = config_.options;
    state_.options.clear(ValveOption::Overrides);
}

bool CvalveApp::ReadCfg()
{
    CfgHeader3 header;
    return OpenCfg(MakeAppPath(ConfigFile()), header).read(writableBytesOf(config_)) > 0;
}

bool CvalveApp::ReadStateFile()
{
    CfgHeader3 header;
    return OpenCfg(MakeAppPath(stateFile), header).read(writableBytesOf(state_)) > 0;
}

void CvalveApp::WriteCfg()
{
    const AppLock lock(*this);
    if (!SaveCfgBlock(ConfigFile(), bytesOf(config_)))
        state_.saveRequest = true;
}

bool CvalveApp::SaveUnsaved()
{
    const AppLock lock(*this);
    if (!state_.saveRequest)
        return true;
    state_.saveRequest = false;
    WriteCfg();
    WriteStateFile();
    return !state_.saveRequest;
}

void CvalveApp::WriteStateFile()
{
    const AppLock lock(*this);
    if (!SaveCfgBlock(stateFile, bytesOf(state_)))
        state_.saveRequest = true;
}

void CvalveApp::SetupSourceRegisters()
{
    const u8 run = config_.Tube;
    const AppType type = getAppType(run);
    ValveSources& sources = config_.sources;
    if (!isInCategory(type, AppCategory::ValveSource)) {
        sources = {.linePressure = sources.linePressure};
        return;
    }
    sources.staticPressure = TubeRegister::staticPressure.in(run);
    sources.temperature = TubeRegister::temperature.in(run);
    sources.accumulator = TubeRegister::minuteVolumeTotal.in(run);
    sources.inhibit = TubeRegister::holdAnalogValues.in(run);
    if (!isInCategory(type, AppCategory::ValveResults))
        return;
    // A linear run has no DP: the valve takes the volume of its last flow period in its place.
    const MeterResults& results = *meterResultsOf(type);
    const bool linear = isInCategory(type, AppCategory::Linear);
    const bool shownRate = isInCategory(type, AppCategory::ValveShownRate);
    sources.differentialPressure = (linear ? results.flowPeriodVolume : results.differentialPressure)->in(run);
    sources.flowRate = (shownRate ? results.shownFlowRate : results.flowRate).in(run);
    sources.meterFactor = results.meterFactor.in(run);
    sources.pressureSum = results.pressureSum.in(run);
    sources.pressureCount = results.pressureCount.in(run);
    config_.sourceKind = linear ? linearSource : orificeSource;
}

// The module addresses are made of plain settings: the slot, the module number and the channel. Were they taken in
// any app, a valve pointed at another app's slot would write its configuration and its position into that app's
// arrays, and whoever may set up the valve would reach settings that are not theirs. So only an I/O app's slot has
// modules; any other is as if no I/O app were fitted. A module number past those that an I/O app can hold would lead
// into its other arrays in the same way.
bool CvalveApp::HasIoApp() const
{
    return isInCategory(getAppType(config_.ioSlot), AppCategory::ModuleIo);
}

bool CvalveApp::HasModule() const
{
    return HasIoApp() && config_.moduleNumber < IoRegister::modulesPerKind;
}

std::optional<MotorValve> CvalveApp::Module() const
{
    if (!HasModule())
        return std::nullopt;
    return MotorValve{{config_.ioSlot, config_.moduleNumber}};
}

std::optional<AnalogOutputRegisters> CvalveApp::ModuleAnalogOutput() const
{
    if (!HasModule())
        return std::nullopt;
    if (config_.outputType == ValveOutput::ValveModule)
        return Module()->module.analogOutput();
    return AnalogModuleRegisters{config_.ioSlot, config_.moduleNumber}.output(config_.analogChannel);
}

// Left to the thread, which starts when the I/O app is there, whatever its slot.
void CvalveApp::FindModules()
{
    const u8 io = config_.ioSlot;
    const bool fitted = HasIoApp();
    const auto count = [&](u16 kind) -> u8 {
        if (!fitted)
            return 0;
        const AppUnlock unlock(*this);
        return regU8({io, IoRegister::ModuleCounts, kind});
    };
    state_.valveModules = count(1);
    state_.analogModules = count(2);
    ConfigureOutputs();
}

void CvalveApp::ConfigureOutputs()
{
    if (config_.isAnalog())
        return SetupAnalogOutput();
    if (config_.outputType != ValveOutput::ValveModule)
        return;
    if (const std::optional<MotorValve> valve = Module()) {
        const AppUnlock unlock(*this);
        valve->configure();
    }
}

void CvalveApp::SetupAnalogOutput()
{
    using Output = AnalogOutputRegisters;
    constexpr float fullScale = 10000;
    if (config_.outputType == ValveOutput::Registers) {
        config_.analogOutput = config_.analogOutputRegister;
        return;
    }
    if (config_.outputType == ValveOutput::ValveModule || config_.outputType == ValveOutput::AnalogModule) {
        const std::optional<Output> output = ModuleAnalogOutput();
        config_.analogOutput = output ? output->value : RegAddr{};
        if (output) {
            config_.fullScaleIndex = output->parameter(Output::FullScale).index;
            config_.zeroIndex = output->parameter(Output::Zero).index;
            config_.enabledIndex = output->parameter(Output::Enabled).index;
        }
    }
    const ValveConfig config = config_;
    if (isNullRegAddr(config.analogOutput))
        return;
    const AppUnlock unlock(*this);
    writeRegisterV(config.analogOutput.app, config.analogOutput.array, config.fullScaleIndex, fullScale);
    writeRegisterV(config.analogOutput.app, config.analogOutput.array, config.zeroIndex, 0.0f);
    writeRegisterV(config.analogOutput.app, config.analogOutput.array, config.enabledIndex, 1.0f);
}

void CvalveApp::UpdateFlowRate(const std::optional<SourceUnits>&)
{
    constexpr float mcfPerDayOfScfPerHour = 0.024f;
    state_.flowRate = state_.sourceFlowRate * mcfPerDayOfScfPerHour;
}

void CvalveApp::LinePressureFromFlow(const std::optional<SourceUnits>&)
{
    state_.otherSidePressure = static_cast<float>(
        weymouthUpstreamPsia(state_.staticPressure, state_.flowRate * 1000.0, config_.PipeID, config_.PipeLength));
    if (state_.otherSidePressure != 0)
        config_.pressureDifference = state_.otherSidePressure - state_.staticPressure;
}

} // namespace qd
