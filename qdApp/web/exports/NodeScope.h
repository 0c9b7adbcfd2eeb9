#pragma once

#include "framework/RegisterTypes.h"
#include "web/WebFacility.h"
#include "web/events/AlarmEventQueries.h"

#include <optional>
#include <string_view>
#include <vector>

/// \file
/// Which apps belong to a node of the facility model, for the alarm and event views. Any thread: the model is read
/// from a copy that the facility app makes under its own lock.

namespace qd::exports {

using webtext::Scope;

/// What a view keeps of a node while it collects: its apps, by slot in the model's order (a slot may come twice),
/// and the registers named besides.
struct NodeScope {
    static constexpr size_t mostNames = 255, mostSlots = 65, mostAddresses = 300, longestName = 64;

    std::vector<u8> slots;
    std::vector<RegAddr> addresses;

    bool holdsSlot(u8 slot) const;
    /// The slot, or for a view with extra addresses one of those; the addresses count only beside a slot.
    bool holds(RegAddr source, bool withAddresses) const;
};

/// The name before the first comma, and each further item that is a register address; other items are passed over.
struct NamedAddresses {
    std::string_view name;
    std::vector<RegAddr> addresses;
};
NamedAddresses parseNamedAddressList(std::string_view text);

/// The apps of the node named, from the model's tree. Slot 0, the system app, leads the list of a facility when
/// `withSystem`. A name longer than the model keeps names finds nothing.
NodeScope resolveNode(const WebFacility::Tree& tree, Scope kind, std::string_view name, bool withSystem);

/// The tree of the device's facility app; nothing without one.
std::optional<WebFacility::Tree> facilityTree();

/// Without a facility model the device is one node, the facility, with every app that it holds: the system app
/// first, then the others in slot order.
NodeScope deviceNode();

} // namespace qd::exports
