#include "AllApps.h"
#include "comm/CommApp.h"
#include "comm/DeviceBus.h"
#include "comm/modbus/Transaction.h"
#include "devices/chromatograph/AnalysisAssembly.h"
#include "devices/chromatograph/ThermsApp.h"
#include "devices/coriolis/CoriolisRegisters.h"
#include "devices/pump/PumpRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "fuzz/targets/Targets.h"
#include "support/TestDevice.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace qd::fuzz {
namespace {

using namespace modbus;

/// A device with apps that poll their devices through a Modbus host, and that host, played here in place of the
/// protocol thread: every request that an app hands out is answered from the input, as a device on the line would
/// answer it, and its status goes back to the app.
class PolledApps {
public:
    PolledApps()
    {
        constexpr int unusedPorts = 65000;
        device_.options().portOffset = unusedPorts;
        device_.restart();
    }

    /// The slot of the new app, which hands out its requests through register `requestArray`.0.
    u8 add(AppType type, u8 requestArray)
    {
        const u8 slot = device_.addApp(type);
        sources_[slot] = {slot, requestArray, 0};
        device_.step(2);
        return slot;
    }

    /// Up to `most` requests of the app, with a second passing whenever the input asks for one.
    void serve(u8 slot, Input& input, unsigned most = 64)
    {
        for (unsigned served = 0; input && served < most; ++served) {
            const auto app = getAppAs<CcommApp>(slot);
            const auto request = app ? app->TakeRequest(readRegisterAsPointer(sources_.at(slot))) : std::nullopt;
            if (request && isDue(*request))
                bus_.writeNumber(request->status, ValueKind::UInt16, answer(*request, input));
            if (!request || input.take<u8>() % 4 == 0)
                device_.step();
        }
    }

private:
    bool isDue(const PollRequest& request)
    {
        if (request.triggerKind != TriggerKind::Register)
            return request.triggerKind != TriggerKind::Never;
        const bool triggered = bus_.readNumber(request.trigger, ValueKind::Bit).value_or(0) != 0;
        if (triggered)
            bus_.writeNumber(request.trigger, ValueKind::Bit, 0);
        return triggered;
    }

    /// Most replies have the shape that the request asks for, so that their values get through; the others are any
    /// bytes at all, and an exception or silence now and then.
    u8 answer(const PollRequest& request, Input& input)
    {
        const Transaction transaction(request, ValueCodec(bus_, input.take<RegisterFormat>()));
        if (!transaction.isValid())
            return PollStatus::cannotSend;
        const Pdu& question = transaction.pdu();
        Pdu reply;
        switch (input.take<u8>() % 8) {
        case 0: return PollStatus::noReply;
        case 1: {
            const ConstBytes bytes = input.takeBytes(input.take<u8>());
            reply.assign(bytes.begin(), bytes.end());
            break;
        }
        case 2: reply = {static_cast<u8>(question[0] | exceptionFlag), input.take<u8>()}; break;
        default: reply = shapedReply(transaction, input);
        }
        return transaction.isAnsweredBy(reply) ? transaction.accept(reply) : PollStatus::noReply;
    }

    /// A register's value is two bytes, or four where the format keeps a 32-bit value in one register: the size that
    /// the transaction takes is the one given.
    static Pdu shapedReply(const Transaction& transaction, Input& input)
    {
        const Pdu& question = transaction.pdu();
        const auto function = static_cast<Function>(question[0]);
        const size_t quantity = question.size() >= 5 ? size_t{question[3]} << 8 | question[4] : 0;
        std::vector<size_t> sizes;
        switch (function) {
        case Function::ReadCoils:
        case Function::ReadDiscreteInputs: sizes = {(quantity + 7) / 8}; break;
        case Function::ReadHoldingRegisters:
        case Function::ReadInputRegisters: sizes = {2 * quantity, 4 * quantity}; break;
        default:
            return {question.begin(),
                    question.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(5, question.size()))};
        }
        const auto withSize = [&](size_t bytes) {
            Pdu reply{question[0], static_cast<u8>(bytes)};
            reply.resize(2 + bytes);
            return reply;
        };
        const auto fits = std::ranges::find_if(
            sizes, [&](size_t bytes) { return bytes <= mostBytesRead && transaction.isAnsweredBy(withSize(bytes)); });
        Pdu reply = withSize(fits == sizes.end() ? sizes.front() : *fits);
        const ConstBytes data = input.takeBytes(reply.size() - 2);
        std::ranges::copy(data, reply.begin() + 2);
        return reply;
    }

    test::TestDevice device_{addAllApps, [](AppCatalog& catalog) {
                                 for (const AppType type : {AppType::System, AppType::Communications})
                                     catalog.makers.erase(type);
                             }};
    DeviceBus bus_;
    std::map<u8, RegAddr> sources_;
};

bool allFinite(std::span<const float> values)
{
    return std::ranges::all_of(values, [](float value) { return std::isfinite(value); });
}

} // namespace

/// A pump drive of any type, which answers whatever it is asked.
Target pumpReplies()
{
    const auto apps = std::make_shared<PolledApps>();
    return [apps, slot = apps->add(AppType::Pump, PumpArray::nextRequest)](ConstBytes bytes) {
        Input input(bytes);
        writeRegU8(PumpRegister::driveType.in(slot), input.take<u8>());
        writeRegU8(PumpRegister::controlMode.in(slot), input.take<u8>() % 4);
        apps->serve(slot, input);
        for (u16 item = 0; item < 100; ++item)
            if (const auto value = readRegisterAs<float>({slot, PumpArray::floats, item}))
                require(std::isfinite(*value), "a drive value that is not finite");
    };
}

/// A chromatograph on a serial line, or over TCP, announcing analyses and giving their values; and the values of an
/// analysis on their own, as any analyser could report them.
Target analysisBlocks()
{
    const auto apps = std::make_shared<PolledApps>();
    const u8 master = apps->add(AppType::ThermsMaster, ThermsArray::nextRequest);
    const u8 client = apps->add(AppType::KroClient, ThermsArray::nextRequest);
    return [apps, master, client](ConstBytes bytes) {
        Input input(bytes);
        const u8 choice = input.take<u8>();
        if (choice % 3 == 2) {
            std::array<u16, chroma::polledCodeCount> codes{};
            std::array<float, chroma::polledValueCount> values{};
            for (u16& code : codes)
                code = input.take<u16>();
            for (float& value : values)
                value = input.take<float>();
            chroma::HeavyEndSplit split{.byPercent = (choice & 4) != 0};
            for (float& share : split.percent)
                share = input.take<float>();
            LiveAnalysisRecord record = chroma::mapComponents(codes, values, split);
            const auto violations = chroma::completeAndCheck(record, {});
            for (const chroma::LimitViolation& violation : violations)
                chroma::violationLine(violation);
            chroma::splitHeavyEnd(input.take<u8>(), record);
            return;
        }
        const u8 slot = choice % 3 == 0 ? master : client;
        constexpr u8 streamsCounted = 107; // an array, whose first word has bit s - 1 for stream s
        writeRegU16({slot, streamsCounted, 0}, input.take<u8>() % 16);
        apps->serve(slot, input);
        // The records that meter runs take must be made of numbers.
        for (u8 stream = 0; stream < 4; ++stream) {
            LiveAnalysisRecord record{};
            const u8 array = ThermsArray::streamRecords + stream;
            for (u16 word = 0; word < record.size(); ++word)
                record[word] = readRegisterAs<float>({slot, array, word}).value_or(0);
            require(allFinite(record), "an analysis that is not made of numbers");
        }
    };
}

/// Coriolis meters, asked for their rates and, on command, every parameter.
Target coriolisReplies()
{
    const auto apps = std::make_shared<PolledApps>();
    return [apps, slot = apps->add(AppType::CoriolisInterface, CoriolisArray::nextRequest)](ConstBytes bytes) {
        Input input(bytes);
        writeRegU16(CoriolisRegister::deviceCount.in(slot), 1 + input.take<u8>() % 3);
        writeRegU8(CoriolisRegister::scanEnabled.in(slot), 1);
        if (input.take<u8>() % 2 == 0)
            writeRegU16({slot, CoriolisArray::deviceWords, 10}, 1); // read every parameter
        apps->serve(slot, input);
        // What the meter runs take: the rate, its two directions as read and as shown, the density and the rate
        // that stands in on errors. A calibration parameter is shown as the meter gives it.
        for (const u16 item : {0, 1, 2, 7, 38, 43, 44})
            if (const auto value = readRegisterAs<float>({slot, CoriolisArray::deviceValues, item});
                value && !std::isfinite(*value))
                throw std::logic_error("a meter value that is not finite, item " + std::to_string(item));
    };
}

} // namespace qd::fuzz
