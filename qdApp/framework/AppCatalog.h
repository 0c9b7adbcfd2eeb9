#pragma once

#include "framework/BaseApp.h"

#include <map>

namespace qd {

/// All that the framework knows of the libraries above it. Each of them offers an `add...Apps(AppCatalog&)`; the
/// program calls all of these, and a test those that it needs.
struct AppCatalog {
    using Maker = std::function<std::unique_ptr<CqdBaseApp>(const AppSetup&)>;

    template <class App>
    void add(AppType type)
    {
        makers[type] = [](const AppSetup& setup) { return make<App>(setup); };
    }

    /// For a maker of its own: the app, with what the framework needs to know of its class (`ReadTypedRegister`).
    template <class App, class... Arguments>
    static std::unique_ptr<CqdBaseApp> make(Arguments&&... arguments)
    {
        auto app = std::make_unique<App>(std::forward<Arguments>(arguments)...);
        app->answersFromTable_ = AnswersFromTable<App>;
        return app;
    }

    std::map<AppType, Maker> makers;
    std::function<std::unique_ptr<CqdBaseApp>()> makeRoot = [] { return std::make_unique<CqdBaseApp>(true); };
    /// Runs once the system app exists. True when it installed a package, after which no further app is created.
    std::function<bool()> runDeploymentInstaller;
    /// Shows the status of an app slot on the display. Any thread, with any lock held.
    std::function<void(u8 slot, u8 status)> showAppStatus;
    /// Tells whatever keeps copies of the apps' names that one has changed. Called with no app's lock held.
    std::function<void()> refreshAppNames;
    /// The same when an app's size in the eyes of others has changed, as a tank gauge's number of tanks.
    std::function<void()> refreshAppTypes;
};

} // namespace qd
