#pragma once

#include "control/iec/IecRegisters.h"
#include "platform/Threads.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qd::iec {

/// How a call into the runtime ended.
enum class Outcome { Done, NoCompletion, Error };

/// The states of a resource that the link acts on; the runtime may report others.

enum class ResourceCommand { Restore, Start, Stop };

/// A channel of one message each way between the app and its resource, private to the process: the resource posts
/// a request and waits for the reply. A new message waits until the one before it has been taken.
class QueuePair {
public:
    static constexpr size_t maxMessage = 8200;

    /// The app's side. Waits in board time; nothing after the time-out or when the thread is asked to stop.
    std::optional<std::vector<u8>> receiveRequest(Milliseconds timeout);
    /// Without waiting: false while the last reply has not been taken.
    bool sendReply(std::vector<u8> reply);

    /// The resource's side, with the same rules.
    bool postRequest(std::vector<u8> request);
    std::optional<std::vector<u8>> takeReply();

private:
    Mutex mutex_;
    Event requestArrived_;
    std::optional<std::vector<u8>> request_, reply_;
};

/// What the app needs of an IEC 61131-3 runtime. Each call blocks its caller for at most a second.
///
/// Every call may come from the app's server thread and, for `read` and `write`, from any thread that reads its
/// registers; an implementation guards itself.
class Runtime {
public:
    virtual ~Runtime() = default;

    /// The two version texts of the runtime.
    virtual std::string versionText(int which) const = 0;
    /// False for a device without a runtime, with which nothing is tried.
    virtual bool installed() const = 0;
    virtual bool kernelRunning() = 0;
    /// True when the kernel process was started.
    virtual bool startKernel() = 0;
    /// Opens the system dialog when there is none; true when it is open.
    virtual bool openSystemDialog() = 0;
    virtual void closeSystemDialog() = 0;
    virtual Outcome storedResources(std::vector<u16>& resources) = 0;
    virtual Outcome activeResources(std::vector<u16>& resources) = 0;
    /// A connection with its dialog started, 0 on failure. The resource reaches the app through `queues`.
    virtual u32 connect(u16 resource, std::shared_ptr<QueuePair> queues) = 0;
    /// True when the runtime confirmed it.
    virtual bool disconnect(u32 connection) = 0;
    virtual Outcome launchMachine(u16 resource) = 0;
    /// Stops the resource's kernel, and kills it when the stop is not done: NoCompletion when the kill got none.
    virtual Outcome terminate(u16 resource) = 0;
    virtual Outcome kernelState(u32 connection, s32& state) = 0;
    virtual Outcome command(u32 connection, ResourceCommand command) = 0;
    /// Moves the value of the variable at `address`; false when it did not happen.
    virtual bool read(u32 connection, u32 address, u8 basicType, Bytes value) = 0;
    virtual bool write(u32 connection, u32 address, u8 basicType, ConstBytes value) = 0;
    /// Ends the runtime's processes that this program started, by their ids.
    virtual void stopProcesses() = 0;
};

/// The runtime of a device on which none is installed: nothing is loaded, started or ended, and every call fails.
std::unique_ptr<Runtime> makeNoRuntime();

/// What the factory gives each new IEC interface app; tests put a runtime of their own in its place.
using RuntimeMaker = std::function<std::unique_ptr<Runtime>()>;
void setRuntimeMaker(RuntimeMaker maker);
std::unique_ptr<Runtime> makeRuntime();

} // namespace qd::iec
