#include "platform/Outputs.h"

#include "platform/Board.h"
#include "platform/BoardFiles.h"
#include "platform/Clock.h"

namespace qd {

void showOutputs(std::string_view lines)
{
    writeBoardFile("outputs.ini", lines, BoardFileKind::Report);
}

bool ReportPace::isDue()
{
    constexpr Milliseconds shortestInterval = 200;
    if (board().options().speed <= 1)
        return true;
    const u64 now = realTimeMs();
    if (now < nextRealMs_)
        return false;
    nextRealMs_ = now + shortestInterval;
    return true;
}

} // namespace qd
