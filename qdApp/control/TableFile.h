#pragma once

#include "control/TaggedRecords.h"

namespace qd {

class CqdBaseApp;

/// The file of a table or log whose size is a setting: a `CfgHeader7` that holds the size, then one tagged record with
/// all entries, whose version field is the length of an entry. A table of any size reads a file of any other, and of
/// longer or shorter entries. It takes no lock.
///
///     constexpr TableFile cycleLogFile{.name = "PlungerLog.cfg", .extraEntries = 1};
///     cycleLogFile.resize(*this, cycleLog_, size);
struct TableFile {
    std::string_view name; ///< in the app's directory
    u8 tag = recordTagMark;
    u32 extraEntries = 0; ///< that the table has beyond its size, such as a log's entry in the making

    /// Overwrites the first entries with those of the file. False when it is missing, foreign or implausible.
    template <Stored Entry>
    bool load(const CqdBaseApp& app, std::vector<Entry>& table) const
    {
        return loadBytes(app, {reinterpret_cast<u8*>(table.data()), table.size() * sizeof(Entry)}, sizeof(Entry));
    }

    /// Whole or not at all. An empty table has no file.
    template <Stored Entry>
    bool save(const CqdBaseApp& app, const std::vector<Entry>& table) const
    {
        return saveBytes(app, {reinterpret_cast<const u8*>(table.data()), table.size() * sizeof(Entry)}, sizeof(Entry));
    }

    /// Gives the table that size, and the file too. The entries that stay are kept, saved or not; a table that was
    /// empty, as at start-up, takes them from the file. False when the file could not be written.
    template <Stored Entry>
    bool resize(const CqdBaseApp& app, std::vector<Entry>& table, u32 size, const Entry& blank = {}) const
    {
        const bool wasEmpty = table.empty();
        table.resize(size == 0 ? 0 : size + extraEntries, blank);
        if (wasEmpty)
            load(app, table);
        return save(app, table);
    }

    /// The same, with each entry that the table gains made by `blankAt(position)`.
    template <Stored Entry, std::invocable<u32> Blank>
    bool resize(const CqdBaseApp& app, std::vector<Entry>& table, u32 size, Blank blankAt) const
    {
        const bool wasEmpty = table.empty();
        const size_t before = table.size();
        table.resize(size == 0 ? 0 : size + extraEntries);
        for (size_t entry = before; entry < table.size(); ++entry)
            table[entry] = blankAt(static_cast<u32>(entry));
        if (wasEmpty)
            load(app, table);
        return save(app, table);
    }

    bool loadBytes(const CqdBaseApp& app, Bytes table, u16 entrySize) const;
    bool saveBytes(const CqdBaseApp& app, ConstBytes table, u16 entrySize) const;
};

} // namespace qd
