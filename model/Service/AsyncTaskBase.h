#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"
#include "model/Service/NamedLogging.h"
#include "model/Service/StoppableThread.h"
#include "platform/WinTypes.h"

namespace Corvane::Model::Service {

// A restartable worker task: one job per Start, run on a thread of its own,
// with a stop request, an ended flag and the job's result. A task is started
// from Start until the Stop that has seen its job end; it can be started
// again after that Stop, on the same thread (see StoppableThread), which
// ends with the task. Not reference counted: a service owns its tasks (see
// TaskPool).
//
// A concrete task supplies Run (the job) and, where needed, the On* hooks,
// and its destructor begins with StopBeforeDestruction(), so that the job
// has ended before any member of the class goes.
//
// Threads: the owner calls SetLogManager, Start and Stop (the task mutex
// serialises Start and Stop), and reads HasEnded and Result without a lock;
// Run reads IsStopRequested.
class AsyncTaskBase {
public:
    explicit AsyncTaskBase(std::string name);
    virtual ~AsyncTaskBase();
    AsyncTaskBase(const AsyncTaskBase&) = delete;
    AsyncTaskBase& operator=(const AsyncTaskBase&) = delete;

    // Keeps the manager (null: none), binds the task's logger (named after
    // the task) and calls OnSetLogManager. Before Start or after Stop.
    void SetLogManager(quenna::logging::ILogManager* manager);
    // Before Start or after Stop: notice() runs on the task's thread each time
    // a job has ended (HasEnded holds), so that the owner need not wait for
    // its next look.
    void SetEndNotice(std::function<void()> notice) { thread_.SetEndNotice(std::move(notice)); }
    // S_OK; S_FALSE when the task is started already (also when its job has
    // ended but it has not been stopped); OnStart's failure.
    HRESULT Start();
    // Asks Run to end and waits up to timeoutMs (0 only looks; negative: no
    // limit), then frees the thread for the next Start and calls OnStop.
    // S_OK; S_FALSE when not started; CORVANE_E_STOP_TIMEOUT when Run has
    // not ended (the task stays started); OnStop's failure.
    HRESULT Stop(int32_t timeoutMs);

    const std::string& Name() const { return name_; }
    bool IsStopRequested() const { return thread_.IsStopRequested(); }
    // Set once Run has returned, until the next Start.
    bool HasEnded() const { return thread_.HasEnded(); }
    // What Run returned; 0 from Start until then.
    HRESULT Result() const { return result_.load(std::memory_order_acquire); }

protected:
    // Under the task mutex, before the thread starts: prepare the job; a
    // failure is Start's result and the task stays not started.
    virtual HRESULT OnStart() { return S_OK; }
    // Under the task mutex, after the job has ended.
    virtual HRESULT OnStop() { return S_OK; }
    virtual void OnSetLogManager(quenna::logging::ILogManager* /*manager*/) {}
    // The job; its result becomes Result(). Polls IsStopRequested.
    virtual HRESULT Run() = 0;

    // The first line of every concrete task's destructor.
    void StopBeforeDestruction() { Stop(-1); }

    // On the task thread: waits for duration, or less when Stop asks; true when it has asked.
    bool SleepUnlessStopped(std::chrono::milliseconds duration) { return thread_.SleepUnlessStopped(duration); }

    quenna::ComPtr<quenna::logging::ILogManager> LogManager() const { return logging_.Manager(); }
    quenna::logging::LoggerHelper& Logger() { return logging_.Logger(); }

private:
    // The task thread: Run, with an exception that leaves it as its result.
    void RunTaskThread();

    const std::string name_;

    std::mutex mutex_;  // the task mutex: Start and Stop
    std::atomic<HRESULT> result_{S_OK};

    NamedLogging logging_{name_};

    // Last, so that it goes first: its check runs while the rest is intact.
    StoppableThread thread_{mutex_, name_};
};

}  // namespace Corvane::Model::Service
