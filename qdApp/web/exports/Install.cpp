#include "web/exports/LogExports.h"
#include "web/exports/SdCollection.h"

namespace qd::exports {

// Both hold no state of their own, so one of each serves every device of the process.
void installWebExports()
{
    static LogExports logExports;
    static SdCollector collector;
    webtext::installAlarmEventExports(&logExports);
    installSdCollection(&collector);
}

} // namespace qd::exports
