/*
 * Reports the link as up only while the controller has power and the input `ethernet_link` is on.
 * The host name is copied under a mutex, so readers may overlap a change.
 */
#include "platform/Network.h"

#include "platform/Board.h"
#include "platform/Inputs.h"

namespace qd {

bool Network::linkIsUp() const
{
    return ethernetPowered_ && inputs().isOn("ethernet_link", true);
}

std::string Network::hostName() const
{
    const std::scoped_lock lock(mutex_);
    return hostName_;
}

bool Network::setHostName(std::string_view name)
{
    if (name.empty())
        return false;
    const std::scoped_lock lock(mutex_);
    hostName_ = name;
    return true;
}

Network& network()
{
    return board().part<Network>();
}

} // namespace qd
