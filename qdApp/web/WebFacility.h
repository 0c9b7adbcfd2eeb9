#pragma once

#include "platform/Bytes.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// \file
/// What the web API asks of the facility app, which groups the device's apps for the pages. The API finds it by
/// its type; without one, the facility operations do nothing.

namespace qd {

class WebFacility {
public:
    /// The fields of one record of a page's list, in order.
    using Record = std::vector<std::string_view>;

    virtual ~WebFacility() = default;

    /// A page's batch of register writes begins: names of nodes may be exchanged within it, and are checked at its
    /// end. Batches may overlap; the check comes when the last has ended.
    virtual void BeginWebBatch() = 0;
    /// The next write is the batch's last.
    virtual void MarkLastWrite() = 0;
    /// False when a name that the batch gave is held twice, and has been given back.
    virtual bool EndWebBatch() = 0;

    /// Slot, parent and whether to place the app there. False, and nothing changed, when a record is malformed.
    virtual bool SetApplications(std::span<const Record> records) = 0;
    /// File name, parent and whether to add the reference.
    virtual bool SetTrendFiles(std::span<const Record> records) = 0;
    /// Name, register, units, parent, add or remove, position.
    virtual bool SetDataPoints(std::span<const Record> records) = 0;
    /// The save time of the configuration and the written times of the lists, each followed by "~".
    virtual std::string XmlChangeTimes() = 0;

    /// The nodes that a page's view of a node reaches, and the apps placed under them.
    struct ScopeLists {
        struct Node {
            std::string name, parent;
        };
        struct App {
            std::string parent;
            u8 slot;
        };
        std::vector<Node> subFacilities, stations;
        std::vector<App> applications;
    };
    /// A copy, taken under the facility's lock: the lists may change or shrink as soon as it is released.
    virtual ScopeLists CopyScopeLists() = 0;
};

} // namespace qd
