#include "control/iec/IecRuntime.h"

#include <utility>

namespace qd::iec {
namespace {

class NoRuntime final : public Runtime {
public:
    std::string versionText(int which) const override { return which == 1 ? "no runtime installed" : ""; }
    bool installed() const override { return false; }
    bool kernelRunning() override { return false; }
    bool startKernel() override { return false; }
    bool openSystemDialog() override { return false; }
    void closeSystemDialog() override {}
    Outcome storedResources(std::vector<u16>&) override { return Outcome::Error; }
    Outcome activeResources(std::vector<u16>&) override { return Outcome::Error; }
    u32 connect(u16, std::shared_ptr<QueuePair>) override { return 0; }
    bool disconnect(u32) override { return false; }
    Outcome launchMachine(u16) override { return Outcome::Error; }
    Outcome terminate(u16) override { return Outcome::Error; }
    Outcome kernelState(u32, s32&) override { return Outcome::Error; }
    Outcome command(u32, ResourceCommand) override { return Outcome::Error; }
    bool read(u32, u32, u8, Bytes) override { return false; }
    bool write(u32, u32, u8, ConstBytes) override { return false; }
    void stopProcesses() override {}
};

Mutex makerMutex;
RuntimeMaker maker;

} // namespace

std::optional<std::vector<u8>> QueuePair::receiveRequest(Milliseconds timeout)
{
    if (!requestArrived_.wait(timeout))
        return std::nullopt;
    const MutexLock lock(mutex_);
    requestArrived_.reset();
    return std::exchange(request_, std::nullopt);
}

bool QueuePair::sendReply(std::vector<u8> reply)
{
    const MutexLock lock(mutex_);
    if (reply_ || reply.size() > maxMessage)
        return false;
    reply_ = std::move(reply);
    return true;
}

bool QueuePair::postRequest(std::vector<u8> request)
{
    const MutexLock lock(mutex_);
    if (request_ || request.size() > maxMessage)
        return false;
    request_ = std::move(request);
    requestArrived_.set();
    return true;
}

std::optional<std::vector<u8>> QueuePair::takeReply()
{
    const MutexLock lock(mutex_);
    return std::exchange(reply_, std::nullopt);
}

std::unique_ptr<Runtime> makeNoRuntime()
{
    return std::make_unique<NoRuntime>();
}

void setRuntimeMaker(RuntimeMaker newMaker)
{
    const MutexLock lock(makerMutex);
    maker = std::move(newMaker);
}

std::unique_ptr<Runtime> makeRuntime()
{
    const MutexLock lock(makerMutex);
    return maker ? maker() : makeNoRuntime();
}

} // namespace qd::iec
