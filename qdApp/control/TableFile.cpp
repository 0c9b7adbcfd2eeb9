/*
 * Moves a table between memory and its file, entry by entry on loading and as one record on
 * saving.
 */
#include "control/TableFile.h"

#include "framework/BaseApp.h"
#include "qdCommon/Files.h"

#include <algorithm>

namespace qd {

bool TableFile::loadBytes(const CqdBaseApp& app, Bytes table, u16 entrySize) const
{
    constexpr u32 implausibleSize = 2000;
    CfgHeader7 header;
    TaggedRecordHeader record;
    File file = app.OpenCfg7(app.MakeAppPath(name), header);
    if (!file.readValue(record) || record.tag != tag || header.length >= implausibleSize)
        return false;

    const u32 start = file.position();
    const u16 storedSize = record.version;
    // A stored size of 30 with one extra entry offers 31, of which a table of 11 takes 11.
    const u32 entries = std::min<u32>(header.length + extraEntries, table.size() / entrySize);
    // The file advances by the stored length and the table by its own, so a longer entry in memory
    // keeps its tail.
    for (u32 entry = 0; entry < entries; ++entry)
        file.readAt(start + entry * storedSize, table.subspan(entry * entrySize, std::min(entrySize, storedSize)));
    return true;
}

bool TableFile::saveBytes(const CqdBaseApp& app, ConstBytes table, u16 entrySize) const
{
    const std::string path = app.MakeAppPath(name);
    if (table.empty())
        return fileDelete(path);
    // 31 entries with one extra are stored as 30; `loadBytes` adds the one back.
    const u32 size = table.size() / entrySize - extraEntries;
    File file = CqdBaseApp::CreateCfg7(path, {app.GetType(), app.GetVersion(), size});
    return CqdBaseApp::WriteRecord(file, table, tag, entrySize) && file.close();
}

} // namespace qd
