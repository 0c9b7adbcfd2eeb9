#include "comm/iic/IicPort.h"

namespace qd {

bool CIicPort::Attach(u8 channel, u8 deviceAddress)
{
    constexpr u8 channelCount = 4;
    if (i2cBus().isOpen())
        address_ = I2cAddress{static_cast<u8>(channel % channelCount), deviceAddress};
    return IsOpen();
}

size_t CIicPort::Write(ConstBytes data) const
{
    return address_ && i2cBus().transfer(*address_, data) ? data.size() : 0;
}

size_t CIicPort::WriteRead(ConstBytes sent, Bytes received) const
{
    return address_ && i2cBus().transfer(*address_, sent, received) ? received.size() : 0;
}

size_t CIicPort::Command8(u8 deviceRegister, Bytes received) const
{
    return WriteRead(bytesOf(deviceRegister), received);
}

size_t CIicPort::Command16(u16 address, Bytes received) const
{
    return WriteRead(bytesOf(address), received);
}

} // namespace qd
