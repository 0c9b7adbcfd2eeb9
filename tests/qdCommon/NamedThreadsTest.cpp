/*
 * Checks that threads made by createNamedThread() join a list, newest first, and that stopThread()
 * takes them off it, clears the caller's handle and reports whether the thread ended in time. The
 * board runs stepped, and the tests call settle() to let the other threads get on before looking
 * at what those did.
 */
#include "qdCommon/NamedThreads.h"

#include "platform/Board.h"
#include "support/Folders.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

struct NamedThreads : testing::Test {
    // Declared first so that it outlives the board that works in it.
    test::TempFolder folder;
    Board machine{{.root = folder.path(), .speed = BoardOptions::stepped}};
};

/// Runs until it is asked to stop.
ThreadHandle startWaiting(std::string_view name, std::string* ownName = nullptr)
{
    return createNamedThread(name, 0, [ownName] {
        if (ownName)
            *ownName = currentThreadName();
        Event never;
        never.wait();
    });
}

TEST_F(NamedThreads, AreListedNewestFirstAndFindTheirOwnNames)
{
    std::string firstName;
    ThreadHandle first = startWaiting("First", &firstName);
    ThreadHandle second = startWaiting("Second");
    // The new thread writes firstName, so it may be read only after this.
    settle();

    EXPECT_EQ(namedThreads(), (std::vector{second, first}));
    EXPECT_EQ(firstName, "First") << "a new thread finds itself on the list at once";
    EXPECT_EQ(currentThreadName(), "");
    ASSERT_TRUE(queryThreadInfo(1));
    EXPECT_EQ(queryThreadInfo(1)->name, "First");
    EXPECT_EQ(queryThreadInfo(1)->threadId, first);
    EXPECT_FALSE(queryThreadInfo(2));

    ThreadHandle none = 0;
    EXPECT_TRUE(stopThread(none));
    EXPECT_TRUE(stopThread(second));
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(namedThreads(), std::vector{first});
    EXPECT_TRUE(stopThread(first));
    EXPECT_FALSE(queryThreadInfo(0));
    EXPECT_FALSE(otherThreadsAreRunning());
}

TEST_F(NamedThreads, AThreadThatStopsItselfOrIsLateIsNotWaitedForButStaysKnown)
{
    ThreadHandle self = 0;
    Event started;
    self = createNamedThread("Self", 0, [&] {
        // Holds the thread back until self has its handle; on a zero handle stopThread() would
        // return true.
        started.wait();
        EXPECT_FALSE(stopThread(self));
    });
    started.set();
    settle();
    EXPECT_TRUE(namedThreads().empty()) << "it took itself off the list";

    Mutex held;
    std::optional<MutexLock> lock(held);
    ThreadHandle late = createNamedThread("Late", 0, [&] {
        Event never;
        never.wait();
        // The stop request ends the wait above, but the test holds this mutex, so the thread
        // outlasts the 100 ms.
        const MutexLock waitsForTheTest(held);
    });
    settle();
    const u64 before = uptimeMs();
    EXPECT_FALSE(stopThread(late, 100));
    EXPECT_EQ(uptimeMs() - before, 100u);
    EXPECT_EQ(late, 0u);
    EXPECT_TRUE(namedThreads().empty());
    EXPECT_TRUE(otherThreadsAreRunning()) << "a late thread is never killed";

    // The thread refers to locals of this test, so it has to end before they go.
    lock.reset();
    settle();
    EXPECT_FALSE(otherThreadsAreRunning());
}

} // namespace
} // namespace qd
