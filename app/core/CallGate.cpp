#include "app/core/CallGate.h"

#include <chrono>

namespace Corvane {

CallGate::Pass CallGate::Enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return Pass(nullptr);
    ++inFlight_;
    return Pass(this);
}

void CallGate::Leave() {
    // Notified under the lock: once Close sees no call in flight, its owner
    // may destroy the gate, so nothing of it is touched after the unlock.
    std::lock_guard<std::mutex> lock(mutex_);
    --inFlight_;
    left_.notify_all();
}

void CallGate::Close(const std::function<void()>& whileWaiting) {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    while (inFlight_ > 0) {
        if (!whileWaiting) {
            left_.wait(lock, [this] { return inFlight_ == 0; });
            break;
        }
        // The call may be waiting for what whileWaiting does: look again
        // after each round of it, and at least every few milliseconds.
        left_.wait_for(lock, std::chrono::milliseconds(10), [this] { return inFlight_ == 0; });
        if (inFlight_ == 0) break;
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
}

}  // namespace Corvane
