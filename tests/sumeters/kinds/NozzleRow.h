#pragma once

#include "sumeters/SuUnitFactors.h"
#include "sumeters/kinds/KindTable.h"
#include "sumeters/nozzle/SuNozzleFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test::kinds {

namespace nozzle {
constexpr AppRegister volumeAtBase{31, 3};             ///< u8, 1 base, 0 flowing conditions
constexpr AppRegister waterOrSteam{31, 4};             ///< u8
constexpr AppRegister fixedWaterDensity{31, 5};        ///< u8
constexpr AppRegister fixedWaterDensityOnError{31, 6}; ///< u8
constexpr AppRegister waterViscosity{31, 7};           ///< u8, calculated
} // namespace nozzle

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

} // namespace qd::test::kinds
