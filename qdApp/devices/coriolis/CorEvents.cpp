#include "devices/coriolis/CorDataApp.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TubeRegisters.h"

namespace qd {
namespace {

/// What a meter run takes in its array 41 to record an event.
struct RunEventEntry {
    u16 code;
    u16 spare;
    u32 oldValue;
    u32 newValue;
};
static_assert(sizeof(RunEventEntry) == 12);

} // namespace

// The runs read this app under their own locks, so they hear of the change once this app's lock is dropped.
void CCorDataApp::LogChange(u32 d, u16 event, u32 oldBits, u32 newBits)
{
    const RunEventEntry entry{event, 0, oldBits, newBits};
    for (const u8 slot : {devices_[d].forwardRun, devices_[d].reverseRun}) {
        if (!isInCategory(getAppType(slot), AppCategory::Measurement))
            continue;
        defer([slot, entry] { writeRegister({slot, TubeArray::EventEntry, 0}, bytesOf(entry)); });
    }
}

} // namespace qd
