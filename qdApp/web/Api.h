#pragma once

#include "platform/Bytes.h"

#include <optional>
#include <string>
#include <vector>

/// \file
/// What the server pages can ask of the device, beside Sessions.h and Statistics.h. Lists are joined with "~", the
/// fields of an item with "^". A text that would be too long for a page comes back empty, as does any other failure.
/// Several request threads call at once.

namespace qd {

// Registers

std::string webAppGetValues(std::string_view addresses);
/// What is wrong with each address of the list that made `values`, its answer, read as "???" or empty: once for each
/// address.
std::vector<std::string> webAppValueFaults(std::string_view addresses, std::string_view values);
/// Items "address=value", written in order up to the first that is refused. A value with a "^" in it runs to the end
/// of the text.
bool webAppSetValues(std::string_view pairs);

// The facility model, which groups the apps for the pages. Without a facility app the lists are taken and nothing
// happens.

/// Records "slot^parent^TRUE" place an app under a node; any other third field takes it off again.
bool webAppSetApplications(std::string_view records);
/// Records "file^parent^TRUE" add a trend file to a node; any other third field removes it.
bool webAppSetTrendFiles(std::string_view records);
/// Records "name^register^units^parent^TRUE^position" add or change a data point; FALSE removes it.
bool webAppSetDataPoints(std::string_view records);
/// Twelve times, each followed by "~"; nothing without a facility app.
std::optional<std::string> webAppGetAllXmlChangeTime();

// The device and its apps

/// "location:station,model,IP address"
std::string webAppGetDeviceName();
std::string webAppGetCurrentDateAndTime();
std::string webAppGetFlashVersion();
int webAppGetBoardType();
u32 webAppGetAppType(int slot);
/// Of the web server app; the number of slots when there is none.
u32 webAppGetSlot();
std::optional<u32> webAppGetAppSlot(std::string_view name);
/// The slots of the apps of a kind; nothing when there are none.
std::optional<std::string> webAppGetRunningAppList(int kind);

/// A meter run's units table: its head, then its rows.
std::optional<std::string> webAppGetUseTableSUType(int slot);
/// 1 when it was written, else 0.
int webAppSetUseTableSUType(int slot, std::string_view head, std::string_view rows);

// Alarms and events of a node of the facility model. A scope is "Facility", "SubFacility" or "Station"; the extra
// addresses ("2.3.4,5.6.7") widen a sub-facility or a station. The texts are count-prefixed lists, empty when refused.

std::string webAppGetCurrentActiveAlarms(std::string_view node, std::string_view extra, std::string_view scope);
std::string webAppGetUnAcknowledgedAlarms(std::string_view node, std::string_view extra, std::string_view scope);
std::string webAppGetCurrentAlarmLog(std::string_view node, std::string_view extra, std::string_view scope);
/// As long as 240 bytes for each record that the system event log holds.
std::string webAppGetEvents(std::string_view node, std::string_view scope);
/// 0 to 4; 0 for an unknown scope, -1 for an empty node or scope.
int webAppGetCurrentHighestSeverity(std::string_view node, std::string_view extra, std::string_view scope);
/// Items "tank name=tank app slot", joined by "~": the highest alarm level of each tank, joined by "~".
std::string webAppGetHighestSeverityTankAlarm(std::string_view pairs);

// Settings

/// 1: the login and 2: HTTPS, as "ENABLED" or "DISABLED". 3: the session time-out in minutes.
std::string webAppGetConfigurationValue(int which);
/// Items "key=value", kept for the pages under the user's name.
bool webAppSaveUserSettings(std::string_view user, std::string_view pairs);
std::string webAppGetUserSettings(std::string_view user, std::string_view keys);

// Users. Changing them takes `WebCaller::mayManage`.

void ensureWebUserFile();
/// When the device's ports listen on an address that other machines reach, says on the console and in the system
/// log which web users still have the default password. At every start of the server.
void warnOfDefaultWebPassword(std::string_view listenAddress);
bool webAppCheckSecurityFile();
bool webAppValidateUser(std::string_view user, std::string_view password);
std::string webAppGetUserDetails();
/// 0 added, -1 refused, -2 no users file.
int webAppAddUser(std::string_view user, std::string_view password, std::string_view role);
bool webAppUpdateUserDetails(std::string_view user, std::string_view password, std::string_view role);
/// Ends the user's sessions too.
bool webAppDeleteUser(std::string_view user);

// Files, by absolute paths of the device without "..".

/// The normalised path, unless it is relative or climbs anywhere.
std::optional<std::string> confinedDevicePath(std::string_view path);

bool webAppCheckIfDirectoryPresent(std::string_view path);
/// 1 when the folder is gone with all that was in it, else 0.
int webAppDirectoryDelete(std::string_view path, int unusedFlag);
/// Deletes the folder's files whose paths contain the text. False when there were none.
bool webAppDeleteFileWithExtension(std::string_view folder, std::string_view text);

} // namespace qd
