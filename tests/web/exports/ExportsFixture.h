/*
 * Gives each web export test a running device built from the system, communication, alarm and
 * facility apps and a test meter, with the fixture itself as the web server. The members add the
 * web, I/O and alarm apps while they are initialised; the constructor body then installs the
 * exports, points the run at the register that holds its rate and steps the device. A test adds
 * the facility model and alarm definitions before it steps on and asks for an export. The
 * destructor body shuts the device down while all members still exist.
 */
#pragma once

#include "comm/CommApps.h"
#include "framework/AppTable.h"
#include "measurement/TestMeter.h"
#include "qdCommon/Time.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"
#include "system/alarms/AlarmApp.h"
#include "web/WebApp.h"
#include "web/exports/LogExports.h"
#include "web/facility/FacilityApp.h"

#include <gmock/gmock.h>

namespace qd::test {

/// The system's apps, a web app with a server that only listens, a meter run that measures 36 000 an hour, an
/// alarm app and, when asked, a facility model: "North Field", sub-facility "Pad A", station "Well 7" and the run
/// under it.
class ExportsTest : public testing::Test, private WebServerControl {
protected:
    ExportsTest()
    {
        exports::installWebExports();
        writeRegFloat(rateInput, 36000);
        run = device.addApp(AppType::OrificeRun);
        // Input 1 of the run is given the address of the I/O register, not the value in it.
        writeRegisterV(run, TubeArray::Inputs, 1, rateInput);
        device.step(4);
    }
    ~ExportsTest() override { device.shutDown(); }

    void addFacility()
    {
        namespace f = glossary::facilityApp;
        facility = device.addApp(AppType::Facility);
        device.step(2);
        const auto text = [&](AppRegister reg, std::string_view value) {
            // A failed write ends this lambda alone; the writes after it still run.
            ASSERT_NE(writeRegString(reg.in(facility), value), 0u) << value;
        };
        text(f::facilityName, "North Field");
        writeRegU16(f::subFacilityCount.in(facility), 1);
        writeRegU16(f::stationCount.in(facility), 1);
        writeRegU16(f::applicationCount.in(facility), 1);
        text(f::subFacilityName, "Pad A");
        text(f::subFacilityParent, "North Field");
        text(f::stationName, "Well 7");
        text(f::stationParent, "Pad A");
        text(f::applicationParent, "Well 7");
        ASSERT_NE(writeRegU8(f::applicationSlot.in(facility), run), 0u);
        device.step();
    }

    /// Definition `index` of the alarm app: above `limit` on the run's heating value.
    void defineHeatingValueAlarm(u16 index, float limit, u8 priority, std::string_view text)
    {
        namespace a = glossary::alarmApp;
        const auto at = [&](AppRegister reg) { return reg.next(index).in(alarms); };
        writeRegU32(a::logSize.in(alarms), 10);
        writeRegU8(a::reportMode.in(alarms), 1);
        // The count reaches one past the index: index 1 makes it 2, and definition 0 stays as it
        // was.
        writeRegU8(a::definitionCount.in(alarms), static_cast<u8>(index + 1));
        writeRegU8(at(a::conditionType), 1);
        writeRegisterV(alarms, a::operand1.array, index, glossary::meterRun::heatingValue.in(run));
        writeRegU8(at(a::rearmKind), 1);
        writeRegU8(at(a::constantIsOperand2), 1);
        writeRegFloat(at(a::constant2), limit);
        writeRegString(at(a::text), text);
        writeRegU8(at(a::priority), priority);
        writeRegU8(at(a::flags), 3);
    }

    // The device's setup function uses this, so it must be declared, and thus built, before the
    // device.
    StandInApp::Values values;
    TestDevice device{[this](AppCatalog& catalog) {
        addTestMeterApps(catalog, values);
        addSystemApps(catalog);
        addCommApps(catalog);
        addAlarmApps(catalog);
        addFacilityApps(catalog);
        catalog.makers[AppType::Web] = [this](const AppSetup& setup) {
            return std::make_unique<CqdwebApp>(setup, static_cast<WebServerControl&>(*this));
        };
    }};
    // These slots come from addApp, so they need the device above them; rateInput in turn needs
    // io.
    const u8 web = device.addApp(AppType::Web);
    const u8 io = device.addApp(AppType::Io);
    const RegAddr rateInput{io, 3, 0};
    const u8 alarms = device.addApp(AppType::Alarms);
    u8 run = 0;
    u8 facility = 0;

private:
    void startWebServer() override {}
    void closePorts() override {}
    void reopenPorts() override {}
    void webServerSetConnectionMode(bool) override {}
};

} // namespace qd::test
