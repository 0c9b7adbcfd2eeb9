/*
 * Works out which apps belong to a node by following parent names through the facility's tree, and
 * tests slots and registers against the result. facilityTree gives the copy to search and
 * resolveNode gathers the slots from it; deviceNode builds the same kind of result from the app
 * table alone. The links are plain text, so a parent matches only by its exact name.
 */
#include "web/exports/NodeScope.h"

#include "framework/AppTable.h"
#include "qdCommon/Text.h"

#include <algorithm>

namespace qd::exports {
namespace {

using Node = WebFacility::Tree::Node;

template <class T>
void addBounded(std::vector<T>& list, const T& item, size_t most)
{
    // At the limit further items are dropped without a sign, so the first ones in the tree's order
    // stay.
    if (list.size() < most)
        list.push_back(item);
}

/// The names of the nodes whose parent is one of `parents`, each once.
std::vector<std::string> childrenOf(const std::vector<Node>& nodes, const std::vector<std::string>& parents)
{
    std::vector<std::string> names;
    for (const Node& node : nodes)
        if (std::ranges::count(parents, node.parent) > 0 && std::ranges::count(names, node.name) == 0)
            addBounded(names, node.name, NodeScope::mostNames);
    return names;
}

void addAppsUnder(NodeScope& scope, const WebFacility::Tree& tree, const std::vector<std::string>& parents)
{
    for (const WebFacility::Tree::App& app : tree.applications)
        if (std::ranges::count(parents, app.parent) > 0)
            addBounded(scope.slots, app.slot, NodeScope::mostSlots);
}

} // namespace

bool NodeScope::holdsSlot(u8 slot) const
{
    return std::ranges::count(slots, slot) > 0;
}

bool NodeScope::holds(RegAddr source, bool withAddresses) const
{
    if (slots.empty())
        return false;
    return holdsSlot(source.app) || (withAddresses && std::ranges::count(addresses, source) > 0);
}

NamedAddresses parseNamedAddressList(std::string_view text)
{
    const std::vector<std::string_view> items = split(text, ',');
    // The name is a view into the caller's text and lasts no longer than it. front() needs split
    // to give at least one item.
    NamedAddresses named{items.front(), {}};
    for (size_t i = 1; i < items.size(); ++i)
        if (const auto address = parseDottedAddress(items[i]);
            address && named.addresses.size() < NodeScope::mostAddresses)
            named.addresses.push_back(*address);
    return named;
}

NodeScope resolveNode(const WebFacility::Tree& tree, Scope kind, std::string_view name, bool withSystem)
{
    NodeScope scope;
    // An empty scope holds nothing, not even a named register, so a name of 65 characters matches
    // no record.
    if (name.size() > NodeScope::longestName)
        return scope;
    const std::vector<std::string> node{std::string(name)};
    switch (kind) {
    case Scope::Facility: {
        // A sub-facility or station without a parent stands directly under the facility, as the pages draw it, and
        // so does one that names the facility. An app without a parent is placed nowhere and stays out.
        const std::vector<std::string> facilityParents{node.front(), std::string()};
        const std::vector<std::string> subFacilities = childrenOf(tree.subFacilities, facilityParents);
        // Goes in first and takes one of the 65 places, leaving 64 for the apps of the tree.
        if (withSystem)
            scope.slots.push_back(0);
        addAppsUnder(scope, tree, node);
        addAppsUnder(scope, tree, subFacilities);
        // A station may stand under a sub-facility or directly under the facility, so both kinds
        // of parent are searched together.
        std::vector<std::string> stationParents = subFacilities;
        stationParents.insert(stationParents.end(), facilityParents.begin(), facilityParents.end());
        addAppsUnder(scope, tree, childrenOf(tree.stations, stationParents));
        break;
    }
    case Scope::SubFacility:
        addAppsUnder(scope, tree, node);
        addAppsUnder(scope, tree, childrenOf(tree.stations, node));
        break;
    case Scope::Station: addAppsUnder(scope, tree, node); break;
    }
    return scope;
}

NodeScope deviceNode()
{
    NodeScope scope;
    // Empty slots are skipped, and the limit of 65 does not apply here.
    for (u32 slot = 0; slot < getAppCount(); ++slot)
        if (getApp(slot))
            scope.slots.push_back(static_cast<u8>(slot));
    return scope;
}

std::optional<WebFacility::Tree> facilityTree()
{
    const auto facility = getAppAs<WebFacility>(findAppOfType(AppType::Facility));
    return facility ? std::optional(facility->CopyTree()) : std::nullopt;
}

} // namespace qd::exports
