/*
 * Answers questions about the apps in the slots and passes reads, writes and saves on to them. The
 * searches, counts and bulk writes all rest on findSlot, which holds a reference to one app at a
 * time while it is tested. Functions that take an app number count from 1, with 0 standing for the
 * table as a whole where they support it; the others use slot numbers from 0. A slot number
 * returned is only a snapshot, because the app may leave as soon as its reference is dropped.
 */
#include "framework/AppTable.h"

#include "framework/AppRegistry.h"
#include "qdCommon/Paths.h"
#include "qdCommon/Text.h"

#include <algorithm>

namespace qd {
namespace {

/// The first slot whose app passes the test; the number of slots when none does.
template <class Test>
u32 findSlot(Test test)
{
    const AppRegistry& registry = appRegistry();
    // Read once, so that the limit of the loop and the "not found" result agree even if the table
    // is resized meanwhile.
    const u32 count = registry.slotCount;
    for (u32 slot = 0; slot < count; ++slot)
        if (const AppRef app = registry.app(slot); app && test(*app))
            return slot;
    return count;
}

template <class Visit>
void forEachApp(Visit visit)
{
    // The comma expression calls `visit` and then yields false, so the search never stops early
    // and reaches every occupied slot.
    findSlot([&](CqdBaseApp& app) { return visit(app), false; });
}

auto ofType(AppType type)
{
    return [type](const CqdBaseApp& app) { return app.GetType() == type; };
}

auto inCategory(AppCategory category)
{
    return [category](const CqdBaseApp& app) { return isInCategory(app.GetType(), category); };
}

template <class Test>
u32 countWhere(Test test)
{
    u32 count = 0;
    forEachApp([&](const CqdBaseApp& app) { count += test(app); });
    return count;
}

template <class Test>
std::vector<u8> slotsWhere(Test test)
{
    // In ascending order, and with no references kept: a caller must expect that a listed slot has
    // been emptied or refilled since.
    std::vector<u8> slots;
    forEachApp([&](const CqdBaseApp& app) {
        if (test(app))
            slots.push_back(app.Slot());
    });
    return slots;
}

template <class Test>
u32 findNth(Test test, u32 n)
{
    // `n` counts from 0 and goes down only on a match, since && skips the decrement otherwise.
    // With n = 1 the first match compares 1 and leaves 0, and the second one is the result.
    return findSlot([&](const CqdBaseApp& app) { return test(app) && n-- == 0; });
}

template <class Test>
void writeRegisterWhere(Test test, u32 array, u32 index, ConstBytes value)
{
    forEachApp([&](CqdBaseApp& app) {
        if (test(app))
            app.WriteRegister(array, index, value);
    });
}

template <class Text>
std::optional<std::string> textOfApp(u32 appNumber, Text text)
{
    if (appNumber == 0)
        return std::to_string(getAppCount());
    // The reference keeps the app alive while its text is fetched; the text is returned as a
    // string of its own.
    const AppRef app = getApp(appNumber - 1);
    return app ? std::optional(std::invoke(text, *app)) : std::nullopt;
}

template <class Text>
std::optional<std::string> textOfType(u32 row, Text text)
{
    const auto rows = appTypeRows();
    // Row 0 gives the number of types and the types follow from 1, so a row equal to the size is
    // still valid and reads the last entry.
    if (row > rows.size())
        return std::nullopt;
    return row == 0 ? std::to_string(rows.size()) : std::string(std::invoke(text, rows[row - 1]));
}

} // namespace

u32 getAppCount()
{
    return appRegistry().slotCount;
}

AppRef getApp(u32 slot)
{
    return appRegistry().app(slot);
}

AppType getAppType(u32 slot)
{
    // An empty slot and one beyond the table both come out as None.
    const AppRef app = getApp(slot);
    return app ? app->GetType() : AppType::None;
}

u8 getAppTypeByNumber(u32 appNumber)
{
    // The count fits the byte, as the registry has at most 255 slots.
    return appNumber == 0 ? getAppCount() : static_cast<u8>(getAppType(appNumber - 1));
}

u64 appTableGeneration()
{
    // A caller that keeps slots or apps it has looked up can compare this number to learn whether
    // to look again.
    return appRegistry().generation;
}

u32 countApps()
{
    return countWhere(std::not_fn(ofType(AppType::None)));
}

u32 countAppsOfType(AppType type)
{
    return countWhere(ofType(type));
}

u32 countAppsIn(AppCategory category)
{
    return countWhere(inCategory(category));
}

std::vector<u8> slotsOfType(AppType type)
{
    return slotsWhere(ofType(type));
}

std::vector<u8> slotsIn(AppCategory category)
{
    return slotsWhere(inCategory(category));
}

u32 findAppOfType(AppType type, u32 n)
{
    return findNth(ofType(type), n);
}

u32 findAppIn(AppCategory category, u32 n)
{
    return findNth(inCategory(category), n);
}

u32 findAppOfTypeByKey(AppType type, u32 array, u32 index, ConstBytes key)
{
    return findSlot([&](CqdBaseApp& app) {
        // Elements larger than the buffer are ruled out before the read. The type is tested first,
        // so apps of other types are not read at all.
        if (app.GetType() != type || app.GetArrayElementSize(array) > regValueSize)
            return false;
        RegValueBuffer value{};
        const u32 size = app.ReadRegister(array, index, value);
        // Only the bytes read are compared, so a longer key may match on its beginning: a 2-byte
        // register against a 4-byte key checks the first two. A read of no bytes is no match.
        return size > 0 && size <= key.size() && std::equal(key.begin(), key.begin() + size, value.begin());
    });
}

u32 findAppByPath(std::string_view path)
{
    const u32 slot = findSlot([path](const CqdBaseApp& app) {
        // Slot 0 is left out because 0 is also the answer for "none". Both the data path and the
        // cold path of an app's directory count as its own.
        return app.Slot() > 0 && !app.AppDir().empty() &&
               (isWithin(path, dataPath(app.AppDir())) || isWithin(path, coldPath(app.AppDir())));
    });
    return slot == getAppCount() ? 0 : slot;
}

bool isAppDirFree(std::string_view directory)
{
    // Looks for the same directory in any letter case; one that merely lies above or below another
    // app's still counts as free.
    return countWhere([directory](const CqdBaseApp& app) { return equalsIgnoreCase(app.AppDir(), directory); }) == 0;
}

void writeRegisterOnMeasurementApps(u32 array, u32 index, ConstBytes value)
{
    writeRegisterWhere(inCategory(AppCategory::Measurement), array, index, value);
}

void writeRegisterOnType41Apps(u32 array, u32 index, ConstBytes value)
{
    writeRegisterWhere(ofType(AppType::Type41), array, index, value);
}

std::optional<std::string> getAppNameText(u32 appNumber)
{
    return textOfApp(appNumber, &CqdBaseApp::GetName);
}

std::optional<std::string> getAppText2(u32 appNumber)
{
    return textOfApp(appNumber, &CqdBaseApp::GetStation);
}

std::string getAppNameString(u32 appNumber)
{
    return getAppNameText(appNumber).value_or("");
}

std::string getAppPartNumberText(u32 appNumber)
{
    return textOfApp(appNumber, &CqdBaseApp::GetPartNumber).value_or("");
}

// Not every app keeps its name through `SetNameIn`, which tells the keepers of copies itself.
bool setAppName(u32 appNumber, std::string_view name)
{
    // For app number 0 the subtraction wraps to the largest u32, which is beyond every slot, so no
    // app is found and the result is false.
    const AppRef app = getApp(appNumber - 1);
    if (!app || !app->SetName(name))
        return false;
    // Reached only after the app has accepted the name. The AppRef still held here is no lock.
    if (const auto& refresh = appRegistry().catalog.refreshAppNames)
        refresh();
    return true;
}

bool setAppText2(u32 appNumber, std::string_view station)
{
    const AppRef app = getApp(appNumber - 1);
    return app && app->SetStation(station);
}

std::optional<PartNumber> parseAppPartNumber(u32 appNumber)
{
    const AppRef app = getApp(appNumber - 1);
    if (!app)
        return std::nullopt;
    const std::string text = app->GetPartNumber();
    const size_t dash = text.find('-');
    // "123-4" gives 123 and 4, and a text without a dash has 0 as its second part. The first
    // number is parsed from the whole text, which relies on parsing to end at the dash.
    return PartNumber{parseUnsigned(text), dash == text.npos ? 0 : parseUnsigned(text.substr(dash + 1))};
}

std::optional<u8> getAppTypeCodeByIndex(u32 row)
{
    const auto rows = appTypeRows();
    if (row > rows.size())
        return std::nullopt;
    return row == 0 ? static_cast<u8>(rows.size()) : static_cast<u8>(rows[row - 1].type);
}

std::optional<std::string> getAppTypeNameByIndex(u32 row)
{
    return textOfType(row, &AppTypeRow::name);
}

std::optional<std::string> getAppTypePartNumberByIndex(u32 row)
{
    return textOfType(row, &AppTypeRow::partNumberText);
}

bool saveConfig(u32 appNumber)
{
    const auto save = [](CqdBaseApp& app) {
        app.WriteCfg();
        app.SaveToCold();
    };
    // Saving all apps answers true whatever each save did; for a single app the answer tells only
    // whether the slot held one.
    if (appNumber == 0) {
        forEachApp(save);
        return true;
    }
    const AppRef app = getApp(appNumber - 1);
    if (app)
        save(*app);
    return static_cast<bool>(app);
}

} // namespace qd
