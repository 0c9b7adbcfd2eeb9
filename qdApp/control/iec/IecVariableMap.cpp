#include "control/iec/IecVariableMap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace qd::iec {
namespace {

constexpr size_t headBytes = 64;
constexpr size_t linePiece = 1023;
/// Expansion steps for one map: enough for every position many times over, and a stop for maps that nest without end.
constexpr size_t expansionBudget = 16 * maxVariables;

enum class Kind : s32 { Simple = 0, Array = 1, Structure = 2 };
constexpr s32 elementType = 7;

struct Field {
    std::string name;
    s32 type = 0, offset = 0, value3 = 0;
};

struct TypeRecord {
    s32 kind = 0, size = 0, basicType = 0;
    s32 elementCount = 0, elementType = 0;
    std::vector<std::pair<s32, s32>> dimensions; ///< low and high bounds
    std::vector<Field> fields;
};

/// The values of a line after its name, read as a scanf format would: each in turn until one doesn't match.
class Values {
public:
    explicit Values(std::string_view text) : rest_(text) {}

    bool number(s32& value, int base = 10)
    {
        if (!ok_)
            return false;
        while (!rest_.empty() && std::isspace(static_cast<unsigned char>(rest_.front())))
            rest_.remove_prefix(1);
        bool negative = false;
        if (!rest_.empty() && (rest_.front() == '-' || rest_.front() == '+')) {
            negative = rest_.front() == '-';
            rest_.remove_prefix(1);
        }
        if (base == 16 && rest_.size() > 2 && rest_[0] == '0' && (rest_[1] == 'x' || rest_[1] == 'X'))
            rest_.remove_prefix(2);
        u64 magnitude = 0;
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), magnitude, base);
        if (error == std::errc::invalid_argument)
            return ok_ = false;
        rest_.remove_prefix(static_cast<size_t>(end - rest_.data()));
        const u32 low = static_cast<u32>(magnitude);
        value = static_cast<s32>(negative ? 0u - low : low);
        return true;
    }
    bool unsignedHex(u32& value)
    {
        s32 read = 0;
        if (!number(read, 16))
            return false;
        value = static_cast<u32>(read);
        return true;
    }
    bool character(u8& value)
    {
        if (!ok_ || rest_.empty())
            return ok_ = false;
        value = static_cast<u8>(rest_.front());
        rest_.remove_prefix(1);
        return true;
    }
    bool comma()
    {
        if (!ok_ || rest_.empty() || rest_.front() != ',')
            return ok_ = false;
        rest_.remove_prefix(1);
        return true;
    }

private:
    std::string_view rest_;
    bool ok_ = true;
};

/// The name after the first '=' up to the next ',', and what follows that comma.
std::pair<std::string_view, std::string_view> nameAndValues(std::string_view line)
{
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {};
    line.remove_prefix(equals + 1);
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, comma), line.substr(comma + 1)};
}

void setName(Variable& variable, std::string_view name)
{
    std::memset(variable.name, 0, sizeof variable.name);
    name.substr(0, nameRoom - 1).copy(variable.name, nameRoom - 1);
}

std::string_view baseName(const Variable& variable)
{
    const std::string_view name = variable.nameView();
    return name.substr(0, name.find(' '));
}

class Expander {
public:
    Expander(const std::vector<TypeRecord>& types, std::vector<Variable>& variables)
        : types_(types), variables_(variables)
    {
    }

    void expand(Variable record, u32& counter, int depth)
    {
        if (variables_.size() >= maxVariables || steps_ >= expansionBudget || depth > maxNesting)
            return;
        ++steps_;
        if (record.type < 0 || static_cast<size_t>(record.type) >= types_.size())
            return;
        const TypeRecord& type = types_[static_cast<size_t>(record.type)];
        switch (static_cast<Kind>(type.kind)) {
        case Kind::Simple: return simple(record, type);
        case Kind::Array: return array(record, type, counter, depth);
        case Kind::Structure: return structure(record, type, counter, depth);
        }
    }

private:
    void simple(Variable record, const TypeRecord& type)
    {
        const s64 count = record.size == 0 ? 1 : record.size;
        const s64 size = count * type.size;
        if (count < 0 || size > std::numeric_limits<s32>::max())
            return;
        record.type = type.basicType;
        record.size = static_cast<s32>(size);
        variables_.push_back(record);
    }

    void array(const Variable& passed, const TypeRecord& type, u32& counter, int depth)
    {
        // An array of no elements, or of a negative count, has nothing to share its size among.
        if (type.elementCount <= 0)
            return;
        const std::string base(baseName(passed));
        const s32 elementSize = type.size / type.elementCount;
        std::vector<s32> indexes;
        for (const auto& [low, high] : type.dimensions)
            indexes.push_back(low);
        counter = passed.registerNumber;
        for (s32 e = 0; e < type.elementCount && variables_.size() < maxVariables && steps_ < expansionBudget; ++e) {
            Variable element = passed;
            std::string name = base;
            for (const s32 index : indexes)
                name += '[' + std::to_string(index) + ']';
            if (name.size() < nameRoom)
                setName(element, name);
            advance(indexes, type.dimensions);
            element.size = elementSize;
            element.address = passed.address + static_cast<u32>(e) * static_cast<u32>(elementSize);
            if (counter != 0)
                element.registerNumber = counter++;
            if (type.basicType == elementType) {
                element.type = type.elementType;
                expand(element, counter, depth + 1);
            } else {
                element.type = type.basicType;
                ++steps_;
                variables_.push_back(element);
            }
        }
    }

    /// Like an odometer: the last index turns first.
    static void advance(std::vector<s32>& indexes, const std::vector<std::pair<s32, s32>>& dimensions)
    {
        if (indexes.empty())
            return;
        ++indexes.back();
        for (size_t d = indexes.size(); d-- > 0;) {
            if (indexes[d] <= dimensions[d].second)
                break;
            indexes[d] = dimensions[d].first;
            if (d > 0)
                ++indexes[d - 1];
        }
    }

    void structure(const Variable& passed, const TypeRecord& type, u32 counter, int depth)
    {
        const std::string_view base = baseName(passed);
        for (const Field& field : type.fields) {
            Variable member = passed;
            member.type = field.type;
            member.size = 0;
            member.address = passed.address + static_cast<u32>(field.offset);
            // Every field carries the structure's register number.
            if (passed.registerNumber != 0)
                member.registerNumber = counter;
            if (base.size() + 1 + field.name.size() < nameRoom)
                setName(member, std::string(base) + '.' + field.name);
            u32 own = counter;
            expand(member, own, depth + 1);
        }
    }

    const std::vector<TypeRecord>& types_;
    std::vector<Variable>& variables_;
    size_t steps_ = 0;
};

class Parser {
public:
    Parser() : types_(1) {}

    void line(std::string_view line)
    {
        if (line.starts_with('[')) {
            inVariables_ = line.starts_with("[VARIABLE]");
            inTypes_ = line.starts_with("[TYPE]");
        } else if (inTypes_ && line.starts_with('T')) {
            typeLine(line);
        } else if (inTypes_ && line.starts_with('F')) {
            fieldLine(line);
        } else if (inVariables_ && line.starts_with('V')) {
            variableLine(line);
        }
    }

    VariableMap finish()
    {
        for (const bool withNumber : {true, false}) {
            for (u32 position = 0; position < map_.variables.size(); ++position) {
                const Variable& variable = map_.variables[position];
                if ((variable.registerNumber != 0) == withNumber)
                    file(variable, position);
            }
        }
        return std::move(map_);
    }

private:
    void typeLine(std::string_view line)
    {
        Values values(nameAndValues(line).second);
        TypeRecord type;
        if (values.number(type.kind) && values.comma() && values.number(type.size) && values.comma() &&
            values.number(type.basicType) && values.comma()) {
            if (type.kind == static_cast<s32>(Kind::Array)) {
                s32 dimensions = 0;
                if (values.number(type.elementCount) && values.comma() && values.number(type.elementType) &&
                    values.comma() && values.number(dimensions) && values.comma()) {
                    for (s32 d = 0; d < dimensions; ++d) {
                        s32 low = 0, high = 0;
                        if (!(values.number(low) && values.comma() && values.number(high) && values.comma()))
                            break;
                        type.dimensions.emplace_back(low, high);
                    }
                }
            }
        }
        types_.push_back(std::move(type));
    }

    void fieldLine(std::string_view line)
    {
        TypeRecord& structure = types_.back();
        if (types_.size() < 2 || structure.kind != static_cast<s32>(Kind::Structure))
            return;
        const auto [name, rest] = nameAndValues(line);
        Field field{std::string(name.substr(0, nameRoom))};
        Values values(rest);
        if (values.number(field.type) && values.comma() && values.number(field.offset) && values.comma())
            values.number(field.value3);
        structure.fields.push_back(std::move(field));
    }

    void variableLine(std::string_view line)
    {
        const auto [name, rest] = nameAndValues(line);
        Variable variable{};
        setName(variable, name.substr(0, nameRoom - 1));
        Values values(rest);
        s32 registerNumber = 0;
        (void)(values.number(variable.value1) && values.comma() && values.unsignedHex(variable.address) &&
               values.comma() && values.number(variable.value3) && values.comma() &&
               values.number(registerNumber, 16) && values.comma() && values.number(variable.value5) &&
               values.comma() && values.number(variable.type) && values.comma() && values.character(variable.char7) &&
               values.comma() && values.character(variable.char8) && values.comma() &&
               values.character(variable.char9) && values.comma() && values.number(variable.size) && values.comma() &&
               values.character(variable.char11));
        variable.registerNumber = static_cast<u32>(registerNumber);
        u32 counter = variable.registerNumber;
        Expander(types_, map_.variables).expand(variable, counter, 0);
    }

    void file(const Variable& variable, u32 position)
    {
        const std::optional<size_t> list = listOfType(variable.type);
        if (!list)
            return;
        const std::string_view name = variable.nameView();
        const bool isConstant = variable.type == 1 && (name == "TRUE" || name == "FALSE");
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front())) || isConstant)
            map_.other[*list].append(position);
        else
            map_.named[*list].fileNamed(position, variable.registerNumber);
    }

    std::vector<TypeRecord> types_; ///< number 0 is the empty record
    VariableMap map_;
    bool inTypes_ = false, inVariables_ = false;
};

} // namespace

std::string_view Variable::nameView() const
{
    return {name, strnlen(name, sizeof name)};
}

std::optional<size_t> listOfType(s32 basicType)
{
    const auto found = std::find(basicTypes.begin(), basicTypes.end(), basicType);
    if (found == basicTypes.end())
        return std::nullopt;
    return static_cast<size_t>(found - basicTypes.begin());
}

std::optional<u32> IndexList::positionAt(u32 element) const
{
    if (element == 0 || element >= elements_.size() || elements_[element] == freeElement)
        return std::nullopt;
    return elements_[element];
}

void IndexList::fileNamed(u32 position, u32 registerNumber)
{
    ++elements_[0];
    const u32 wanted = registerNumber & 0xFFF;
    if (wanted != 0) {
        if (elements_.size() <= wanted)
            elements_.resize(wanted + 1, freeElement);
        if (elements_[wanted] == freeElement) {
            elements_[wanted] = position;
            return;
        }
    }
    const auto free = std::find(elements_.begin() + 1, elements_.end(), freeElement);
    if (free != elements_.end())
        *free = position;
    else
        elements_.push_back(position);
}

void IndexList::append(u32 position)
{
    ++elements_[0];
    elements_.push_back(position);
}

VariableMap parseVariableMap(std::string_view text)
{
    Parser parser;
    if (text.size() <= headBytes)
        return parser.finish();
    text.remove_prefix(headBytes);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        do {
            parser.line(line.substr(0, linePiece));
            line.remove_prefix(std::min(line.size(), linePiece));
        } while (!line.empty());
    }
    return parser.finish();
}

} // namespace qd::iec
