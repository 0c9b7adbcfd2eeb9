#pragma once

#include "sumeters/cone/ConeFixture.h"
#include "sumeters/kinds/KindTable.h"

namespace qd::test::kinds {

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

} // namespace qd::test::kinds
