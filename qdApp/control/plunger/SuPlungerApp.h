#pragma once

#include "control/SourceUnits.h"
#include "control/plunger/PlungerApp.h"

namespace qd {

/// The plunger lift that works in the units of its meter run, when that has selectable units.
class CsuPlungerApp : public CplungerApp {
public:
    explicit CsuPlungerApp(const AppSetup& setup);

    std::optional<std::string> GetSourceUnitsLabel(u32 quantity) override;

private:
    void ToInternalUnits() override;
    void ConvertSourceFlow() override;
    bool GivesPipesInMillimetres() override;

    std::optional<SourceUnits> source_; ///< as of this pass
};

struct AppCatalog;
void addPlungerApps(AppCatalog& catalog);

} // namespace qd
