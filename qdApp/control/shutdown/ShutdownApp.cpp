#include "control/shutdown/ShutdownApp.h"

#include "control/TaggedRecords.h"
#include "control/plunger/PlungerRegisters.h"
#include "framework/AppCatalog.h"
#include "framework/SharedThread.h"
#include "qdCommon/Files.h"

#include <fmt/core.h>

#include <tuple>

namespace qd {

using namespace shutdown;

namespace {

/// Files older than this name no fail reason source for their wells.
constexpr u16 versionWithFailReasonSource = 5;
/// The first version kept the log's newest types, causes and times in the settings file.
constexpr u16 versionWithLogInSettings = 1;
constexpr size_t oldLogEntries = 10;
constexpr std::string_view analogFile = "sfAI.cfg", digitalFile = "sfDI.cfg", outputFile = "sfDO.cfg",
                           wellFile = "sfWell.cfg", logFile = "SfLOG.cfg";
constexpr u8 defaultLogSize = 30;
constexpr Milliseconds outputsSettle = 1000;

enum Tag : u8 { TextsTag, BytesTag, AddressesTag, FlagsTag, FloatsTag, WordsTag, OldLogTypesTag, OldLogCausesTag };

/// A table of points, or the log, in a file of its own: the header, then the records one after the other.
template <class Point>
class PointFile {
public:
    PointFile(const CqdBaseApp& app, std::string_view name) : app_(app), path_(app.MakeAppPath(name)) {}

    /// Over the first points; a short file fills as many as it holds.
    void read(std::vector<Point>& points) const
    {
        CfgHeader3 header;
        File file = app_.OpenCfg(path_, header);
        file.read({reinterpret_cast<u8*>(points.data()), points.size() * sizeof(Point)});
    }
    /// No table, no file. False when the file could not be written.
    bool write(const std::vector<Point>& points) const
    {
        if (points.empty()) {
            fileDelete(path_);
            return true;
        }
        File file = app_.CreateCfg(path_);
        const ConstBytes bytes{reinterpret_cast<const u8*>(points.data()), points.size() * sizeof(Point)};
        return file.write(bytes) == bytes.size() && file.close();
    }
    /// The table in that size: the points that stay keep what they hold, saved or not, and the new ones are `blank`
    /// unless the file holds them.
    template <class Blank>
    void resize(std::vector<Point>& points, u8 size, Blank blank) const
    {
        if (!points.empty())
            write(points);
        points.clear();
        for (u32 point = 0; point < size; ++point)
            points.push_back(blank(point));
        read(points);
        write(points);
    }

private:
    const CqdBaseApp& app_;
    std::string path_;
};

AnalogPoint blankAnalog(u32 point)
{
    AnalogPoint blank{};
    blank.name = fmt::format("AI-{}", point + 1);
    blank.highLimit = 100000.0f;
    blank.timeLimit = 5;
    return blank;
}

DigitalPoint blankDigital(u32 point)
{
    DigitalPoint blank{};
    blank.name = fmt::format("DI-{}", point + 1);
    blank.polarity = 1;
    blank.enable = Enable::On;
    blank.timeLimit = 1;
    return blank;
}

OutputPoint blankOutput(u32 point)
{
    OutputPoint blank{};
    blank.name = fmt::format("DO-{}", point + 1);
    blank.pulseSeconds = 5;
    return blank;
}

} // namespace

cShutdownApp::cShutdownApp(const AppSetup& setup) : CqdApp(setup)
{
    SetUp(AppType::Shutdown);
    if (!ReadSafetyCfg())
        LoadDefaults();
    AllocAnalogInputs(bytes_.analogCount);
    AllocDigitalInputs(bytes_.digitalCount);
    AllocDigitalOutputs(bytes_.outputCount);
    AllocLog(bytes_.logSize);
    AllocWells(bytes_.wellCount);
    if (oldFile_)
        for (Well& well : wells_)
            if (well.slot != 0)
                well.failReasonSource = PlungerRegister::failReason.in(well.slot);
    TakeBackKept();
    words_.restartCountdown = 0;
    JoinSharedThread("Shutdown", ThreadPriority(),
                     [](const AppGroup& apps) { apps.forEach<cShutdownApp>(&cShutdownApp::Tick); });
}

// The files keep the site as it ran, so that an orderly restart comes back to that state and its startup action
// decides, as at any start. The wells are shut down all the same while the program is gone, and so are those of a
// safety shutdown that is removed, but that trip is not saved.
cShutdownApp::~cShutdownApp()
{
    {
        const AppLock lock(*this);
        // What the files could not take is left to the copy of the last second, as after a cut.
        if (!FilesAreBeingRemoved() && WriteDataFiles())
            kept_.clear();
    }
    ShutDownForStop();
}

void cShutdownApp::PrepareForSleep()
{
    if (ShutDownForStop())
        sleepMs(outputsSettle);
    const AppLock lock(*this);
    SaveDataFiles();
}

bool cShutdownApp::ShutDownForStop()
{
    {
        const AppLock lock(*this);
        if (bytes_.mode != ControlMode::Running)
            return false;
        Trip(Cause::Boot, 0);
    }
    ApplyOutputs();
    return true;
}

void cShutdownApp::LoadDefaults()
{
    bytes_.logSize = defaultLogSize;
    bytes_.analogCount = bytes_.digitalCount = 1;
    bytes_.outputCount = bytes_.wellCount = 0;
    bytes_.shutdownButtonPolarity = bytes_.resetButtonPolarity = 1;
    bytes_.keepsRunningAtBoot = 0;
    floats_.powerHigh = 24.0f;
    floats_.powerLow = 11.5f;
    words_.manualLimit = 3600;
    words_.resetLimit = 60;
    dirty_ = true;
}

bool cShutdownApp::ReadSafetyCfg()
{
    CfgHeader3 header;
    File file = OpenCfg(MakeAppPath(ConfigFile()), header);
    if (!file)
        return false;
    std::array<u8, oldLogEntries> oldTypes{}, oldCauses{};
    const TaggedBlock blocks[] = {
        {TextsTag, writableBytesOf(texts_)},
        {BytesTag, writableBytesOf(bytes_)},
        {AddressesTag, writableBytesOf(addresses_)},
        {FlagsTag, writableBytesOf(flags_)},
        {FloatsTag, writableBytesOf(floats_)},
        {WordsTag, writableBytesOf(words_)},
        {OldLogTypesTag, oldTypes},
        {OldLogCausesTag, oldCauses},
    };
    const bool firstVersion = header.version == versionWithLogInSettings;
    readTaggedRecords(file, blocks, firstVersion ? 8 : 6);
    file.read(writableBytesOf(descriptor_));
    oldFile_ = header.version < versionWithFailReasonSource;
    if (firstVersion) {
        if (bytes_.logSize == 0)
            bytes_.logSize = defaultLogSize;
        for (size_t entry = 0; entry < oldLogEntries; ++entry)
            oldLog_.push_back({Cause{oldTypes[entry]}, oldCauses[entry], 0, words_.oldLogTimes[entry]});
    }
    return true;
}

void cShutdownApp::WriteCfg()
{
    std::ignore = SaveCfg();
}

bool cShutdownApp::SaveCfg()
{
    const AppLock lock(*this);
    File file = CreateCfg(MakeAppPath(ConfigFile()));
    const TaggedBlock blocks[] = {
        {recordTagMark | TextsTag, writableBytesOf(texts_)},
        {recordTagMark | BytesTag, writableBytesOf(bytes_)},
        {recordTagMark | AddressesTag, writableBytesOf(addresses_)},
        {recordTagMark | FlagsTag, writableBytesOf(flags_)},
        {recordTagMark | FloatsTag, writableBytesOf(floats_)},
        {recordTagMark | WordsTag, writableBytesOf(words_)},
    };
    const bool written = writeTaggedRecords(file, blocks) && file.write(bytesOf(descriptor_)) == sizeof descriptor_;
    return file.close() && written;
}

bool cShutdownApp::SaveUnsaved()
{
    const AppLock lock(*this);
    return !dirty_ || FilesAreBeingRemoved() || SaveDataFiles();
}

bool cShutdownApp::SaveDataFiles()
{
    const bool saved = WriteDataFiles();
    // The store is never older than the files, or a start would take back less than they hold.
    KeepInBattery();
    return saved;
}

// What could not be written stays marked, for the next pass to try again.
bool cShutdownApp::WriteDataFiles()
{
    bool saved = SaveCfg();
    saved = PointFile<DigitalPoint>(*this, digitalFile).write(digitals_) && saved;
    saved = PointFile<OutputPoint>(*this, outputFile).write(outputs_) && saved;
    saved = PointFile<AnalogPoint>(*this, analogFile).write(analogs_) && saved;
    saved = PointFile<Well>(*this, wellFile).write(wells_) && saved;
    saved = PointFile<LogEntry>(*this, logFile).write(log_) && saved;
    dirty_ = !saved;
    dirtyTicks_ = 0;
    return saved;
}

// Until the first second has passed, nothing would save a setting before a power cut.
void cShutdownApp::MarkDirty()
{
    dirty_ = true;
    if (!ticked_)
        SaveDataFiles();
}

void cShutdownApp::SaveToCold()
{
    const AppLock lock(*this);
    SaveDataFiles();
    for (const std::string_view name : {ConfigFile(), analogFile, digitalFile, outputFile, wellFile})
        saveToCold(AppDir(), name);
}

// The points that stay keep their counters too, so that a pulse under way still ends on time.
void cShutdownApp::AllocAnalogInputs(u8 count)
{
    PointFile<AnalogPoint>(*this, analogFile).resize(analogs_, count, blankAnalog);
    bytes_.analogCount = count;
    analogCounters_.resize(count);
}

void cShutdownApp::AllocDigitalInputs(u8 count)
{
    PointFile<DigitalPoint>(*this, digitalFile).resize(digitals_, count, blankDigital);
    bytes_.digitalCount = count;
    digitalCounters_.resize(count);
}

void cShutdownApp::AllocDigitalOutputs(u8 count)
{
    PointFile<OutputPoint>(*this, outputFile).resize(outputs_, count, blankOutput);
    bytes_.outputCount = count;
    pulseCounters_.resize(count);
}

void cShutdownApp::AllocWells(u8 count)
{
    PointFile<Well>(*this, wellFile).resize(wells_, count, [](u32) { return Well{}; });
    bytes_.wellCount = count;
    if (count != 0) {
        schedule_.mostOpen = 1;
        schedule_.openDelay = 30;
    }
}

void cShutdownApp::AllocLog(u8 size)
{
    const bool upgrading = !oldLog_.empty() && !fileExists(MakeAppPath(logFile));
    PointFile<LogEntry>(*this, logFile).resize(log_, size, [](u32) { return LogEntry{}; });
    bytes_.logSize = size;
    if (upgrading)
        ImportOldLog();
    oldLog_.clear();
}

// The entries that the first version kept in its settings file, when there is no log file to take instead.
void cShutdownApp::ImportOldLog()
{
    std::copy_n(oldLog_.begin(), std::min(oldLog_.size(), log_.size()), log_.begin());
    PointFile<LogEntry>(*this, logFile).write(log_);
}

std::vector<Bytes> cShutdownApp::KeptBlocks()
{
    const auto table = [](auto& points) {
        return Bytes{reinterpret_cast<u8*>(points.data()), points.size() * sizeof points[0]};
    };
    return {writableBytesOf(texts_),
            writableBytesOf(bytes_),
            writableBytesOf(addresses_),
            writableBytesOf(flags_),
            writableBytesOf(floats_),
            writableBytesOf(words_),
            writableBytesOf(descriptor_),
            table(analogs_),
            table(digitals_),
            table(outputs_),
            table(wells_),
            table(log_)};
}

void cShutdownApp::KeepInBattery()
{
    for (const Bytes block : KeptBlocks())
        kept_.add(block);
    kept_.keepAdded();
}

// A copy whose counts do not name the tables that the files built is not this app's, whatever its size.
void cShutdownApp::TakeBackKept()
{
    const std::vector<Bytes> blocks = KeptBlocks();
    std::vector<u8> files;
    for (const Bytes block : blocks)
        files.insert(files.end(), block.begin(), block.end());
    if (!kept_.takeBack(blocks))
        return;
    const ByteBlock& counts = bytes_;
    if (counts.analogCount == analogs_.size() && counts.digitalCount == digitals_.size() &&
        counts.outputCount == outputs_.size() && counts.wellCount == wells_.size() && counts.logSize == log_.size()) {
        dirty_ = true;
        return;
    }
    auto from = files.begin();
    for (const Bytes block : blocks) {
        std::copy_n(from, block.size(), block.begin());
        from += static_cast<std::ptrdiff_t>(block.size());
    }
}

void addShutdownApps(AppCatalog& catalog)
{
    catalog.add<cShutdownApp>(AppType::Shutdown);
}

} // namespace qd
