#include "control/iec/IecApp.h"
#include "control/iec/IecRequests.h"

#include "platform/Clock.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qd {

using namespace iec;

namespace {

constexpr u32 busySeconds = 1;
constexpr u32 idleSeconds = 30;
constexpr u32 failuresBeforeRecovery = 5;
constexpr Milliseconds requestWait = 10000;
constexpr Milliseconds recoveryPause = 5000;
constexpr int dialogAttempts = 3;

/// The resources that an app of the program has connected: one app a resource.
struct Resources {
    Mutex mutex;
    std::set<u16> connected;
    std::atomic<u32> starts = 0, dialogFailures = 0;
};
Resources& resources()
{
    static Resources shared;
    return shared;
}

bool contains(const std::vector<u16>& list, u16 resource)
{
    return std::find(list.begin(), list.end(), resource) != list.end();
}

} // namespace

u32 iec::runtimeStarts()
{
    return resources().starts;
}

u32 iec::dialogFailures()
{
    return resources().dialogFailures;
}

void CiecApp::ServerLoop()
{
    while (!StopRequested()) {
        const LocalSeconds now = nowSeconds();
        if (connection_ == 0) {
            SuperviseRuntime(false);
            if (std::exchange(recovering_, false))
                PauseAfterRecovery();
            if (connection_ == 0)
                WaitForWork();
        } else if (now - lastSupervision_ > pollSeconds_) {
            SuperviseRuntime(false);
        }
        const bool serving = [this] {
            const AppLock lock(*this);
            return runtimeState_ == Running && desiredState_ == Running;
        }();
        if (connection_ != 0 && !serving) {
            Count(NotServing);
            WaitForWork();
        } else if (connection_ != 0) {
            ServeOneRequest();
        }
        if (settingsChanged_)
            WriteCfg();
    }
}

void CiecApp::WaitForWork()
{
    if (StopRequested())
        return;
    wake_.reset();
    if (settingsChanged_)
        return;
    wake_.wait(Milliseconds{pollSeconds_.load()} * 1000);
}

/// The runtime's processes were just ended: they are given time to go before the next attempt. A stop ends the
/// pause; the app's registers stay free meanwhile.
void CiecApp::PauseAfterRecovery()
{
    Event never;
    never.wait(recoveryPause);
}

void CiecApp::AskForWork()
{
    pollSeconds_ = busySeconds;
    wake_.set();
}

void CiecApp::ServeOneRequest()
{
    std::optional<std::vector<u8>> request = queues_->receiveRequest(requestWait);
    if (StopRequested())
        return;
    if (!request) {
        Count(RequestFailed);
        if (connection_ != 0)
            SuperviseRuntime(true);
        return;
    }
    Count(RequestReceived);
    if (queues_->sendReply(serveRequest(*request, Slot()))) {
        failures_ = 0;
        Count(ReplySent);
    } else {
        Count(ReplyFailed);
    }
}

void CiecApp::SuperviseRuntime(bool queueFailed)
{
    const AppLock lock(*this);
    lastSupervision_ = nowSeconds();
    if (!runtime_->installed()) {
        pollSeconds_ = idleSeconds;
        return;
    }
    if (!runtime_->kernelRunning()) {
        runtime_->startKernel();
        ++resources().starts;
        return;
    }
    if (!runtime_->openSystemDialog()) {
        ++resources().dialogFailures;
        if (++failures_ > failuresBeforeRecovery) {
            failures_ = 0;
            runtime_->stopProcesses();
            machineLaunched_ = false;
            runtimeState_ = NoState;
            recovering_ = true;
        }
        return;
    }
    if (connection_ == 0)
        SuperviseUnconnected();
    else
        SuperviseConnected(queueFailed);
}

void CiecApp::SuperviseUnconnected()
{
    if (desiredState_ != Running)
        return;
    std::vector<u16> stored;
    switch (runtime_->storedResources(stored)) {
    case Outcome::Done:
        if (!contains(stored, settings_.resource)) {
            pollSeconds_ = idleSeconds;
            Count(ResourceNotStored);
            return;
        }
        break;
    case Outcome::Error: Count(CallFailed); return;
    case Outcome::NoCompletion:
        Count(CommandLost);
        CountFailure();
        return;
    }
    bool held = false;
    {
        Resources& shared = resources();
        const MutexLock lock(shared.mutex);
        held = shared.connected.contains(settings_.resource);
    }
    if (held) {
        pollSeconds_ = idleSeconds;
        Count(ResourceHeldElsewhere);
        return;
    }
    ConnectResource();
    if (connection_ != 0)
        LoadVariableMap();
}

void CiecApp::CountFailure()
{
    if (++failures_ > failuresBeforeRecovery) {
        failures_ = 0;
        runtime_->closeSystemDialog();
        runtime_->stopProcesses();
        machineLaunched_ = false;
        runtimeState_ = NoState;
    }
}

void CiecApp::ConnectResource()
{
    const u16 resource = settings_.resource;
    queues_ = std::make_shared<QueuePair>();
    Count(QueuesOpened);
    if (!machineLaunched_) {
        switch (runtime_->launchMachine(resource)) {
        case Outcome::Done:
            machineLaunched_ = true;
            Count(MachineLaunched);
            break;
        case Outcome::NoCompletion: Count(MachineLaunchLost); break;
        case Outcome::Error: Count(CallFailed); break;
        }
    }
    u32 connection = 0;
    for (int attempt = 0; attempt < dialogAttempts && connection == 0; ++attempt)
        connection = runtime_->connect(resource, queues_);
    if (connection == 0) {
        queues_.reset();
        // A kill that got no completion counts as a lost command; any other end of the stop, with the failed calls.
        Count(runtime_->terminate(resource) == Outcome::NoCompletion ? CommandLost : CallFailed);
        machineLaunched_ = false;
        runtimeState_ = NoState;
        if (++failures_ > 1) {
            failures_ = 0;
            runtime_->closeSystemDialog();
            runtime_->stopProcesses();
        }
        Count(ConnectFailed);
        return;
    }
    {
        Resources& shared = resources();
        const MutexLock lock(shared.mutex);
        shared.connected.insert(resource);
    }
    connection_ = connection;
    failures_ = 0;
    AskForWork();
    Count(Connected);
}

void CiecApp::DisconnectResource()
{
    const u32 connection = std::exchange(connection_, 0);
    if (connection == 0)
        return;
    queues_.reset();
    {
        Resources& shared = resources();
        const MutexLock lock(shared.mutex);
        shared.connected.erase(settings_.resource);
    }
    Count(runtime_->disconnect(connection) ? Disconnected : CallFailed);
    ClearVariables();
    runtimeState_ = NoState;
}

void CiecApp::SuperviseConnected(bool queueFailed)
{
    s32 state = NoState;
    const Outcome asked = runtime_->kernelState(connection_, state);
    if (asked == Outcome::Error) {
        Count(CallFailed);
        return;
    }
    if (asked == Outcome::NoCompletion) {
        Count(StateLost);
        if (!queueFailed && runtimeState_ == Running)
            return;
        AskForWork();
        if (++failures_ > failuresBeforeRecovery) {
            failures_ = 0;
            machineLaunched_ = false;
            DisconnectResource();
        }
        return;
    }
    runtimeState_ = state;
    if (state == desiredState_) {
        pollSeconds_ = idleSeconds;
        if (desiredState_ != Running)
            return;
        std::vector<u16> active;
        if (runtime_->activeResources(active) != Outcome::Done)
            return;
        if (!contains(active, settings_.resource) || reconnectRequested_) {
            reconnectRequested_ = false;
            DisconnectResource();
        }
        return;
    }
    const auto act = [this](ResourceCommand command, Counter done) {
        const Outcome outcome = runtime_->command(connection_, command);
        AskForWork();
        Count(outcome == Outcome::Done ? done : CommandLost);
    };
    if (desiredState_ == Running && state == Stopped)
        act(ResourceCommand::Restore, Restored);
    else if (desiredState_ == Running && state == Ready)
        act(ResourceCommand::Start, Started);
    else if (desiredState_ == Stopped && state == Running)
        act(ResourceCommand::Stop, Halted);
}

} // namespace qd
