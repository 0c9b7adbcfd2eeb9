/*
 * Looks up the register numbers, abilities and unit codes of a transmitter model by its code.
 */
#include "devices/transmitters/JmtDevice.h"

namespace qd {

const JmtModel& JmtModel::of(u8 code)
{
    constexpr SettingRegisters high{502, 503, 504, 481};
    constexpr SettingRegisters low{15, 16, 131, 60};
    // Indexed by model code, so the order of the rows matters.
    static constexpr JmtModel models[lastCode + 1] = {
        {high, true, false, {8, 7, 32}, {1, 6, 33}},
        {low, false, false, {19, 9, 20}, {6, 5, 21}},
        {high, true, true, {8, 7, 32}, {1, 6, 33}},
        {low, false, false, {19, 9, 20}, {1, 5, 21}},
    };
    return models[code <= lastCode ? code : 0];
}

} // namespace qd
