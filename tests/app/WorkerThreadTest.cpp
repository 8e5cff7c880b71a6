/*
 * Checks the life cycle of a worker that runs one task at a time on its own thread: Start, Cancel,
 * Wait and destruction. Gates and atomics hold a task at a known point, so the checks mostly rest
 * on that state and not on timing. A task ends only by returning; Cancel merely sets the token
 * that it may look at.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/support/ThreadTestSupport.h"
#include "util/WorkerThread.h"

namespace {

using corvane::test::Eventually;
using corvane::test::Gate;
using util::StdCancellationToken;
using util::WorkerThread;

// 0 polls, 100 waits at most that long and -1 has no limit. Without a task none of them may block,
// even after a Cancel.
TEST(WorkerThread, WaitWithoutATaskAnswersTrue) {
    WorkerThread worker;
    EXPECT_TRUE(worker.Wait(0));
    EXPECT_TRUE(worker.Wait(100));
    EXPECT_TRUE(worker.Wait(-1));
    worker.Cancel();
    EXPECT_TRUE(worker.Wait(0));
}

TEST(WorkerThread, WaitAnswersFalseWhileTheTaskRunsAndTrueOnceItHasReturned) {
    WorkerThread worker;
    Gate release;
    std::atomic<bool> returned{false};
    ASSERT_TRUE(worker.Start([&](StdCancellationToken&) {
        release.WaitOpen();
        returned = true;
    }));
    EXPECT_FALSE(worker.Wait(0));
    // A step that does not look at its token keeps running after Cancel.
    worker.Cancel();
    EXPECT_FALSE(worker.Wait(100));
    EXPECT_FALSE(returned);

    release.Open();
    // Retried because the thread needs a moment to return after the gate opens.
    EXPECT_TRUE(Eventually([&] { return worker.Wait(0); }));
    EXPECT_TRUE(returned);
    EXPECT_TRUE(worker.Wait(0));  // joined: nothing left to wait for
}

TEST(WorkerThread, WaitWithoutLimitBlocksUntilTheTaskReturns) {
    WorkerThread worker;
    std::atomic<bool> returned{false};
    ASSERT_TRUE(worker.Start([&](StdCancellationToken&) {
        // Long enough that Wait normally begins while the task is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        returned = true;
    }));
    EXPECT_TRUE(worker.Wait(-1));
    EXPECT_TRUE(returned);
}

TEST(WorkerThread, ATaskThatPollsItsTokenEndsAfterCancel) {
    WorkerThread worker;
    Gate started;
    std::atomic<bool> sawCancel{false};
    ASSERT_TRUE(worker.Start([&](StdCancellationToken& token) {
        started.Open();
        while (!token.IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
    }));
    // Without this, Cancel could come before the task has begun to poll.
    started.WaitOpen();
    EXPECT_FALSE(worker.Wait(0));
    worker.Cancel();
    // 600 rounds of 100 ms give the task about a minute before the test fails instead of hanging.
    int rounds = 0;
    while (!worker.Wait(100)) ASSERT_LT(++rounds, 600) << "the task did not end after Cancel";
    EXPECT_TRUE(sawCancel);
}

TEST(WorkerThread, EveryStartRunsItsTaskWithAClearedToken) {
    WorkerThread worker;
    std::atomic<int> runs{0};
    // Starts as true so that the check passes only if the task ran and wrote false.
    std::atomic<bool> cancelledAtStart{true};
    const auto record = [&](StdCancellationToken& token) {
        cancelledAtStart = token.IsCancelled();
        ++runs;
    };

    worker.Cancel();  // before the first Start
    ASSERT_TRUE(worker.Start(WorkerThread::Task(record)));
    ASSERT_TRUE(worker.Wait(-1));
    EXPECT_FALSE(cancelledAtStart);

    // Cancelled while running, then waited for and started again.
    ASSERT_TRUE(worker.Start([](StdCancellationToken& token) {
        while (!token.IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    worker.Cancel();
    ASSERT_TRUE(worker.Wait(-1));
    // Set back to true, or the false left by the first run would satisfy the last check.
    cancelledAtStart = true;
    ASSERT_TRUE(worker.Start(WorkerThread::Task(record)));
    ASSERT_TRUE(worker.Wait(-1));
    EXPECT_FALSE(cancelledAtStart);
    EXPECT_EQ(2, runs);
}

TEST(WorkerThread, StartRefusesWhileTheTaskRunsAndJoinsOneThatHasReturned) {
    WorkerThread worker;
    Gate release;
    std::atomic<int> secondRuns{0};
    ASSERT_TRUE(worker.Start([&](StdCancellationToken&) { release.WaitOpen(); }));
    const WorkerThread::Task second = [&](StdCancellationToken&) { ++secondRuns; };
    EXPECT_FALSE(worker.Start(second));

    // Once the first task has returned, Start joins its thread itself.
    release.Open();
    // Start is refused until the first task has returned, so it is tried again until accepted.
    EXPECT_TRUE(Eventually([&] { return worker.Start(second); }));
    EXPECT_TRUE(worker.Wait(-1));
    // The refused attempts must not have queued the task for later.
    EXPECT_EQ(1, secondRuns);
}

TEST(WorkerThread, DestroyingTheWorkerWaitsForATaskThatIgnoresItsToken) {
    auto worker = std::make_unique<WorkerThread>();
    Gate release;
    std::atomic<bool> returned{false};
    ASSERT_TRUE(worker->Start([&](StdCancellationToken&) {
        release.WaitOpen();
        returned = true;
    }));
    std::atomic<bool> returnedWhenDestroyed{false};
    // Destroyed on another thread because the destructor blocks until the gate opens, and this
    // thread has to open it.
    std::thread destroyer([&] {
        worker.reset();
        returnedWhenDestroyed = returned.load();
    });
    // Give the destroyer time to block; the check below holds however long it takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.Open();
    destroyer.join();
    EXPECT_TRUE(returnedWhenDestroyed);
}

}  // namespace
