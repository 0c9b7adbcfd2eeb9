/*
 * Ties registers to what a host exchanges with a transmitter besides the polled values: commands,
 * the mode word, the device's description and its display. Much of it has two sides, since the
 * host writes what it got from the device while others read the last finished result or leave
 * something to be sent. Some reads therefore act as well: one asks for the mode word to be read
 * again, another builds the display text. CjmtApp::Registers() merges these tables with the rest.
 */
#include "devices/transmitters/JmtTables.h"

#include "qdCommon/Text.h"

#include <algorithm>
#include <fmt/core.h>

/// \file
/// The registers for a transmitter's own settings, its description of itself, and its display.

namespace qd {
namespace {

constexpr u32 three = jmtQuantityCount;
// With four characters in a word, a tag has 4 * tagWords characters.
constexpr u32 tagWords = JmtDataBlock::tagWordCount;

// The quantity, and so the unit, of each value in a list.
constexpr u8 plain = jmtQuantityCount;
// Entry i names the quantity by which ConvertUnits converts value i, so the order must be that of
// the device's registers.
constexpr u8 sensorLimitUnits[] = {JmtDp, JmtDp, JmtSp, JmtSp, JmtTemperature, JmtTemperature};
// Impossibility counts on this layout as well: it takes the limits of the three quantities from
// places 0, 2 and 6. Places 4 and 5 have no quantity.
constexpr u8 rangeUnits[] = {JmtDp, JmtDp, JmtSp, JmtSp, plain, plain, JmtTemperature, JmtTemperature};
// `plain` is one past the last quantity, and ConvertUnits returns such a value unchanged.
constexpr u8 setValueUnits[] = {plain, plain, plain};

/// A tag has four characters in a word, the first in its high byte.
template <class Characters>
JmtDataBlock::Tag withWordsReversed(const Characters& characters)
{
    // Reversing twice gives the same bytes back, so this one function turns a device's tag into
    // text and text into a tag.
    auto tag = load<JmtDataBlock::Tag>(bytesOf(characters));
    // On a little-endian processor the text "ABCD" loads as 0x44434241, and the reversal makes it
    // 0x41424344, with A in the high byte. The reference is needed because each word is changed in
    // place.
    for (u32& word : tag)
        std::ranges::reverse(writableBytesOf(word));
    return tag;
}

// Takes the tag from the finished configuration read, not from newTag, so a tag just written does
// not read back at once. The unnamed argument is the register within the device, 0 here as there
// is only one.
RegText tagText(const JmtDeviceRecord& device, u32)
{
    const JmtDataBlock::Tag characters = withWordsReversed(device.complete.tag);
    return textIn(bytesOf(characters));
}

/// "7.2": the width, any character, and the precision.
void parseFormat(JmtDisplayItem& item, std::string_view text)
{
    // Takes the digits off the front of the text, so that "7.2" leaves ".2" for the next step.
    const auto width = takeInteger(text);
    // After "7" alone nothing is left, and removing a character from an empty view would be
    // undefined, hence the minimum.
    text.remove_prefix(std::min<size_t>(1, text.size()));
    // Without a width the precision is not looked for: "x.3" gives both usual values, whereas "7"
    // gives width 7 with the usual precision.
    const auto precision = width ? takeInteger(text) : std::nullopt;
    item.width = static_cast<s8>(width.value_or(JmtDisplayItem::usualWidth));
    item.precision = static_cast<u8>(precision.value_or(JmtDisplayItem::usualPrecision));
}

} // namespace

// clang-format off
CjmtApp::Tables::Arrays CjmtApp::Tables::Commands()
{
    // Each configuration read writes these two again, which is no reason to wear the flash.
    const auto readBack = [](std::string name, u8 Header::*field) {
        return perDevice(1, std::move(name)).at(header()[field]).onChange(&CjmtApp::WriteCfg);
    };
    // The tag and the set values to write wait in the device record, apart from the bits in
    // commandsToSend that order a command. Set values must be finite, and only bits in
    // JmtCommand::Any are taken as commands.
    return {
        registerColumn<RegText>(JmtArray::tag, perDevice(1, "Tag: as read, and to write").reads(ofDevice(1, tagText))
            .writes([](CjmtApp& app, u32 d, RegText tag) { app.devices_[d].newTag = withWordsReversed(tag); })),
        registerColumn<float>(JmtArray::setValues, perDevice(three, "Set value to write")
            .at(device()[&Record::newSetValues].each()).finite()),
        registerColumn<u8>(JmtArray::commandStatus, perDevice(1, "Status of the last command").unit("42 clears it")
            .at(device()[&Record::lastCommandStatus]).writes(&CjmtApp::OnCommandStatus)),
        registerColumn<u8>(JmtArray::addressBeforeChange, perDevice(1, "Address before a change").at(header()[&Header::addressChangeTarget]).saves()),
        registerColumn<u8>(JmtArray::baudCode, readBack("Baud code of the device", &Header::baudCode)),
        registerColumn<u8>(JmtArray::setting504, readBack("Setting 504 of the device", &Header::setting504)),
        registerColumn<u16>(JmtArray::commandsToSend, perDevice(1, "Commands to send").at(device()[&Record::commandBits]).bits(JmtCommand::Any)),
        registerColumn<u32>(JmtArray::unitCodes, perDevice(three, "Unit code of the device")
            .at(header()[&Header::unitCodes].each())),
    };
}

// Writing the mode word sends nothing by itself. It marks the word as due, the host sees that in
// modeWriteDue, and the outcome comes back through the two status registers and their handlers.
CjmtApp::Tables::Arrays CjmtApp::Tables::ModeWord()
{
    // A read passes the flag through whilePolled, while a write reaches the header field itself.
    // The member pointer is captured by value since the handler outlives this call.
    const auto due = [](std::string name, u16 Header::*flag) {
        return perDevice(1, std::move(name)).at(header()[flag])
            .reads(ofDevice(1, [flag](Record& record, u32) { return record.whilePolled(record.header.*flag); }));
    };
    // Whoever looks at the mode word has it read from the device again.
    const auto watched = [](std::string name, u16 Header::*word) {
        return perDevice(1, std::move(name)).at(header()[word]).reads(ofDevice(1, [word](Record& record, u32) {
            // The caller still gets the word stored now; what the device answers shows in a later
            // read. Reading either of the two watched arrays therefore changes state.
            record.header.modeReadDue = 1;
            return record.header.*word;
        }));
    };
    return {
        registerColumn<u16>(JmtArray::modeWriteDue, due("Mode word is to be written", &Header::modeWriteDue)),
        registerColumn<u16>(JmtArray::modeReadDue, due("Mode word is to be read back", &Header::modeReadDue)),
        registerColumn<u16>(JmtArray::modeWord, watched("Mode word", &Header::modeWord)
            .unit("2456 or 2457; 1 the device has another, 2 no reply").within(Header::First, Header::Second)
            .writes([](CjmtApp& app, u32 d, u16 mode) {
                app.devices_[d].header.modeWord = mode;
                // Set even when the same word is written again, so repeating the write sends it
                // once more.
                app.devices_[d].header.modeWriteDue = 1;
            }).saves()),
        registerColumn<u16>(JmtArray::modeReadBack, watched("Mode word as read back", &Header::modeReadBack)),
        registerColumn<u16>(JmtArray::modeWriteStatus, perDevice(1, "Status of the mode word's write")
            .writes(&CjmtApp::OnModeWriteStatus)),
        registerColumn<u16>(JmtArray::modeReadStatus, perDevice(1, "Status of the mode word's read-back")
            .writes(&CjmtApp::OnModeReadStatus)),
    };
}

// A read gives the last finished configuration read; a write, which is the host's, goes into the one under way.
CjmtApp::Tables::Arrays CjmtApp::Tables::Description()
{
    using Block = JmtDataBlock;
    const auto complete = device()[&Record::complete];
    const auto word = [&](u8 array, std::string name, u32 Block::*field) {
        return registerColumn<u32>(array, perDevice(1, std::move(name)).at(complete[field])
            .writes([field](CjmtApp& app, u32 d, u32 value) { app.devices_[d].reading.*field = value; }));
    };
    // `asReported`, when given, keeps what the device said as well.
    const auto floats = [&]<size_t n>(u8 array, std::string name, float (Block::*field)[n], const u8 (&units)[n],
                                      float (Block::*asReported)[n] = nullptr) {
        // The handler keeps a pointer to the unit list, which must therefore be one of the static
        // arrays above and not a local one. As n is deduced from both the field and the list,
        // lists of different length do not compile.
        return registerColumn<float>(array, perDevice(n, std::move(name)).at(complete[field].each())
            .writes([field, asReported, quantities = &units[0]](CjmtApp& app, u32 index, float value) {
                // For ranges n is 8, so index 14 is value 6 of device 1, a temperature: 20 from a
                // metric device is stored as 20 * 1.8 + 32 = 68.
                Record& record = app.devices_[index / n];
                (record.reading.*field)[index % n] = app.ConvertUnits(record, quantities[index % n], value);
                // Keeps the 20 of that example. Impossibility compares raw values with these
                // limits, and they are in the device's unit too.
                if (asReported)
                    (record.reading.*asReported)[index % n] = value;
            }));
    };
    // Array 133 has two meanings: a read gives a word of newTag, to be sent to the device, and a
    // write brings in a word of the tag that the device reported.
    return {
        registerColumn<u32>(JmtArray::tagWords, perDevice(tagWords, "Word of the tag to write")
            .at(device()[&Record::newTag].each()).writes([](CjmtApp& app, u32 index, u32 value) {
                // Goes into the configuration read under way and leaves newTag alone, so that a
                // tag waiting to be sent is not lost.
                app.devices_[index / tagWords].reading.tag[index % tagWords] = value;
            })),
        word(JmtArray::identity, "Device register 9", &Block::identity),
        registerColumn<u32>(JmtArray::identityBytes, perDevice(sizeof(Block::identityBytes), "Byte of device registers 10 to 13")
            .at(complete[&Block::identityBytes].each()).writes(&CjmtApp::StoreIdentityBytes)),
        word(JmtArray::statusWord, "Device register 20", &Block::statusWord),
        registerColumn<u32>(JmtArray::configurationReadAt, perDevice(1, "Time of the last configuration read").at(complete[&Block::completedAt]).readOnly()),
        floats(JmtArray::sensorLimits, "Device registers 14 to 19", &Block::sensorLimits, sensorLimitUnits),
        floats(JmtArray::setValuesRead, "Set value as read", &Block::setValues, setValueUnits),
        floats(JmtArray::ranges, "Range values, device registers 5549 to 5556", &Block::ranges, rangeUnits,
               &Block::reportedRanges),
        // A range command gives the device back what it reported, in its own unit, not the published value.
        registerColumn<float>(JmtArray::rangesToSend, perDevice(std::size(rangeUnits), "Range value to send")
            .at(complete[&Block::reportedRanges].each()).unit("the device's").readOnly()),
        floats(JmtArray::secondRanges, "Device registers 5557 to 5564", &Block::secondRanges, rangeUnits),
    };
}

CjmtApp::Tables::Arrays CjmtApp::Tables::Display()
{
    constexpr u32 textWords = JmtDisplay::registerCount;
    const auto text = ofDevice(textWords, [](Record& record, u32 k) { return record.display.text[k]; });
    return {
        registerColumn<u8>(JmtArray::displayEnabled, perDevice(1, "Write the display").at(header()[&Header::displayEnabled]).saves()),
        registerColumn<u8>(JmtArray::displayRefreshDue, perDevice(1, "Display is to be refreshed").at(device()[&Record::display][&JmtDisplay::refreshDue])
            .reads(ofDevice(1, [](Record& record, u32) { return record.header.displayEnabled ? record.display.refreshDue : 0; }))),
        registerColumn<u8>(JmtArray::displayHold, perDevice(three, "Hold the display on this entry").writes([](CjmtApp& app, u32 index, bool hold) {
            // One number a device, 0 for no hold and otherwise the entry counted from 1, so
            // holding an entry replaces the former one. Index 5 sets hold to 3 on device 1.
            app.devices_[index / three].display.hold = static_cast<u8>(hold ? index % three + 1 : 0);
        }).saves()),
        registerColumn<u16>(JmtArray::displayText, perDevice(textWords, "Two characters of the display")
            .reads([text](CjmtApp& app, u32 index) {
                // Only the first word builds the text, so the words read after it all belong to
                // the same text. A read that starts further on gets the text built last. The
                // device is checked here because this comes before the check in `text`.
                if (index % textWords == 0 && app.Device(index / textWords))
                    app.BuildDisplayText(index / textWords);
                return text(app, index);
            })),
        registerColumn<u8>(JmtArray::displayItems, perDevice(1, "Display items").at(header()[&Header::itemCount])
            .then(&CjmtApp::LoadDisplayItems).saves()),
    };
}

// Makes four arrays for each of the 8 possible devices, 220 to 251, just below array 252. It
// cannot go by the devices present, as the map is built only once.
CjmtApp::Tables::Arrays CjmtApp::Tables::DisplayItems()
{
    using Item = JmtDisplayItem;
    Arrays arrays;
    // Device d starts at 220 + 4 * d, so device 2 has 228 to 231. Each array++ below takes the
    // next number, which makes the order of the four calls part of the addresses.
    for (u32 d = 0, array = JmtArray::firstDisplayItem; d < mostDevices; ++d) {
        const auto find = [d](CjmtApp& app, u32 number) {
            Record* const record = app.Device(d);
            // Looked up anew on each access, since devices and items can come and go while the map
            // stays. Null stands for a missing device or item.
            return record && number < record->display.items.size() ? &record->display.items[number] : nullptr;
        };
        const auto item = place(find);
        const auto named = [d](std::string_view name) { return fmt::format("Device {}, display item n: {}", d, name); };
        arrays.push_back(registerColumn<u8>(array++, anyReg(named("time"), item[&Item::seconds]).unit("s; 0 skips it").saves()));
        arrays.push_back(registerColumn<RegText>(array++, anyReg(named("left field"), item[&Item::fields][0]).saves()));
        arrays.push_back(registerColumn<RegText>(array++, anyReg(named("right field"), item[&Item::fields][1]).saves()));
        arrays.push_back(registerColumn<RegText>(array++, anyReg(named("format"), item).unit("width.precision")
            .reads([find](CjmtApp& app, u32 number) {
                // With no item there is no format to show, and the empty optional says so.
                const Item* const found = find(app, number);
                return found ? std::optional(fmt::format("{}.{}", found->width, found->precision)) : std::nullopt;
            })
            .writes([find](CjmtApp& app, u32 number, RegText format) { parseFormat(*find(app, number), format); })
            .saves()));
    }
    return arrays;
}
// clang-format on

} // namespace qd
