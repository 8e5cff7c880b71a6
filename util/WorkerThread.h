#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "util/StdCancellationToken.h"

namespace util {

// Runs one task at a time on a thread of its own. The owner calls Start,
// Wait and Cancel from one thread; the task runs on the worker's thread,
// receives the worker's token and must not let an exception out.
class WorkerThread {
public:
    using Task = std::function<void(StdCancellationToken&)>;

    WorkerThread() = default;
    // Cancels, then waits for the task however long it takes.
    virtual ~WorkerThread() {
        token_.Set(true);
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) thread_.join();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs a copy of task with a cleared token. A task that has returned but
    // was not waited for yet is joined first; while the previous task still
    // runs, nothing is started and the answer is false.
    bool Start(const Task& task) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) {
            if (!IsFinished()) return false;
            thread_.join();
        }
        token_.Set(false);
        SetFinished(false);
        thread_ = std::thread([this, task]() mutable { RunTask(std::move(task)); });
        return true;
    }

    // True when there is no task thread, or when the task has returned and its
    // thread was joined; false when timeoutMs passed first. 0 only tests; a
    // negative time-out waits without limit.
    bool Wait(int32_t timeoutMs) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) return true;
        if (timeoutMs >= 0) {
            std::unique_lock<std::mutex> finishedLock(finishedMutex_);
            const bool finished = finishedCondition_.wait_for(finishedLock, std::chrono::milliseconds(timeoutMs),
                                                              [this] { return isFinished_; });
            if (!finished) return false;
        }
        thread_.join();
        return true;
    }

    // Asks the task to stop; it ends when it next looks at its token.
    void Cancel() {
        std::lock_guard<std::mutex> lock(mutex_);
        token_.Set(true);
    }

private:
    // The task side never takes mutex_, so a Wait that joins under it cannot
    // block the task.
    void RunTask(Task task) {
        task(token_);
        SetFinished(true);
        finishedCondition_.notify_all();
    }

    bool IsFinished() {
        std::lock_guard<std::mutex> lock(finishedMutex_);
        return isFinished_;
    }

    void SetFinished(bool finished) {
        std::lock_guard<std::mutex> lock(finishedMutex_);
        isFinished_ = finished;
    }

    // Owner side: guards Start, Wait and Cancel against each other.
    std::mutex mutex_;
    std::thread thread_;
    StdCancellationToken token_;

    // Shared with the task's thread.
    std::mutex finishedMutex_;
    std::condition_variable finishedCondition_;
    bool isFinished_ = false;
};

}  // namespace util
