/*
 * Runs the IEC interface app against a runtime simulated in the test's own process. FakeRuntime
 * turns the app's calls into reads and changes of a RuntimeModel, which the test shares, so a test
 * can set how the runtime behaves and see what the app did. The model is reached from both sides
 * and has a mutex for that. The fixture installs the maker of the fake runtime first, then each
 * test prepares the model, adds its app and steps the device until a register or counter shows the
 * expected result.
 */
#include "control/iec/IecApp.h"
#include "control/iec/IecRequests.h"
#include "control/operations/OperationsApps.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"

#include <gmock/gmock.h>
#include <map>
#include <mutex>

namespace qd::test {
namespace {

using namespace iec;

/// What a runtime in this process holds: its resources, their states and the bytes of their variables by address.
struct RuntimeModel {
    // Not recursive: code that runs inside under() must not call under() or another function that
    // locks the model.
    std::mutex mutex;
    // Resource 1 is stored and active by default, which is also the number that the first app
    // takes.
    std::vector<u16> stored{1}, active{1};
    // The last two are switches for a test: set to false, they make the dialog or the connection
    // fail.
    bool kernelRunning = false, dialogOpens = true, connects = true;
    // What terminate() answers, so that a test chooses how stopping the kernel ends.
    Outcome kernelStop = Outcome::Done;
    u32 kernelStarts = 0, processStops = 0;
    s32 state = Ready;
    std::vector<ResourceCommand> commands;
    // Values as the runtime stores them, numbers with the low byte first, under the addresses that
    // the map gives.
    std::map<u32, std::vector<u8>> memory;
    // Set by connect() and dropped by disconnect(), so null while no app is connected.
    std::shared_ptr<QueuePair> queues;
    u32 connections = 0, disconnections = 0;
};

/// Runs `f` on the model under its lock.
template <class F>
auto under(const std::shared_ptr<RuntimeModel>& model, F f)
{
    const std::lock_guard lock(model->mutex);
    // The result is made before the lock goes, and `auto` returns it by value, so no reference
    // into the model gets out.
    return f(*model);
}

class FakeRuntime final : public Runtime {
public:
    explicit FakeRuntime(std::shared_ptr<RuntimeModel> model) : model_(std::move(model)) {}

    std::string versionText(int which) const override { return which == 1 ? "fake 1.0" : "fake kernel"; }
    bool installed() const override { return true; }
    bool kernelRunning() override
    {
        return under(model_, [](RuntimeModel& m) { return m.kernelRunning; });
    }
    bool startKernel() override
    {
        // The comma counts the start first; the assignment after it gives the true that is
        // returned.
        return under(model_, [](RuntimeModel& m) { return ++m.kernelStarts, m.kernelRunning = true; });
    }
    bool openSystemDialog() override
    {
        return under(model_, [](RuntimeModel& m) { return m.dialogOpens; });
    }
    void closeSystemDialog() override {}
    Outcome storedResources(std::vector<u16>& list) override
    {
        return under(model_, [&](RuntimeModel& m) { return list = m.stored, Outcome::Done; });
    }
    Outcome activeResources(std::vector<u16>& list) override
    {
        return under(model_, [&](RuntimeModel& m) { return list = m.active, Outcome::Done; });
    }
    u32 connect(u16, std::shared_ptr<QueuePair> queues) override
    {
        // The connection's number is the running count, so it is never 0 on success; 0 tells the
        // app that the connection failed.
        return under(model_, [&](RuntimeModel& m) { return m.connects ? (m.queues = queues, ++m.connections) : 0u; });
    }
    bool disconnect(u32) override
    {
        return under(model_, [](RuntimeModel& m) { return m.queues.reset(), ++m.disconnections; });
    }
    Outcome launchMachine(u16) override { return Outcome::Done; }
    Outcome terminate(u16) override
    {
        // Gives the chosen outcome and leaves the model as it is; the kernel still counts as
        // running.
        return under(model_, [](RuntimeModel& m) { return m.kernelStop; });
    }
    Outcome kernelState(u32, s32& state) override
    {
        return under(model_, [&](RuntimeModel& m) { return state = m.state, Outcome::Done; });
    }
    Outcome command(u32, ResourceCommand command) override
    {
        return under(model_, [&](RuntimeModel& m) {
            m.commands.push_back(command);
            // Any command but Stop leads to Running, so after the first command the resource is
            // never Ready again.
            m.state = command == ResourceCommand::Stop ? Stopped : Running;
            return Outcome::Done;
        });
    }
    bool read(u32, u32 address, u8, Bytes value) override
    {
        return under(model_, [&](RuntimeModel& m) {
            const auto found = m.memory.find(address);
            // An unknown address fails the read. A known one must hold at least as many bytes as
            // are asked for, since first() takes them unchecked; texts are therefore stored at
            // their full size.
            return found != m.memory.end() && copyBytes(value, std::span(found->second).first(value.size())) != 0;
        });
    }
    bool write(u32, u32 address, u8, ConstBytes value) override
    {
        // Replaces the whole value, its length included, and creates the address if it is new.
        return under(model_,
                     [&](RuntimeModel& m) { return m.memory[address].assign(value.begin(), value.end()), true; });
    }
    void stopProcesses() override
    {
        // Ends the kernel as well, so the app finds it not running and has to start it again.
        under(model_, [](RuntimeModel& m) { return ++m.processStops, m.kernelRunning = false; });
    }

private:
    std::shared_ptr<RuntimeModel> model_;
};

// The names matter: NumRegisters sets the size of the register table and partnumber the app's part
// number. Register number 1002 files Level at index 2 of the DINTs (array 5), 1001 files Tag at
// index 1 of the strings (array 11).
constexpr std::string_view map = "###############################################################\n"
                                 "[TYPE]\nT=DINT,0,4,3,\nT=STRING,0,65,6,\nT=UDINT,0,4,11,\n"
                                 "[VARIABLE]\n"
                                 "V=Level,0,100,0,1002,0,1,a,b,c,0,d\n"
                                 "V=Tag,0,200,0,1001,0,2,a,b,c,0,d\n"
                                 "V=NumRegisters,0,300,0,0,0,3,a,b,c,0,d\n"
                                 "V=partnumber,0,400,0,0,0,2,a,b,c,0,d\n"
                                 "[END]\n";

/// An IEC interface app whose resource 1 runs in a runtime of the test's own.
struct IecLink : testing::Test {
    IecLink()
    {
        // The device already exists here, but no app does: the tests add theirs later, so that the
        // app finds this maker and the model as the test has set it.
        setRuntimeMaker([model = model] { return std::make_unique<FakeRuntime>(model); });
        model->memory[0x100] = {42, 0, 0, 0};
        model->memory[0x200] = std::vector<u8>(stringValueSize);
        // A string starts with its capacity and its length, then come the characters: Tag holds up
        // to 80 and is empty.
        model->memory[0x200][0] = 80;
        model->memory[0x300] = {3, 0, 0, 0};
        const std::string_view partNumber = "9876543-210-extra";
        // The text has 17 characters, more than the 11 that the app is to show.
        model->memory[0x400] = {65, static_cast<u8>(partNumber.size())};
        model->memory[0x400].insert(model->memory[0x400].end(), partNumber.begin(), partNumber.end());
        model->memory[0x400].resize(stringValueSize);
        dirCreateTree(std::string(runtimeFolder), PathKind::Absolute);
        fileReplace("\\Flash\\IsaGraf\\IDS00101", bytesOfText(map), PathKind::Absolute);
    }
    ~IecLink() override
    {
        // The app must stop before the maker is cleared, so that it works with the fake runtime to
        // its end. Clearing it keeps the fake from later tests.
        device.shutDown();
        setRuntimeMaker({});
    }

    u32 status(u32 index) { return regU32({slot, 255, index}); }
    // Reads the counters of the app in `slot`; a test with two apps changes `slot` to change
    // sides.
    u32 counter(Counter which) { return status(222 + which); }
    s32 state()
    {
        const std::lock_guard lock(model->mutex);
        return model->state;
    }
    std::shared_ptr<QueuePair> queues()
    {
        const std::lock_guard lock(model->mutex);
        return model->queues;
    }
    std::optional<std::vector<u8>> ask(std::vector<u8> request)
    {
        // The app must be connected, as the queues are null before. The lock is held only while
        // the pointer is copied, so the app can work on while the reply is awaited.
        EXPECT_TRUE(queues()->postRequest(std::move(request)));
        std::optional<std::vector<u8>> reply;
        // The condition itself takes the reply off its queue, so it is kept in `reply`; it stays
        // empty if none comes in time.
        device.stepUntil([&] { return (reply = queues()->takeReply()).has_value(); }, 5);
        return reply;
    }

    std::shared_ptr<RuntimeModel> model = std::make_shared<RuntimeModel>();
    TestDevice device{addOperationsApps, addSystemApps, addIecApps};
    u8 slot = 0;
};

TEST_F(IecLink, StartsTheKernelConnectsRunsAndStopsTheResource)
{
    slot = device.addApp(AppType::Iec);
    const RegAddr partNumber{0, 5, static_cast<u32>(slot + 1)}; // the system app's part numbers, by slot from 1
    // Register 250 shows the resource's state when read and asks for a state when written, as
    // below.
    ASSERT_TRUE(device.stepUntil([&] { return status(250) == Running; }, 20));
    EXPECT_EQ(status(220), 1u) << "the kernel was started once";
    EXPECT_EQ(counter(Connected), 1u);
    EXPECT_EQ(counter(Started), 1u) << "state 4 is started";
    EXPECT_EQ(regString({slot, 254, 1}), "fake 1.0");
    EXPECT_EQ(status(255), 4u) << "the map is loaded on connection";
    EXPECT_EQ(status(252), 3u) << "the resource sizes the register table";
    EXPECT_EQ(regString(partNumber), "9876543-210") << "the resource's part number, cut to 11 characters";

    EXPECT_EQ(regS32({slot, 5, 2}), 42) << "a value by its address in the runtime";
    // The write goes through the runtime to address 0x100, the place that the map gives for Level.
    EXPECT_EQ(writeRegS32({slot, 5, 2}, -7), 4u);
    EXPECT_EQ(load<s32>(model->memory[0x100]), -7);
    // A string of 64 characters to a capacity of 80: the runtime gets a length that its 63 characters bear out.
    const std::string text(64, 'x');
    EXPECT_NE(writeRegString({slot, 11, 1}, text), 0u);
    EXPECT_EQ(model->memory[0x200][1], 63);
    EXPECT_EQ(regString({slot, 11, 1}), std::string(63, 'x'));

    ASSERT_EQ(writeRegU32({slot, 255, 250}, Stopped), 4u);
    ASSERT_TRUE(device.stepUntil([&] { return state() == Stopped; }, 40));
    EXPECT_EQ(counter(Halted), 1u);
    // From Stopped the app restores the resource, where from Ready it started it; each way has its
    // own counter.
    ASSERT_EQ(writeRegU32({slot, 255, 250}, Running), 4u);
    ASSERT_TRUE(device.stepUntil([&] { return state() == Running; }, 40));
    EXPECT_EQ(counter(Restored), 1u) << "state 1 is restored";
}

TEST_F(IecLink, AnswersRequestsOnItsQueuesOneAtATime)
{
    slot = device.addApp(AppType::Iec);
    ASSERT_TRUE(device.stepUntil([&] { return status(250) == Running; }, 20));
    ASSERT_TRUE(queues());

    // A header of 8 bytes and two addresses of 4, to be answered by two s32 values at 8 and 12.
    std::vector<u8> read(8 + 8);
    store(read, RequestHeader{77, 0, 3, 2});
    store(read, RegAddr{ownApp, 255, 254}, 8);
    store(read, RegAddr{ownApp, 5, 2}, 12);
    std::optional<std::vector<u8>> reply = ask(read);
    ASSERT_TRUE(reply);
    EXPECT_EQ(load<RequestHeader>(*reply).tag, 77u);
    EXPECT_EQ(load<s32>(*reply, 8), 1) << "the resource number";
    EXPECT_EQ(load<s32>(*reply, 12), 42) << "its own variable, through the runtime";

    // The app takes a request as soon as it arrives, so a queue that no app serves shows the limit.
    QueuePair unserved;
    EXPECT_TRUE(unserved.postRequest(read));
    EXPECT_FALSE(unserved.postRequest(read)) << "a queue holds one message";

    EXPECT_TRUE(queues()->postRequest(read));
    device.step(2);
    EXPECT_TRUE(queues()->takeReply());
    // One reply went to ask() and one to the request just posted.
    EXPECT_GE(counter(ReplySent), 2u);
}

TEST_F(IecLink, LeavesAResourceThatIsNotStoredOrHeldByAnotherApp)
{
    {
        const std::lock_guard lock(model->mutex);
        // The app's default resource 1 is missing, so it must give up before it connects.
        model->stored = {2};
    }
    slot = device.addApp(AppType::Iec);
    ASSERT_TRUE(device.stepUntil([&] { return counter(ResourceNotStored) > 0; }, 20));
    EXPECT_EQ(status(247), 30u);
    EXPECT_EQ(counter(Connected), 0u);

    {
        const std::lock_guard lock(model->mutex);
        model->stored = {1, 2};
    }
    const u8 first = slot;
    // A new resource number makes the app try again, now with one that is stored.
    ASSERT_EQ(writeRegU32({first, 255, 254}, 2), 4u);
    ASSERT_TRUE(device.stepUntil([&] { return counter(Connected) == 1; }, 40));
    // From here the helpers read the second app, which wants the resource that the first one
    // holds.
    slot = device.addApp(AppType::Iec);
    ASSERT_EQ(writeRegU32({slot, 255, 254}, 2), 4u);
    ASSERT_TRUE(device.stepUntil([&] { return counter(ResourceHeldElsewhere) > 0; }, 40));
    EXPECT_EQ(counter(Connected), 0u);
    EXPECT_EQ(status(247), 30u);
}

// A connection that fails stops the resource's kernel, and each stop is counted by how it ended.
TEST_F(IecLink, CountsHowTheKernelStoppedAfterAFailedConnection)
{
    // The assignment's value is returned and ignored; under() serves here just to set the switch
    // under the lock.
    under(model, [](RuntimeModel& m) { return m.connects = false; });
    slot = device.addApp(AppType::Iec);
    ASSERT_TRUE(device.stepUntil([&] { return counter(ConnectFailed) > 0; }, 20));
    EXPECT_EQ(counter(CallFailed), counter(ConnectFailed)) << "stopped";
    EXPECT_EQ(counter(CommandLost), 0u);

    under(model, [](RuntimeModel& m) { return m.kernelStop = Outcome::NoCompletion; });
    // Taken without a step after the switch, so the failures counted from here on are those that
    // end without completion.
    const u32 before = counter(ConnectFailed);
    ASSERT_TRUE(device.stepUntil([&] { return counter(ConnectFailed) > before; }, 20));
    EXPECT_EQ(counter(CommandLost), counter(ConnectFailed) - before) << "killed without completion";
}

TEST_F(IecLink, EndsTheRuntimeAfterRepeatedDialogFailuresAndGivesItTimeToGo)
{
    // The kernel can still start, but without the dialog the app gets no further.
    under(model, [](RuntimeModel& m) { return m.dialogOpens = false; });
    slot = device.addApp(AppType::Iec);
    // Tests for more than 0 and stops at once, so the counts below are read while the pause after
    // the stop has just begun.
    ASSERT_TRUE(device.stepUntil([&] { return under(model, [](RuntimeModel& m) { return m.processStops; }) > 0; }, 30));
    // Both counts are the program's: other apps' tests add to them.
    const u32 failures = status(221), starts = status(220);
    EXPECT_GE(failures, 6u) << "the sixth failure in a row ends the processes";
    device.step(2);
    EXPECT_EQ(status(220), starts) << "no new kernel while the old one goes";
    device.step(5);
    // Seven steps after the stop the pause is over, and just one new start has been made.
    EXPECT_EQ(status(220), starts + 1);
    // The device shuts down in the next pause, which the stop ends: the clock stands still until then.
    ASSERT_TRUE(device.stepUntil([&] { return under(model, [](RuntimeModel& m) { return m.processStops; }) > 1; }, 30));
}

} // namespace
} // namespace qd::test
