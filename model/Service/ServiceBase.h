#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/Implements.h"
#include "model/ModelResultCodes.h"
#include "model/Service/IService.h"
#include "model/Service/NamedLogging.h"
#include "model/Service/StoppableThread.h"

namespace Corvane::Model::Service {

// The base of every service of the model library: the state machine, the
// service thread, the stop with its time-out, the refusal of setters while
// running, and the service's log manager and logger (named after the service).
//
// A concrete service supplies Run (usually a RunPasses loop around its own
// pass) and, where needed, the On* hooks. Its destructor begins with
// StopBeforeDestruction(), so that the thread has ended before any member of
// the class goes; a service destroyed with its thread still there ends the
// program with a message instead of running on freed members.
//
// Threads: the IService operations and setters may come from any thread; the
// service mutex serialises them (Stop releases it while it waits). Run and
// its passes run on the service thread and take the service mutex only
// through WithServiceLock. Nothing calls a listener under the service mutex:
// listener calls go through a ListenerCalls declared before the lock is taken.
class ServiceBase : public quenna::Implements<IService, quenna::logging::ISetLogManager> {
public:
    ServiceState GetState() override;
    HRESULT Start() override;
    HRESULT Stop(int32_t timeoutMs) override;
    HRESULT Pause() override;

    // Keeps the manager (null: none), binds the service's logger to it and
    // calls OnSetLogManager. Works in every state. Always S_OK.
    HRESULT SetLogManager(quenna::logging::ILogManager* manager) override;

    const std::string& Name() const { return name_; }

protected:
    explicit ServiceBase(std::string name);
    ~ServiceBase() override;

    // Under the service mutex, before the thread starts: prepare; a failure
    // is Start's result and the service stays stopped.
    virtual HRESULT OnStart() { return S_OK; }
    // Under the service mutex, after the service thread has ended its run
    // and the state is Stopped; a failure is Stop's result.
    virtual HRESULT OnStop() { return S_OK; }
    // Under the service mutex; no service of this system pauses.
    virtual HRESULT OnPause() { return E_NOTIMPL; }
    // After SetLogManager has bound the service's own logger.
    virtual void OnSetLogManager(quenna::logging::ILogManager* /*manager*/) {}
    // The body of the service thread: runs until the stop request.
    virtual void Run() = 0;

    // The first line of every concrete service's destructor.
    void StopBeforeDestruction() { Stop(-1); }

    // --- For Run, on the service thread ---
    bool IsStopRequested() const { return thread_.IsStopRequested(); }
    // Runs pass() at once and then every interval, until the stop request;
    // the wait between passes ends as soon as Stop asks, or WakePass.
    template <class Pass>
    void RunPasses(std::chrono::milliseconds interval, Pass&& pass) {
        while (!IsStopRequested()) {
            pass();
            if (thread_.WaitForPass(interval)) break;
        }
    }
    // Any thread: the next pass comes at once, rather than at the end of the
    // interval (a request waits, a worker has ended).
    void WakePass() { thread_.WakePass(); }
    // Waits for duration, or less when Stop asks; true when it has asked.
    bool SleepUnlessStopped(std::chrono::milliseconds duration) { return thread_.SleepUnlessStopped(duration); }

    // --- For the operations of concrete services ---
    // body() under the service mutex, only while stopped (setters); else
    // CORVANE_E_WRONG_STATE without calling it. These three are exception
    // boundaries: an exception of body becomes its result code.
    template <class Body>
    HRESULT WhileStopped(Body&& body) {
        return WhileIn(ServiceState::Stopped, std::forward<Body>(body));
    }
    // body() under the service mutex, only while running (requests).
    template <class Body>
    HRESULT WhileRunning(Body&& body) {
        return WhileIn(ServiceState::Running, std::forward<Body>(body));
    }
    // body() under the service mutex, in any state.
    template <class Body>
    HRESULT WithServiceLock(Body&& body) {
        return quenna::RunGuarded([&] {
            std::lock_guard<std::mutex> lock(mutex_);
            return body();
        });
    }

    // Inside WithServiceLock: the state as it stands, for an operation that
    // acts differently while running and while stopped.
    ServiceState StateUnderLock() const { return state_.load(); }

    // The manager set last, for the tasks and objects the service makes.
    quenna::ComPtr<quenna::logging::ILogManager> LogManager() const { return logging_.Manager(); }
    quenna::logging::LoggerHelper& Logger() { return logging_.Logger(); }

private:
    // The service thread: Run, with an exception that leaves it logged.
    void RunServiceThread();

    template <class Body>
    HRESULT WhileIn(ServiceState required, Body&& body) {
        return quenna::RunGuarded([&] {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != required) return CORVANE_E_WRONG_STATE;
            return body();
        });
    }

    const std::string name_;

    std::mutex mutex_;  // the service mutex: Start/Stop/Pause and the setters
    std::atomic<ServiceState> state_{ServiceState::Stopped};  // written under mutex_

    NamedLogging logging_{name_};

    // Last, so that it goes first: its check runs while the rest is intact.
    StoppableThread thread_{mutex_, name_};
};

}  // namespace Corvane::Model::Service
