#include "platform/Services.h"

#include "platform/Board.h"
#include "platform/BoardFiles.h"

#include <utility>

namespace qd {

Services::Services()
{
    report();
}

void Services::setRunning(Service service, bool running)
{
    const std::scoped_lock lock(mutex_);
    if (std::exchange(running_[static_cast<size_t>(service)], running) != running)
        report();
}

bool Services::isRunning(Service service) const
{
    const std::scoped_lock lock(mutex_);
    return running_[static_cast<size_t>(service)];
}

void Services::report() const
{
    constexpr std::array activationNames = {"FTPD", "TELNETD", "qdService", "btService"};
    std::string content;
    for (size_t i = 0; i < running_.size(); ++i)
        content.append(activationNames[i]).append(running_[i] ? " running\n" : " stopped\n");
    writeBoardFile("services.txt", content, BoardFileKind::Report);
}

Services& services()
{
    return board().part<Services>();
}

} // namespace qd
