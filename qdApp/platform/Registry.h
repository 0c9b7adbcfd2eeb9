#pragma once

#include "platform/Bytes.h"

#include <memory>
#include <optional>
#include <string>

namespace qd {

/// The operating system's named values, kept in board/registry.ini. Keys are written "\Software\Quendaris"; keys and
/// names match in any letter case, with or without backslashes at the ends.
///
/// Any thread. Reads come from memory. A write that changes something is on the flash when it returns.
class Registry {
public:
    Registry();
    ~Registry();

    /// Nothing when the value is missing or of the other type.
    std::optional<u32> number(std::string_view key, std::string_view name) const;
    std::optional<std::string> text(std::string_view key, std::string_view name) const;

    /// Creates the key. False when the file could not be written; the value then holds until the board is reset.
    bool setNumber(std::string_view key, std::string_view name, u32 value);
    bool setText(std::string_view key, std::string_view name, std::string_view value);

private:
    struct Hive;
    std::unique_ptr<Hive> hive_;
};

Registry& registry();

namespace RegistryKey {
constexpr std::string_view program = "\\Software\\Quendaris";
constexpr std::string_view identity = "\\Ident";
constexpr std::string_view ethernet = "\\Comm\\CS89001\\Parms";
constexpr std::string_view tcpIp = "\\Comm\\CS89001\\Parms\\TcpIp";
constexpr std::string_view sockets = "\\Comm\\AFD";
} // namespace RegistryKey

} // namespace qd
