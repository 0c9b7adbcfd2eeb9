#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "web/Api.h"
#include "web/ApiLists.h"
#include "web/WebApp.h"

#include <algorithm>
#include <fmt/format.h>

namespace qd {
namespace {

template <AppCategory category>
bool isIn(AppType type)
{
    return isInCategory(type, category);
}

bool isAnyApp(AppType type)
{
    return type != AppType::None;
}

struct AppKind {
    int number;
    bool (*includes)(AppType);
};

constexpr AppKind appKinds[] = {
    {1, isAnyApp},
    {2, isIn<AppCategory::Measurement>},
    {4, hasSelectableUnits},
    {8, isIn<AppCategory::TrendCapable>},
    {22, isIn<AppCategory::Communication>},
    {50, CqdwebApp::IsLinearMeter},
};

/// What a meter run's units register holds. The pages pass the head's words through without knowing them.
struct UnitsBlock {
    static constexpr u32 array = 26;
    static constexpr size_t rowCountWord = 4;
    static constexpr size_t signedWord = 6;
    static constexpr size_t rowFields = 4;

    u16 head[12];
    UnitsRow rows[128];
};
static_assert(offsetof(UnitsBlock, rows) == 24);

/// Nothing unless the text is exactly `count` numbers.
std::optional<std::vector<u16>> parseFields(std::string_view text, size_t count)
{
    std::vector<u16> numbers;
    for (std::string_view field : split(text, fieldSeparator)) {
        const auto number = takeInteger(field);
        if (!number)
            return std::nullopt;
        numbers.push_back(static_cast<u16>(*number));
    }
    return numbers.size() == count ? std::optional(numbers) : std::nullopt;
}

} // namespace

u32 webAppGetAppType(int slot)
{
    return static_cast<u32>(CqdwebApp::GetAppType(static_cast<u32>(slot)));
}

u32 webAppGetSlot()
{
    return findAppOfType(AppType::Web);
}

std::optional<u32> webAppGetAppSlot(std::string_view name)
{
    for (u32 slot = 0; slot < getAppCount(); ++slot) {
        if (getAppNameText(slot + 1) == name)
            return slot;
    }
    return std::nullopt;
}

std::optional<std::string> webAppGetRunningAppList(int kind)
{
    const AppKind* found = std::ranges::find(appKinds, kind, &AppKind::number);
    std::vector<u32> slots;
    for (u32 slot = 0; found != std::end(appKinds) && slot < getAppCount(); ++slot) {
        if (found->includes(getAppType(slot)))
            slots.push_back(slot);
    }
    return slots.empty() ? std::nullopt : std::optional(fmt::format("{}", fmt::join(slots, "~")));
}

std::optional<std::string> webAppGetUseTableSUType(int slot)
{
    UnitsBlock table{};
    const size_t size =
        hasSelectableUnits(getAppType(slot)) ? readRegister(slot, UnitsBlock::array, 0, writableBytesOf(table)) : 0;
    if (size < sizeof table.head)
        return std::nullopt;
    std::vector<int> head(std::begin(table.head), std::end(table.head));
    head[UnitsBlock::signedWord] = static_cast<s16>(head[UnitsBlock::signedWord]);
    std::string text = fmt::format("{}", fmt::join(head, "^"));

    const size_t rowsRead = (size - sizeof table.head) / sizeof(UnitsRow);
    for (const UnitsRow& row : std::span(table.rows, std::min<size_t>(table.head[UnitsBlock::rowCountWord], rowsRead)))
        text += fmt::format("~{}^{}^{}^{}", row.row, row.unitClass, row.unitCode, u16{row.flags});
    return text;
}

int webAppSetUseTableSUType(int slot, std::string_view head, std::string_view rows)
{
    UnitsBlock table{};
    const auto headWords = parseFields(head, std::size(table.head));
    const std::vector<std::string_view> rowTexts = split(rows, itemSeparator);
    if (!hasSelectableUnits(getAppType(slot)) || !headWords || rowTexts.size() > std::size(table.rows) ||
        (*headWords)[UnitsBlock::rowCountWord] > rowTexts.size())
        return 0;
    std::ranges::copy(*headWords, table.head);
    for (size_t row = 0; row < rowTexts.size(); ++row) {
        const auto fields = parseFields(rowTexts[row], UnitsBlock::rowFields);
        if (!fields)
            return 0;
        const std::vector<u16>& f = *fields;
        table.rows[row] = {static_cast<u8>(f[0]), static_cast<u8>(f[1]), static_cast<u8>(f[2]), f[3]};
    }
    const size_t size = sizeof table.head + rowTexts.size() * sizeof(UnitsRow);
    return writeRegister(slot, UnitsBlock::array, 0, bytesOf(table).first(size)) != 0;
}

} // namespace qd
