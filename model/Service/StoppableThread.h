#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace Corvane::Model::Service {

// The thread of a service or of a worker task: started with a body, asked to
// stop through a flag that the body polls, and watched for its end by its
// owner. The owner's mutex guards Start, WaitForEnd and Join; the thread
// takes it once per body, to announce its end, so that a waiting owner
// cannot miss it. Every wait is on the steady clock.
//
// One system thread runs every body of the owner's life, one after another:
// a body joined is followed by the next without a new thread, and what a
// thread keeps for itself (its database connection) is kept meanwhile. The
// thread ends with its owner.
class StoppableThread {
public:
    // ownerName (kept by reference) names the owner in the message below.
    StoppableThread(std::mutex& ownerMutex, const std::string& ownerName)
        : ownerMutex_(ownerMutex), ownerName_(ownerName) {}
    // The owner must have joined the thread: a thread still there may be
    // running code on members that are gone, so the program ends here with a
    // message that names the owner.
    ~StoppableThread();
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    // Owner, under its mutex. Started from Start until Join.
    bool IsStarted() const { return started_; }
    // Clears the stop request and the end, then runs body on the thread.
    void Start(std::function<void()> body);
    // Waits, releasing the owner's lock meanwhile, until the body has returned
    // or timeoutMs has passed (0 only looks; negative: no limit). True when it has returned.
    bool WaitForEnd(std::unique_lock<std::mutex>& ownerLock, int32_t timeoutMs);
    // After WaitForEnd answered true: waits until the end notice has
    // returned; the thread is then free for the next Start.
    void Join();

    // Any thread, no lock needed.
    void RequestStop();
    bool IsStopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    bool HasEnded() const { return ended_.load(std::memory_order_acquire); }

    // On the thread: waits for duration, or less when a stop is requested.
    // True when a stop has been requested.
    bool SleepUnlessStopped(std::chrono::milliseconds duration);

    // Any thread: the body's current or next WaitForPass ends at once.
    void WakePass();
    // On the thread: as SleepUnlessStopped, but also ends when WakePass was
    // called since the last WaitForPass returned.
    bool WaitForPass(std::chrono::milliseconds duration);

    // Owner, while not started: notice() runs on the thread once the end of
    // the body has been announced (HasEnded holds), every time.
    void SetEndNotice(std::function<void()> notice) { endNotice_ = std::move(notice); }

private:
    std::mutex& ownerMutex_;
    const std::string& ownerName_;
    std::condition_variable endSignal_;  // with ownerMutex_
    std::atomic<bool> ended_{false};     // written under ownerMutex_

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;  // with stopMutex_
    std::atomic<bool> stopRequested_{false};
    bool passWoken_ = false;  // under stopMutex_

    std::function<void()> endNotice_;

    // Runs the bodies handed over by Start until the owner goes.
    void RunBodies();

    bool started_ = false;  // under ownerMutex_
    std::mutex bodyMutex_;
    std::condition_variable bodySignal_;  // with bodyMutex_
    std::function<void()> body_;          // under bodyMutex_: the next body to run
    bool busy_ = false;                   // under bodyMutex_: from Start until the end notice has returned
    bool ownerGone_ = false;              // under bodyMutex_
    std::thread thread_;
};

}  // namespace Corvane::Model::Service
