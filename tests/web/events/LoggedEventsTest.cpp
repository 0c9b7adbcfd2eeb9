/*
 * Follows real events from a register write to the words shown on the web. Each test adds an app
 * to the device, writes its registers, steps the device once and reads the log back through
 * registers, as raw records. The web formatters then turn these into text. The plunger's events
 * come from the system log and the meter run's from its own event array.
 */
#include "control/plunger/SuPlungerApp.h"
#include "framework/Services.h"
#include "measurement/TubeRecords.h"
#include "measurement/TubeRegisters.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"
#include "web/events/EventFormat.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace qd::test {
namespace {

using namespace glossary;

/// Events as the apps log them, in the words of the web's views.
struct LoggedEvents : testing::Test {
    std::vector<EventRecord> systemEvents() const
    {
        std::vector<u8> bytes(1000 * sizeof(EventRecord));
        // The buffer has room for 1000 records and is then cut to the bytes read, so a read of 0
        // bytes gives an empty list.
        bytes.resize(readRegister(systemApp::allEvents, bytes));
        std::vector<EventRecord> events;
        for (size_t at = 0; at + sizeof(EventRecord) <= bytes.size(); at += sizeof(EventRecord))
            events.push_back(load<EventRecord>(ConstBytes(bytes).subspan(at)));
        return events;
    }

    TestDevice device{{addSystemApps, addPlungerApps, addOrificeApps}};
};

TEST_F(LoggedEvents, APlungersModeAndDetectionInWords)
{
    const u8 plunger = device.addApp(AppType::Plunger);
    ASSERT_NE(writeRegU8(plungerApp::mode.in(plunger), 1), 0u);
    ASSERT_NE(writeRegU8(plungerApp::detection.in(plunger), 1), 0u);
    device.step(1);

    std::vector<std::string> words;
    for (const EventRecord& event : systemEvents()) {
        // The system log is shared by the device's apps, so events of other slots are left out.
        if (event.appSlot != plunger)
            continue;
        // Taking the array by reference keeps its length, which the formatter needs as the number
        // of bytes it may read.
        const auto text = [&](const u8(&value)[regValueSize]) {
            return webtext::systemEventValueText(value, event.valueType, event.appType, event.eventCode);
        };
        words.push_back(text(event.oldValue) + ">" + text(event.newValue));
    }
    // Newest first.
    EXPECT_EQ(words, (std::vector<std::string>{"Plunger>Intermitter", "Disabled>Manual"}));
}

TEST_F(LoggedEvents, AMeterRunsHeatingValueChange)
{
    const u8 run = device.addApp(AppType::OrificeRun);
    // The first write gives the second a known old value, so the newest event must go from 1036.05
    // to 1045.5.
    ASSERT_NE(writeRegFloat(TubeRegister::heatingValue.in(run), 1036.05f), 0u);
    ASSERT_NE(writeRegFloat(TubeRegister::heatingValue.in(run), 1045.5f), 0u);
    device.step(1);

    std::vector<u8> newest(sizeof(TubeEventRecord));
    ASSERT_EQ(readRegister({run, TubeArray::EventsByAge, 0}, newest), sizeof(TubeEventRecord));
    // The record names no app type, so the line is made without one; a heating value does not
    // depend on it.
    const std::string line = webtext::formatTubeEventLine(load<TubeEventRecord>(newest));
    // 1036.05 is 1036.050048828125 as a float.
    EXPECT_TRUE(std::regex_match(
        line, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d,Heating value\(Btu/SCF\),1036\.050049,1045\.500000,\d+)")))
        << line;
}

} // namespace
} // namespace qd::test
