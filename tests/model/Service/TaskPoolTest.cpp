// The pool protocol of the managers: which task takes the next job, how
// ended jobs are collected, and what happens to the tasks at the end.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/Service/TaskPool.h"
#include "tests/model/Service/ServiceTestSupport.h"

namespace {

using namespace Corvane::Model::Service;
using corvane::test::Gate;
using corvane::test::LogCapture;

// A job that ends when its gate opens (or when the task is stopped) and
// returns its number.
class GatedTask final : public AsyncTaskBase {
public:
    explicit GatedTask(std::string name) : AsyncTaskBase(std::move(name)) {}
    ~GatedTask() override { StopBeforeDestruction(); }

    // The job's fields, filled while the task is not started.
    int32_t job = 0;
    Gate* gate = nullptr;

protected:
    HRESULT Run() override {
        while (!gate->IsOpen()) {
            if (SleepUnlessStopped(std::chrono::milliseconds(5))) return E_ABORT;
        }
        return job;
    }
};

using Pool = TaskPool<GatedTask>;

Pool MakePool(int32_t count, quenna::logging::ILogManager* logManager = nullptr) {
    return Pool("GatedTask", count, logManager, [](std::string name) { return std::make_unique<GatedTask>(name); });
}

std::vector<std::string> RunningNames(const Pool& pool) {
    std::vector<std::string> names;
    pool.ForEachRunning([&](const GatedTask& task) { names.push_back(task.Name()); });
    return names;
}

class TaskPoolTest : public ::testing::Test {
protected:
    // Starts job number on the next idle task; returns StartNext's result.
    HRESULT StartJob(Pool& pool, int32_t number) {
        return pool.StartNext([&](GatedTask& task) {
            task.job = number;
            task.gate = &gates_[number];
            return S_OK;
        });
    }
    void Finish(int32_t number) { gates_[number].Open(); }

    // Waits until every running job has ended, then collects them in one
    // pass; returns "name:result" of each.
    std::vector<std::string> CollectJobs(Pool& pool) {
        EXPECT_TRUE(corvane::test::Eventually([&] {
            bool allEnded = true;
            pool.ForEachRunning([&](const GatedTask& task) { allEnded = allEnded && task.HasEnded(); });
            return allEnded;
        }));
        std::vector<std::string> collected;
        pool.CollectEnded(
            [&](GatedTask& task) { collected.push_back(task.Name() + ":" + std::to_string(task.Result())); });
        return collected;
    }

    std::map<int32_t, Gate> gates_;
};

TEST_F(TaskPoolTest, MakesAtLeastOneTaskNamedByItsNumberWithTheLogManager) {
    struct CountCase {
        int32_t count;
        std::vector<std::string> names;
    };
    const CountCase cases[] = {
        {-1, {"GatedTask(1)"}},
        {0, {"GatedTask(1)"}},
        {3, {"GatedTask(1)", "GatedTask(2)", "GatedTask(3)"}},
    };
    for (const CountCase& c : cases) {
        LogCapture log;
        Pool pool = MakePool(c.count, log.Manager());
        for (int32_t number = 1; pool.HasIdleTask(); ++number) ASSERT_EQ(S_OK, StartJob(pool, number));
        EXPECT_EQ(c.names, RunningNames(pool)) << c.count;
        // Each task logs under its own name through the pool's log manager.
        std::vector<std::string> expected;
        for (const std::string& name : c.names) expected.push_back("Start task. : " + name);
        EXPECT_EQ(expected, log.TakeMessages()) << c.count;
        for (auto& [number, gate] : gates_) gate.Open();
        pool.EndRunning([](GatedTask&) {});
        gates_.clear();
    }
}

TEST_F(TaskPoolTest, EndedTasksGoBehindTheIdleOnesAndTheFrontOneTakesTheNextJob) {
    Pool pool = MakePool(3);
    ASSERT_EQ(S_OK, StartJob(pool, 1));  // GatedTask(1)
    ASSERT_EQ(S_OK, StartJob(pool, 2));  // GatedTask(2)
    Finish(2);
    ASSERT_TRUE(corvane::test::Eventually([&] {
        std::vector<std::string> collected;
        pool.CollectEnded([&](GatedTask& task) { collected.push_back(task.Name()); });
        EXPECT_TRUE(collected.empty() || collected == std::vector<std::string>{"GatedTask(2)"});
        return !collected.empty();
    }));
    EXPECT_EQ((std::vector<std::string>{"GatedTask(1)"}), RunningNames(pool));

    // Idle now: GatedTask(3), then GatedTask(2).
    ASSERT_EQ(S_OK, StartJob(pool, 3));
    ASSERT_EQ(S_OK, StartJob(pool, 4));
    EXPECT_EQ((std::vector<std::string>{"GatedTask(1)", "GatedTask(3)", "GatedTask(2)"}), RunningNames(pool));
    EXPECT_FALSE(pool.HasIdleTask());
    EXPECT_EQ(S_FALSE, StartJob(pool, 5));

    // Collected in the order they were started, whatever order they ended in.
    Finish(4);
    Finish(1);
    Finish(3);
    EXPECT_EQ((std::vector<std::string>{"GatedTask(1):1", "GatedTask(3):3", "GatedTask(2):4"}), CollectJobs(pool));
    EXPECT_FALSE(pool.HasRunningTask());

    // A task that runs a second job joined the thread of its first one.
    ASSERT_EQ(S_OK, StartJob(pool, 6));
    EXPECT_EQ((std::vector<std::string>{"GatedTask(1)"}), RunningNames(pool));
    Finish(6);
    EXPECT_EQ((std::vector<std::string>{"GatedTask(1):6"}), CollectJobs(pool));
}

TEST_F(TaskPoolTest, AJobThatCannotBePreparedLeavesTheTaskIdleAtTheFront) {
    Pool pool = MakePool(2);
    const HRESULT refused = MakeResult(0xA1010106u);
    EXPECT_EQ(refused, pool.StartNext([&](GatedTask&) { return refused; }));
    EXPECT_FALSE(pool.HasRunningTask());
    ASSERT_EQ(S_OK, StartJob(pool, 1));
    EXPECT_EQ((std::vector<std::string>{"GatedTask(1)"}), RunningNames(pool));
    Finish(1);
    EXPECT_EQ((std::vector<std::string>{"GatedTask(1):1"}), CollectJobs(pool));
}

TEST_F(TaskPoolTest, AtTheEndEachRunningTaskIsHandledThenStoppedInOrder) {
    Pool pool = MakePool(3);
    ASSERT_EQ(S_OK, StartJob(pool, 1));
    ASSERT_EQ(S_OK, StartJob(pool, 2));
    std::vector<std::string> handled;
    pool.EndRunning([&](GatedTask& task) {
        handled.push_back(task.Name());
        // The handler may stop the task itself, as the combine manager does.
        if (task.job == 2) {
            EXPECT_EQ(S_OK, task.Stop(-1));
            EXPECT_EQ(E_ABORT, task.Result());
        }
    });
    EXPECT_EQ((std::vector<std::string>{"GatedTask(1)", "GatedTask(2)"}), handled);
    EXPECT_FALSE(pool.HasRunningTask());
    // The idle task is still there for the pool's own end.
    EXPECT_TRUE(pool.HasIdleTask());
}

TEST_F(TaskPoolTest, APoolThatGoesStopsItsRunningTasks) {
    {
        Pool pool = MakePool(2);
        ASSERT_EQ(S_OK, StartJob(pool, 1));
        ASSERT_EQ(S_OK, StartJob(pool, 2));
    }
    SUCCEED();  // the gates never opened: each task was stopped and joined
}

TEST_F(TaskPoolTest, TellsOfAnEndedJobOnlyOnceThePoolCanCollectIt) {
    Gate noticed;
    Pool pool("GatedTask", 1, nullptr, [](std::string name) { return std::make_unique<GatedTask>(name); },
              [&] { noticed.Open(); });
    ASSERT_EQ(S_OK, StartJob(pool, 1));
    Finish(1);
    noticed.WaitOpen();
    // No waiting here: the end is visible when the notice comes.
    std::vector<std::string> collected;
    pool.CollectEnded([&](GatedTask& task) { collected.push_back(task.Name()); });
    EXPECT_EQ(std::vector<std::string>{"GatedTask(1)"}, collected);
}

}  // namespace
