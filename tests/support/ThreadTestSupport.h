#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace corvane::test {

// A one-way signal between threads: they wait at it until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void WaitOpen() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    bool IsOpen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Polls condition every step (a millisecond) until it holds or limit has
// passed (a minute, a margin for a busy machine); the answer says which.
template <class Condition>
bool Eventually(Condition&& condition, std::chrono::steady_clock::duration limit = std::chrono::minutes(1),
                std::chrono::steady_clock::duration step = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Ends the test program with a message when it is still there after the
// budget: a call that hangs (a deadlock) fails the run instead of stalling
// it. The budget is wide (a minute, as Eventually's, for a busy machine);
// it only ends a wait that failed.
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds budget = std::chrono::minutes(1))
        : what_(std::move(what)), thread_([this, budget] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, budget, [this] { return disarmed_; })) {
                  std::fprintf(stderr, "Watchdog: %s did not end within %lld s\n", what_.c_str(),
                               static_cast<long long>(budget.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            disarmed_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    const std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool disarmed_ = false;
    std::thread thread_;  // last: it reads the members above
};

}  // namespace corvane::test
