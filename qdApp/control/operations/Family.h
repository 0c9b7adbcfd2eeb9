#pragma once

#include "control/operations/States.h"
#include "framework/BaseApp.h"
#include "qdCommon/Time.h"

namespace qd::operations {

/// In the order of their counts in "Operate.cfg".
// clang-format off
enum class FamilyKind : u8 {
    Period, Math, Bit, Compare, Array, Select, Lag, Lead, Dead, Ramp, Pulse, Limit, Scale, Pid, Play, Latch
};
// clang-format on
constexpr u32 familyCount = 16;

struct FamilyFacts {
    std::string_view name; ///< of its file too
    u8 number;             ///< in the file's header
    u8 countRegister;
};
const FamilyFacts& factsOf(FamilyKind kind);

struct [[gnu::packed]] FamilyFileHeader {
    AppType type;
    u16 version; ///< the app's, with the family's number in the high byte
    u8 spare;
};
static_assert(sizeof(FamilyFileHeader) == 4);

/// The numbered operations of one kind, and their file: a header, then each operation's record and its description,
/// which is kept nowhere else. Guarded by the app's lock.
class OperationTable {
public:
    virtual ~OperationTable() = default;

    FamilyKind kind() const { return kind_; }
    virtual u32 size() const = 0;
    /// Makes `count` operations without any state. The first `kept` are those of the file, which is brought to match.
    virtual void build(u32 kept, u32 count) = 0;
    virtual void releaseForces() = 0;

    /// Writes part of a record in place. When that fails the value lives in memory only.
    void save(u32 number, u32 offset, ConstBytes bytes) const;
    RegText description(u32 number) const;
    void describe(u32 number, const RegText& text) const { save(number, descriptionAt_, bytesOf(text)); }

protected:
    OperationTable(const CqdBaseApp& app, FamilyKind kind, u32 recordSize, u32 descriptionAt)
        : app_(app), kind_(kind), recordSize_(recordSize), descriptionAt_(descriptionAt)
    {
    }

    /// The file's new content, in which the records that were not kept are `blank`.
    std::vector<u8> resizeFile(u32 kept, u32 count, ConstBytes blank) const;
    u32 offsetOf(u32 number) const { return sizeof(FamilyFileHeader) + number * (recordSize_ + sizeof(RegText)); }

private:
    std::string path() const;

    const CqdBaseApp& app_;
    FamilyKind kind_;
    u32 recordSize_;
    u32 descriptionAt_;
};

template <class Record, class State>
class Family final : public OperationTable {
public:
    struct Operation {
        Record record;
        State state;
    };

    Family(const CqdBaseApp& app, FamilyKind kind, u32 descriptionAt = sizeof(Record))
        : OperationTable(app, kind, sizeof(Record), descriptionAt)
    {
    }

    /// Null when there is none. Whoever lets go of the app's lock keeps this: the family may be rebuilt meanwhile.
    std::shared_ptr<Operation> find(u32 number) const { return number < size() ? operations_[number] : nullptr; }

    u32 size() const override { return operations_.size(); }

    void build(u32 kept, u32 count) override
    {
        const std::vector<u8> file = resizeFile(kept, count, bytesOf(Record{}));
        operations_.clear();
        for (u32 number = 0; number < count; ++number) {
            operations_.push_back(std::make_shared<Operation>());
            start(operations_.back()->record = load<Record>(file, offsetOf(number)));
        }
    }

    void releaseForces() override
    {
        if constexpr (requires(State state) { state.forced; })
            for (const auto& operation : operations_)
                operation->state.forced = {};
    }

private:
    /// Operations that step with the time start now, from zero.
    static void start([[maybe_unused]] Record& record)
    {
        if constexpr (requires { record.lastStep; }) {
            record.lastStep = nowSeconds();
            record.output = 0;
        }
        if constexpr (requires { record.lastInput; })
            record.lastInput = 0;
    }

    std::vector<std::shared_ptr<Operation>> operations_;
};

} // namespace qd::operations
