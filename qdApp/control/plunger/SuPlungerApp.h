#pragma once

#include "control/plunger/PlungerApp.h"

namespace qd {

/// The plunger lift that works in the units of its meter run, when that has selectable units.
class CsuPlungerApp : public CplungerApp {
public:
    explicit CsuPlungerApp(const AppSetup& setup);

    std::optional<std::string> GetSourceUnitsLabel(u32 quantity) override;

private:
    struct SourceUnits {
        Unit length, pressure, flowRate, temperature, velocity;
    };

    /// Nothing for a source in fixed units. Takes the source's lock, so the caller holds none.
    static std::optional<SourceUnits> UnitsOfSource(u8 slot);

    void ToInternalUnits() override;
    void ConvertSourceFlow() override;

    std::optional<SourceUnits> source_; ///< as of this pass
};

struct AppCatalog;
void addPlungerApps(AppCatalog& catalog);

} // namespace qd
