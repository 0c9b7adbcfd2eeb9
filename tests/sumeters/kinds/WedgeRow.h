#pragma once

#include "sumeters/SuUnitFactors.h"
#include "sumeters/kinds/KindTable.h"
#include "sumeters/wedge/SuWedgeFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test::kinds {

namespace wedge {
constexpr AppRegister tableLength{31, 3};         ///< u8, 0 to 16
constexpr AppRegister findMethod{31, 4};          ///< u8, 0 fixed, 1 mean of the table, 2 by Reynolds number
constexpr AppRegister volumeAccumulation{31, 5};  ///< u8
constexpr AppRegister firstPointReynolds{32, 24}; ///< f32, even rows Reynolds numbers, odd rows their KD2
constexpr AppRegister fixedKd2{32, 56};           ///< f32
constexpr AppRegister heightRatio{32, 57};        ///< f32, H/D
constexpr AppRegister periodKd2{32, 58};          ///< f32, of the last period
} // namespace wedge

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

} // namespace qd::test::kinds
