/*
 * Sets up a device with one operations app and short helpers to address, wire and write its
 * registers, so that a test reads as settings followed by expected outputs. The constructor lays
 * out the cells, the setters fail the test when a write is refused, and respond feeds real(0)
 * second by second and collects a result for comparison with are.
 */
#pragma once

#include "control/operations/OperationsApps.h"
#include "control/operations/OperationsRegisters.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd {

/// An operations app whose own holding registers serve as inputs and outputs.
struct Operations : testing::Test {
    Operations()
    {
        // Two arrays of 20 cells: 200 is used for floats, 201 is set to signed 32-bit numbers.
        writeRegU16({slot, 244, 255}, 2);
        writeRegU16({slot, 244, 0}, 20);
        writeRegU8({slot, 242, 1}, RegTypeSLONG);
        writeRegU16({slot, 244, 1}, 20);
    }

    RegAddr real(u32 index) const { return {slot, 200, index}; }
    RegAddr whole(u32 index) const { return {slot, 201, index}; }
    RegAddr at(u32 array, u32 index = 0) const { return {slot, array, index}; }

    // Writes return the bytes moved, 0 when refused. A failed ASSERT leaves this helper only; the
    // test that called it goes on.
    void setCount(u32 countRegister, u16 count) { ASSERT_EQ(writeRegU16(at(255, countRegister), count), 2u); }
    void set(u32 array, double value, u32 number = 0) { ASSERT_NE(writeRegDouble(at(array, number), value), 0u); }
    void wire(u32 array, RegAddr to, u32 number = 0) { ASSERT_EQ(writeRegister(at(array, number), bytesOf(to)), 4u); }
    /// The same, by the register's name.
    RegAddr at(AppRegister reg) const { return reg.in(slot); }
    void setCount(AppRegister count, u16 value) { ASSERT_EQ(writeRegU16(at(count), value), 2u); }
    void set(AppRegister reg, double value) { ASSERT_NE(writeRegDouble(at(reg), value), 0u); }
    void wire(AppRegister reg, RegAddr to) { ASSERT_EQ(writeRegister(at(reg), bytesOf(to)), 4u); }

    /// What `result` reads each second while `real(0)` goes through the inputs.
    std::vector<float> respond(RegAddr result, std::initializer_list<float> inputs)
    {
        std::vector<float> outputs;
        for (const float input : inputs) {
            // The input is written before the step, so that second's evaluation sees it. The last
            // input stays in real(0) afterwards, and later calls build on that.
            writeRegFloat(real(0), input);
            device.step();
            outputs.push_back(regFloat(result));
        }
        return outputs;
    }

    // Must be declared before slot, whose initialiser adds the app to it.
    test::TestDevice device{addOperationsApps};
    const u8 slot = device.addApp(AppType::Operations);
};

inline auto are(std::vector<float> values)
{
    // Pointwise also requires the two sequences to have the same length.
    return testing::Pointwise(testing::FloatNear(1e-4f), std::move(values));
}

} // namespace qd
