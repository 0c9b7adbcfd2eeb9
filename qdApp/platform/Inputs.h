#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qd {

/// What the board's terminals see: "key = value" lines in board/inputs.ini. The host tells of edits to the file; at the
/// first look in a second of board time after one, it is read again if it has changed. A file reached through a link,
/// or in a board folder that is one, is looked at every second. Answers come from memory. Any thread.
class Inputs {
    struct Value;

public:
    /// A key that a reader asks for often: it is looked up in the file's values once, and again only after they were
    /// read again or one was set. Any thread of one board: the lookup it keeps is guarded by that board's inputs lock.
    /// A copy starts without the lookup.
    class Key {
    public:
        explicit Key(std::string name) : name_(std::move(name)) {}
        Key(const Key& other) : name_(other.name_) {}
        Key& operator=(const Key&) = delete;

        const std::string& name() const { return name_; }

    private:
        friend class Inputs;
        std::string name_;
        mutable const Value* value_ = nullptr;
        mutable std::uint64_t version_ = 0; ///< of the values that `value_` was found in; 0 before the first lookup
    };

    Inputs();
    ~Inputs();

    /// Nothing when the key is missing or its value is not a finite number. "on", "yes", "true" and "up" are 1;
    /// "off", "no", "false" and "down" are 0.
    std::optional<double> number(std::string_view key);
    double number(std::string_view key, double whenMissing) { return number(key).value_or(whenMissing); }
    bool isOn(std::string_view key, bool whenMissing) { return number(key, whenMissing) != 0; }
    std::optional<double> number(const Key& key);
    double number(const Key& key, double whenMissing) { return number(key).value_or(whenMissing); }
    bool isOn(const Key& key, bool whenMissing) { return number(key, whenMissing) != 0; }
    std::optional<std::string> text(std::string_view key);

    /// For tests. Takes effect at once, and goes into the file so that it outlasts a restart.
    void set(std::string_view key, std::string_view value);
    void set(std::string_view key, double value);

private:
    struct Terminals;
    std::unique_ptr<Terminals> terminals_;
};

Inputs& inputs();

} // namespace qd
