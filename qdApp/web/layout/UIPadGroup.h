#pragma once

#include "framework/AppTypes.h"
#include "platform/Bytes.h"

#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace qd {

/// An app as the layout and the stations see it.
struct LayoutApp {
    std::string name;
    std::string station; ///< empty for the trend and alarm apps, which belong to no station
    AppType type;
    u8 slot;
    u8 plungerTubeSlot; ///< of a plunger lift, the meter run of its well; else 0
};

/// One layout operation: built for it and dropped at its end. Any thread that holds no app's lock.
class CUIPadGroup {
public:
    explicit CUIPadGroup(ConstBytes builtInContent = {});
    ~CUIPadGroup();
    CUIPadGroup(const CUIPadGroup&) = delete;
    CUIPadGroup& operator=(const CUIPadGroup&) = delete;

    /// Every app but the system app's, in slot order.
    void LoadAppList();
    const std::vector<LayoutApp>& Apps() const { return apps_; }
    /// The slot of the n-th app of the type; 255 when there is none.
    u8 FindAppSlot(AppType type, u32 n) const;
    /// The meter run of the first plunger lift of the station (names ignore case), from the list loaded last; 0
    /// when there is none.
    u8 FindAppByName(std::string_view station) const;

    /// Writes "\Flash\web\OperatorLayout.xml" from the templates and the device.
    void BuildOperatorLayout();
    /// A station (mode 1) or a facility (any other mode): true when it was stored.
    bool UpdateFromXml(u32 mode, std::string_view xml);

    /// Gives the apps of the old station the new one; an empty old name changes nothing.
    void RenameAppStations(std::string_view oldName, std::string_view newName);
    /// The apps listed by slot in `apps` (App elements) get the station, and no others keep it.
    void AssignStationApps(std::string_view station, const pugi::xml_node& apps);
    /// True when the slot of every App element of the station, at any depth, is a decimal number below the slot count.
    bool NamesOnlySlots(const pugi::xml_node& station) const;
    void RemoveStationFromFile(std::string_view name);
    void RenameStationInFile(std::string_view oldName, std::string_view newName);

private:
    /// The IOInterfaceModules element of the I/O app's modules, as text; empty without an I/O app.
    std::string ComposeIoModules();
    /// Fills the empty App elements of the app kinds with their live values. False when one cannot be composed.
    bool ExpandAppNodes(pugi::xml_document& document);
    bool StoreStation(const pugi::xml_node& station);
    bool StoreFacility(const pugi::xml_node& facility);

    ConstBytes builtInContent_;
    std::vector<LayoutApp> apps_;
    u32 slotCount_;
};

} // namespace qd
