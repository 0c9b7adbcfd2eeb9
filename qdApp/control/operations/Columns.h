/*
 * Builds the register arrays through which a host reaches one family of operations, with the
 * operation's number as the index into each array. The object holds only a pointer to the family
 * member of the app and its kind; the lambdas copy that pointer and look the operation up anew at
 * each access. Record fields are saved after a write, results come from an evaluator, and access
 * to a state record also restarts the access monitor.
 */
#pragma once

#include "control/operations/AccessMonitor.h"
#include "control/operations/OperApp.h"
#include "framework/RegisterTable.h"

#include <fmt/core.h>

namespace qd::operations {

/// Declares the arrays of one family. Each is a column, whose index is the operation's number.
template <class Record, class State>
class Columns {
public:
    Columns(Family<Record, State> CoperApp::*family, FamilyKind kind) : family_(family), kind_(kind) {}

    Place<Record> record() const
    {
        // The lookup gives null for a number without an operation.
        return place([family = family_](CoperApp& app, u32 number) {
            const auto operation = (app.*family).find(number);
            return operation ? &operation->record : nullptr;
        });
    }

    /// A field of the record, which a write saves at once.
    template <class T>
    RegisterRow row(std::string_view name, const Place<T>& field) const
    {
        return anyReg(title(name), field).then([family = family_, field](CoperApp& app, u32 number) {
            // Works on a copy of the field, so that the mask below shapes what is passed to save;
            // of a trigger, only the mode bits go there.
            T value = load<T>({field.location.find(app, number), sizeof(T)});
            if constexpr (std::is_same_v<T, Trigger>)
                value.word &= Trigger::modeBits;
            (app.*family).save(number, field.location.offset, bytesOf(value));
        });
    }
    template <class T>
    RegisterRow row(std::string_view name, T Record::*field) const
    {
        return row(name, record()[field]);
    }

    template <class T>
    RegisterArray field(u32 array, std::string_view name, const Place<T>& at, std::string unit = {}) const
    {
        return registerColumn<T>(array, row(name, at).unit(std::move(unit)));
    }
    template <class T>
    RegisterArray field(u32 array, std::string_view name, T Record::*member, std::string unit = {}) const
    {
        return field(array, name, record()[member], std::move(unit));
    }

    template <class T>
    RegisterArray result(u32 array, std::optional<T> (CoperApp::*evaluate)(u32)) const
    {
        return registerColumn<T>(array, anyReg(title("result")).reads(evaluate));
    }

    RegisterArray description(u32 array, std::string_view standIn = "Operation") const
    {
        const auto read = [family = family_, standIn](CoperApp& app, u32 number, Bytes to) -> size_t {
            if (number >= (app.*family).size())
                return 0;
            if (const RegText text = (app.*family).description(number); !text.empty())
                return store(to, text);
            const std::string text = fmt::format(" {} {}", standIn, number);
            // The terminating zero is copied but not counted: " Operation 3" copies 13 bytes and
            // returns 12. A copy of nothing returns 0.
            return copyBytes(to, bytesOfText({text.c_str(), text.size() + 1})) == 0 ? 0 : text.size();
        };
        const auto write = [family = family_](CoperApp& app, u32 number, ConstBytes from) -> size_t {
            if (number >= (app.*family).size())
                return 0;
            (app.*family).describe(number, textIn(from));
            return sizeof(RegText);
        };
        return registerColumn<RegText>(array, anyReg(title("description")).readsBytes(read).writesBytes(write));
    }

    RegisterArray state(u32 array) const
    {
        const auto access = [family = family_](CoperApp& app, u32 number) -> Bytes {
            const auto operation = (app.*family).find(number);
            if (!operation)
                return {};
            // Reads and writes both come through here, so a host that merely polls a state record
            // keeps its forces alive. A number without an operation returns earlier and does not
            // restart the time-out.
            accessMonitor().StartAccessMonitor();
            return writableBytesOf(operation->state).first(stateSize<State>);
        };
        const auto read = [access](CoperApp& app, u32 number, Bytes to) { return copyBytes(to, access(app, number)); };
        const auto write = [access](CoperApp& app, u32 number, ConstBytes from) {
            // A write shorter than the state record is refused whole, before the monitor is
            // touched; bytes beyond the record's size are ignored.
            return from.size() < stateSize<State> ? 0 : copyBytes(access(app, number), from.first(stateSize<State>));
        };
        const std::string name = title("state record");
        return {array, name, RegTypeRECORD, stateSize<State>, {anyReg(name).readsBytes(read).writesBytes(write)}};
    }

private:
    std::string title(std::string_view name) const { return fmt::format("{}: {}", factsOf(kind_).name, name); }

    Family<Record, State> CoperApp::*family_;
    FamilyKind kind_;
};

} // namespace qd::operations
