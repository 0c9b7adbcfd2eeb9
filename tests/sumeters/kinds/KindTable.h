#pragma once

#include "measurement/RunFixture.h"
#include "measurement/TubeRegisters.h"
#include "sumeters/differential/SuDpMeterRun.h"

#include <optional>
#include <string>
#include <vector>

/// \file
/// What the selectable-units meter runs do alike is one table over the kinds: a row is a kind's fixture with its
/// registers and figures (NozzleRow.h and the others beside this file), and a new kind is a new row. A row has what
/// the suites that list it take; a part that only some kinds have (the values offered, the words or bytes of a
/// descriptor) is checked where the row has it. What only one kind does stays in that kind's own tests.

namespace qd::test::kinds {

using namespace TubeRegister;

constexpr DpSectionRegisters dpSection{};
constexpr AppRegister tapType{31, 1};                  ///< u8, 1 flange, 2 corner, 3 D and D/2
constexpr AppRegister fixedReynolds{32, 10};           ///< f32, of method 10; 0 iterates
constexpr AppRegister rateHighLimit{7, 24};            ///< f32
constexpr AppRegister rateLowLimit{7, 25};             ///< f32
constexpr AppRegister calculationType{82, 7};          ///< u8, a byte of the configuration record
constexpr AppRegister offeredFpvMethods{1, 4};         ///< u16, a mask of the compressibility methods offered
constexpr AppRegister contactOptions{1, 10};           ///< u16, of contact 1
constexpr AppRegister accumulatedVolumeAsStored{7, 6}; ///< f32, units row 18

/// A register and what it reads.
struct Reading {
    AppRegister reg;
    testing::Matcher<double> value;
};

/// As EXPECT_FLOAT_EQ compares: a value of a float register, near a figure written in decimals.
inline testing::Matcher<double> asFloat(float expected)
{
    return testing::ResultOf([](double value) { return static_cast<float>(value); }, testing::FloatEq(expected));
}

/// A write and the codes of the events that it records, oldest first.
struct Logged {
    AppRegister reg;
    double value;
    std::vector<int> codes;
};

/// A setting and the value written to it.
struct Write {
    AppRegister reg;
    double value;
};

/// A field of a record and its value.
template <class T>
struct Field {
    size_t offset;
    T value;
};
using Words = std::vector<Field<u16>>;
/// A float field of a record that shows a register.
using Shown = std::vector<Field<AppRegister>>;

/// A form of the configuration record, by the method that the run measures with: its size, that of the download
/// register and what host software sends back of it, where the row knows them.
struct RecordForm {
    int method;
    std::optional<size_t> recordSize, downloadSize, sentSize;
};

/// A row under test, with what every suite needs of it.
template <class Kind>
class Row : public Kind {
protected:
    std::vector<double> valuesOf(const std::vector<AppRegister>& registers) const
    {
        std::vector<double> values;
        for (const AppRegister reg : registers)
            values.push_back(this->get(reg));
        return values;
    }
};

inline std::string where(AppRegister reg)
{
    return std::to_string(reg.array) + "." + std::to_string(reg.index);
}

/// A typed suite over the rows given: `QD_KIND_SUITE(StartsAs, Nozzle, Wedge);` then `TYPED_TEST(StartsAs, ...)`.
#define QD_KIND_SUITE(suite, ...)                                                                                      \
    template <class Kind>                                                                                              \
    class suite : public Row<Kind> {                                                                                   \
    };                                                                                                                 \
    using suite##Kinds = testing::Types<__VA_ARGS__>;                                                                  \
    TYPED_TEST_SUITE(suite, suite##Kinds, KindName)

struct KindName {
    template <class Kind>
    static std::string GetName(int)
    {
        return Kind::name;
    }
};

} // namespace qd::test::kinds
