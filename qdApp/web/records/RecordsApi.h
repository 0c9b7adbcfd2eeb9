#pragma once

#include <string>
#include <string_view>

/// \file
/// What the server pages ask of the device's records and files: a meter run's records and calibration, the packet
/// log and the Modbus maps of a communications app, file lists and plain files. Failures come back as the empty
/// text, as 0, or as the words of the refusal where a page shows them. Several request threads call at once.

namespace qd {

// A meter run's records as comma-separated text; `n` as in records::collectTubeRecords. Empty for a slot without a
// meter run.

std::string webAppCollectDailyTubeData(int slot, int n);
std::string webAppCollectLogTubeData(int slot, int n);
std::string webAppCollectEventTubeData(int slot, int n);

/// One field of a run's newest `count` records, by its record array (200 to 209, 220 to 229), joined by commas.
std::string webAppGetTubeRecVal(int slot, int array, int count);
/// The same for every run, each behind its slot: the volumes (205) or the daily volumes (225).
std::string webAppGetAllTubesRecVal(int array, int count);
/// For each meter run of a node: its slot, its fluid, then for each of `days` calendar days, newest first, the day's
/// start, volume and energy. `scope` is "Facility", "SubFacility" or "Station".
std::string webAppGetAllTubesDayRecVal(int days, std::string_view node, std::string_view scope);

// The calibration of one of a meter run's inputs (0 differential pressure, 1 static pressure, 2 temperature).
// Parameter 6 alone is offered.

std::string webAppCalGetTube(int slot, int input, int parameter);
/// "1", or the words of the refusal.
std::string webAppCalSetTube(int slot, int input, int parameter, std::string_view value);
/// `points` pairs "reference,reading" joined by "~": 1, 3 or 5 of them. 1 when the input's app took them.
int webAppBatchCals(int slot, int input, int points, std::string_view pointText);
/// 1 to 11 pairs; input 3 is the differential pressure under line pressure.
int webAppBatchCalChecks(int slot, int input, int points, std::string_view pointText);

// Communications apps

/// Every record of the app's packet log that has been written, in the order of the file.
std::string webAppGetPacketLogData(int slot);
/// A map or request file of the app's Modbus folder as one list of numbers joined by "~".
std::string webAppGetRequestBlocksRegMapsData(int slot, std::string_view fileName);

// Files

/// The names of the files of a folder below the data root, or of the app's own folder when `folder` is empty, that
/// end in "." and the extension (any, when it is empty), joined by "~".
std::string webAppGetDirectoryFileList(int slot, std::string_view folder, std::string_view extension);
/// The file at an absolute path of the device, or the words of the refusal.
std::string webAppReadFile(std::string_view path);

} // namespace qd
