/*
 * Drives both ends of a Modbus line, the HTTP request parser and the zip reader with arbitrary
 * bytes. The Modbus targets take framing, register format and a file behind its length from the
 * front of the input, in that order, and receive plays the rest as timed traffic. A change of that
 * order changes what an existing input means. Many results are dropped on purpose, as running the
 * code under the sanitizers is the test; require checks the few properties that can be stated.
 */
#include "comm/modbus/FakeBus.h"
#include "comm/modbus/Responder.h"
#include "comm/modbus/Transaction.h"
#include "fuzz/targets/Targets.h"
#include "kit/Io.h"
#include "kit/Multipart.h"
#include "kit/RequestParser.h"
#include "kit/Url.h"
#include "platform/FileSystem.h"

#include <stdexcept>

namespace qd::fuzz {
namespace {

using namespace modbus;
using test::FakeBus;

constexpr size_t longestPdu = 253;
// The remainder by this number becomes a Framing, so it has to match the count of that type's
// values: byte 7 gives 1.
constexpr unsigned framings = 3;

FakeBus filledBus()
{
    FakeBus bus;
    for (unsigned index = 0; index < 8; ++index) {
        bus.numbers[index] = index;
        // Lengths are 0, 5, 20, 45, 80, 125, 180 and 245, from an empty record to one almost as
        // long as a PDU may be.
        bus.records[index].assign(index * index * 5, 'x');
    }
    return bus;
}

/// The input is a line's traffic: pieces, each behind its length and the milliseconds of silence before it.
template <class OnFrame>
void receive(Input& input, Framing framing, Direction direction, OnFrame onFrame)
{
    Deframer deframer(framing, direction);
    // Time only moves forward, by 0 to 255 ms for each piece. Every round uses up at least one
    // byte, so the loop ends.
    for (u64 now = 0; input;) {
        const u8 length = input.take<u8>();
        now += input.take<u8>();
        // Asked at the new time before the feed, so that a frame ended by the silence comes out
        // before the new bytes can join it.
        while (const auto frame = deframer.next(now))
            onFrame(*frame);
        deframer.feed(input.takeBytes(length), now);
        while (const auto frame = deframer.next(now))
            onFrame(*frame);
    }
}

void parseAllOf(kit::Request& request, std::string_view body)
{
    kit::parseForm(body);
    // Every value is tried as cookies and as a multipart type, whatever the header's name, so an
    // input needs no exact name to get there.
    for (const kit::Field& header : request.headers) {
        kit::parseCookies(header.value);
        kit::MultipartParser parts(header.value, {[](const auto&) {}, [](std::string_view) {}});
        // Two feeds make the parser carry its state across a cut at any place, even inside a
        // boundary.
        parts.feed(body.substr(0, body.size() / 2));
        parts.feed(body.substr(body.size() / 2));
    }
}

} // namespace

/// Framing, register format, a map file behind its length, and then the traffic.
Target modbusSlave()
{
    return [](ConstBytes bytes) {
        Input input(bytes);
        const auto framing = static_cast<Framing>(input.take<u8>() % framings);
        const auto format = input.take<RegisterFormat>();
        FakeBus bus = filledBus();
        std::vector<ModbusMap> maps;
        // A file that does not parse is just left out; the maps added below still give the traffic
        // something to reach.
        if (auto map = parseMapFile(input.takeBytes(input.take<u8>())))
            maps.push_back(*map);
        for (u8 type = 0; type <= static_cast<u8>(MapDataType::Event); ++type)
            maps.push_back(
                {static_cast<MapDataType>(type), static_cast<u16>(16 * type), {bus.record(1), bus.record(7)}});

        // Holds on to locals of this call, which is enough because receive has finished with the
        // slave when it returns.
        const Responder slave{bus, maps, format};
        receive(input, framing, Direction::Requests, [&](const Frame& request) {
            if (const auto reply = slave.answer(request, framing)) {
                require(!reply->pdu.empty() && reply->pdu.size() <= longestPdu, "a reply that no host can take");
                encodeFrame(framing, *reply);
            }
        });
    };
}

/// The same, with a request file.
Target modbusHost()
{
    return [](ConstBytes bytes) {
        Input input(bytes);
        const auto framing = static_cast<Framing>(input.take<u8>() % framings);
        const auto format = input.take<RegisterFormat>();
        FakeBus bus = filledBus();
        const auto request = parseRequestFile(input.takeBytes(input.take<u8>()));
        if (!request)
            return;
        const Transaction transaction(*request, {bus, format});
        // Stands before isValid is asked, so the limit also covers transactions that are not
        // valid.
        require(transaction.pdu().size() <= longestPdu, "a request that no slave can take");
        receive(input, framing, Direction::Replies, [&](const Frame& reply) {
            // Both conditions come before accept, which is therefore never given a reply that the
            // transaction does not recognize.
            if (transaction.isValid() && transaction.isAnsweredBy(reply.pdu))
                transaction.accept(reply.pdu);
        });
    };
}

/// A connection's bytes, through to forms, cookies and multipart bodies.
Target httpRequest()
{
    return [](ConstBytes bytes) {
        constexpr size_t longestHead = 1024;
        constexpr size_t pieceSize = 37;
        // Two tests, because "/a/.." climbs without a slash after the dots.
        if (const auto path = kit::canonicalUrlPath(asText(bytes)))
            require(path->find("/../") == path->npos && !path->ends_with("/.."), "a path that climbs");

        kit::RequestParser parser(longestHead);
        for (Input input(bytes); input && !parser.refusal();) {
            parser.feed(asText(input.takeBytes(pieceSize)));
            // One piece can complete several short requests, so all of them are handled before
            // more is fed. startNext moves the parser past the one just handled.
            while (!parser.refusal() && parser.isComplete()) {
                parseAllOf(parser.request(), parser.body());
                parser.startNext();
            }
        }
    };
}

Target packageZip()
{
    return [](ConstBytes bytes) {
        const auto archive = kit::openZipIo(bytes);
        // Bytes that are no archive give an empty list and pass.
        for (const kit::Entry& entry : archive ? archive->entries() : std::vector<kit::Entry>()) {
            // The name is joined unchanged, so a name with ".." in it has to be dealt with before
            // it appears among the entries.
            require(isWithin("\\Deploy\\" + entry.name, "\\Deploy"), "an entry that leaves the folder");
            archive->readAll(entry.name);
        }
    };
}

} // namespace qd::fuzz
