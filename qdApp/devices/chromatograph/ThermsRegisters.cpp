#include "devices/AnalyserAddresses.h"
#include "devices/chromatograph/ThermsApp.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Time.h"

#include <fmt/core.h>

/// \file
/// The registers of the chromatograph master: the poll cycle runs through them, meter runs read 110 and 117.

namespace qd {
namespace {

using Settings = ThermsSettings;
using History = ThermsHistory;

constexpr u32 recordWords = 44;
constexpr u8 viewArray = 251; ///< of stream 1, then 2 to 4

bool isResult(u32 index)
{
    using namespace ThermsPoll;
    return index == statusResult || index == acknowledgeResult || index == valueResult || index == secondResult ||
           index == extraBlockResult || (index >= codeResult && index < codeResult + 5) ||
           (index >= extraResult && index < extraResult + chromatographStreams);
}

std::string timeText(LocalSeconds time)
{
    const DateRecord d = secondsToDate(time);
    return fmt::format("{:02}/{:02}/{:02} {:02}:{:02}:{:02}", d.month, d.day, d.year % 100, d.hour, d.minute, d.second);
}

} // namespace

struct CthermsApp::Tables {
    using Arrays = std::vector<RegisterArray>;

    static Place<Settings> settings() { return place(&CthermsApp::settings_); }
    static Place<History> history() { return place(&CthermsApp::history_); }

    /// A row of the forwarding records, which refuses those that don't exist.
    static RegisterRow perRecord(std::string name)
    {
        return regs(0, mostForwardRecords, std::move(name)).accepts([](CthermsApp& app, u32 i, u32) {
            return i < app.forwards_.size();
        });
    }
    template <class Get>
    static auto ofRecord(Get get)
    {
        return [get](CthermsApp& app, u32 i) {
            return i < app.forwards_.size() ? std::optional(get(app.forwards_[i])) : std::nullopt;
        };
    }
    /// Writes the field into the record's file too.
    template <class T>
    static auto recordField(T ForwardRecord::*field, u32 offset)
    {
        return [field, offset](CthermsApp& app, u32 i, T value) {
            app.forwards_[i].*field = value;
            app.WriteForwardField(i, offset, bytesOf(value));
        };
    }
    /// A setting whose write of the value that it already holds does nothing.
    template <class T>
    static RegisterRow onChange(u32 index, std::string name, T Settings::*field)
    {
        return reg(index, std::move(name), settings()[field]).skipsSameValue();
    }

    static Arrays Poll();
    static Arrays Analyses();
    static Arrays Setup();
    static Arrays Forwarding();
    static Arrays Map2();
};

// clang-format off
CthermsApp::Tables::Arrays CthermsApp::Tables::Poll()
{
    return {
        registerColumn<u8>(ThermsArray::poll, regs(0, ThermsPoll::count, "Poll trigger, result or flag")
            .reads(&CthermsApp::ReadPoll).writes(&CthermsApp::WritePoll)),
        registerColumn<u16>(ThermsArray::statusWords, regs(0, 60, "Status word as polled", history()[&History::status].each())),
        registerColumn<float>(ThermsArray::values, regs(0, 40, "Value as polled", history()[&History::values].each())),
        registerColumn<u16>(115, regs(0, 28, "Chromatograph status word", history()[&History::chromatographStatus].each())),
        registerColumn<float>(ThermsArray::extraBlock, regs(0, 8, "Extra block of map 1", history()[&History::extraBlock].each())),
        registerColumn<RegText>(114, regs(0, 8, "Chromatograph status").reads(&CthermsApp::StatusText)),
        registerColumn<u16>(120, regs(0, 32, "Component code in use").reads(&CthermsApp::EffectiveCode)),
        registerColumn<u32>(ThermsArray::nextRequest, anyReg("Next request, for a host").reads(&CthermsApp::NextRequest))
            .reportedAs(RegTypeBLOCK),
        registerColumn<u32>(124, regs(0, 9, "Last due time (0, 1, 4 to 8, s) or poll count (2 good, 3 failed)",
            place(&CthermsApp::pollTimes_).each())),
        registerColumn<u16>(126, reg(0, "New analysis waits", settings()[&Settings::newAnalysis])
            .then([](CthermsApp& app) { app.history_.currentStream = app.history_.status[ThermsWord::stream]; })),
    };
}

CthermsApp::Tables::Arrays CthermsApp::Tables::Analyses()
{
    Arrays arrays{
        registerColumn<float>(chromatographMaster.values, regs(0, recordWords, "Analysis of the current stream")
            .reads([](CthermsApp& app, u32 i) { const float* r = app.CurrentRecord(); return r ? r[i] : 0.0f; })
            .writes([](CthermsApp& app, u32 i, float value) {
                float* r = const_cast<float*>(app.CurrentRecord());
                if (r)
                    r[i] = value;
                return r != nullptr;
            })),
        registerColumn<u32>(chromatographMaster.identifiers, regs(0, chromatographStreams, "Analyses counted, of stream 1 to 4",
            place(&CthermsApp::analysisCounts_).each())),
        registerColumn<u32>(108, regs(1, 8, "Analysis time (1 to 4), minutes since (5 to 8)")
            .reads([](CthermsApp& app, u32 i) -> u32 {
                if (i < chromatographStreams)
                    return app.history_.analysisTime[i];
                return (nowSeconds() - app.history_.analysisTime[i - chromatographStreams]) / 60;
            })
            .writes([](CthermsApp& app, u32 i, u32 value) {
                if (i >= chromatographStreams)
                    return false;
                app.history_.analysisTime[i] = value;
                return true;
            })),
        registerColumn<RegText>(112, regs(0, chromatographStreams, "Analysis time of stream 1 to 4").reads(&CthermsApp::AnalysisTimeText)),
    };
    for (u8 k = 0; k < chromatographStreams; ++k) {
        arrays.push_back(registerColumn<float>(ThermsArray::streamRecords + k,
            regs(0, recordWords, fmt::format("Analysis of stream {}", k + 1), history()[&History::records][k].each())));
        arrays.push_back(registerColumn<float>(viewArray + k, regs(0, streamViewSize, fmt::format("Analysis of stream {}, by component", k + 1))
            .reads([k](CthermsApp& app, u32 i) { return streamViewOf(app.history_.records[k])[i]; })));
    }
    return arrays;
}

CthermsApp::Tables::Arrays CthermsApp::Tables::Setup()
{
    const auto setting = [](u32 index, std::string name, u8 Settings::*field) {
        return reg(index, std::move(name), settings()[field]).saves();
    };
    return {
        registerArray<u16>(107, "Streams and records", {
            reg(0, "Streams counted (bit s - 1)", settings()[&Settings::countingMask]).saves(),
            onChange(1, "Forwarding records", &Settings::forwardCount).within(0, mostForwardRecords)
                .then(&CthermsApp::BuildForwardRecords).saves(),
            regs(2, 12, "Extra registers of map 2, 3 a stream", settings()[&Settings::map2Extra].each()).saves(),
        }),
        registerColumn<u16>(118, regs(0, 32, "Component code in place of the polled one", settings()[&Settings::codeOverride].each()).saves()),
        registerArray<u8>(119, "Settings", {
            regs(0, 4, "Source slot of stream 1 to 4", settings()[&Settings::sourceSlot].each()).saves(),
            onChange(4, "Analysis source", &Settings::analysisSource).unit("1 polled, 0 analyser apps")
                .writes(&CthermsApp::SetAnalysisSource).saves(),
            regs(5, 4, "Take the analysis of stream 1 to 4 from the analyser in this slot").writeOnly()
                .writes([](CthermsApp& app, u32 k, u8 slot) { app.PullLocalAnalysis(k, slot); }),
            setting(9, "Chromatograph address", &Settings::deviceAddress),
            setting(10, "Status read", &Settings::statusReadEnabled),
            setting(11, "Extra block read of map 1", &Settings::extraBlockEnabled),
            setting(12, "Value read", &Settings::valueReadEnabled),
            setting(13, "Second value read", &Settings::secondReadEnabled),
            setting(14, "Acknowledge", &Settings::acknowledgeEnabled),
            onChange(15, "Register map", &Settings::registerMap).unit("0, 1 or 2").writes(&CthermsApp::SetRegisterMap).saves(),
            onChange(16, "New analysis by", &Settings::detectByTime).unit("0 word, 1 time stamp")
                .writes(&CthermsApp::SetDetection).saves(),
            regs(17, 4, "Split hexanes-plus by percentages, stream 1 to 4", settings()[&Settings::splitByPercent].each()).saves(),
            setting(21, "Code read of map 2", &Settings::map2CodeReadEnabled),
            setting(22, "Table reads of map 2", &Settings::map2TableReadsEnabled),
            regs(23, 4, "Table read of map 2, stream 1 to 4", settings()[&Settings::map2TableEnabled].each()).saves(),
            onChange(27, "Extra register reads of map 2", &Settings::map2ExtraEnabled)
                .writes(&CthermsApp::EnableMap2Extra).saves(),
        }),
        registerArray<float>(125, "Limits and split", {
            regs(0, 6, "Limit: component high and low, relative density high and low, heating value high and low",
                settings()[&Settings::limits].each()).saves(),
            regs(6, 20, "Hexanes-plus share of heavy component k for stream s, at 4k + s - 1",
                settings()[&Settings::splitPercent].each()).unit("%").saves(),
        }),
        registerColumn<RegText>(127, reg(0, "Port of another app's host", settings()[&Settings::pollPort])
            .writes(&CthermsApp::ChangePollPort).saves()),
    };
}

CthermsApp::Tables::Arrays CthermsApp::Tables::Forwarding()
{
    return {
        registerColumn<u8>(ThermsArray::forwardPending, perRecord("Streams waiting to be sent (bit s - 1)")
            .reads(ofRecord([](const ForwardRecord& r) { return r.pending; })).writes(&CthermsApp::WritePending)),
        registerColumn<u16>(111, perRecord("Streams forwarded (bit s - 1)")
            .reads(ofRecord([](const ForwardRecord& r) { return r.streamMask; }))
            .writes(recordField(&ForwardRecord::streamMask, 0))),
        registerColumn<u8>(ThermsArray::forwardResult, perRecord("Result of the last send")
            .reads(ofRecord([](const ForwardRecord& r) { return r.result; }))
            .writes([](CthermsApp& app, u32 i, u8 result) { app.forwards_[i].result = result; app.CountPollResult(result); })),
        registerColumn<u8>(121, perRecord("Device address")
            .reads(ofRecord([](const ForwardRecord& r) { return r.address; }))
            .writes(recordField(&ForwardRecord::address, 3))),
        registerColumn<u8>(122, perRecord("Enable")
            .reads(ofRecord([](const ForwardRecord& r) { return r.enable; }))
            .writes(recordField(&ForwardRecord::enable, 2))),
    };
}

CthermsApp::Tables::Arrays CthermsApp::Tables::Map2()
{
    Arrays arrays{
        registerColumn<u16>(ThermsArray::map2Codes, regs(0, 16, "Component code word of map 2", history()[&History::map2Codes].each())),
    };
    for (u8 k = 0; k < chromatographStreams; ++k) {
        arrays.push_back(registerColumn<float>(ThermsArray::map2Tables + k,
            regs(0, 20, fmt::format("Table of map 2, stream {}", k + 1), history()[&History::map2Tables][k].each())));
        arrays.push_back(registerColumn<float>(ThermsArray::map2Extra + k,
            regs(0, 3, fmt::format("Extra values of map 2, stream {}", k + 1), history()[&History::map2Extra][k].each())));
    }
    return arrays;
}
// clang-format on

const RegisterMap& CthermsApp::Registers() const
{
    static const RegisterMap map = [this] {
        RegisterMap all = CcommApp::Registers();
        for (const auto table : {Tables::Poll, Tables::Analyses, Tables::Setup, Tables::Forwarding, Tables::Map2})
            all = RegisterMap(all, table());
        return all;
    }();
    return map;
}

std::optional<u8> CthermsApp::ReadPoll(u32 index) const
{
    return index == ThermsPoll::codeTableSelect ? history_.codeTable : poll_[index];
}

bool CthermsApp::WritePoll(u32 index, u8 value)
{
    if (index == ThermsPoll::lastResult)
        return false;
    if (index == ThermsPoll::codeTableSelect)
        history_.codeTable = value;
    else if (isResult(index))
        OnPollResult(index, value);
    else
        poll_[index] = value;
    return true;
}

// The host clears the trigger before it sends: that takes the stream it is about to send off the list.
bool CthermsApp::WritePending(u32 i, u8 value)
{
    ForwardRecord& record = forwards_[i];
    const u32 s = value == 0 ? sendingStream_[i] : history_.currentStream;
    if (s < 1 || s > chromatographStreams)
        record.pending = value == 0 ? 0 : record.pending;
    else if (value == 0)
        record.pending &= static_cast<u8>(~(1u << (s - 1)));
    else
        record.pending |= static_cast<u8>(1u << (s - 1));
    return true;
}

std::optional<std::string> CthermsApp::StatusText(u32 index) const
{
    constexpr std::string_view modes[] = {"", "Hold", "Run", "Single Cycle", "Abort", "Calibrate", "Startup"};
    const u16* status = history_.chromatographStatus;
    if (index == 0)
        return status[17] == 0 ? "Normal" : "Fault";
    if (index <= 4)
        return status[23 + index] == 0 ? "Normal" : "Fault";
    if (index == 5) {
        const u16 mode = history_.status[ThermsWord::mode];
        return std::string(mode < std::size(modes) ? modes[mode] : "");
    }
    return status[5 + index] == 0 ? "Normal" : "Low";
}

std::optional<std::string> CthermsApp::AnalysisTimeText(u32 k) const
{
    return timeText(history_.analysisTime[k]);
}

void CthermsApp::SetRegisterMap(u8 map)
{
    settings_.registerMap = map;
    if (map <= 1) {
        settings_.statusReadEnabled = settings_.valueReadEnabled = settings_.secondReadEnabled = 1;
        settings_.acknowledgeEnabled = 1;
        settings_.extraBlockEnabled = map == 0;
    } else if (map == 2) {
        settings_.map2ExtraEnabled = 0;
        settings_.map2CodeReadEnabled = settings_.map2TableReadsEnabled = 1;
        std::ranges::fill(settings_.map2TableEnabled, 1);
        settings_.detectByTime = 1;
    }
}

void CthermsApp::SetDetection(u8 byTime)
{
    settings_.detectByTime = byTime;
    if (byTime == 1)
        std::ranges::fill(storedStamp_, 0);
    else if (byTime == 0) {
        history_.status[ThermsWord::newAnalysis] = 0;
        poll_[ThermsPoll::acknowledgeTrigger] = 1;
    }
}

void CthermsApp::EnableMap2Extra(u8 enable)
{
    settings_.map2ExtraEnabled = enable;
    std::ranges::fill(settings_.map2Extra, 0);
}

} // namespace qd
