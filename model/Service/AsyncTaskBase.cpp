/*
 * Runs one job per start on a StoppableThread and keeps its result. Start prepares the job through
 * OnStart, clears the result and hands RunTaskThread to the thread; Stop requests the end, waits,
 * joins and then calls OnStop. Both hold the task mutex, while the job's thread hands over its
 * outcome through the atomic result_.
 */
#include "model/Service/AsyncTaskBase.h"

#include <utility>

#include "framework/object/ErrorHandling.h"
#include "model/ModelResultCodes.h"

namespace Corvane::Model::Service {

using quenna::logging::ILogManager;

AsyncTaskBase::AsyncTaskBase(std::string name) : name_(std::move(name)) {}

AsyncTaskBase::~AsyncTaskBase() = default;

void AsyncTaskBase::SetLogManager(ILogManager* manager) {
    logging_.SetManager(manager);
    OnSetLogManager(manager);
}

HRESULT AsyncTaskBase::Start() {
    return quenna::RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.IsStarted()) return S_FALSE;
        Logger().At(__FILE__, __LINE__).Info("Start task. : %s", name_.c_str());
        // Runs before the thread starts, so that a failure leaves the task not started and Start
        // can be called again.
        const HRESULT prepared = OnStart();
        if (FAILED(prepared)) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to start task.(0x%08X) : %s", static_cast<uint32_t>(prepared), name_.c_str());
            return prepared;
        }
        // Reset before the thread runs; afterwards it could overwrite the new job's result.
        result_.store(S_OK, std::memory_order_release);
        thread_.Start([this] { RunTaskThread(); });
        return S_OK;
    });
}

HRESULT AsyncTaskBase::Stop(int32_t timeoutMs) {
    return quenna::RunGuarded([&] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!thread_.IsStarted()) return S_FALSE;
        Logger().At(__FILE__, __LINE__).Info("Stop task. : %s", name_.c_str());
        thread_.RequestStop();
        // Returning before Join and OnStop keeps the task started, so that a later Stop can wait
        // again.
        if (!thread_.WaitForEnd(lock, timeoutMs)) {
            Logger().At(__FILE__, __LINE__).Warning("Task stop timeout. : %s", name_.c_str());
            return CORVANE_E_STOP_TIMEOUT;
        }
        // Another Stop may have ended the job while this one waited.
        if (!thread_.IsStarted()) return S_FALSE;
        thread_.Join();
        // After Join, so OnStop does not overlap Run. The thread is freed by now even if OnStop
        // fails.
        const HRESULT stopped = OnStop();
        if (FAILED(stopped)) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to stop task.(0x%08X) : %s", static_cast<uint32_t>(stopped), name_.c_str());
            return stopped;
        }
        return S_OK;
    });
}

void AsyncTaskBase::RunTaskThread() {
    HRESULT result = S_OK;
    // An exception that left the thread's function would end the process, so it becomes the job's
    // result.
    try {
        result = Run();
    } catch (...) {
        std::string message;
        result = quenna::ResultFromCurrentException(&message);
        Logger().At(__FILE__, __LINE__)
            .Error("[0x%08X] Task ended by an exception.(%s) : %s", static_cast<uint32_t>(result), message.c_str(),
                   name_.c_str());
    }
    // Stored before the thread announces its end, so that an owner that sees
    // the end reads this result.
    result_.store(result, std::memory_order_release);
}

}  // namespace Corvane::Model::Service
