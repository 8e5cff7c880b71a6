#include "model/Service/StoppableThread.h"

#include <cstdlib>

#include "platform/DebugOutput.h"
#include "platform/ThreadName.h"

namespace Corvane::Model::Service {

StoppableThread::~StoppableThread() {
    if (!thread_.joinable()) return;
    platform::WriteDebugLine(ownerName_ +
                             " was destroyed while its thread was running: the destructor of a concrete service or "
                             "task must begin with StopBeforeDestruction().");
    std::abort();
}

void StoppableThread::Start(std::function<void()> body) {
    stopRequested_.store(false, std::memory_order_release);
    ended_.store(false, std::memory_order_release);
    thread_ = std::thread([this, body = std::move(body)] {
        platform::NameCurrentThread(ownerName_);
        body();
        {
            std::lock_guard<std::mutex> lock(ownerMutex_);
            ended_.store(true, std::memory_order_release);
            endSignal_.notify_all();
        }
        if (endNotice_) endNotice_();
    });
}

bool StoppableThread::WaitForEnd(std::unique_lock<std::mutex>& ownerLock, int32_t timeoutMs) {
    const auto ended = [this] { return HasEnded(); };
    if (timeoutMs < 0) {
        endSignal_.wait(ownerLock, ended);
        return true;
    }
    return endSignal_.wait_for(ownerLock, std::chrono::milliseconds(timeoutMs), ended);
}

void StoppableThread::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stopRequested_.store(true, std::memory_order_release);
    }
    stopSignal_.notify_all();
}

bool StoppableThread::SleepUnlessStopped(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(stopMutex_);
    return stopSignal_.wait_for(lock, duration, [this] { return IsStopRequested(); });
}

void StoppableThread::WakePass() {
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        passWoken_ = true;
    }
    stopSignal_.notify_all();
}

bool StoppableThread::WaitForPass(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(stopMutex_);
    stopSignal_.wait_for(lock, duration, [this] { return IsStopRequested() || passWoken_; });
    passWoken_ = false;
    return IsStopRequested();
}

}  // namespace Corvane::Model::Service
