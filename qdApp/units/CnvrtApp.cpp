/*
 * Keeps the channels of the units conversion app, each with its list of entries, in memory and in
 * one file per channel. Changes to a channel are made on a copy, which StoreChannel writes to the
 * file and only then puts into channels_, so a failed write leaves the old channel in place. A
 * slot there may be empty, and FindChannel and FindEntry answer null for it. Entry indexes run
 * across all channels and are split into channel and position.
 */
#include "units/CnvrtApp.h"

#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"

#include <fmt/core.h>

namespace qd {

namespace {

// Position 5 of channel 2 has the index 2 * 256 + 5 = 517. A different number here would change
// which entry an index means.
constexpr u32 indexesPerChannel = 256;

} // namespace

CCnvrtApp::CCnvrtApp(const AppSetup& setup) : CqdApp(setup)
{
    if (!SetUp(AppType::UnitsConversion))
        return;
    SetAppDir(std::string(unitsFolder));

    ConvSettings& settings = block_.settings;
    settings = {.classCount = unitTable().Header().classCount,
                .unitCount = unitTable().Header().unitCount,
                .name = "Units Conversion",
                .channelCount = ConvChannel::defaultChannels};
    RefreshStamp();

    // Asked before anything is saved, since the answer decides between making default channels and
    // loading the stored ones.
    const bool isNew = !fileExists(MakeAppPath(ConfigFile()));
    ReadCfg();
    // Gives the empty slots that StoreChannel and LoadChannel assign to by index.
    channels_.resize(settings.channelCount);
    for (u16 index = 0; index < channels_.size(); ++index) {
        if (isNew)
            StoreChannel(index, ConvChannel::makeDefault(index));
        else
            LoadChannel(index);
    }
    if (isNew)
        SaveSettings(); // last, so that a first start that loses power is made again
    // Taken after the possible save, so that it is the time of the file just written.
    settings.settingsModified = newestFileTime(MakeAppPath(ConfigFile()));
    settings.unitTableModified = newestFileTime(suUnitsFilePath(CUnitTable::fileName));
}

void CCnvrtApp::RefreshStamp()
{
    const UnitTabHeader& table = unitTable().Header();
    block_.settings.stamp = {{AppType::UnitsConversion, GetVersion()}, table.version, table.versionCopy};
}

bool CCnvrtApp::ReadCfg()
{
    const bool loaded = LoadCfgBlock(ConfigFile(), writableBytesOf(block_.settings));
    // A count beyond the limit becomes 0 and is not cut to the maximum, so no channel is loaded on
    // the strength of it.
    if (block_.settings.channelCount > maxChannels)
        block_.settings.channelCount = 0;
    return loaded;
}

bool CCnvrtApp::SaveSettings()
{
    const AppLock lock(*this);
    RefreshStamp();
    return SaveCfgBlock(ConfigFile(), bytesOf(block_.settings));
}

void CCnvrtApp::WriteCfg()
{
    SaveSettings();
}

void CCnvrtApp::SaveToCold()
{
    if (!AppDir().empty())
        saveToCold(AppDir(), "*.*");
}

std::string CCnvrtApp::ChannelPath(u32 index) const
{
    return MakeAppPath(ConvChannel::fileName(static_cast<u16>(index)));
}

// The index must be below the size of channels_, which is not tested here. Stamp and index are set
// on the copy, whatever the caller passed in them.
bool CCnvrtApp::StoreChannel(u32 index, ConvChannel channel)
{
    channel.head.stamp = block_.settings.stamp;
    channel.head.index = static_cast<u16>(index);
    if (!channel.write(ChannelPath(index)))
        return false;
    channels_[index] = std::move(channel);
    return true;
}

void CCnvrtApp::LoadChannel(u16 index)
{
    channels_[index] = ConvChannel::read(ChannelPath(index), block_.settings.stamp);
    // A channel that cannot be read is replaced by a blank one; if that cannot be written either,
    // the slot stays empty.
    if (!channels_[index])
        StoreChannel(index, {});
}

// The pointer leads into channels_, so it holds only until the channel is stored again or the
// count changes.
const ConvChannel* CCnvrtApp::FindChannel(u32 index) const
{
    return index < channels_.size() && channels_[index] ? &*channels_[index] : nullptr;
}

bool CCnvrtApp::SetChannelCount(u16 count)
{
    const u16 before = block_.settings.channelCount;
    // Covers two cases: the present count succeeds without any work, and one above the limit
    // fails.
    if (count == before || count > maxChannels)
        return count == before;
    block_.settings.channelCount = count;
    // Saving comes before any channel is touched, so a failure only needs the old count put back.
    // Going from 4 to 2 then deletes the files of channels 2 and 3.
    if (!SaveSettings()) {
        block_.settings.channelCount = before;
        return false;
    }

    channels_.resize(count);
    for (u32 index = count; index < before; ++index)
        fileDelete(ChannelPath(index));
    for (u32 index = before; index < count; ++index) {
        if (!StoreChannel(index, {{.createdWithDefaults = 1}}))
            break;
    }
    return true;
}

bool CCnvrtApp::SetEntryCount(u32 index, u16 count)
{
    if (index >= channels_.size())
        return false;
    if (channels_[index] && channels_[index]->head.entryCount == count)
        return true;
    // An empty slot gets a new channel here, whereas SetChannelKind and SetChannelName fail on
    // one.
    ConvChannel channel = channels_[index].value_or(ConvChannel{});
    channel.resize(count);
    return StoreChannel(index, std::move(channel));
}

bool CCnvrtApp::SetChannelKind(u32 index, u8 kind)
{
    const ConvChannel* old = FindChannel(index);
    if (!old || old->head.kind == kind)
        return old != nullptr;
    // Only the head is carried over, so the entries start afresh under the new kind, in the same
    // number.
    ConvChannel cleared{old->head};
    cleared.head.kind = kind;
    cleared.resize(old->head.entryCount);
    return StoreChannel(index, std::move(cleared));
}

bool CCnvrtApp::SetChannelName(u32 index, RegText name)
{
    if (!FindChannel(index))
        return false;
    ConvChannel channel = *channels_[index];
    channel.head.name = name;
    return StoreChannel(index, std::move(channel));
}

const ConvEntry* CCnvrtApp::FindEntry(u32 index) const
{
    const ConvChannel* channel = FindChannel(index / indexesPerChannel);
    const u32 position = index % indexesPerChannel;
    return channel && position < channel->entries.size() ? &channel->entries[position] : nullptr;
}

bool CCnvrtApp::EditEntry(u32 index, const std::function<void(ConvEntry&)>& edit)
{
    if (!FindEntry(index))
        return false;
    ConvChannel channel = *channels_[index / indexesPerChannel];
    edit(channel.entries[index % indexesPerChannel]);
    return StoreChannel(index / indexesPerChannel, std::move(channel));
}

// A meter run may take an input from an entry while another entry shows that run: hence no lock around the source.
u32 CCnvrtApp::ReadEntryValue(u32 index, Bytes to)
{
    if (!FindEntry(index))
        return 0;
    // Copied before the lock is let go, because another thread may then replace the channel that
    // holds the entry.
    const ConvEntry entry = *FindEntry(index);
    const AppUnlock unlock(*this);
    return static_cast<u32>(store(to, convertedValue(entry)));
}

std::optional<std::string> CCnvrtApp::EntryLabel(u32 index)
{
    if (!FindEntry(index))
        return std::nullopt;
    const ConvEntry entry = *FindEntry(index);
    const AppUnlock unlock(*this);
    return entryLabel(entry);
}

std::optional<std::string> CCnvrtApp::EntryName(u32 index) const
{
    const ConvEntry* entry = FindEntry(index);
    if (!entry)
        return std::nullopt;
    // An entry without a name shows its position counted from 1, padded to five characters: index
    // 517 gives "    6".
    return entry->name.empty() ? fmt::format("{:5}", index % indexesPerChannel + 1) : std::string(entry->name);
}

void addUnitsApps(AppCatalog& catalog)
{
    catalog.makeRoot = [] { return std::make_unique<CqdApp>(true); };
    catalog.add<CsuCnvrtApp>(AppType::UnitsConversion);
}

} // namespace qd
