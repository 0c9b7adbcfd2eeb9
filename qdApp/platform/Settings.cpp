#include "platform/Settings.h"

#include "platform/Board.h"
#include "platform/BoardFiles.h"

#include <sys/stat.h>

namespace qd {
namespace {

constexpr std::string_view fileName = "settings.ini";
constexpr std::string_view heading = "# Default passwords, security codes and keys. Changes apply at the next start.\n";

} // namespace

std::string Settings::text(std::string_view name, std::string_view defaultValue)
{
    const std::scoped_lock lock(mutex_);
    chmod(board().boardFile(fileName).c_str(), S_IRUSR | S_IWUSR); // the owner may have written it by hand
    std::string content = readBoardFile(fileName).value_or(std::string(heading));
    for (const IniEntry& entry : parseIni(content)) {
        if (entry.name == name)
            return std::string(entry.value);
    }
    if (!content.empty() && !content.ends_with('\n'))
        content += '\n';
    content.append(name).append(" = ").append(defaultValue).append("\n");
    writeBoardFile(fileName, content, BoardFileKind::Secret);
    return std::string(defaultValue);
}

Settings& settings()
{
    return board().part<Settings>();
}

} // namespace qd
