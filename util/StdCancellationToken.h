#pragma once

#include <atomic>

namespace util {

class WorkerThread;

// The stop request a worker hands to its task. The owner sets it through the
// worker; the task polls it between its steps (nothing wakes a task that is
// blocked elsewhere).
class StdCancellationToken {
public:
    bool IsCancelled() const noexcept { return cancelled_.load(); }

private:
    friend class WorkerThread;
    void Set(bool cancelled) noexcept { cancelled_.store(cancelled); }

    std::atomic<bool> cancelled_{false};
};

}  // namespace util
