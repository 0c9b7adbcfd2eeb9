/*
 * Holds the registry in memory as keys with named values, and rewrites the whole of registry.ini
 * when one changes. The constructor fills the map from that file, or from the factory content if
 * there is none to read. `encoded` and `decoded` turn values into the file's text and back, with
 * quotes telling a text from a number.
 */
#include "platform/Registry.h"

#include "platform/Board.h"
#include "platform/BoardFiles.h"
#include "platform/LetterCase.h"

#include <charconv>
#include <fmt/format.h>
#include <mutex>
#include <variant>

namespace qd {
namespace {

constexpr std::string_view fileName = "registry.ini";

/// What the operating system's image holds on a new board.
constexpr std::string_view factoryContent = R"(
[\Comm\CS89001\Parms\TcpIp]
IpAddress = "169.254.0.11"
Subnetmask = "255.255.0.0"
[\Ident]
Name = "Quendaris"
OS Part_Rev = "2610401-001"
)";

using Value = std::variant<u32, std::string>;

// "\Ident\" and "Ident" thus name one key; backslashes in the middle stay.
std::string_view bareKey(std::string_view key)
{
    while (key.starts_with('\\'))
        key.remove_prefix(1);
    while (key.ends_with('\\'))
        key.remove_suffix(1);
    return key;
}

/// Texts come from hosts, so whatever could start a line of its own is written as "%0A".
std::string encoded(const Value& value)
{
    if (const u32* number = std::get_if<u32>(&value))
        return std::to_string(*number);
    std::string quoted = "\"";
    for (const char c : std::get<std::string>(value)) {
        // The percent sign is encoded as well, or the text "%41" would come back as "A". A quote
        // needs no code, since `decoded` strips only the outermost pair.
        if (c < ' ' || c > '~' || c == '%')
            quoted += fmt::format("%{:02X}", static_cast<u8>(c));
        else
            quoted += c;
    }
    return quoted + '"';
}

Value decoded(std::string_view field)
{
    // The length check keeps a lone quote from counting as both ends. A field that is no number
    // reads as 0.
    if (field.size() < 2 || !field.starts_with('"') || !field.ends_with('"')) {
        u32 number = 0;
        std::from_chars(field.begin(), field.end(), number);
        return number;
    }
    field = field.substr(1, field.size() - 2);
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        u8 code = field[i];
        // Needs two characters after the sign: "%0A" becomes the one byte 10, while a trailing
        // "%0" stays as it is.
        if (code == '%' && i + 2 < field.size()) {
            std::from_chars(&field[i + 1], &field[i + 1] + 2, code, 16);
            i += 2;
        }
        text += static_cast<char>(code);
    }
    return text;
}

} // namespace

struct Registry::Hive {
    std::mutex mutex;
    std::map<std::string, std::map<std::string, Value, LessIgnoreCase>, LessIgnoreCase> keys;
    // False while the file lags behind the map because the last write failed.
    bool saved = true;

    template <class T>
    std::optional<T> find(std::string_view key, std::string_view name)
    {
        const std::scoped_lock lock(mutex);
        const auto values = keys.find(bareKey(key));
        if (values == keys.end())
            return std::nullopt;
        const auto value = values->second.find(name);
        if (value == values->second.end() || !std::holds_alternative<T>(value->second))
            return std::nullopt;
        // Returns a copy, as another thread may change the value once the lock is gone.
        return std::get<T>(value->second);
    }

    bool set(std::string_view key, std::string_view name, const Value& value)
    {
        const std::scoped_lock lock(mutex);
        // An existing value is left alone here, so that the next line can compare it with the new
        // one.
        const auto [entry, added] = keys[std::string(bareKey(key))].try_emplace(std::string(name), value);
        // Setting an equal value costs no write, unless the last one failed: then any set tries
        // again, and brings the earlier changes along.
        if (added || entry->second != value || !saved) {
            entry->second = value;
            // Written under the lock, so that an older content cannot overwrite a newer one.
            saved = writeBoardFile(fileName, content(), BoardFileKind::Durable);
        }
        return saved;
    }

    // The caller holds the mutex. The leading backslash that `bareKey` removed is put back.
    std::string content() const
    {
        std::string text;
        for (const auto& [key, values] : keys) {
            text += fmt::format("{}[\\{}]\n", text.empty() ? "" : "\n", key);
            for (const auto& [name, value] : values)
                text += fmt::format("{} = {}\n", name, encoded(value));
        }
        return text;
    }
};

Registry::Registry() : hive_(std::make_unique<Hive>())
{
    const std::string content = readBoardFile(fileName).value_or(std::string(factoryContent));
    // No lock is needed, as no other thread can reach the hive yet. When a name is repeated within
    // a key, the last entry wins.
    for (const IniEntry& entry : parseIni(content))
        hive_->keys[std::string(bareKey(entry.section))][std::string(entry.name)] = decoded(entry.value);
}

Registry::~Registry() = default;

std::optional<u32> Registry::number(std::string_view key, std::string_view name) const
{
    return hive_->find<u32>(key, name);
}

std::optional<std::string> Registry::text(std::string_view key, std::string_view name) const
{
    return hive_->find<std::string>(key, name);
}

bool Registry::setNumber(std::string_view key, std::string_view name, u32 value)
{
    return hive_->set(key, name, value);
}

bool Registry::setText(std::string_view key, std::string_view name, std::string_view value)
{
    return hive_->set(key, name, std::string(value));
}

Registry& registry()
{
    return board().part<Registry>();
}

} // namespace qd
