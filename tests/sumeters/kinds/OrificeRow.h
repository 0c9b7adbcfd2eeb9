#pragma once

#include "sumeters/kinds/KindTable.h"
#include "sumeters/orifice/SuOrificeFixture.h"

namespace qd::test::kinds {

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

} // namespace qd::test::kinds
