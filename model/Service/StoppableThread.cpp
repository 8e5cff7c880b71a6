/*
 * Passes bodies from the owner to one long-lived thread through a single slot, body_. Start fills
 * the slot; RunBodies takes the body, runs it, announces its end under the owner's mutex, calls
 * the end notice and then clears busy_, on which Join waits. The owner's order is Start,
 * WaitForEnd, Join, and only then another Start or destruction.
 */
#include "model/Service/StoppableThread.h"

#include <cstdlib>

#include "platform/DebugOutput.h"
#include "platform/ThreadName.h"

namespace Corvane::Model::Service {

StoppableThread::~StoppableThread() {
    // Only Join clears started_, so a body that has returned but was not joined also ends the
    // program here.
    if (started_) {
        platform::WriteDebugLine(ownerName_ +
                                 " was destroyed while its thread was running: the destructor of a concrete service or "
                                 "task must begin with StopBeforeDestruction().");
        std::abort();
    }
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(bodyMutex_);
        ownerGone_ = true;
    }
    bodySignal_.notify_all();
    thread_.join();
}

void StoppableThread::Start(std::function<void()> body) {
    // Both flags are reset before the body is handed over; otherwise it could see the former stop
    // request.
    stopRequested_.store(false, std::memory_order_release);
    ended_.store(false, std::memory_order_release);
    started_ = true;
    {
        std::lock_guard<std::mutex> lock(bodyMutex_);
        body_ = std::move(body);
        // Set here and not on the thread, so that a Join soon after Start waits even if the body
        // has not been picked up yet.
        busy_ = true;
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { RunBodies(); });
    } else {
        bodySignal_.notify_all();
    }
}

void StoppableThread::RunBodies() {
    platform::NameCurrentThread(ownerName_);
    for (;;) {
        std::function<void()> body;
        {
            std::unique_lock<std::mutex> lock(bodyMutex_);
            bodySignal_.wait(lock, [this] { return body_ || ownerGone_; });
            if (!body_) return;
            body.swap(body_);
        }
        body();
        // Frees what the body captured before its end is announced.
        body = nullptr;
        {
            std::lock_guard<std::mutex> lock(ownerMutex_);
            ended_.store(true, std::memory_order_release);
            endSignal_.notify_all();
        }
        if (endNotice_) endNotice_();
        {
            std::lock_guard<std::mutex> lock(bodyMutex_);
            busy_ = false;
        }
        bodySignal_.notify_all();
    }
}

void StoppableThread::Join() {
    std::unique_lock<std::mutex> lock(bodyMutex_);
    bodySignal_.wait(lock, [this] { return !busy_; });
    started_ = false;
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
        // The lock matters although the flag is atomic: without it a sleeper could test the flag,
        // miss the signal and sleep its full time.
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
