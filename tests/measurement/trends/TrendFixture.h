/*
 * Gives trend tests a simulated device with a source app and a trend app, and stands in for the
 * host that talks to them. define() and item() build a definition, fileOf() lays it out as a file,
 * receive() and transfer() carry it through the file transfer registers, and start() brings the
 * trend to a known second. After that, feed() sets the input and advances the clock, and logged()
 * reads the records back. These helpers share the device and the two slots, so their order
 * matters: a feed() before start() is not recorded.
 */
#pragma once

#include "comm/CommApps.h"
#include "measurement/TrendApp.h"
#include "measurement/TrendDefinition.h"
#include "native/Requests.h"
#include "qdCommon/Time.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd::test {

/// A trend app, ten floats of another app to sample, and the means of a host.
struct TrendFixture : testing::Test {
    struct Definition {
        TrendSettings settings;
        std::vector<TrendItemSettings> items;
    };

    TrendFixture()
    {
        // An app added anew needs both writes again before its registers can be fed.
        writeRegU16({values, 255, 255}, 1);
        writeRegU16({values, 255, 0}, 10);
    }

    static TrendSource constant(float value) { return {TrendSource::Kind::Float, std::bit_cast<u32>(value)}; }
    TrendSource input(u32 index = 0) const { return TrendSource::ofRegister({values, 0, index}); }

    // The item's offset is left open here; define() fills it in.
    TrendItemSettings item(TrendStatistic statistic = TrendStatistic::Last,
                           TrendCondition condition = TrendCondition::Always, TrendSource operand = {}) const
    {
        return {input(), TrendType::Float, statistic, condition, operand};
    }

    /// Five records, sampled every second.
    static Definition define(std::vector<TrendItemSettings> items, u32 interval = 1,
                             TrendMode mode = TrendMode::Interval)
    {
        // A record begins with its 4-byte time. Two Float items then lie at 4 and 8 and make a
        // record of 12 bytes.
        u32 size = 4;
        for (TrendItemSettings& one : items) {
            one.offset = size;
            size += trendSize(one.type);
        }
        return {{.recordSize = size,
                 .capacity = 5,
                 .flags = 1,
                 .stateSource = {TrendSource::Kind::S8, static_cast<u32>(mode)},
                 .sampleInterval = 1,
                 .recordInterval = interval,
                 .itemCount = static_cast<u32>(items.size()),
                 .definedRecordSize = size},
                items};
    }

    static std::vector<u8> fileOf(const Definition& definition)
    {
        // A head of 84 bytes, then 67 for each item, whose settings begin 37 bytes in: at 121, 188
        // and so on. The size follows the items actually present, so a test can claim another
        // itemCount in the settings.
        std::vector<u8> file(84 + 67 * definition.items.size());
        store(file, TrendDefinitionFile{{AppType::Trend, 1}, "Casing", definition.settings});
        for (size_t i = 0; i < definition.items.size(); ++i)
            store(file, definition.items[i], 121 + 67 * i);
        return file;
    }

    static TransferResult transfer(u8 app, u32 command, FileTransferContext& context, FileTransferRequest& request)
    {
        FileTransfer call(context, request);
        // 82 says that the request was handled, not that it succeeded; the outcome is in
        // call.result.
        EXPECT_EQ(requestRegister(app, 255, command, call), 82u);
        return call.result;
    }

    /// The definition's file as a host's download brings it into `context`, in two blocks.
    static void receive(FileTransferContext& context, const Definition& definition)
    {
        std::vector<u8> data = fileOf(definition);
        // The file's first 3 bytes end the 25-byte transfer head, so 22 bytes go before them. The
        // cut at 40 falls inside the settings, which makes the download join its blocks.
        data.insert(data.begin(), 25 - 3, 0);
        context.receiveBlock(Bytes(data).first(40), false);
        context.receiveBlock(Bytes(data).subspan(40), true);
    }

    TransferResult download(const Definition& definition, std::string path = "\\Trend\\Well", u8 app = 0)
    {
        FileTransferContext context{.targetPath = std::move(path)};
        receive(context, definition);
        FileTransferRequest request;
        // A default argument cannot name a member, so 0 stands for the fixture's own trend app.
        return transfer(app ? app : slot, FileTransfer::download, context, request);
    }

    /// The trend is loaded, and takes its first sample, in the last second of a minute.
    void start(const Definition& definition)
    {
        // Ending on a full minute makes record intervals such as 2, 3, 4 and 6 count from the
        // first fed sample.
        device.stepUntil([] { return nowSeconds() % 60 == 58; }, 60);
        ASSERT_EQ(download(definition), TransferResult::Done);
        device.step(2);
    }

    void feed(std::initializer_list<float> samples)
    {
        for (const float sample : samples) {
            writeRegFloat({values, 0, 0}, sample);
            device.step();
        }
    }

    /// Of the first trend, oldest first.
    std::vector<float> logged(u32 column = 1)
    {
        std::vector<float> found;
        // Age 0 is skipped as unfinished, and a time of 0 ends the list.
        for (u32 age = 1; regU32({slot, 0, age}) != 0; ++age)
            found.insert(found.begin(), regFloat({slot, column, age}));
        return found;
    }

    // Must stay ahead of the two slots: members are initialised in this order, and both call the
    // device.
    TestDevice device{addCommApps, addTrendApps};
    const u8 values = device.addApp(AppType::HoldingRegisters);
    const u8 slot = device.addApp(AppType::Trend);
};

} // namespace qd::test
