#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// \file
/// INI files, in the device's code page or in UTF-16 with a byte-order mark; a file keeps its encoding. Sections and
/// keys are found in any letter case, and a ';' starts a comment anywhere. `file` is used as given, not under the data
/// root; a bare name lies in "\windows". Any thread.

namespace qd {

/// The value without the white space and the quotes around it. Nothing when it is missing or empty.
std::optional<std::string> readProfileString(std::string_view section, std::string_view key, std::string_view file);
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::string_view file);
std::vector<std::string> readProfileKeys(std::string_view section, std::string_view file);

/// Sets a key. Without a value it deletes the key, and without a key the section. The file is replaced whole. False
/// when it cannot be, or when one of the texts would be read back otherwise: as other entries or sections, or cut at
/// a comment. Without a section, true and nothing done.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, std::string_view file);

} // namespace qd
