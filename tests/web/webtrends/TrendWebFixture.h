#pragma once

#include "comm/CommApps.h"
#include "measurement/TrendApp.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"
#include "web/trends/TrendWeb.h"

#include <fmt/core.h>
#include <gmock/gmock.h>

namespace qd::test {

/// A trend app, and ten floats of a holding registers app for its items to sample.
struct TrendWebTest : testing::Test {
    TrendWebTest()
    {
        using namespace glossary::holdingApp;
        writeRegU16(arrayCount.in(values), 1);
        writeRegU16(arraySize.next(0).in(values), 10);
    }

    /// Positions in the pages' lists of operand kinds and value types.
    enum Source { Register = 0, U32Constant = 6, U16Constant = 8, S8Constant = 9 };
    enum Type { Float = 0, U32 = 2, S16 = 3, U16 = 4, S8 = 5, Bit = 9 };

    std::string input(u32 index) const { return fmt::format("{}^{}^0^{}", +Register, values, index); }
    static std::string constant(Source kind, std::string_view value) { return fmt::format("{}^{}^^", +kind, value); }

    /// An item that logs its last sample, with no condition.
    static std::string item(std::string_view name, std::string_view unit, const std::string& source, Type type)
    {
        return fmt::format("{}^{}^{}^0^{}^0.000000^0.000000^0^0^0^0^0", name, unit, source, +type);
    }

    /// Records every second, five kept.
    static std::string head(std::string_view description, size_t items, u32 capacity = 5)
    {
        return fmt::format("{}^1^1^0^^^^0^1^1^{}^{}^7", description, items, capacity);
    }

    std::string setUp(std::string_view name, const std::string& headText, const std::vector<std::string>& items,
                      int kind = 0)
    {
        std::string list;
        for (const std::string& one : items)
            list += (list.empty() ? "" : "~") + one;
        return setupTrendFile(kind, name, headText, list);
    }

    std::vector<u8> definitionFile(std::string_view name) const
    {
        return fileReadAll(joinPath("\\Trend", name)).value_or(std::vector<u8>{});
    }

    /// `file` cut to `size` bytes, saying that it holds `items` items.
    static void writeCut(std::string_view path, std::vector<u8> file, size_t size, u32 items)
    {
        file.resize(size);
        constexpr size_t itemCountAt = 64;
        if (file.size() >= itemCountAt + sizeof items)
            store(file, items, itemCountAt);
        ASSERT_TRUE(fileReplace(path, file));
    }

    /// Column `column` of trend `trend`, `age` records back.
    RegAddr column(u32 trend, u32 column, u32 age) const
    {
        return {trendsSlot, glossary::trendApp::columnsPerTrend * trend + column, age};
    }

    TestDevice device{addCommApps, addTrendApps};
    const u8 values = device.addApp(AppType::HoldingRegisters);
    const u8 trendsSlot = device.addApp(AppType::Trend);
};

} // namespace qd::test
