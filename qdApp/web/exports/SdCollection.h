#pragma once

#include "web/WebApp.h"

#include <string>
#include <vector>

/// \file
/// The copy of apps' logged data onto the SD card. A text written to array 0 of the web app runs it: "N slot-word
/// slot-word ...". Each app is asked in memory, as a host would ask it, and its reply goes into the collection file:
/// a meter run gives its descriptors and its daily, log and event records (and marks the collection in its event
/// log), a trend app the trend files that the word names. Runs in the writer's thread, under the web app's lock.

namespace qd::exports {

class SdCollector final : public SdCollection {
public:
    std::optional<std::string> CreateCollectionFile() override;
    bool IsWellFormed(std::string_view command) const override;
    void RunCollection(const std::optional<std::string>& path, std::string_view command) override;
};

/// The first 8 characters of the station identifier, ".", its characters 9 and 10 and "L", as far as it goes;
/// blanks, separators and characters that no file name may hold become "_", and it is never "." or "..".
std::string collectionFileName(std::string_view stationId);
/// In "\SD Card\web", right-aligned in 10 characters.
std::string collectionFilePath(std::string_view stationId);

struct CollectionItem {
    u8 slot; ///< the low byte of the number
    std::string word;
};
struct CollectionCommand {
    s32 n = 0;
    std::vector<CollectionItem> items;
    /// False when N is no number, or when something behind a blank is no item or names a slot beyond 255.
    bool wellFormed = false;
};
/// N, then every item "slot-word" that follows a blank among the first 1024 characters. A word ends at the next
/// blank; one longer than 67 characters is passed over, and makes the command ill-formed.
CollectionCommand parseCollectionCommand(std::string_view text);

/// The analyser's item mask of a word of numbers joined by "-", added to `mask`.
u32 parseItemMask(u32 mask, std::string_view word);

/// Collects one app by its type; apps of other types are passed over.
void collectAppDatabase(const std::string& path, u8 slot, s32 n, std::string_view word);

} // namespace qd::exports
