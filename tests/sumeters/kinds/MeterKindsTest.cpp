#include "framework/AppTable.h"
#include "framework/CfgHeaders.h"
#include "measurement/MeterResults.h"
#include "qdCommon/Files.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/cone/ConeFixture.h"
#include "sumeters/coriolis/SuCoriolisFixture.h"
#include "sumeters/nist14/Nist14Fixture.h"
#include "sumeters/nist14/Nist14Registers.h"
#include "sumeters/nozzle/SuNozzleFixture.h"
#include "sumeters/orifice/SuOrificeFixture.h"
#include "sumeters/wedge/SuWedgeFixture.h"
#include "units/UnitsRegisters.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// What the selectable-units meter runs do alike, one table over the kinds: a row is a kind's fixture with its
// registers and figures, and a new kind is a new row. What only one kind does stays in that kind's own tests.

namespace qd::test {
namespace {

using namespace TubeRegister;
using testing::IsEmpty;

constexpr DpSectionRegisters dpSection{};
constexpr AppRegister tapType{31, 1};                  ///< u8, 1 flange, 2 corner, 3 D and D/2
constexpr AppRegister fixedReynolds{32, 10};           ///< f32, of method 10; 0 iterates
constexpr AppRegister rateHighLimit{7, 24};            ///< f32
constexpr AppRegister rateLowLimit{7, 25};             ///< f32
constexpr AppRegister calculationType{82, 7};          ///< u8, a byte of the configuration record
constexpr AppRegister offeredFpvMethods{1, 4};         ///< u16, a mask of the compressibility methods offered
constexpr AppRegister contactOptions{1, 10};           ///< u16, of contact 1
constexpr AppRegister accumulatedVolumeAsStored{7, 6}; ///< f32, units row 18

namespace nozzle {
constexpr AppRegister volumeAtBase{31, 3};             ///< u8, 1 base, 0 flowing conditions
constexpr AppRegister waterOrSteam{31, 4};             ///< u8
constexpr AppRegister fixedWaterDensity{31, 5};        ///< u8
constexpr AppRegister fixedWaterDensityOnError{31, 6}; ///< u8
constexpr AppRegister waterViscosity{31, 7};           ///< u8, calculated
} // namespace nozzle

namespace wedge {
constexpr AppRegister tableLength{31, 3};         ///< u8, 0 to 16
constexpr AppRegister findMethod{31, 4};          ///< u8, 0 fixed, 1 mean of the table, 2 by Reynolds number
constexpr AppRegister volumeAccumulation{31, 5};  ///< u8
constexpr AppRegister firstPointReynolds{32, 24}; ///< f32, even rows Reynolds numbers, odd rows their KD2
constexpr AppRegister fixedKd2{32, 56};           ///< f32
constexpr AppRegister heightRatio{32, 57};        ///< f32, H/D
constexpr AppRegister periodKd2{32, 58};          ///< f32, of the last period
} // namespace wedge

/// A register and what it reads.
struct Reading {
    AppRegister reg;
    testing::Matcher<double> value;
};

/// As EXPECT_FLOAT_EQ compares: a value of a float register, near a figure written in decimals.
testing::Matcher<double> asFloat(float expected)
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

// The rows. A row has what the suites that list it take, in the order of the suites below; a part that only some
// kinds have (the values offered, the words or bytes of a descriptor) is checked where the row has it.

struct Nozzle : SuNozzle {
    static constexpr const char* name = "Nozzle";
    static constexpr AppType type = AppType::NozzleRun;
    static constexpr const char* files = "SUNOZZLE.";

    static std::vector<Reading> defaults()
    {
        return {{calcMethod, 2},
                {tapType, 1},
                {DpRegister::orificeReferenceTemperature, 68},
                {DpRegister::pipeReferenceTemperature, 68},
                {nozzle::volumeAtBase, 1},
                {nozzle::waterOrSteam, 0},
                {unitSystem, 2},
                {unitVariant, 2}};
    }
    // The nozzle's own calculation type 6, methods 2 and 10, unit system 2, compressibility 9, 11 and 12.
    static constexpr std::array<double, 5> offered{64, 0x0404, 4, 4, 0x1A00};
    static constexpr u8 newCalculationType = 6;

    void prepareToLog() {}
    static std::vector<Logged> logged()
    {
        return {{dpSection.heatingValueByMass, 1, {197}},
                {tapType, 2, {190}},
                {nozzle::volumeAtBase, 0, {675}},
                {nozzle::waterOrSteam, 1, {676}},
                {nozzle::fixedWaterDensity, 1, {677}},
                {nozzle::fixedWaterDensityOnError, 1, {678}},
                {nozzle::waterViscosity, 1, {679}},
                {DpRegister::orificeReferenceTemperature, 70, {114}},
                {DpRegister::pipeReferenceTemperature, 72, {113}},
                {dpSection.firstErrorLimit, 900, {644}},
                {dpSection.firstErrorLimit.next(1), 10, {645}},
                {dpSection.firstErrorLimit.next(2), 300, {648}},
                {dpSection.firstErrorLimit.next(3), -20, {649}},
                {dpSection.dpHighErrorLimit, 300, {646}},
                {dpSection.dpLowErrorLimit, 1, {647}}};
    }
    static std::vector<Write> unlogged() { return {{fixedReynolds, 1e6}}; }
    static std::vector<Write> refused() { return {{DpRegister::orificeReferenceTemperature, -5}}; }

    void prepareRecord() {}
    static std::vector<u8> sentBack(ConstBytes record) { return downloadFrom(record, record.size()); }
    std::vector<double> recordSettings() const
    {
        return {get(rateHighLimit), get(rateLowLimit), get(nozzle::volumeAtBase), get(nozzle::waterOrSteam),
                get(DpRegister::orificeReferenceTemperature)};
    }

    static std::vector<Write> recordedSettings()
    {
        return {{nozzle::volumeAtBase, 0},
                {nozzle::waterOrSteam, 1},
                {nozzle::fixedWaterDensityOnError, 1},
                {nozzle::waterViscosity, 1},
                {DpRegister::orificeReferenceTemperature, 70},
                {dpSection.dpHighErrorLimit, 250}};
    }
    static std::vector<RecordForm> recordForms() { return {{2, {}, {}, {}}, {10, {}, {}, {}}}; }
    void selectMethod(int method)
    {
        set(calcMethod, method);
        if (method == 10)
            set(tapType, 2);
    }
    static std::vector<u8> sentBack(ConstBytes record, int method)
    {
        auto sent = downloadFrom(record, record.size());
        sent[3] = static_cast<u8>(method);
        if (method == 10) // the length that the record puts before the taps
            sent.erase(sent.begin() + 257, sent.begin() + 259);
        return sent;
    }
    static std::vector<AppRegister> untouched() { return {}; }
    void prepareRestart() {}
    static std::vector<Write> restartSettings()
    {
        return {{calcMethod, 10},
                {tapType, 3},
                {nozzle::volumeAtBase, 0},
                {nozzle::waterOrSteam, 1},
                {nozzle::fixedWaterDensity, 1},
                {nozzle::fixedWaterDensityOnError, 1},
                {nozzle::waterViscosity, 1},
                {DpRegister::orificeReferenceTemperature, 70},
                {DpRegister::pipeReferenceTemperature, 72},
                {UnitsRegister::code.next(SuRow::length), 0},
                {DpRegister::pipeDiameter, 102.25},
                {DpRegister::orificeDiameter, 50.75}};
    }
    static constexpr u32 secondsBeforeRestart = 120;
    static std::vector<Reading> followingSettings() { return {}; }
    static std::vector<AppRegister> keptResults() { return {}; }

    void expectSetUp(int method)
    {
        EXPECT_EQ(get(DpRegister::orificeReferenceTemperature), 70);
        if (method == 2) { // only a nozzle's record says how it takes water
            EXPECT_EQ(get(nozzle::volumeAtBase), 0);
            EXPECT_EQ(get(nozzle::waterOrSteam), 1);
            EXPECT_EQ(get(nozzle::waterViscosity), 1);
        }
    }
};

struct Wedge : SuWedge {
    static constexpr const char* name = "Wedge";
    static constexpr AppType type = AppType::WedgeRun;
    static constexpr const char* files = "SUWGAS.";

    static std::vector<Reading> defaults()
    {
        return {{calcMethod, 12},
                {wedge::findMethod, 0},
                {wedge::tableLength, 0},
                {wedge::fixedKd2, asFloat(3.56f)},
                {wedge::heightRatio, asFloat(0.5f)},
                {DpRegister::orificeReferenceTemperature, asFloat(68)},
                {DpRegister::pipeReferenceTemperature, asFloat(68)},
                {unitSystem, 0},
                {unitVariant, 0}};
    }
    // Calculation type 0, method 2, unit system 2, compressibility 0 to 3, 11 and 12.
    static constexpr std::array<double, 5> offered{1, 4, 4, 4, 0x180F};
    static constexpr u8 newCalculationType = 5;

    void prepareToLog() {}
    static std::vector<Logged> logged()
    {
        return {{wedge::heightRatio, 0.4, {595}},
                {wedge::tableLength, 2, {501}},
                {wedge::firstPointReynolds.next(2), 5e5, {519}},
                {wedge::firstPointReynolds.next(3), 3.4, {503}},
                {wedge::fixedKd2, 3.6, {599}},
                {wedge::findMethod, 1, {598}},
                {wedge::volumeAccumulation, 0, {597}},
                {DpRegister::pipeDiameter, 3.5, {62}}};
    }
    /// The fixed KD2 that it has already.
    static std::vector<Write> unlogged() { return {{wedge::fixedKd2, 3.6}}; }
    static std::vector<Write> refused() { return {}; }

    void prepareRecord() { setTable(); }
    static std::vector<u8> sentBack(ConstBytes record) { return wedgeDownloadFrom(record); }
    std::vector<double> recordSettings() const
    {
        return {get(rateHighLimit), get(rateLowLimit), get(wedge::fixedKd2), get(wedge::heightRatio),
                get(wedge::firstPointReynolds.next(4))};
    }

    static std::vector<Write> recordedSettings()
    {
        return {{wedge::findMethod, 2},
                {wedge::heightRatio, 0.4},
                {DpRegister::orificeReferenceTemperature, 70},
                {rateHighLimit, 777.7},
                {rateLowLimit, 0.3}};
    }
    static std::vector<RecordForm> recordForms() { return {{12, 628, 567, 437}}; }
    void selectMethod(int) {}
    static std::vector<u8> sentBack(ConstBytes record, int) { return wedgeDownloadFrom(record); }
    static std::vector<AppRegister> untouched() { return {}; }
    void expectSetUp(int) {}

    void prepareRestart() { setTable(); }
    static std::vector<Write> restartSettings()
    {
        return {{wedge::findMethod, 1},
                {DpRegister::pipeDiameter, 3.5},
                {tapType, 2},
                {DpRegister::orificeReferenceTemperature, 70},
                {DpRegister::pipeReferenceTemperature, 72}};
    }
    static constexpr u32 secondsBeforeRestart = 130;
    /// The segment's height, which follows the pipe and H/D.
    static std::vector<Reading> followingSettings() { return {{DpRegister::orificeDiameter, asFloat(1.75f)}}; }
    static std::vector<AppRegister> keptResults() { return {wedge::periodKd2}; }

    void prepareTable() { setTable(); }
    /// Behind the common part and the coefficient block's head.
    static std::vector<u8> sentWithTwentyPoints(ConstBytes record)
    {
        auto sent = wedgeDownloadFrom(record);
        constexpr size_t pointCount = 297 + 10;
        sent[pointCount] = 20;
        return sent;
    }
    static constexpr u32 tableDownloadAnswer = 1;
    static constexpr AppRegister pointCount = wedge::tableLength;
    /// The settings behind the table, and the last point of the three.
    static std::vector<Reading> afterTableDownload()
    {
        return {{wedge::fixedKd2, asFloat(3.56f)},
                {wedge::heightRatio, asFloat(0.5f)},
                {wedge::firstPointReynolds.next(5), asFloat(3.58f)}};
    }

    void prepareDescriptor() { set(UnitsRegister::code.next(SuRow::periodMass), UnitCode::kg); }
    static constexpr size_t descriptorSize = 509;
    static Words descriptorWords()
    {
        return {{1, 9},        {3, 1},        {5, 2},    {7, 1},    {9, 1},
                {11, 1},       {79, 509},     {81, 257}, {83, 628}, {119, 64},
                {121, 64},     {123, 64},     {125, 64}, {127, 64}, {129, 51},
                {131, 310},    {133, 2},      {135, 20}, {137, 20}, {167, 662},
                {172, 0x4000}, {174, 0x4000}, {181, 5},  {183, 5},  {187, 64 | 1 << 8}};
    }
};

struct Orifice : SuOrifice {
    static constexpr const char* name = "Orifice";

    void prepareToLog() {}
    static std::vector<Logged> logged()
    {
        return {{dpSection.heatingValueByMass, 3, {197}},
                {tapType, 3, {190}},
                {DpRegister::orificeReferenceTemperature, 3, {114}},
                {DpRegister::pipeReferenceTemperature, 3, {113}},
                {dpSection.firstErrorLimit, 3, {644}},
                {dpSection.firstErrorLimit.next(1), 3, {645}},
                {dpSection.firstErrorLimit.next(2), 3, {648}},
                {dpSection.firstErrorLimit.next(3), 3, {649}},
                {dpSection.dpHighErrorLimit, 3, {646}},
                {dpSection.dpLowErrorLimit, 3, {647}}};
    }
    static std::vector<Write> unlogged() { return {{fixedReynolds, 1e5}}; }
    static std::vector<Write> refused() { return {{DpRegister::orificeReferenceTemperature, -1}}; }

    void prepareRecord() {}
    static std::vector<Write> recordedSettings()
    {
        return {{DpRegister::orificeDiameter, 1.125},
                {rateHighLimit, 777.7},
                {rateLowLimit, 0.3},
                {dpSection.heatingValueByMass, 1},
                {tapType, 3},
                {DpRegister::orificeReferenceTemperature, 70},
                {DpRegister::pipeReferenceTemperature, 72},
                {dpSection.firstErrorLimit.next(3), -20},
                {dpSection.dpHighErrorLimit, 250},
                {dpSection.fixedDpOnError, 1},
                {fixedTemperatureOnError, 1},
                {composition.next(6), 4},
                {contactOptions, 0x0A41},
                {options1992, 0x18}};
    }
    static std::vector<RecordForm> recordForms()
    {
        return {{2, 488, 427, 297}, {9, 488, 427, 297}, {10, 503, 442, 310}};
    }
    void selectMethod(int method) { set(calcMethod, method); }
    static std::vector<u8> sentBack(ConstBytes record, int method)
    {
        auto sent = downloadFrom(record, record.size() - 130);
        sent[3] = static_cast<u8>(method);
        if (method == 10)
            sent.erase(sent.begin() + 257, sent.begin() + 259);
        return sent;
    }
    void prepareDescriptor()
    {
        set(dpSection.heatingValueByMass, 1);
        set(calcMethod, 9);
        device.step(2);
    }
    static constexpr size_t descriptorSize = 509;
    static std::vector<Field<u8>> descriptorBytes()
    {
        return {{1, 9},    {3, 1},    {5, 2},     {18, 137}, {19, 0x60}, {22, 0x48}, {79, 253},
                {81, 253}, {83, 232}, {84, 1},    {117, 2},  {119, 51},  {121, 57},  {123, 0},
                {127, 51}, {129, 47}, {131, 170}, {137, 20}, {187, 64},  {196, 1}};
    }

    void prepareLive() { prepareDescriptor(); }
    static constexpr size_t liveSize = 253;
    static Shown liveFields()
    {
        return {{3, {7, 27}},    {51, {7, 33}},  {162, {7, 19}}, {170, {7, 6}},   {198, {7, 41}}, {202, {7, 42}},
                {206, {32, 20}}, {210, {32, 8}}, {222, {32, 9}}, {234, {32, 19}}, {242, {7, 50}}, {246, {3, 16}}};
    }
    /// The method group.
    static std::vector<Field<u8>> liveBytes() { return {{252, 2}}; }
    static std::vector<AppRegister> liveNotZero() { return {}; }

    /// The high limit of the static pressure, which the record does not carry, stays.
    static std::vector<AppRegister> untouched() { return {pressureHighLimit}; }
    void expectSetUp(int) {}
};

/// The NIST14 gas and liquid runs have one layout, which their formats tell apart.
Words nist14DescriptorWords()
{
    return {{81, 262}, {83, 491}, {131, 173}};
}

struct Nist14Gas : Nist14Run {
    static constexpr const char* name = "Nist14Gas";

    static std::vector<Reading> defaults()
    {
        return {{calcMethod, 16},
                {Nist14Register::column, 2},
                {orificeExpansion, asFloat(9.25f)},
                {pipeExpansion, asFloat(6.2f)},
                {fpvMethod, 15},
                {calcPeriod, 5},
                {offeredFpvMethods, 0x8000}};
    }

    void prepareToLog() { set(Nist14Register::propertyOptions, 2); }
    static std::vector<Logged> logged()
    {
        return {{Nist14Register::propertyOptions, 1, {664, 665}}, {Nist14Register::column, 1, {663}}};
    }
    static std::vector<Write> unlogged() { return {}; }
    static std::vector<Write> refused() { return {}; }

    void prepareDescriptor() {}
    static constexpr size_t descriptorSize = 509;
    static Words descriptorWords() { return nist14DescriptorWords(); }
};

/// With Faux, and a heating value of its own from a gas of 96.5 % methane.
struct ConeWithFaux : Cone {
    static constexpr const char* name = "Cone";

    void prepareLive()
    {
        set(AppRegister{7, 76}, 14.5);
        set(composition.next(5), 96.5); // methane
        set(DpRegister::faux, 0.999);
        set(staticFactors, 0x30); // with Faux
        device.step(5);
    }
    static constexpr size_t liveSize = 253;
    static Shown liveFields()
    {
        return {{3, {7, 51}},   {7, {7, 50}},    {11, {7, 54}},  {15, {7, 5}},   {19, {7, 45}},  {23, {7, 64}},
                {27, {7, 60}},  {31, {7, 32}},   {35, {7, 56}},  {39, {7, 12}},  {51, {7, 67}},  {58, {7, 126}},
                {62, {7, 80}},  {66, {10, 0}},   {86, {10, 5}},  {150, {7, 74}}, {154, {7, 77}}, {158, {7, 75}},
                {162, {7, 19}}, {166, {7, 123}}, {170, {7, 6}},  {178, {7, 49}}, {182, {7, 61}}, {186, {7, 57}},
                {190, {7, 58}}, {194, {7, 28}},  {198, {7, 66}}, {202, {7, 63}}, {206, {7, 33}}, {210, {7, 68}},
                {222, {7, 71}}, {230, {7, 28}},  {234, {7, 29}}, {238, {7, 30}}, {242, {7, 31}}, {246, {7, 76}}};
    }
    static std::vector<Field<u8>> liveBytes() { return {{250, 0}, {251, 0}}; }
    /// Fields that would match a register that reads 0 whatever the record held.
    static std::vector<AppRegister> liveNotZero() { return {{10, 5}, {7, 76}}; }
};

/// With a three-point table, its rates shown in cubic metres.
struct ConeWithTable : ConeRecords {
    static constexpr const char* name = "ConeWithTable";

    void prepareTable() {}
    /// Sixteen of them with a Reynolds number of a million times their place.
    static std::vector<u8> sentWithTwentyPoints(ConstBytes record)
    {
        auto sent = coneDownloadFrom(record, false);
        constexpr size_t cone = 257;
        sent[cone + 2] = 20;
        for (u32 i = 0; i < 16; ++i)
            store(std::span(sent).subspan(cone + 4 + 8 * i, 4), 1e6f * static_cast<float>(i + 1));
        return sent;
    }
    static constexpr u32 tableDownloadAnswer = 428;
    static constexpr AppRegister pointCount = coneRun::pointCount;
    static std::vector<Reading> afterTableDownload() { return {{{7, 111}, asFloat(16e6f)}}; }

    void prepareDescriptor() {}
    static constexpr size_t descriptorSize = 509;
    static Words descriptorWords()
    {
        return {{1, 9},        {3, 1},        {5, 2},    {7, 1},    {9, 1},    {11, 1},    {79, 509},
                {81, 253},     {83, 618},     {119, 48}, {121, 63}, {123, 0},  {125, 48},  {127, 48},
                {129, 47},     {131, 300},    {133, 2},  {135, 20}, {137, 20}, {167, 662}, {169, 0},
                {172, 0x4000}, {174, 0x4000}, {177, 0},  {181, 5},  {183, 5},  {185, 0}};
    }
};

struct Coriolis : SuCoriolis {
    static constexpr const char* name = "Coriolis";

    void prepareDescriptor() {}
    static constexpr size_t descriptorSize = 509;
    static Words descriptorWords() { return {{81, 415}, {83, 465}, {129, 221}, {131, 193}, {135, 40}, {137, 32}}; }
};

struct Nist14LiquidRun : Nist14Liquid {
    static constexpr const char* name = "Nist14Liquid";

    void prepareDescriptor() {}
    static constexpr size_t descriptorSize = 509;
    static Words descriptorWords() { return nist14DescriptorWords(); }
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

std::string where(AppRegister reg)
{
    return std::to_string(reg.array) + "." + std::to_string(reg.index);
}

struct KindName {
    template <class Kind>
    static std::string GetName(int)
    {
        return Kind::name;
    }
};

template <class Kind>
class StartsAs : public Row<Kind> {
};
using StartsAsKinds = testing::Types<Nozzle, Wedge, Nist14Gas>;
TYPED_TEST_SUITE(StartsAs, StartsAsKinds, KindName);

TYPED_TEST(StartsAs, TheDefaultsOfItsKind)
{
    for (const auto& [reg, value] : TypeParam::defaults())
        EXPECT_THAT(this->get(reg), value) << where(reg);
    if constexpr (requires { TypeParam::offered; }) {
        EXPECT_EQ(this->offeredValues(), TypeParam::offered);
        EXPECT_EQ(this->bytesAt(calculationType.array)[calculationType.index], TypeParam::newCalculationType)
            << "the calculation type";
    }
}

template <class Kind>
class LogsItsSettings : public Row<Kind> {
};
using LogsItsSettingsKinds = testing::Types<Nozzle, Wedge, Orifice, Nist14Gas>;
TYPED_TEST_SUITE(LogsItsSettings, LogsItsSettingsKinds, KindName);

/// Each under its code, with the value that it had and the one written; a write that changes no setting, or that is
/// refused, under none.
TYPED_TEST(LogsItsSettings, UnderTheirCodes)
{
    this->prepareToLog();
    for (const auto& [reg, value, codes] : TypeParam::logged()) {
        SCOPED_TRACE(testing::Message() << where(reg) << " = " << value);
        const double old = this->get(reg);
        EXPECT_EQ(this->eventsOf([&] { this->set(reg, value); }), codes);
        if (codes.size() != 1)
            continue;
        const auto number = [&](EventValue logged) {
            return reg.array == 31 ? logged.as<u8>() : static_cast<double>(logged.as<float>());
        };
        EXPECT_EQ(number(this->event().oldValue), old);
        EXPECT_EQ(number(this->event().newValue), static_cast<double>(static_cast<float>(value)));
    }
    for (const auto& [reg, value] : TypeParam::unlogged())
        EXPECT_THAT(this->eventsOf([&] { this->set(reg, value); }), IsEmpty()) << where(reg);
    for (const auto& [reg, value] : TypeParam::refused()) {
        const double before = this->get(reg);
        EXPECT_THAT(this->eventsOf([&] { EXPECT_EQ(writeRegDouble(this->at(reg), value), 0u); }), IsEmpty());
        EXPECT_EQ(this->get(reg), before) << where(reg);
    }
}

template <class Kind>
class OfADifferential : public Row<Kind> {
};
using OfADifferentialKinds = testing::Types<Nozzle, Wedge>;
TYPED_TEST_SUITE(OfADifferential, OfADifferentialKinds, KindName);

TYPED_TEST(OfADifferential, TheDayShowsItsRange)
{
    const DailyStatistics dp = this->differentialOfANewDay();
    EXPECT_EQ(dp.min, 100);
    EXPECT_EQ(dp.max, 120);
}

/// Its settings, what follows from them, its configuration record and its results; the accumulated volume runs on.
TYPED_TEST(OfADifferential, KeepsSettingsAndTotalsOverARestart)
{
    this->prepareRestart();
    for (const auto& [reg, value] : TypeParam::restartSettings())
        this->set(reg, value);
    this->device.step(TypeParam::secondsBeforeRestart);
    const auto record = this->bytesAt(TubeArray::Configuration);
    const auto results = this->valuesOf(TypeParam::keptResults());
    const double accumulated = this->get(accumulatedVolumeAsStored);

    this->device.restart();
    this->awaitMeasurement();
    for (const auto& [reg, value] : TypeParam::restartSettings())
        EXPECT_EQ(this->get(reg), value) << where(reg);
    for (const auto& [reg, value] : TypeParam::followingSettings())
        EXPECT_THAT(this->get(reg), value) << where(reg);
    EXPECT_EQ(this->bytesAt(TubeArray::Configuration), record);
    EXPECT_EQ(this->valuesOf(TypeParam::keptResults()), results);
    EXPECT_GE(this->get(accumulatedVolumeAsStored), accumulated);
}

TYPED_TEST(OfADifferential, ARecordOfRatesInCubicMetresGoesBackUnchanged)
{
    using UnitsRegister::code;
    this->set(code.next(SuRow::rate), UnitCode::cubicMetre);
    this->set(code.next(SuRow::shownRate), UnitCode::cubicMetre);
    this->set(AppRegister{UnitsArray::prefixOn, SuRow::shownRate}, 0);
    this->set(AppRegister{UnitsArray::timeBaseCode, SuRow::shownRate}, 3);
    this->set(rateHighLimit, 1234.5);
    this->set(rateLowLimit, 12.5);
    this->prepareRecord();
    const auto record = this->bytesAt(TubeArray::Configuration);
    const auto before = this->recordSettings();

    EXPECT_EQ(this->download(TypeParam::sentBack(record)), 1u);
    EXPECT_EQ(this->bytesAt(TubeArray::Configuration), record);
    EXPECT_EQ(this->recordSettings(), before);
    EXPECT_FLOAT_EQ(this->get(rateHighLimit), 1234.5f);
}

/// Of its first version, under the head of its own type.
TYPED_TEST(OfADifferential, FilesItsOwnLayout)
{
    this->device.step(2);
    const std::string files = getApp(this->slot)->AppDir() + "\\" + TypeParam::files;
    this->device.shutDown();
    for (const char* extension : {"CFG", "DAT", "VOL"}) {
        const auto head = fileReadAll(files + extension);
        ASSERT_TRUE(head && head->size() > sizeof(CfgHeader3)) << extension;
        EXPECT_EQ(load<CfgHeader3>(*head).type, TypeParam::type) << extension;
        EXPECT_EQ(load<CfgHeader3>(*head).version, 1) << extension;
    }
}

template <class Kind>
class ItsConfigurationRecord : public Row<Kind> {
};
using ItsConfigurationRecordKinds = testing::Types<Nozzle, Wedge, Orifice>;
TYPED_TEST_SUITE(ItsConfigurationRecord, ItsConfigurationRecordKinds, KindName);

/// Sent back, it changes nothing and records no event; sent to a new run of the kind, that run's record is the same.
TYPED_TEST(ItsConfigurationRecord, ComesBackUnchangedAndSetsUpAnotherRun)
{
    for (const auto& [reg, value] : TypeParam::recordedSettings())
        this->set(reg, value);
    this->prepareRecord();
    const u8 original = this->slot;
    const AppType type = getApp(original)->GetType();
    for (const auto& form : TypeParam::recordForms()) {
        SCOPED_TRACE(form.method);
        this->slot = original;
        this->selectMethod(form.method);
        const auto record = this->bytesAt(TubeArray::Configuration);
        if (form.recordSize) {
            ASSERT_EQ(record.size(), *form.recordSize);
            EXPECT_EQ(getRegisterSize(this->slot, TubeArray::ConfigDownload), *form.downloadSize);
        }
        const auto sent = TypeParam::sentBack(record, form.method);
        if (form.sentSize) {
            ASSERT_EQ(sent.size(), *form.sentSize);
        }

        const auto untouched = this->valuesOf(TypeParam::untouched());
        EXPECT_THAT(this->eventsOf([&] { EXPECT_EQ(this->download(sent), 1u); }), IsEmpty());
        EXPECT_EQ(this->bytesAt(TubeArray::Configuration), record);
        EXPECT_EQ(this->valuesOf(TypeParam::untouched()), untouched);

        this->slot = this->device.addApp(type);
        EXPECT_EQ(this->download(ConstBytes(sent).first(sent.size() - 1)), 0u) << "too short";
        EXPECT_EQ(writeRegister(this->at(TubeArray::ConfigDownload, 0), sent), 0u) << "a request, not a write";
        EXPECT_EQ(this->download(sent), 1u);
        this->expectSetUp(form.method);
        EXPECT_EQ(this->bytesAt(TubeArray::Configuration), record);
    }
}

template <class Kind>
class ItsTable : public Row<Kind> {
};
using ItsTableKinds = testing::Types<ConeWithTable, Wedge>;
TYPED_TEST_SUITE(ItsTable, ItsTableKinds, KindName);

/// Of coefficients by Reynolds number, as a configuration record brings it.
TYPED_TEST(ItsTable, TakesAtMostSixteenPointsOfADownload)
{
    this->prepareTable();
    const auto sent = TypeParam::sentWithTwentyPoints(this->bytesAt(TubeArray::Configuration));
    EXPECT_EQ(this->download(sent), TypeParam::tableDownloadAnswer);
    EXPECT_EQ(this->get(TypeParam::pointCount), 16);
    for (const auto& [reg, value] : TypeParam::afterTableDownload())
        EXPECT_THAT(this->get(reg), value) << where(reg);
}

template <class Kind>
class DescribesItsRecords : public Row<Kind> {
};
using DescribesItsRecordsKinds = testing::Types<ConeWithTable, Wedge, Orifice, Coriolis, Nist14Gas, Nist14LiquidRun>;
TYPED_TEST_SUITE(DescribesItsRecords, DescribesItsRecordsKinds, KindName);

/// The archive descriptor that hosts read before the records: its size and the fields that give the layout.
TYPED_TEST(DescribesItsRecords, InTheLayoutOfItsKind)
{
    this->prepareDescriptor();
    const auto descriptor = this->bytesAt(TubeArray::ArchiveDescriptor);
    ASSERT_EQ(descriptor.size(), TypeParam::descriptorSize);
    if constexpr (requires { TypeParam::descriptorWords(); }) {
        for (const auto& [offset, value] : TypeParam::descriptorWords())
            EXPECT_EQ(load<u16>(descriptor, offset), value) << "at " << offset;
    }
    if constexpr (requires { TypeParam::descriptorBytes(); }) {
        for (const auto& [offset, value] : TypeParam::descriptorBytes())
            EXPECT_EQ(descriptor[offset], value) << "at " << offset;
    }
}

template <class Kind>
class ItsLiveRecord : public Row<Kind> {
};
using ItsLiveRecordKinds = testing::Types<ConeWithFaux, Orifice>;
TYPED_TEST_SUITE(ItsLiveRecord, ItsLiveRecordKinds, KindName);

/// After some periods of flow, each value of the record that hosts poll beside the register that shows it.
TYPED_TEST(ItsLiveRecord, CarriesTheValuesOfItsRegisters)
{
    this->prepareLive();
    const auto live = this->bytesAt(TubeArray::CurrentData);
    ASSERT_EQ(live.size(), TypeParam::liveSize);
    for (const auto& [offset, reg] : TypeParam::liveFields())
        EXPECT_FLOAT_EQ(load<float>(live, offset), static_cast<float>(this->get(reg)))
            << "at " << offset << ", " << where(reg);
    for (const auto& [offset, value] : TypeParam::liveBytes())
        EXPECT_EQ(live[offset], value) << "at " << offset;
    for (const AppRegister reg : TypeParam::liveNotZero())
        EXPECT_NE(this->get(reg), 0) << where(reg);
}

} // namespace
} // namespace qd::test
