#pragma once

#include <atomic>
#include <cstdint>

namespace quenna::logging {

// The failed attempts of a retry loop in a row, so that its log names the
// first failure and the change back (with the number of attempts) rather
// than a line per attempt. Any thread.
class FailureStreak {
public:
    // A failed attempt: true when it begins a streak, the one failure to log.
    bool Fail() { return failures_.fetch_add(1) == 0; }
    // A successful attempt: the failures of the streak it ends (0: none).
    int64_t Succeed() { return failures_.exchange(0); }
    // The failures of the streak so far.
    int64_t Failures() const { return failures_.load(); }

private:
    std::atomic<int64_t> failures_{0};
};

}  // namespace quenna::logging
