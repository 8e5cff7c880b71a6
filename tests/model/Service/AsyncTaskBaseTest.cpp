// The worker task base: its state machine as a table of call sequences, a
// task started again after Stop, and how a task ends when it is destroyed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "model/ModelResultCodes.h"
#include "model/Service/AsyncTaskBase.h"
#include "tests/model/Service/ServiceTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using corvane::test::Gate;
using corvane::test::Happenings;
using corvane::test::LogCapture;
using corvane::test::Witness;

enum class Job {
    Finishes,      // returns at once
    UntilStopped,  // polls the stop request
    IgnoresStop,   // waits for the gate
};

// The cases fill this by position: the third value fails OnStart and the fourth OnStop, so
// {Job::Finishes, S_OK, HookFailure} is a task that does not get as far as its job.
struct TaskScript {
    Job job = Job::Finishes;
    HRESULT result = S_OK;  // what the job returns
    HRESULT onStart = S_OK;
    HRESULT onStop = S_OK;
};

class ScriptedTask final : public AsyncTaskBase {
public:
    ScriptedTask(TaskScript script, Gate& gate, Happenings* happenings = nullptr)
        : AsyncTaskBase("ScriptedTask(1)"), script_(script), gate_(gate), happenings_(happenings),
          witness_(happenings) {}
    // The stop belongs in this destructor, not in the base's: here the overrides and the members
    // that Run uses still exist, while in the base destructor they are already gone.
    ~ScriptedTask() override { StopBeforeDestruction(); }

    int32_t Runs() const { return runs_.load(); }

protected:
    HRESULT OnStart() override { return script_.onStart; }
    HRESULT OnStop() override { return script_.onStop; }
    HRESULT Run() override {
        // Counted on entry, so a job that is still waiting is in the number too. The count says
        // that a job has begun, not that it is over.
        ++runs_;
        switch (script_.job) {
            case Job::Finishes:
                break;
            case Job::UntilStopped:
                // SleepUnlessStopped answers true once a stop is requested, so the job ends within
                // about one sleep of 10 ms after it.
                while (!SleepUnlessStopped(std::chrono::milliseconds(10))) {
                }
                break;
            case Job::IgnoresStop:
                // This wait does not look at the stop request, so a Stop without waiting has to
                // time out until the test opens the gate.
                gate_.WaitOpen();
                break;
        }
        if (happenings_ != nullptr) happenings_->Add("run returned");
        return script_.result;
    }

private:
    const TaskScript script_;
    Gate& gate_;
    Happenings* const happenings_;
    // Its end adds "member destroyed" to the happenings, which shows whether Run was over before
    // the members went.
    Witness witness_;
    std::atomic<int32_t> runs_{0};
};

enum class Call { Start, StopAtOnce, StopWithinLimit, StopWithoutLimit, OpenGate, AwaitEnd };

// One call and what must be true right after it. The logged lines are those of this step alone,
// because each step takes the messages out of the log.
struct Step {
    Call call;
    HRESULT result;  // of the call; for AwaitEnd the task's Result()
    std::vector<std::string> logged;
    int32_t runs;  // jobs run so far; Unsure while a job may not have begun yet
};

struct TaskCase {
    const char* name;
    TaskScript script;
    std::vector<Step> steps;
};

// GoogleTest finds this by its name and prints the case with it; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const TaskCase& c, std::ostream* out) { *out << c.name; }

// A count of runs cannot be negative, so -1 does not clash with a real expectation.
constexpr int32_t Unsure = -1;
// These strings and codes must stay above TaskCases: they are initialised at run time in the order
// of definition, and the table copies them.
const std::string Started = "Start task. : ScriptedTask(1)";
const std::string Stopping = "Stop task. : ScriptedTask(1)";
const HRESULT JobResult = MakeResult(0xA1010100u);
// The expected log lines spell this code out as (0xA1010110), so a change here has to be made
// there as well.
const HRESULT HookFailure = MakeResult(0xA1010110u);

// Started lasts until a Stop has joined the job, not until the job ends. In the first case the job
// ends with 1 run, Start still answers S_FALSE, and only after Stop does the next Start bring the
// count to 2. A job that Start has handed over runs even if Stop comes before it has begun, so the
// count after a Stop that succeeds is sure. A failing OnStop hands its code to the caller, yet the
// task counts as stopped: the next Stop answers S_FALSE and Start works again.
const TaskCase TaskCases[] = {
    {"RunsItsJobAgainAfterStop",
     {Job::Finishes, JobResult},
     {
         {Call::Start, S_OK, {Started}, Unsure},
         {Call::AwaitEnd, JobResult, {}, 1},
         {Call::Start, S_FALSE, {}, 1},  // ended, but not stopped
         {Call::StopWithoutLimit, S_OK, {Stopping}, 1},
         {Call::StopWithoutLimit, S_FALSE, {}, 1},
         {Call::Start, S_OK, {Started}, Unsure},
         {Call::AwaitEnd, JobResult, {}, 2},
         {Call::StopAtOnce, S_OK, {Stopping}, 2},
     }},
    {"AStopThatTimesOutLeavesItStarted",
     {Job::IgnoresStop, S_OK},
     {
         {Call::Start, S_OK, {Started}, Unsure},
         {Call::StopAtOnce, CORVANE_E_STOP_TIMEOUT, {Stopping, "Task stop timeout. : ScriptedTask(1)"}, Unsure},
         {Call::Start, S_FALSE, {}, Unsure},
         {Call::OpenGate, S_OK, {}, Unsure},
         {Call::StopWithoutLimit, S_OK, {Stopping}, 1},
     }},
    {"StopEndsAJobThatPollsTheRequest",
     {Job::UntilStopped, JobResult},
     {
         {Call::Start, S_OK, {Started}, Unsure},
         {Call::StopWithinLimit, S_OK, {Stopping}, 1},
         {Call::AwaitEnd, JobResult, {}, 1},
     }},
    {"AFailedStartLeavesItNotStarted",
     {Job::Finishes, S_OK, HookFailure},
     {
         {Call::Start, HookFailure, {Started, "Failed to start task.(0xA1010110) : ScriptedTask(1)"}, 0},
         {Call::StopWithoutLimit, S_FALSE, {}, 0},
     }},
    {"AFailedStopStillJoinsTheThread",
     {Job::Finishes, S_OK, S_OK, HookFailure},
     {
         {Call::Start, S_OK, {Started}, Unsure},
         {Call::StopWithoutLimit, HookFailure, {Stopping, "Failed to stop task.(0xA1010110) : ScriptedTask(1)"}, 1},
         {Call::StopWithoutLimit, S_FALSE, {}, 1},
         {Call::Start, S_OK, {Started}, Unsure},
         {Call::StopWithoutLimit, HookFailure, {Stopping, "Failed to stop task.(0xA1010110) : ScriptedTask(1)"}, 2},
     }},
};

class TaskStateMachine : public ::testing::TestWithParam<TaskCase> {};

// The gate and the log are declared before the task and so outlive it; its job and its destructor
// may still use both.
TEST_P(TaskStateMachine, AnswersEachCallInTurn) {
    Gate gate;
    LogCapture log;
    ScriptedTask task(GetParam().script, gate);
    task.SetLogManager(log.Manager());
    int step = 0;
    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++step));
        // Opening the gate has no result of its own, so that step compares this S_OK with the one
        // in the table.
        HRESULT result = S_OK;
        switch (s.call) {
            case Call::Start: result = task.Start(); break;
            case Call::StopAtOnce: result = task.Stop(0); break;
            case Call::StopWithinLimit: result = task.Stop(30000); break;
            case Call::StopWithoutLimit: result = task.Stop(-1); break;
            case Call::OpenGate: gate.Open(); break;
            case Call::AwaitEnd:
                // Result() is the job's answer only once the job is over, so a task that does not
                // end in time breaks off the test here.
                ASSERT_TRUE(corvane::test::Eventually([&] { return task.HasEnded(); }));
                result = task.Result();
                break;
        }
        EXPECT_EQ(s.result, result);
        EXPECT_EQ(s.logged, log.TakeMessages());
        if (s.runs != Unsure) {
            EXPECT_EQ(s.runs, task.Runs());
        }
    }
}

// The names become part of the test names, so they must be unique and hold nothing but letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TaskStateMachine, ::testing::ValuesIn(TaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncTaskBase, ADestroyedRunningTaskEndsItsThreadBeforeItsMembersGo) {
    Gate gate;
    Happenings happenings;
    {
        // The task is destroyed right after Start, perhaps before its thread has reached Run. The
        // expected order holds in that case too, since the job still runs and sees the stop
        // request.
        ScriptedTask task({Job::UntilStopped}, gate, &happenings);
        ASSERT_EQ(S_OK, task.Start());
    }
    EXPECT_EQ((std::vector<std::string>{"run returned", "member destroyed"}), happenings.List());
}

// An exception that left the thread's function would end the whole program. The base turns it into
// the task's result instead, bad_alloc into E_OUTOFMEMORY, and the task can be stopped like one
// that returned.
TEST(AsyncTaskBase, AJobThatThrowsEndsWithTheExceptionsCode) {
    class ThrowingTask final : public AsyncTaskBase {
    public:
        ThrowingTask() : AsyncTaskBase("ThrowingTask(1)") {}
        ~ThrowingTask() override { StopBeforeDestruction(); }

    protected:
        HRESULT Run() override { throw std::bad_alloc(); }
    };
    LogCapture log;
    ThrowingTask task;
    task.SetLogManager(log.Manager());
    ASSERT_EQ(S_OK, task.Start());
    ASSERT_TRUE(corvane::test::Eventually([&] { return task.HasEnded(); }));
    EXPECT_EQ(E_OUTOFMEMORY, task.Result());
    EXPECT_EQ(S_OK, task.Stop(-1));
}

// What a thread keeps for itself (its database connection) lasts from one
// job to the next, and goes when the task goes.
TEST(AsyncTaskBase, RunsEveryJobOnOneThreadThatEndsWithTheTask) {
    // One object per thread, made when Run first passes its declaration and destroyed when that
    // thread exits. The pointer is null until Run sets it.
    struct ThreadEnd {
        Happenings* happenings = nullptr;
        ~ThreadEnd() {
            if (happenings != nullptr) happenings->Add("thread ended");
        }
    };
    class ThreadRecordingTask final : public AsyncTaskBase {
    public:
        explicit ThreadRecordingTask(Happenings& happenings)
            : AsyncTaskBase("ThreadRecordingTask(1)"), happenings_(happenings) {}
        ~ThreadRecordingTask() override {
            StopBeforeDestruction();
            // Added after StopBeforeDestruction and before the base destructor. The list expected
            // below has this line before "thread ended", so the stop ends the job while the thread
            // itself lasts until the base goes.
            happenings_.Add("task destroyed");
        }
        std::vector<std::thread::id> threads;  // read after Stop

    protected:
        HRESULT Run() override {
            thread_local ThreadEnd end;
            end.happenings = &happenings_;
            // Needs no lock: the worker writes here during a job, and the test reads after
            // Stop(-1) has returned.
            threads.push_back(std::this_thread::get_id());
            return S_OK;
        }

    private:
        Happenings& happenings_;
    };
    Happenings happenings;
    {
        ThreadRecordingTask task(happenings);
        for (int job = 0; job < 3; ++job) {
            ASSERT_EQ(S_OK, task.Start());
            ASSERT_TRUE(corvane::test::Eventually([&] { return task.HasEnded(); }));
            // Without this Stop the next Start would answer S_FALSE and run nothing.
            ASSERT_EQ(S_OK, task.Stop(-1));
        }
        ASSERT_EQ(3u, task.threads.size());
        EXPECT_NE(std::this_thread::get_id(), task.threads[0]);
        EXPECT_EQ(task.threads[0], task.threads[1]);
        EXPECT_EQ(task.threads[0], task.threads[2]);
        // Still empty after three jobs: had a thread ended between two of them, its ThreadEnd
        // would have left a line.
        EXPECT_TRUE(happenings.List().empty());
    }
    EXPECT_EQ((std::vector<std::string>{"task destroyed", "thread ended"}), happenings.List());
}

// Leaves out the StopBeforeDestruction call that the other tasks make in their destructors, which
// is what the death test needs.
class ForgetfulTask final : public AsyncTaskBase {
public:
    ForgetfulTask() : AsyncTaskBase("ForgetfulTask(1)") {}

    std::atomic<bool> running{false};

protected:
    HRESULT Run() override {
        // Tells the death test that Run has been entered; destroyed before that, the thread could
        // call Run on an object that has lost its override.
        running = true;
        while (!SleepUnlessStopped(std::chrono::milliseconds(10))) {
        }
        return S_OK;
    }
};

TEST(AsyncTaskBaseDeathTest, ARunningTaskWhoseDestructorDoesNotStopItEndsTheProgram) {
    // This style starts the test program afresh for the child instead of going on from a bare
    // fork, which is unreliable once a process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ForgetfulTask task;
            task.Start();
            // Destroyed while Run runs (earlier, Run would be a pure call on a half-gone object).
            corvane::test::Eventually([&] { return task.running.load(); });
        },
        "ForgetfulTask\\(1\\) was destroyed while its thread was running.*StopBeforeDestruction");
}

}  // namespace
