/*
 * Runs the web app on a test device beside scripted neighbours, with the web server replaced by a
 * recorder of connection modes. The constructor restarts the device, adds the web app, then sets
 * up the sessions and the web user file, so a test body starts with these in place. add() asks the
 * device for an app; a maker held by device_ builds a ScriptedApp and leaves its address in
 * newest_, which add() returns.
 */
#pragma once

#include "support/HttpClient.h"
#include "support/TestDevice.h"
#include "web/Api.h"
#include "web/Sessions.h"
#include "web/WebApp.h"

#include <gmock/gmock.h>
#include <map>

namespace qd::test {

/// Stands in for any other app: its arrays have the types that a test gives them, and keep what is written.
class ScriptedApp : public CqdBaseApp {
public:
    struct Array {
        RegType type;
        u32 size;
        std::map<u32, std::vector<u8>> values{};
        bool isReadOnly = false;
        unsigned reads = 0;
    };

    ScriptedApp(const AppSetup& setup, AppType type) : CqdBaseApp(setup)
    {
        SetIdentity(type, 1);
        CreateAppDir("Scripted");
    }

    RegType GetArrayType(u32 array) override { return arrays.contains(array) ? arrays[array].type : RegTypeInvalid; }
    u32 GetArrayElementSize(u32 array) override { return arrays.contains(array) ? arrays[array].size : 0; }
    u32 ReadRegister(u32 array, u32 index, Bytes to) override
    {
        // The comma operator counts the read before the copy. An index that was never written gets
        // an empty value here.
        return arrays.contains(array) ? ++arrays[array].reads, copyBytes(to, arrays[array].values[index]) : 0;
    }
    u32 WriteRegister(u32 array, u32 index, ConstBytes from) override
    {
        if (!arrays.contains(array) || arrays[array].isReadOnly)
            return 0;
        // A longer write is cut to one element, and the count returned is that of the bytes kept.
        from = from.first(std::min<size_t>(from.size(), arrays[array].size));
        arrays[array].values[index].assign(from.begin(), from.end());
        return from.size();
    }

    template <class T>
    void put(u32 array, u32 index, const T& value)
    {
        // An array that exists keeps its first type and size, so a later put of a wider T is cut
        // by WriteRegister, and one to a read-only array changes nothing.
        arrays.try_emplace(array, regTypeOf<T>(), sizeof value);
        WriteRegister(array, index, bytesOf(value));
    }

    std::map<u32, Array> arrays;
};

/// A device with the web app in slot 4, and a server that only notes what it is told.
class WebTest : public testing::Test, private WebServerControl {
protected:
    WebTest()
    {
        device_.options().portOffset = HttpClient::freePortOffset(); // the watchdog probes it
        device_.restart();
        device_.addApp(AppType::Web);
        webSessionsInit();
        ensureWebUserFile();
    }

    /// In slot 5, then 6 and so on.
    ScriptedApp& add(AppType type)
    {
        // The type must be one of those with a scripted maker below, or newest_ still points to an
        // earlier app or is null.
        device_.addApp(type);
        return *newest_;
    }

    // This and newest_ stand before device_, so they are built before the makers can use them and
    // are destroyed after the device.
    std::vector<bool> modeSwitches_;
    ScriptedApp* newest_ = nullptr;
    TestDevice device_{[this](AppCatalog& catalog) {
        catalog.makers[AppType::Web] = [this](const AppSetup& setup) {
            return std::make_unique<CqdwebApp>(setup, static_cast<WebServerControl&>(*this));
        };
        for (const AppType type : {AppType::HoldingRegisters, AppType::OrificeRun, AppType::LiquidRun, AppType::Io,
                                   AppType::TankGauge, AppType::Alarms}) {
            catalog.makers[type] = [this, type](const AppSetup& setup) {
                auto app = std::make_unique<ScriptedApp>(setup, type);
                newest_ = app.get();
                return app;
            };
        }
    }};

private:
    void startWebServer() override {}
    void closePorts() override {}
    void reopenPorts() override {}
    void webServerSetConnectionMode(bool withHttps) override { modeSwitches_.push_back(withHttps); }
};

} // namespace qd::test
