/*
 * Loads trends from their files and keeps those files in step with the trends in memory. LoadTrend
 * prefers the working copy, which carries progress and samples across a restart, and falls back on
 * the definition, from which it builds a fresh trend. The record file is made on demand, and a
 * trend that cannot have one is stopped both in its definition and in its working copy. Trends are
 * found by name without regard to case.
 */
#include "measurement/TrendApp.h"
#include "measurement/TrendState.h"
#include "platform/LetterCase.h"
#include "qdCommon/Time.h"

namespace qd {
namespace {

/// Every offset in the record file must be a u32.
bool isAddressable(const TrendSettings& settings)
{
    // Widened before multiplying: 65536 records of 65536 bytes would wrap to 0 in a u32 and pass.
    return u64{settings.capacity} * settings.recordSize <= UINT32_MAX;
}

template <class Item>
bool holdsItems(const File& file, u32 count)
{
    // Checks a count that comes from the file against the bytes left in it, before a vector is
    // sized by it.
    return u64{count} * sizeof(Item) <= file.size() - file.position();
}

} // namespace

std::string CtrendApp::DefinitionPath(std::string_view name) const
{
    return joinPath(trendFolder_, name);
}

std::string CtrendApp::RecordFilePath(std::string_view name) const
{
    return joinPath(DefinitionPath("log"), name);
}

std::string CtrendApp::WorkingCopyPath(std::string_view name) const
{
    return joinPath(DefinitionPath("ws"), name);
}

CtrendApp::Trend CtrendApp::FindTrend(std::string_view name) const
{
    for (const Trend& trend : trends_)
        if (equalsIgnoreCase(trend->name, name))
            return trend;
    return nullptr;
}

CtrendApp::Trend CtrendApp::LoadTrend(const std::string& name)
{
    Trend trend = FindTrend(name);
    if (trend)
        return trend;
    if (!(trend = ResumeTrend(name)) && !(trend = LoadDefinition(name)))
        return nullptr;
    // Listed before ReadTrendSource below, which may drop the lock: another thread that asks for
    // the same name then finds this trend instead of loading a second one.
    trends_.push_back(trend);

    for (TrendItem& item : trend->items) {
        // Periods continue from the last record rather than from zero. For Changed, the present
        // value becomes the reference, so the first sample counts only if it differs from the
        // value at loading.
        const TrendCondition condition = item.settings.condition;
        if (condition == TrendCondition::Interval || condition == TrendCondition::TimeOfDay)
            item.lastSampleTime = trend->lastRecordTime;
        else if (condition == TrendCondition::Changed)
            item.reference = item.sample = ReadTrendSource(*trend, item.settings.source, item.settings.type);
    }
    return trend;
}

/// From the working copy. When the power failed in a download, the definition is the newer of the two.
CtrendApp::Trend CtrendApp::ResumeTrend(std::string_view name)
{
    const Trend trend = LoadWorkingCopy(name);
    File definition = OpenDefinition(name);
    TrendDefinitionFile head;
    // Without a usable definition the working copy stands as it is; without a working copy this
    // returns null, and LoadTrend turns to the definition.
    if (!trend || !definition.readValue(head))
        return trend;
    if (head.settings.downloadTime != trend->settings.downloadTime) {
        // Another layout makes the old records unreadable, so they go together with the working
        // copy, and LoadTrend starts afresh from the definition. With the same layout, the new
        // settings are adopted and the items keep their samples.
        if (!head.settings.hasLayoutOf(trend->settings)) {
            RemoveTrend(name);
            return nullptr;
        }
        trend->settings = head.settings;
    }
    // Where the values come from is the definition's to say: a meter run that moved to another slot points its
    // chart's items at its new slot there, in place.
    for (TrendItem& item : trend->items) {
        TrendItemDefinition defined;
        // Items are matched by position, reading on from just after the head. If the definition
        // ends early, the remaining items keep the sources of the working copy.
        if (!definition.readValue(defined))
            break;
        item.settings.source = defined.settings.source;
        item.settings.conditionSource = defined.settings.conditionSource;
    }
    return trend;
}

File CtrendApp::OpenDefinition(std::string_view name) const
{
    File file = fileOpen(DefinitionPath(name));
    CfgHeader3 header;
    if (!file.readValue(header) || !isInCategory(header.type, AppCategory::TrendCapable) ||
        header.version > GetVersion())
        return {};
    // Back to the start, because callers read the header again as part of TrendDefinitionFile.
    file.seek(0);
    return file;
}

CtrendApp::Trend CtrendApp::LoadDefinition(std::string_view name)
{
    File file = OpenDefinition(name);
    if (!file)
        return nullptr;
    const Trend trend = std::make_shared<TrendState>();
    trend->name = name;
    trend->active = true;
    if (TrendDefinitionFile head; file.readValue(head))
        trend->settings = head.settings;
    if (!holdsItems<TrendItemDefinition>(file, trend->settings.itemCount))
        return nullptr;
    trend->items.resize(trend->settings.itemCount);
    for (TrendItem& item : trend->items) {
        TrendItemDefinition definition;
        if (!file.readValue(definition))
            return nullptr;
        item.settings = definition.settings;
    }

    // Makes the first record interval run from the loading.
    trend->lastRecordTime = nowSeconds();
    // Done before the copy is saved, since it may reset `recordsWritten` or stop the trend, and
    // the copy must hold the outcome.
    OpenRecordFile(*trend);
    SaveWorkingCopy(*trend);
    return trend;
}

CtrendApp::Trend CtrendApp::LoadWorkingCopy(std::string_view name) const
{
    File file = fileOpen(WorkingCopyPath(name));
    TrendProgress progress;
    if (!file.readValue(progress) || !holdsItems<TrendItem>(file, progress.settings.itemCount))
        return nullptr;
    const Trend trend = std::make_shared<TrendState>(TrendState{progress});
    trend->name = name;
    trend->items.resize(progress.settings.itemCount);
    for (TrendItem& item : trend->items)
        if (!file.readValue(item))
            return nullptr;
    return trend;
}

void CtrendApp::SaveWorkingCopy(TrendState& trend) const
{
    trend.saveTime = nowSeconds();
    // The bytes of TrendProgress and TrendItem are themselves the format that LoadWorkingCopy
    // reads back, so a change to their fields changes the file.
    std::vector<u8> image(sizeof(TrendProgress) + trend.items.size() * sizeof(TrendItem));
    size_t offset = store<TrendProgress>(image, trend);
    for (const TrendItem& item : trend.items)
        offset += store(image, item, offset);
    fileReplace(WorkingCopyPath(trend.name), image);
}

/// A trend whose record file cannot be made is stopped.
File CtrendApp::OpenRecordFile(TrendState& trend)
{
    const std::string path = RecordFilePath(trend.name);
    if (isAddressable(trend.settings)) {
        // Nearly always there: asking first would cost every record a look more.
        if (File file = fileOpen(path); file || fileExists(path))
            return file;
        // Reached only when no file has this path. One that exists but does not open is returned
        // as an empty File above, so that its records are not replaced by zeros.
        const u32 size = trend.settings.capacity * trend.settings.recordSize;
        if (File file = size <= fileSystem().space().free ? fileCreateSized(path, size) : File(); file.sync()) {
            trend.recordsWritten = 0;
            return file;
        }
    }
    StoreState(trend, TrendMode::Stopped);
    return {};
}

void CtrendApp::StoreState(TrendState& trend, TrendMode mode)
{
    TrendSource& source = trend.settings.stateSource;
    source.kind = TrendSource::Kind::S8;
    // Replaces whatever source gave the state, such as a register, by a constant. The mode fills
    // the first byte of the operand and the other three keep their old content: Stopped puts 200
    // at offset 45 of the definition and 0 at 46.
    store(writableBytesOf(source), mode, offsetof(TrendSource, operand));
    if (File file = OpenDefinition(trend.name)) {
        file.writeAt(offsetof(TrendDefinitionFile, settings.stateSource), bytesOf(source));
        file.sync();
    }
    // Needed besides the definition, because ResumeTrend keeps the copy's settings while the
    // download times agree.
    SaveWorkingCopy(trend);
}

void CtrendApp::RemoveTrend(std::string_view name)
{
    if (const Trend trend = FindTrend(name)) {
        // Tells a thread that still holds the shared pointer that the trend has left the list.
        trend->removed = true;
        std::erase(trends_, trend);
    }
    // In this order: without the working copy, nothing would tell that the records are another definition's.
    fileDelete(RecordFilePath(name));
    fileDelete(WorkingCopyPath(name));
}

} // namespace qd
