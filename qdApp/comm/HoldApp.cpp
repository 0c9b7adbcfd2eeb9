#include "comm/HoldApp.h"

#include "framework/RegisterTable.h"
#include "framework/SharedThread.h"
#include "qdCommon/Files.h"

#include <fmt/core.h>

namespace qd {
namespace {

// Those of every app with holding arrays, the communication and operations apps too, whatever its type.
constexpr std::string_view holdingFile = "Holding.cfg";
constexpr u8 savingPriority = 240;
constexpr std::string_view savingThread = "Holding Registers";
/// Values that keep changing are saved no more often than this, in seconds.
constexpr u32 savePeriod = 10;
constexpr u32 firstDescriptionArray = 100;

} // namespace

CholdApp::CholdApp(const AppSetup& setup) : CholdApp(setup, AsBase{})
{
    SetUp(AppType::HoldingRegisters);
    LoadArrays();
}

CholdApp::CholdApp(const AppSetup& setup, AsBase) : CqdApp(setup), saveWanted_(sharedThreadWork(savingThread))
{
    JoinSharedThread(
        savingThread, savingPriority,
        [](const AppGroup& apps) { apps.forEach<CholdApp>(&CholdApp::SaveArraysWhenDue); },
        [](const AppGroup& apps) { return apps.all<CholdApp>(&CholdApp::NothingDue); });
}

CholdApp::~CholdApp()
{
    SaveArrays();
}

void CholdApp::RequestStop()
{
    SaveArrays();
    CqdApp::RequestStop();
}

const RegisterMap& CholdApp::Registers() const
{
    static const RegisterMap map(CqdApp::Registers(), HoldingRegisters());
    return map;
}

std::vector<RegisterArray> CholdApp::HoldingRegisters()
{
    using Definition = HoldingArray::Definition;
    const auto definition = place(&CholdApp::Array)[&HoldingArray::definition];
    // clang-format off
    std::vector<RegisterArray> arrays = {
        registerColumn<u8>(251, regs(0, maxArrays, "Holding array exists")
            .reads([](CholdApp& app, u32 number) { return app.Array(number) != nullptr; })),
        registerColumn<RegText>(252, regs(0, maxArrays, "Holding array name", definition[&Definition::name])
            .onChange(&CholdApp::MarkRedefined)),
        registerColumn<u8>(253, regs(0, maxArrays, "Holding array data type", definition[&Definition::type])
            .accepts([](CholdApp&, u8 type) { return HoldingArray::canHold(static_cast<RegType>(type)); })
            .writes([](CholdApp& app, u32 number, u8 type) { app.Array(number)->changeType(type); })
            .onChange(&CholdApp::MarkRedefined)),
        registerColumn<u8>(254, regs(0, maxArrays, "Holding array is not saved", definition[&Definition::isVolatile])
            .onChange(&CholdApp::MarkRedefined)),
        registerArray<u16>(255, "Holding array sizes", {
            regs(0, maxArrays, "Registers in holding array", definition[&Definition::count])
                .writes([](CholdApp& app, u32 number, u16 count) { app.Array(number)->resize(count); })
                .onChange(&CholdApp::MarkRedefined),
            reg(255, "Number of holding arrays", place(&CholdApp::holding_)[&Config::arrayCount])
                .within(0, maxArrays).writes(&CholdApp::SetArrayCount),
        }),
    };
    // clang-format on
    for (u32 number = 0; number < maxArrays; ++number) {
        arrays.push_back(Values(number));
        arrays.push_back(Descriptions(number));
    }
    return arrays;
}

std::vector<RegisterArray> CholdApp::MovedHoldingRegisters()
{
    constexpr u32 firstMovedArray = 200;
    const RegisterMap holding(HoldingRegisters());
    std::vector<RegisterArray> moved;
    for (u32 number = 0; number < RegisterMap::arrayCount; ++number) {
        if (const RegisterArray* array = holding.find(number))
            moved.push_back(RegisterArray(*array).renumbered(firstMovedArray + moved.size()));
    }
    return moved;
}

RegisterArray CholdApp::Values(u32 number)
{
    const auto read = [number](CholdApp& app, u32 index, Bytes to) {
        return app.Array(number) ? app.Array(number)->read(index, to) : 0;
    };
    const auto write = [number](CholdApp& app, u32 index, ConstBytes from) {
        return app.WriteValue(number, index, from);
    };
    const auto readRun = [number](CholdApp& app, u32 first, u32 count, u32 width, Bytes to) {
        return app.Array(number) ? app.Array(number)->readRun(first, count, width, to) : 0;
    };
    return registerColumn<float>(number, anyReg("Holding register")
                                             .readsBytes(read)
                                             .readsRun(readRun)
                                             .writesBytes(write)
                                             .afterUnlock(&CholdApp::SaveBeforeFirstPass))
        .typedBy([number](CholdApp& app) { return app.Array(number) ? app.Array(number)->type() : RegTypeInvalid; });
}

RegisterArray CholdApp::Descriptions(u32 number)
{
    const auto read = [number](CholdApp& app, u32 index) {
        return app.Array(number) ? app.Array(number)->description(index) : std::nullopt;
    };
    const auto write = [number](CholdApp& app, u32 index, std::string_view text) {
        return app.Array(number) && app.Array(number)->describe(index, text);
    };
    return registerColumn<RegText>(
        firstDescriptionArray + number,
        anyReg("Description of holding register").reads(read).writes(write).onChange([number](CholdApp& app) {
            app.MarkRedefined(number);
        }));
}

u32 CholdApp::WriteValue(u32 number, u32 index, ConstBytes from)
{
    HoldingArray* const array = Array(number);
    bool changed = false;
    const u32 taken = array ? array->write(index, from, changed) : 0;
    if (changed && !array->definition.isVolatile)
        MarkUnsaved(number);
    return taken;
}

void CholdApp::SetArrayCount(u16 count)
{
    for (u32 number = std::min<u32>(count, arrays_.size()); number < std::max<u32>(count, arrays_.size()); ++number)
        MarkRedefined(number);
    arrays_.resize(count);
    holding_.arrayCount = static_cast<u8>(count);
    CholdApp::WriteCfg();
}

void CholdApp::MarkRedefined(u32 number)
{
    ticksUntilSave_ = 0;
    MarkUnsaved(number);
}

void CholdApp::MarkUnsaved(u32 number)
{
    unsaved_.set(number);
    saveWanted_.set();
}

// A thread that is idle here wakes for the next marked array, so a write need not be saved at once from now on: an
// app whose own writes come every second, as a control loop's, would otherwise never see a pass begin.
bool CholdApp::NothingDue()
{
    const AppLock lock(*this);
    passesBegun_ = true;
    return unsaved_.none() && ticksUntilSave_ == 0;
}

void CholdApp::WriteCfg()
{
    const AppLock lock(*this);
    SaveCfgBlock(holdingFile, bytesOf(holding_));
}

void CholdApp::SaveToCold()
{
    SaveArrays();
    saveToCold(AppDir(), "*.*", Subdirectories::Include);
}

std::string CholdApp::ArrayPath(u32 number) const
{
    return MakeAppPath(fmt::format("Array-{}.hld", number));
}

void CholdApp::LoadArrays()
{
    LoadCfgBlock(holdingFile, writableBytesOf(holding_));
    holding_.arrayCount = std::min<u8>(holding_.arrayCount, maxArrays);
    arrays_.assign(holding_.arrayCount, {});
    for (u32 number = 0; number < arrays_.size(); ++number) {
        CfgHeader3 header;
        File file = OpenCfg(ArrayPath(number), header);
        std::vector<u8> content(file.size());
        content.resize(file.read(content));
        arrays_[number] = HoldingArray::fromBytes(content).value_or(HoldingArray{});
    }
}

void CholdApp::SaveArraysWhenDue()
{
    {
        const AppLock lock(*this);
        passesBegun_ = true;
        if (ticksUntilSave_ > 0)
            --ticksUntilSave_;
        if (ticksUntilSave_ > 0 || unsaved_.none())
            return;
        ticksUntilSave_ = savePeriod;
    }
    SaveArrays();
}

// An app that writes its own arrays under its lock is left to the passes, so that the lock is never held while
// another save is waited for.
void CholdApp::SaveBeforeFirstPass()
{
    if (HoldsLock())
        return;
    bool begun;
    {
        const AppLock lock(*this);
        begun = passesBegun_;
    }
    if (!begun)
        SaveArrays();
}

bool CholdApp::SaveUnsaved()
{
    if (HoldsLock())
        return true;
    SaveArrays();
    const AppLock lock(*this);
    return unsaved_.none() || FilesAreBeingRemoved();
}

void CholdApp::SaveArrays()
{
    const MutexLock saving(saving_);
    const AppLock lock(*this);
    for (u32 number = 0; number < maxArrays && !FilesAreBeingRemoved(); ++number) {
        if (!unsaved_.test(number))
            continue;
        unsaved_.reset(number);
        const auto content = Array(number) ? std::optional(Array(number)->toBytes()) : std::nullopt;
        const bool saved = [&] {
            const AppUnlock unlock(*this);
            if (!content)
                return fileDelete(ArrayPath(number));
            File file = CreateCfg(ArrayPath(number));
            return file.write(*content) == content->size() && file.close();
        }();
        if (!saved)
            unsaved_.set(number);
    }
}

} // namespace qd
