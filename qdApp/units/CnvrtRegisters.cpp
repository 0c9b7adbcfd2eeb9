/*
 * Lays out the conversion app's state as numbered register arrays in four groups: entries,
 * channels, the unit table with the settings, and the calculator. A read either follows a path
 * from the app to a field or calls a function, while writes to entries and channels go through the
 * app's own setters. The maps are static and hold no app; the accessors get it as an argument, so
 * one map serves every object of its class. The calculator is state shared by whoever uses it:
 * some registers fill in its fields, and reading the result converts them in place.
 */
#include "framework/RegisterTable.h"
#include "qdCommon/Time.h"
#include "units/CnvrtApp.h"
#include "units/UnitsRegisters.h"

namespace qd {

namespace {

using Request = UnitConversionRequest;

// Named because `EntryLabelAddress` hands out addresses into this array; the two must stay the
// same number.
constexpr u32 entryLabelArray = 1;
// Lies above the indices 0 to 253 that array 255 gives to the channels, so the count can share the
// array with their sizes.
constexpr u32 channelCountIndex = 255;

// These two reads take their question from the buffer that receives the answer.

size_t convertInBuffer(CCnvrtApp&, Bytes buffer)
{
    // The request is copied out first, because the answer overwrites the same bytes. The whole
    // record goes back, question included.
    auto request = load<Request>(buffer);
    unitTable().Convert(request);
    return store(buffer, request);
}

// Returns just the first `labelSize` bytes of the request, which is the size that array 235
// declares for its string.
size_t labelInBuffer(CCnvrtApp&, Bytes buffer)
{
    auto request = load<Request>(buffer);
    unitTable().MakeLabel(request);
    return copyBytes(buffer, bytesOf(request).first(Request::labelSize));
}

// A command has no state to show, so it reads as 0. Writing 1 differs from 0 in that `ResetData`
// runs before the save.
RegisterArray readableCommandArray()
{
    return registerColumn<u8>(UnitsArray::command, anyReg("Units command: 0 or 1 save, 2 dump")
                                                       .reads([](CCnvrtApp&) { return 0; })
                                                       .writes(&CCnvrtApp::ExecUnitsCommand));
}

} // namespace

// Points at array 1 of this same app under the entry's own index. Index 513 is channel 2, entry 1
// (2 x 256 + 1), and gives the slot, 1 and 513. An entry that does not exist has no address.
std::optional<std::string> CCnvrtApp::EntryLabelAddress(u32 index) const
{
    if (!FindEntry(index))
        return std::nullopt;
    return formatDottedAddress({Slot(), entryLabelArray, index});
}

std::vector<RegisterArray> CCnvrtApp::EntryArrays()
{
    const auto entry = place(&CCnvrtApp::FindEntry);
    // Reads go straight to the field, but `FindEntry` gives a const entry, so writes take the way
    // through `EditEntry`. The value is stored by byte offset because `ConvEntry` is packed: at 77
    // bytes an entry, a u32 field is often misaligned, and an ordinary reference to it would not
    // do.
    const auto setting = [&]<class T>(u32 array, std::string name, T ConvEntry::*field) {
        const auto write = [field](CCnvrtApp& app, u32 index, T value) {
            return app.EditEntry(
                index, [&](ConvEntry& edited) { store(writableBytesOf(edited), value, table::offsetOfMember(field)); });
        };
        return registerColumn<T>(array, anyReg(std::move(name), entry[field]).writes(write));
    };
    const auto setName = [](CCnvrtApp& app, u32 index, RegText name) {
        return app.EditEntry(index, [&](ConvEntry& edited) { edited.name = name; });
    };
    // Arrays 1 and 7 answer with the same label, and array 5 with the address of the one in array
    // 1. The value is delivered as bytes rather than as a float, since an entry shown as a date
    // yields whole seconds.
    return {
        registerColumn<float>(
            0, anyReg("Entry value (index: channel x 256 + entry)").readsBytes(&CCnvrtApp::ReadEntryValue)),
        registerColumn<RegText>(entryLabelArray, anyReg("Entry unit label").reads(&CCnvrtApp::EntryLabel)),
        setting(2, "Entry source register", &ConvEntry::source),
        setting(3, "Entry source units (255: the register's own)", &ConvEntry::sourceUnits),
        setting(4, "Entry target units", &ConvEntry::targetUnits),
        registerColumn<RegText>(5, anyReg("Address of the entry's unit label").reads(&CCnvrtApp::EntryLabelAddress)),
        registerColumn<RegText>(7, anyReg("Entry unit label").reads(&CCnvrtApp::EntryLabel)),
        registerColumn<RegText>(8, anyReg("Entry name").reads(&CCnvrtApp::EntryName).writes(setName)),
    };
}

std::vector<RegisterArray> CCnvrtApp::ChannelArrays()
{
    // The channel is looked up again at each access, so no pointer into `channels_` outlives a
    // change of that list. Null stands for a channel that is not there.
    const auto head = place([](CCnvrtApp& app, u32 index) {
        const ConvChannel* channel = app.FindChannel(index);
        return channel ? &channel->head : nullptr;
    });
    const auto name = [](CCnvrtApp& app, u32 index) -> std::optional<RegText> {
        const ConvChannel* channel = app.FindChannel(index);
        if (!channel)
            return std::nullopt;
        // A channel without a name reads as one blank, which keeps it apart from a channel that
        // does not exist and has no text at all.
        return channel->head.name.empty() ? RegText(" ") : channel->head.name;
    };
    const auto channelCount = place(&CCnvrtApp::block_)[&ConvBlock::settings][&ConvSettings::channelCount];
    // The counts are written through setters because a size is more than its field:
    // `ConvChannel::resize` has to change the entry list along with `entryCount`. In array 255,
    // index 254 belongs to neither range.
    return {
        registerColumn<RegText>(251, anyReg("Channel name").reads(name).writes(&CCnvrtApp::SetChannelName)),
        registerColumn<u8>(252, anyReg("Channel index", head[&ConvChannelHead::index]).readOnly()),
        registerColumn<u8>(254,
                           anyReg("Channel kind", head[&ConvChannelHead::kind]).writes(&CCnvrtApp::SetChannelKind)),
        registerArray<u16>(
            255, "Sizes",
            {
                regs(0, maxChannels, "Entries of the channel", head[&ConvChannelHead::entryCount])
                    .writes(&CCnvrtApp::SetEntryCount),
                reg(channelCountIndex, "Number of channels", channelCount).writes(&CCnvrtApp::SetChannelCount),
            }),
    };
}

std::vector<RegisterArray> CCnvrtApp::TableArrays()
{
    const auto settings = place(&CCnvrtApp::block_)[&ConvBlock::settings];
    // These registers show `tableVersion`; the check in `ConvChannel::read` compares
    // `tableVersionCopy` instead.
    const auto version = settings[&ConvSettings::stamp][&ConvStamp::tableVersion];
    // The text says nothing, but its presence does: with a `classCount` of 10, index 9 answers
    // with an empty name and index 10 with nothing.
    const auto className = [](CCnvrtApp& app, u32 index) {
        return index < app.block_.settings.classCount ? std::optional(RegText("")) : std::nullopt;
    };
    // Copies all 258 bytes as they lie in memory, so the layout of `ConvBlock` is what hosts see.
    // Moving a field changes the protocol.
    const auto block = [](CCnvrtApp& app, Bytes to) { return store(to, app.block_); };
    const auto unit = [](CCnvrtApp&, u32 index) { return unitTable().GetUnitRecord(index); };
    const auto unitName = [](CCnvrtApp&, u32 index) { return unitTable().GetUnitName(index); };
    const auto modified = [](CCnvrtApp& app) { return formatDateTime(app.block_.settings.unitTableModified); };
    return {
        registerColumn<RegText>(229, anyReg("Class name (always empty)").reads(className)),
        registerArray<u32>(
            230, "Files",
            {
                reg(0, "Part number of the unit table", version[&UnitTabVersion::partNumber]),
                reg(1, "Time of the settings file", settings[&ConvSettings::settingsModified]).readOnly(),
            }),
        registerColumn<u16>(231, reg(0, "Version of the unit table", version[&UnitTabVersion::version])),
        registerArray<u16>(232, "Size of the unit table",
                           {
                               reg(0, "Number of classes", settings[&ConvSettings::classCount]).readOnly(),
                               reg(1, "Number of units", settings[&ConvSettings::unitCount]).readOnly(),
                           }),
        registerColumn<ConvBlock>(233, reg(0, "Settings and calculator").readsBytes(block)),
        registerColumn<UnitRecord>(236, anyReg("Unit record").reads(unit)),
        registerColumn<decltype(UnitRecord::name)>(237, anyReg("Unit name").reads(unitName)),
        registerColumn<RegText>(247, regs(0, 2, "Time of the unit table's file").reads(modified)),
        registerColumn<s16>(248, regs(0, 3, "Reserved").reads([](CCnvrtApp&) { return 0; })),
    };
}

std::vector<RegisterArray> CCnvrtApp::CalculatorArrays()
{
    // There is one calculator, and whatever index a host uses leads to it.
    const auto calculator = place([](CCnvrtApp& app, u32 /*any index*/) { return &app.block_.calculator; });
    // Converts at every read, so the result follows the latest fields without a command to start
    // it. `Convert` works on the stored request itself, and the float is then taken from the first
    // bytes of `text`.
    const auto result = [](CCnvrtApp& app) {
        unitTable().Convert(app.block_.calculator);
        return load<float>(bytesOf(app.block_.calculator.text));
    };
    // Works on a copy, so that making a label does not overwrite the result kept in the
    // calculator's `text`. The label is made for the "from" unit; for index 1 the target's code
    // and flags are therefore moved there first. With codes 3 and 7, index 0 labels 3 and index 1
    // labels 7.
    const auto label = [](CCnvrtApp& app, u32 ofTarget) {
        Request request = app.block_.calculator;
        if (ofTarget) {
            request.fromCode = request.toCode;
            request.fromFlags = request.toFlags;
        }
        unitTable().MakeLabel(request);
        return request.text;
    };
    return {
        registerColumn<Request>(234, anyReg("Convert the request in the buffer").readsBytes(convertInBuffer)),
        {235,
         "Label",
         RegTypeSTRING,
         Request::labelSize,
         {anyReg("Label the unit in the buffer").readsBytes(labelInBuffer)}},
        registerArray<float>(238, "Reserved", {}),
        registerColumn<float>(239, anyReg("Calculator value", calculator[&Request::value])),
        registerColumn<u16>(240, anyReg("Calculator class", calculator[&Request::unitClass])),
        registerColumn<u8>(241, anyReg("Calculator source code", calculator[&Request::fromCode])),
        registerColumn<u16>(242, anyReg("Calculator source flags", calculator[&Request::fromFlags])),
        registerColumn<u8>(243, anyReg("Calculator target code", calculator[&Request::toCode])),
        registerColumn<u16>(244, anyReg("Calculator target flags", calculator[&Request::toFlags])),
        registerColumn<float>(245, anyReg("Calculator result").reads(result)),
        registerColumn<RegText>(246, regs(0, 2, "Calculator labels: source, target").reads(label)),
    };
}

const RegisterMap& CCnvrtApp::Registers() const
{
    // Built once, at the first call, and shared from then on. Each turn joins one more group to
    // the map so far; a new group must be added to this list to be reachable.
    static const RegisterMap map = [] {
        RegisterMap all;
        for (const auto arrays : {EntryArrays, ChannelArrays, TableArrays, CalculatorArrays})
            all = RegisterMap(all, arrays());
        return all;
    }();
    return map;
}

const RegisterMap& CsuCnvrtApp::Registers() const
{
    // The base is called by its qualified name: a virtual call would come back here while `map` is
    // still being initialized.
    static const RegisterMap map(RegisterMap(CCnvrtApp::Registers(), UnitsArrays()), {readableCommandArray()});
    return map;
}

} // namespace qd
