/*
 * Counts ticks on a background thread and, once the time-out is reached or waiting ends, calls
 * ReleaseForces on the operations apps. While watching_ is set, a further start call only zeroes
 * the count.
 */
#include "control/operations/AccessMonitor.h"

#include "control/operations/OperApp.h"
#include "framework/AppTable.h"
#include "framework/Runtime.h"
#include "platform/Board.h"
#include "qdCommon/NamedThreads.h"

namespace qd::operations {

AccessMonitor& accessMonitor()
{
    return board().part<AccessMonitor>();
}

void AccessMonitor::StartAccessMonitor()
{
    {
        const MutexLock lock(mutex_);
        idleSeconds_ = 0;
        if (!runtimeFlags().appThreadsEnabled || runtimeFlags().exit || std::exchange(watching_, true))
            return;
    }
    if (createNamedThread("Opblock Access Monitor", CoperApp::threadPriority, [this] { AccessMonitorThread(); }) == 0) {
        const MutexLock lock(mutex_);
        watching_ = false;
    }
}

bool AccessMonitor::keepsWatching()
{
    // Comparing and updating watching_ under one lock leaves no gap: a start call either zeroes
    // the count before the comparison, or finds watching_ false and makes a new thread.
    const MutexLock lock(mutex_);
    return watching_ = idleSeconds_ < timeout_;
}

void AccessMonitor::AccessMonitorThread()
{
    while (keepsWatching() && waitTick())
        ++idleSeconds_;
    for (const u8 slot : slotsOfType(AppType::Operations))
        if (const auto app = getAppAs<CoperApp>(slot))
            app->ReleaseForces();
    unregisterThread(thisThread::id());
}

} // namespace qd::operations
