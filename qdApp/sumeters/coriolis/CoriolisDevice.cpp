#include "sumeters/coriolis/CoriolisDevice.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"

namespace qd {
namespace {

constexpr u8 wordArray = 108, counterArray = 109, valueArray = 110;
constexpr u32 wordsPerDevice = 16, countersPerDevice = 10, valuesPerDevice = 45;

RegAddr itemOf(u8 slot, u8 array, u32 perDevice, u8 device, u16 item)
{
    return {slot, array, static_cast<u16>(perDevice * device + item)};
}

} // namespace

bool CoriolisDevice::present() const
{
    return getAppType(slot_) == AppType::CoriolisInterface;
}

RegAddr CoriolisDevice::wordAt(u16 item) const
{
    return itemOf(slot_, wordArray, wordsPerDevice, device_, item);
}

RegAddr CoriolisDevice::counterAt(u16 item) const
{
    return itemOf(slot_, counterArray, countersPerDevice, device_, item);
}

RegAddr CoriolisDevice::valueAt(u16 item) const
{
    return itemOf(slot_, valueArray, valuesPerDevice, device_, item);
}

u16 CoriolisDevice::word(u16 item) const
{
    return present() ? regU16(wordAt(item)) : 0;
}

u32 CoriolisDevice::counter(u16 item) const
{
    return present() ? regU32(counterAt(item)) : 0;
}

float CoriolisDevice::value(u16 item) const
{
    return present() ? regFloat(valueAt(item)) : 0;
}

void CoriolisDevice::setWord(u16 item, u16 value) const
{
    if (present())
        writeRegU16(wordAt(item), value);
}

void CoriolisDevice::setCounter(u16 item, u32 value) const
{
    if (present())
        writeRegU32(counterAt(item), value);
}

void CoriolisDevice::setValue(u16 item, float value) const
{
    if (present())
        writeRegFloat(valueAt(item), value);
}

} // namespace qd
