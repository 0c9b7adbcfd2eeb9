#pragma once

#include <string_view>

/// \file
/// What the system app asks of the web interface when the apps have changed. It holds no lock during these calls.

namespace qd {

/// Offered by the web app.
class OperatorLayout {
public:
    virtual ~OperatorLayout() = default;
    /// Builds the layout file anew from the app table.
    virtual void RegenerateOperatorLayout() = 0;
    /// The text written to register 0.29.1. False when the command was refused and nothing stored.
    virtual bool RunLayoutUpdateCommand(std::string_view command) = 0;
};

/// Offered by the facility app. The three are called in this order after an app was created or removed.
class FacilityLists {
public:
    virtual ~FacilityLists() = default;
    virtual void SyncAppLists() = 0;
    virtual void PruneUnassociatedApps() = 0;
    virtual void PruneApplications() = 0;
};

} // namespace qd
