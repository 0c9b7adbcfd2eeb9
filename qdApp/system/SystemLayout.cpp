#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "framework/Runtime.h"
#include "system/OperatorLayout.h"
#include "system/SystemApp.h"
#include "system/SystemRegisters.h"

namespace qd {
namespace {

constexpr u8 layoutPriority = 244;

AppRefTo<OperatorLayout> operatorLayout()
{
    return getAppAs<OperatorLayout>(findAppOfType(AppType::Web));
}

void synchroniseFacility()
{
    if (const auto facility = getAppAs<FacilityLists>(findAppOfType(AppType::Facility))) {
        facility->SyncAppLists();
        facility->PruneUnassociatedApps();
        facility->PruneApplications();
    }
}

} // namespace

void CsysApp::RequestLayoutRefresh(FacilitySync sync)
{
    const AppLock lock(*this);
    if (sync == FacilitySync::First) {
        const AppUnlock unlock(*this);
        synchroniseFacility();
    }
    if (countAppsOfType(AppType::Web) == 0)
        return;
    ticksSinceLayoutRequest_ = 0;
    if (std::exchange(layoutRequest_, LayoutRequest::Requested) == LayoutRequest::Idle)
        StartThread(
            "Operator UI XML", layoutPriority, [this] { RefreshLayoutWhenQuiet(); }, StartGate::Skip);
}

/// Building the layout writes registers itself, and those writes must not ask for it again.
void CsysApp::RequestLayoutRefreshUnlessBusy(FacilitySync sync)
{
    if (layoutRequest_ != LayoutRequest::Regenerating)
        RequestLayoutRefresh(sync);
}

/// The thread runs for as long as the request is not idle.
void CsysApp::RefreshLayoutWhenQuiet()
{
    waitStartGate(0);
    while (waitTick()) {
        const AppLock lock(*this);
        if (++ticksSinceLayoutRequest_ <= layoutQuietTicks_)
            continue;
        layoutRequest_ = LayoutRequest::Regenerating;
        if (const auto layout = operatorLayout()) {
            const AppUnlock unlock(*this);
            layout->RegenerateOperatorLayout();
        }
        if (layoutRequest_ == LayoutRequest::Regenerating) {
            layoutRequest_ = LayoutRequest::Idle;
            layoutQuietTicks_ = defaultQuietTicks;
            return;
        }
    }
}

RegisterArray CsysApp::LayoutCommands()
{
    const auto rebuild = [](CsysApp& app, ConstBytes) {
        app.layoutQuietTicks_ = 0;
        app.RequestLayoutRefresh(FacilitySync::Skip);
        return 1;
    };
    // Refused when the command is, so that a host or a page learns that nothing was stored; without a web app there
    // is no layout to change.
    const auto update = [](CsysApp& app, ConstBytes command) {
        const AppUnlock unlock(app);
        const auto layout = operatorLayout();
        return layout && layout->RunLayoutUpdateCommand(textIn(command)) ? 1 : 0;
    };
    constexpr u32 commandCount = 2;
    return {
        SystemRegister::layoutCommands.array,
        "Operator layout",
        RegTypeRECORD,
        1,
        {
            reg(0, "Rebuild the layout at the next tick").writesBytes(rebuild),
            reg(1, "Layout update command, as text").writesBytes(update),
            regs(commandCount, 0x10000 - commandCount, "Unused").writesBytes([](CsysApp&, ConstBytes) { return 1; }),
        }};
}

} // namespace qd
