#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "framework/AppTableFiles.h"
#include "framework/RegisterTable.h"
#include "framework/TextRegisters.h"
#include "system/SystemApp.h"
#include "system/SystemRegisters.h"

namespace qd {
namespace {

using namespace texts;

constexpr u32 ownAppNumber = 1;
/// Register 3.0 holds the number of slots.
constexpr u32 slotCountNumber = 0;
constexpr size_t inventoryNameSize = 32;
/// The inventory names the types from this code on; host software knows the others.
constexpr u8 firstNamedType = 50;

struct InventoryApp {
    char name[inventoryNameSize];
    FixedText<12> partNumber;
};

struct InventoryType {
    AppType type;
    char name[inventoryNameSize];
};

/// Followed by the type of each slot, an `InventoryApp` for each app, the code of each type, and the `InventoryType`s.
struct [[gnu::packed]] InventoryHeader {
    u8 headerSize = sizeof(InventoryHeader);
    u8 reserved1[3] = {};
    u32 totalSize = 0;
    u8 reserved2[2] = {};
    u8 slotCount = 0;
    u8 appCount = 0;
    u8 appNameSize = sizeof(InventoryApp::name);
    u8 partNumberSize = sizeof(InventoryApp::partNumber);
    u8 typeCount = 0;
    u8 namedTypeCount = 0;
    u8 typeNameSize = sizeof(InventoryType::name);
    FixedText<25> location{};
    u8 reserved3[40] = {};
    FixedText<8> basePartNumber = programPartNumber;
    u8 reserved4[4] = {};
    FixedText<11> stationId{};
    u8 reserved5[33] = {};
};
static_assert(sizeof(InventoryHeader) == 138 && offsetof(InventoryHeader, basePartNumber) == 82);
static_assert(sizeof(InventoryApp) == 44 && sizeof(InventoryType) == 33);

template <Stored T>
void append(std::vector<u8>& block, const T& value)
{
    block.insert(block.end(), bytesOf(value).begin(), bytesOf(value).end());
}

void appendApps(std::vector<u8>& block, InventoryHeader& header)
{
    std::vector<InventoryApp> entries;
    header.slotCount = static_cast<u8>(getAppCount());
    for (u32 slot = 0; slot < header.slotCount; ++slot) {
        const AppRef app = getApp(slot);
        append(block, app ? app->GetType() : AppType::None);
        if (app) {
            entries.push_back({.partNumber = FixedText<12>(app->GetPartNumber())});
            app->GetName().copy(entries.back().name, inventoryNameSize);
        }
    }
    header.appCount = static_cast<u8>(entries.size());
    for (const InventoryApp& entry : entries)
        append(block, entry);
}

void appendTypes(std::vector<u8>& block, InventoryHeader& header)
{
    header.typeCount = static_cast<u8>(appTypeRows().size());
    for (const AppTypeRow& row : appTypeRows())
        append(block, row.type);
    for (const AppTypeRow& row : appTypeRows()) {
        if (static_cast<u8>(row.type) >= firstNamedType) {
            InventoryType entry{.type = row.type};
            row.name.copy(entry.name, inventoryNameSize);
            append(block, entry);
            ++header.namedTypeCount;
        }
    }
}

/// A row's function that asks the app table about the register's index, without the system app's lock.
template <class Result, class... Values>
auto unlocked(Result (*ask)(u32, Values...))
{
    return [ask](CsysApp& app, u32 index, Values... values) {
        const AppUnlock unlock(app);
        return ask(index, values...);
    };
}

} // namespace

std::vector<u8> CsysApp::BuildInventory()
{
    InventoryHeader header;
    header.location = config_.location.view();
    header.stationId = config_.stationId.view();

    const AppUnlock unlock(*this);
    std::vector<u8> block(sizeof header);
    appendApps(block, header);
    appendTypes(block, header);
    header.totalSize = static_cast<u32>(block.size());
    store(block, header);
    return block;
}

bool CsysApp::ChangeAppType(u32 appNumber, u8 type)
{
    // The system app's directory is the data root: removing its files would remove everybody's. A table of no slots
    // has no room for this app, and the next start would replace it with the factory table, losing every app.
    const bool removesSystemApp = appNumber == ownAppNumber || (appNumber == slotCountNumber && type == 0);
    if (removesSystemApp || !unlocked(reloadAppSlot)(*this, appNumber, type))
        return false;
    RequestLayoutRefreshUnlessBusy(FacilitySync::First);
    return true;
}

/// The app goes with its directory, and comes back from its copy in cold storage: without its logs.
void CsysApp::RecreateApp(u32 appNumber, std::string_view directoryRecord)
{
    const AppUnlock unlock(*this);
    const AppType type = appNumber > ownAppNumber ? getAppType(appNumber - 1) : AppType::None;
    if (type == AppType::None)
        return;
    reloadAppSlot(appNumber, static_cast<u8>(AppType::None));
    setAppTableText(appNumber, directoryRecord);
    reloadAppSlot(appNumber, static_cast<u8>(type));
}

std::vector<RegisterArray> CsysApp::AppTableArrays()
{
    const auto restart = [](CsysApp& app, u32 appNumber, u32 value) {
        if (const auto directoryRecord = getAppTableText(appNumber); directoryRecord && value != 0)
            app.RecreateApp(appNumber, *directoryRecord);
    };
    const auto stationChanged = [](CsysApp& app) { app.RequestLayoutRefreshUnlessBusy(FacilitySync::Skip); };
    const auto inventory = [](CsysApp& app, Bytes to) { return copyBytes(to, app.BuildInventory()); };

    // clang-format off
    return {
        registerColumn<u8>(1, anyReg("Code of app type n; 0: the number of types")
            .reads(unlocked(getAppTypeCodeByIndex))),
        registerColumn<RegText>(2, anyReg("Name of app type n").reads(unlocked(getAppTypeNameByIndex))),
        registerColumn<u8>(SystemRegister::appTypes.array, anyReg("Type of the app in slot n - 1, 255 for none; 0: the number of slots")
            .reads(unlocked(getAppTypeByNumber)).writes(&CsysApp::ChangeAppType)),
        registerColumn<RegText>(SystemRegister::appNames.array, anyReg("Name of the app in slot n - 1")
            .reads(unlocked(getAppNameText)).writes(unlocked(setAppName))),
        registerColumn<RegText>(SystemRegister::appPartNumbers.array, anyReg("Part number of the app in slot n - 1")
            .reads(unlocked(getAppPartNumberText))),
        registerColumn<RegText>(6, anyReg("Directory of the app in slot n - 1; a write re-creates the app from its "
                                          "cold copy, without its logs")
            .readsBytes(gives(unlocked(getAppTableText), regValueSize))
            .writesBytes(takes(&CsysApp::RecreateApp, regValueSize))),
        registerColumn<RegText>(11, anyReg("Start options of the app in slot n - 1")
            .readsBytes(gives(unlocked(readAppOptions), regValueSize))
            .writesBytes(takes(unlocked(writeAppOptions), regValueSize))),
        registerColumn<RegText>(12, anyReg("Part number of app type n").reads(unlocked(getAppTypePartNumberByIndex))),
        registerColumn<InventoryHeader>(SystemRegister::inventory.array, anyReg("Inventory of apps and types").readsBytes(inventory))
            .sizedBy([](CsysApp& app) { return app.BuildInventory().size(); }),
        registerColumn<u32>(20, anyReg("Not 0: re-create the app in slot n - 1 from its cold copy, without its logs")
            .writes(restart)),
        registerColumn<RegText>(23, anyReg("Station of the app in slot n - 1")
            .reads(unlocked(getAppText2)).writes(unlocked(setAppText2)).then(stationChanged)),
    };
    // clang-format on
}

} // namespace qd
