#pragma once

#include <string>
#include <string_view>

namespace qd::kit {

/// The Lua source of a server page, line for line. "<?lsp code ?>" is run, "<?lsp= value ?>" is written, and so is
/// the text around them, except for a line end right behind "?>".
std::string translateServerPage(std::string_view page);

} // namespace qd::kit
