#include "platform/Fiber.h"

#include "platform/Scheduler.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define QD_FIBERS_TELL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QD_FIBERS_TELL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QD_FIBERS_TELL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QD_FIBERS_TELL_TSAN 1
#endif
#endif

#ifdef QD_FIBERS_TELL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif
#ifdef QD_FIBERS_TELL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace qd {

#if defined(__x86_64__)
// Saves the callee-saved registers and the floating-point control words on the current stack, stores its pointer in
// `*from` and resumes the stack at `to`, which was left the same way. A call of a function, so the compiler saves
// the rest; no signal mask is changed, which swapcontext would do with a call of the host at each switch.
extern "C" void qdSwitchStacks(void** from, void* to);
asm(R"(
    .text
    .globl qdSwitchStacks
    .type qdSwitchStacks, @function
qdSwitchStacks:
    .cfi_startproc
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .cfi_endproc
    .size qdSwitchStacks, .-qdSwitchStacks
    .section .note.GNU-stack,"",@progbits
    .text
)");

void FiberContext::start(void* stackBase, size_t size, void (*entry)())
{
    // As qdSwitchStacks leaves a stack: the control words, six registers and the address to return to, which is
    // `entry`'s, as if it had been called from a frame that returns nowhere.
    auto* top = reinterpret_cast<u64*>((reinterpret_cast<std::uintptr_t>(stackBase) + size) & ~std::uintptr_t{15});
    u32 controlWords[2] = {};
    asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(controlWords[0]), "=m"(controlWords[1]));
    *--top = 0;
    *--top = reinterpret_cast<u64>(entry);
    constexpr int savedRegisters = 6; // rbp, rbx and r12 to r15
    for (int saved = 0; saved < savedRegisters; ++saved)
        *--top = 0;
    --top;
    std::memcpy(top, controlWords, sizeof controlWords);
    stack = top;
}

void FiberContext::switchTo(FiberContext& next)
{
    qdSwitchStacks(&stack, next.stack);
}
#else
void FiberContext::start(void* stackBase, size_t size, void (*entry)())
{
    getcontext(&context);
    context.uc_stack.ss_sp = stackBase;
    context.uc_stack.ss_size = size;
    context.uc_link = nullptr;
    makecontext(&context, entry, 0);
}

void FiberContext::switchTo(FiberContext& next)
{
    swapcontext(&context, &next.context);
}
#endif

namespace {

/// As much as a host thread's stack; only the pages that the fiber touches are ever taken.
constexpr size_t stackSize = size_t{8} << 20;

thread_local Fiber* onThisThread = nullptr;

size_t pageSize()
{
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "board fibers: %s\n", what);
    std::abort();
}

/// The C++ runtime's record of the exceptions that a host thread throws and handles, as the Itanium ABI lays it out:
/// the handlers' exceptions, innermost first, and the count of those thrown and not yet caught.
struct ExceptionsInFlight {
    void* caught = nullptr;
    unsigned int uncaught = 0;
#ifdef __ARM_EABI_UNWINDER__
    void* propagating = nullptr;
#endif
};

ExceptionsInFlight& exceptionsInFlight()
{
    return *reinterpret_cast<ExceptionsInFlight*>(abi::__cxa_get_globals());
}

u64 steadyNs()
{
    return static_cast<u64>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

Fiber::Fiber(FiberRunner& runner, ThreadState& state, std::function<void()> body)
    : runner_(runner), state_(state), body_(std::move(body))
{
    const size_t guard = pageSize();
    stack_ = mmap(nullptr, guard + stackSize, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack_ == MAP_FAILED)
        throw std::system_error(errno, std::generic_category(), "no stack for a board thread");
    if (mprotect(stack_, guard, PROT_NONE) != 0) {
        munmap(stack_, guard + stackSize);
        throw std::system_error(errno, std::generic_category(), "no guard for a board thread's stack");
    }
#ifdef QD_FIBERS_TELL_ASAN
    // The host may hand out the pages of an ended thread's stack, whose frames the sanitizer still marks.
    __asan_unpoison_memory_region(stackBottom(), stackSize);
    // The leak check looks for pointers on the host's thread stacks only; what a parked fiber's frames hold is live.
    __lsan_register_root_region(stackBottom(), stackSize);
#endif
    context_.start(stackBottom(), stackSize, &Fiber::enter);
#ifdef QD_FIBERS_TELL_TSAN
    sanitizerFiber_ = __tsan_create_fiber(0);
#endif
}

void* Fiber::stackBottom() const
{
    return static_cast<char*>(stack_) + pageSize();
}

Fiber::~Fiber()
{
#ifdef QD_FIBERS_TELL_TSAN
    __tsan_destroy_fiber(sanitizerFiber_);
#endif
#ifdef QD_FIBERS_TELL_ASAN
    __lsan_unregister_root_region(stackBottom(), stackSize);
    // The frames that were on it when it left are still marked, and the host may map these pages again for anything.
    __asan_unpoison_memory_region(stackBottom(), stackSize);
#endif
    munmap(stack_, pageSize() + stackSize);
}

void Fiber::enter()
{
    Fiber& self = *onThisThread;
#ifdef QD_FIBERS_TELL_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &self.runner_.homeStack_, &self.runner_.homeStackSize_);
#endif
    [&self]() noexcept { self.body_(); }(); // an exception that leaves a board thread ends the program, as on the host
    self.ended_ = true;
    self.runner_.switchHome(self);
    fail("an ended fiber was run again");
}

// The host keeps errno and the exceptions in flight for each of its threads, and the fibers share one: each takes its
// own away while the others run. The runner, and so a fiber at its first turn, has none in flight.
void Fiber::park()
{
    u32 expected = given;
    if (wakeState_.compare_exchange_strong(expected, running))
        return;
    const int error = errno;
    const ExceptionsInFlight exceptions = std::exchange(exceptionsInFlight(), {});
    runner_.switchHome(*this);
    exceptionsInFlight() = exceptions;
    errno = error;
}

void Fiber::release()
{
    if (wakeState_.exchange(given) == parked)
        runner_.queue(*this);
}

FiberRunner::FiberRunner(const std::function<void()>& onStart)
{
    thread_ = std::thread([this, onStart] {
        hostId_ = gettid();
        onStart();
        run();
    });
}

FiberRunner::~FiberRunner()
{
    {
        const std::scoped_lock lock(hostMutex_);
        helpersClosing_ = true;
        hostWorkCame_.notify_all();
    }
    for (std::thread& helper : hostHelpers_)
        helper.join();
    {
        const std::scoped_lock lock(mutex_);
        closing_ = true;
        released_.notify_one();
    }
    thread_.join();
}

Fiber& FiberRunner::spawn(ThreadState& state, std::function<void()> body)
{
    const std::scoped_lock lock(mutex_);
    Fiber& fiber = *fibers_.emplace_front(std::make_unique<Fiber>(*this, state, std::move(body)));
    fiber.self_ = fibers_.begin();
    state.fiber = &fiber; // before its first turn, in which it may wait
    ready_.push_back(&fiber);
    if (idle_)
        released_.notify_one();
    return fiber;
}

// The fiber is released once, after the work: before it parks, or after. When the host has no thread to give, the
// fiber does the work itself, and the others wait meanwhile, as they would behind a thread of the host's that blocks.
void FiberRunner::onHost(const std::function<void()>& work)
{
    Fiber& self = *onThisThread;
    HostWork job{work, self};
    bool handedOver = true;
    {
        const std::scoped_lock lock(hostMutex_);
        if (hostJobs_ == hostHelpers_.size()) {
            try {
                hostHelpers_.emplace_back([this] { serveHostWork(); }); // waits for the mutex, then finds the job
            } catch (const std::system_error&) {
                handedOver = false;
            }
        }
        if (handedOver) {
            hostWork_.push_back(&job);
            ++hostJobs_;
            hostWorkCame_.notify_one();
        }
    }
    if (handedOver)
        self.park();
    else
        work();
}

void FiberRunner::serveHostWork()
{
    std::unique_lock lock(hostMutex_);
    for (;;) {
        while (hostWork_.empty() && !helpersClosing_)
            hostWorkCame_.wait(lock);
        if (hostWork_.empty())
            return;
        HostWork& job = *hostWork_.front();
        hostWork_.pop_front();
        lock.unlock();
        Fiber& fiber = job.fiber; // the job is gone once the fiber runs again
        job.work();
        lock.lock();
        --hostJobs_; // before the fiber can come back with more
        lock.unlock();
        fiber.release();
        lock.lock();
    }
}

Fiber* FiberRunner::current()
{
    return onThisThread;
}

void FiberRunner::queue(Fiber& fiber)
{
    const std::scoped_lock lock(mutex_);
    ready_.push_back(&fiber);
    if (idle_)
        released_.notify_one();
}

void FiberRunner::run()
{
#ifdef QD_FIBERS_TELL_TSAN
    homeSanitizerFiber_ = __tsan_get_current_fiber();
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        while (ready_.empty() && !closing_) {
            idle_ = true;
            released_.wait(lock);
            idle_ = false;
        }
        if (ready_.empty())
            break;
        Fiber& next = *ready_.front();
        ready_.pop_front();
        lock.unlock();
        turn(next);
        lock.lock();
    }
    fibers_.clear();
}

// The host knows only the runner's processor time: each fiber is given the share of it that its turns took of all the
// turns' real time. The clock is read without a call of the host, which asking for the thread's time would be.
void FiberRunner::turn(Fiber& fiber)
{
    fiber.wakeState_ = Fiber::running;
    ThreadState::makeCurrent(&fiber.state_);
    onThisThread = &fiber;
    const u64 start = steadyNs();
    switchTo(fiber);
    const u64 spent = steadyNs() - start;
    onThisThread = nullptr;
    ThreadState::makeCurrent(nullptr);
    fiber.state_.fiberTurnsNs += spent;
    turnsNs_ += spent;

    if (fiber.ended_) {
        const std::scoped_lock lock(mutex_);
        fibers_.erase(fiber.self_);
        return;
    }
    // A release that came while the fiber was on its way out finds it still running: it is queued again here.
    u32 expected = Fiber::running;
    if (!fiber.wakeState_.compare_exchange_strong(expected, Fiber::parked))
        queue(fiber);
}

void FiberRunner::switchTo(Fiber& fiber)
{
#ifdef QD_FIBERS_TELL_ASAN
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, fiber.stackBottom(), stackSize);
#endif
#ifdef QD_FIBERS_TELL_TSAN
    __tsan_switch_to_fiber(fiber.sanitizerFiber_, 0);
#endif
    home_.switchTo(fiber.context_);
#ifdef QD_FIBERS_TELL_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
}

// A fiber that has ended leaves for good: its fake stack goes with it.
void FiberRunner::switchHome(Fiber& fiber)
{
#ifdef QD_FIBERS_TELL_ASAN
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(fiber.ended_ ? nullptr : &fakeStack, homeStack_, homeStackSize_);
#endif
#ifdef QD_FIBERS_TELL_TSAN
    __tsan_switch_to_fiber(homeSanitizerFiber_, 0);
#endif
    fiber.context_.switchTo(home_);
#ifdef QD_FIBERS_TELL_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, &homeStack_, &homeStackSize_);
#endif
}

} // namespace qd
