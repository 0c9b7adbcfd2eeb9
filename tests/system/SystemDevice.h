#pragma once

#include "framework/AppTable.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"
#include "support/TestDevice.h"
#include "system/OperatorLayout.h"
#include "system/SystemApp.h"
#include "system/SystemApps.h"

#include <gmock/gmock.h>

namespace qd::test {

/// What the apps around the system app were asked to do. It outlasts restarts.
struct Neighbours {
    std::vector<SystemNotice> notices;
    std::vector<std::string> calls;
    StatusFloat battery{13.0f, StatusFloat::good};
    StatusFloat charger{0.0f, StatusFloat::good};
};

/// Stands in for an app of any type. It keeps one long word, register 1.0, and locks up when 2.0 is written.
class StandIn : public CqdApp, public OperatorLayout, public FacilityLists {
public:
    StandIn(const AppSetup& setup, AppType type, Neighbours& neighbours);

    RegType GetArrayType(u32 array) override;
    u32 ReadRegister(u32 array, u32 index, Bytes to) override;
    u32 WriteRegister(u32 array, u32 index, ConstBytes from) override;
    void WriteCfg() override;
    std::string GetName() override;
    bool IsCalibrating() override;
    void PrepareForSleep() override { Note("sleep " + std::string(getAppTypeName(GetType()))); }

    void RegenerateOperatorLayout() override { Note("layout"); }
    bool RunLayoutUpdateCommand(std::string_view command) override
    {
        Note("update " + std::string(command));
        return true;
    }
    void SyncAppLists() override { Note("sync"); }
    void PruneUnassociatedApps() override { Note("prune unassociated"); }
    void PruneApplications() override { Note("prune"); }

private:
    void Note(std::string call);

    Neighbours& neighbours_;
    u32 setting_ = 0;
};

struct SystemDevice : testing::Test {
    SystemDevice();

    /// Newest first.
    static std::vector<std::string> systemLog();
    static long linesOf(std::string_view text);
    static LocalSeconds timeOf(std::string_view text) { return parseDateTime(text); }
    /// The text of a register and the count that its read reported.
    static std::pair<std::string, u32> textOf(RegAddr address);
    static u32 writeText(RegAddr address, std::string_view text);

    Neighbours neighbours;
    TestDevice device;
};

} // namespace qd::test
