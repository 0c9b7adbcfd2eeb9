/*
 * Turns a register named for the first device into the address for this one and reads or writes it
 * in the interface app's slot. The slot's app type is asked at each access, so a changed app is
 * noticed without a new object.
 */
#include "sumeters/coriolis/CoriolisDevice.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"

namespace qd {

using namespace CoriolisRegister;

bool CoriolisDevice::present() const
{
    return getAppType(slot_) == AppType::CoriolisInterface;
}

// Devices follow one another in blocks of perDevice registers: with blocks of 10, device 2 finds
// item 3 at 23.
RegAddr CoriolisDevice::ofDevice(AppRegister item, unsigned perDevice) const
{
    return item.next(perDevice * device_).in(slot_);
}

u16 CoriolisDevice::word(AppRegister item) const
{
    return present() ? regU16(ofDevice(item, wordsPerDevice)) : 0;
}

u32 CoriolisDevice::counter(AppRegister item) const
{
    return present() ? regU32(ofDevice(item, countersPerDevice)) : 0;
}

float CoriolisDevice::value(AppRegister item) const
{
    return present() ? regFloat(ofDevice(item, valuesPerDevice)) : 0;
}

void CoriolisDevice::setWord(AppRegister item, u16 value) const
{
    if (present())
        writeRegU16(ofDevice(item, wordsPerDevice), value);
}

void CoriolisDevice::setCounter(AppRegister item, u32 value) const
{
    if (present())
        writeRegU32(ofDevice(item, countersPerDevice), value);
}

void CoriolisDevice::setValue(AppRegister item, float value) const
{
    if (present())
        writeRegFloat(ofDevice(item, valuesPerDevice), value);
}

} // namespace qd
