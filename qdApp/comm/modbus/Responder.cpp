#include "comm/modbus/Responder.h"

#include <algorithm>

namespace qd::modbus {
namespace {

/// On TCP the connection has already chosen the device, and many clients say so with this station, or with 0.
constexpr u8 thisTcpDevice = 255;

/// Coils and registers are numbered apart. Event maps lie in both, since hosts acknowledge with either.
enum class Space : u8 { Coils, Registers };

/// The part of one map that a request covers.
struct Stretch {
    const ModbusMap* map;
    size_t valueBytes;     ///< on the wire
    size_t valueRegisters; ///< that one entry takes
    size_t first;          ///< register, counted from the map's start
    size_t count;

    ValueKind kind() const { return static_cast<ValueKind>(map->dataType); }
    bool holdsRecords() const { return map->dataType >= MapDataType::Archive; }
    bool isWholeValues() const { return first % valueRegisters == 0 && count % valueRegisters == 0; }
    size_t bytes() const { return count * valueBytes / valueRegisters; }
    std::span<const RegAddr> entries() const
    {
        const size_t begin = first / valueRegisters;
        return std::span(map->entries).subspan(begin, (first + count - 1) / valueRegisters + 1 - begin);
    }
};

/// One request being served. Each step appends to the reply or gives the exception.
class Service {
public:
    Service(const Responder& slave, ConstBytes request, Pdu& reply)
        : slave_(slave), codec_(slave.bus, slave.format), request_(request), reply_(reply)
    {
    }

    Exception readBits();
    Exception readRegisters();
    Exception writeBit();
    Exception writeRegister();
    Exception writeBits();
    Exception writeRegisters();

private:
    size_t number() const { return wordAt(request_, at::address) + slave_.format.numberOffset(); }
    size_t quantity() const { return wordAt(request_, at::quantity); }
    std::optional<Stretch> stretchAt(Space space, size_t number, size_t count) const;
    std::vector<Stretch> cover(Space space, size_t count) const;
    std::optional<ConstBytes> writtenData() const;

    Exception readRecord(const Stretch& stretch);
    bool readStretch(const Stretch& stretch);
    Exception storeRegisters(size_t count, ConstBytes data);
    Exception storeBit(RegAddr target, bool on);
    Exception echo(size_t bytes);

    const Responder& slave_;
    ValueCodec codec_;
    ConstBytes request_;
    Pdu& reply_;
};

std::optional<Stretch> Service::stretchAt(Space space, size_t number, size_t count) const
{
    for (const ModbusMap& map : slave_.maps) {
        const bool inSpace =
            map.dataType == MapDataType::Event || (map.dataType == MapDataType::Bit) == (space == Space::Coils);
        if (!inSpace || number < map.firstRegister || map.entries.empty())
            continue;
        Stretch stretch{&map, sizeof(u16), 1, number - map.firstRegister, 0};
        if (!stretch.holdsRecords()) {
            stretch.valueBytes = codec_.wireSize(stretch.kind(), map.entries.front());
            stretch.valueRegisters = slave_.format.registersFor(stretch.valueBytes);
        }
        const size_t mapped = map.entries.size() * stretch.valueRegisters;
        if (stretch.valueBytes != 0 && stretch.first < mapped) {
            stretch.count = std::min(count, mapped - stretch.first);
            return stretch;
        }
    }
    return std::nullopt;
}

/// The value maps, one after the other, behind `count` registers from the request's address; none when there is a hole.
std::vector<Stretch> Service::cover(Space space, size_t count) const
{
    std::vector<Stretch> stretches;
    for (size_t done = 0; done < count; done += stretches.back().count) {
        const auto stretch = stretchAt(space, number() + done, count - done);
        if (!stretch || stretch->holdsRecords())
            return {};
        stretches.push_back(*stretch);
    }
    return stretches;
}

Exception Service::readBits()
{
    if (request_.size() != shortPdu || quantity() == 0 || bytesForBits(quantity()) > mostBytesRead)
        return Exception::IllegalValue;
    reply_.push_back(static_cast<u8>(bytesForBits(quantity())));
    size_t done = 0;
    std::vector<u32> bits;
    for (const Stretch& stretch : cover(Space::Coils, quantity())) {
        bits.resize(stretch.entries().size());
        if (!slave_.bus.readNumbers(stretch.entries(), ValueKind::Bit, bits))
            return Exception::IllegalAddress;
        for (const u32 bit : bits)
            appendBit(reply_, done++, bit != 0);
    }
    return done == 0 ? Exception::IllegalAddress : Exception::None;
}

Exception Service::readRegisters()
{
    if (request_.size() != shortPdu)
        return Exception::IllegalValue;
    if (const auto first = stretchAt(Space::Registers, number(), 1); first && first->holdsRecords())
        return readRecord(*first);
    if (quantity() == 0 || quantity() * sizeof(u16) > mostBytesRead)
        return Exception::IllegalValue;

    const auto stretches = cover(Space::Registers, quantity());
    size_t bytes = 0;
    for (const Stretch& stretch : stretches)
        bytes += stretch.bytes();
    if (bytes > mostBytesRead)
        return Exception::IllegalValue;
    reply_.push_back(static_cast<u8>(bytes));
    const bool read = !stretches.empty() && std::ranges::all_of(stretches, [this](auto& s) { return readStretch(s); });
    return read ? Exception::None : Exception::IllegalAddress;
}

// A read may begin or end in the middle of a value.
bool Service::readStretch(const Stretch& stretch)
{
    const size_t start = reply_.size();
    const auto sources = stretch.entries();
    if (!codec_.append(reply_, stretch.kind(), sources) || reply_.size() != start + sources.size() * stretch.valueBytes)
        return false;
    const auto begin = reply_.begin() + static_cast<std::ptrdiff_t>(start);
    reply_.erase(begin, begin + static_cast<std::ptrdiff_t>(stretch.first % stretch.valueRegisters * sizeof(u16)));
    reply_.resize(start + stretch.bytes());
    return true;
}

Exception Service::readRecord(const Stretch& stretch)
{
    const RegAddr source = stretch.entries().front();
    const bool isArchive = stretch.map->dataType == MapDataType::Archive;
    size_t elementSize = 0;
    std::vector<u8> record;
    const auto read = [&] {
        elementSize = slave_.bus.element(source).size;
        record.resize(std::max(elementSize, mostBytesRead));
        record.resize(slave_.bus.readBytes(source, record));
    };
    if (isArchive)
        slave_.readArchiveRecord(static_cast<u16>(quantity()), read);
    else
        read();
    // No events are an answer; no archive record is not.
    if (record.empty() && (isArchive || elementSize == 0))
        return Exception::IllegalAddress;
    if (record.size() > mostBytesRead)
        return Exception::DeviceFailure;
    reply_.push_back(static_cast<u8>(record.size()));
    reply_.insert(reply_.end(), record.rbegin(), record.rend());
    return Exception::None;
}

Exception Service::writeBit()
{
    if (request_.size() != shortPdu)
        return Exception::IllegalValue;
    const auto stretch = stretchAt(Space::Coils, number(), 1);
    const u16 value = wordAt(request_, at::singleValue);
    if (value != coilOn && value != 0 && !(stretch && stretch->holdsRecords()))
        return Exception::IllegalValue;
    return stretch ? storeBit(stretch->entries().front(), request_[at::singleValue] != 0) : Exception::IllegalAddress;
}

Exception Service::writeRegister()
{
    if (request_.size() < shortPdu)
        return Exception::IllegalValue;
    const auto stretch = stretchAt(Space::Registers, number(), 1);
    if (stretch && stretch->map->dataType == MapDataType::Event)
        return storeBit(stretch->entries().front(), request_[at::singleValue] != 0);
    const Exception result = storeRegisters(1, request_.subspan(at::singleValue));
    return result == Exception::None ? echo(request_.size()) : result;
}

Exception Service::writeBits()
{
    const auto data = writtenData();
    if (!data || data->size() != bytesForBits(quantity()))
        return Exception::IllegalValue;
    size_t done = 0;
    for (const Stretch& stretch : cover(Space::Coils, quantity())) {
        for (const RegAddr target : stretch.entries()) {
            if (!slave_.bus.writeNumber(target, ValueKind::Bit, bitAt(*data, done++)))
                return Exception::IllegalAddress;
        }
    }
    return done == 0 ? Exception::IllegalAddress : echo(shortPdu);
}

Exception Service::writeRegisters()
{
    const auto data = writtenData();
    if (!data || data->size() < quantity() * sizeof(u16))
        return Exception::IllegalValue;
    const Exception result = storeRegisters(quantity(), *data);
    return result == Exception::None ? echo(shortPdu) : result;
}

std::optional<ConstBytes> Service::writtenData() const
{
    if (request_.size() <= at::writtenData || quantity() == 0)
        return std::nullopt;
    const ConstBytes data = request_.subspan(at::writtenData);
    if (data.size() != request_[at::writtenByteCount] || data.size() > mostBytesWritten)
        return std::nullopt;
    return data;
}

// Nothing is stored before the whole request is known to fit the maps, and never half a value.
Exception Service::storeRegisters(size_t count, ConstBytes data)
{
    const auto stretches = cover(Space::Registers, count);
    if (stretches.empty() || !std::ranges::all_of(stretches, &Stretch::isWholeValues))
        return Exception::IllegalAddress;
    size_t bytes = 0;
    for (const Stretch& stretch : stretches)
        bytes += stretch.bytes();
    if (bytes != data.size())
        return Exception::IllegalValue;

    for (const Stretch& stretch : stretches) {
        for (const RegAddr target : stretch.entries()) {
            if (codec_.wireSize(stretch.kind(), target) != stretch.valueBytes ||
                !codec_.store(data.first(stretch.valueBytes), stretch.kind(), target))
                return Exception::IllegalAddress;
            data = data.subspan(stretch.valueBytes);
        }
    }
    return Exception::None;
}

Exception Service::storeBit(RegAddr target, bool on)
{
    return slave_.bus.writeNumber(target, ValueKind::Bit, on) ? echo(request_.size()) : Exception::IllegalAddress;
}

Exception Service::echo(size_t bytes)
{
    reply_.assign(request_.begin(), request_.begin() + static_cast<std::ptrdiff_t>(bytes));
    return Exception::None;
}

struct ServedFunction {
    Function function;
    Exception (Service::*serve)();
    bool writes = false;
};

constexpr ServedFunction servedFunctions[] = {
    {Function::ReadCoils, &Service::readBits},
    {Function::ReadDiscreteInputs, &Service::readBits},
    {Function::ReadHoldingRegisters, &Service::readRegisters},
    {Function::ReadInputRegisters, &Service::readRegisters},
    {Function::WriteCoil, &Service::writeBit, true},
    {Function::WriteRegister, &Service::writeRegister, true},
    {Function::WriteCoils, &Service::writeBits, true},
    {Function::WriteRegisters, &Service::writeRegisters, true},
};

const ServedFunction* findServed(u8 code)
{
    const auto* served = std::ranges::find(servedFunctions, Function{code}, &ServedFunction::function);
    return served == std::end(servedFunctions) ? nullptr : served;
}

} // namespace

std::optional<Frame> Responder::answer(const Frame& request, Framing framing) const
{
    const bool toAll = request.station == broadcastStation;
    if (toAll && framing != Framing::Tcp) {
        if (const auto* served = findServed(request.pdu[0]); served && served->writes)
            answer(request.pdu);
        return std::nullopt;
    }
    const bool forUs =
        request.station == station || (framing == Framing::Tcp && (toAll || request.station == thisTcpDevice));
    // An exception is a reply, never a request.
    if (!forUs || (request.pdu[0] & exceptionFlag))
        return std::nullopt;
    return Frame{request.transaction, request.station, answer(request.pdu)};
}

Pdu Responder::answer(ConstBytes request) const
{
    Pdu reply;
    reply.reserve(longestPdu);
    reply.push_back(request[0]);
    Service service(*this, request, reply);
    const auto* served = findServed(request[0]);
    Exception exception = Exception::IllegalFunction;
    if (served && served->writes) {
        // A write is answered once it is kept, and a failure to keep it is the device's.
        if (!bus.keepWrites([&] { exception = (service.*served->serve)(); }) && exception == Exception::None)
            exception = Exception::DeviceFailure;
    } else if (served)
        exception = (service.*served->serve)();
    if (exception != Exception::None)
        reply = {static_cast<u8>(request[0] | exceptionFlag), static_cast<u8>(exception)};
    return reply;
}

} // namespace qd::modbus
