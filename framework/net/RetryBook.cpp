#include "framework/net/RetryBook.h"

#include <algorithm>

namespace quenna::net {

namespace {

bool RefusesForGood(int32_t status) {
    return status / 100 == 4 && status != 401 && status != 407 && status != 408 && status != 429;
}

}  // namespace

std::chrono::milliseconds RetryDelay(const RetryPace& pace, int32_t failures) {
    const std::chrono::milliseconds longest = std::max(pace.longest, pace.first);
    std::chrono::milliseconds delay = pace.first;
    for (int32_t i = 1; i < failures && delay < longest; ++i) delay *= 2;
    return std::min(delay, longest);
}

RetryStep RetryBook::Failed(const std::string& resource, const RetryPace& pace, int32_t status,
                            const KindAnswers& answers, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (streaks_.size() >= MaxResources && streaks_.count(resource) == 0) MakeRoom();
    Streak& streak = streaks_[resource];
    RetryStep step;
    step.streakBegins = streak.failures == 0;
    step.accountRefused = status == 401 || status == 407;
    // Others of its kind served since its last failure (none to compare at the first).
    const bool othersServed = !step.streakBegins && answers.lastServed > streak.lastSendAtFailure;
    ++streak.failures;
    if (othersServed && !step.accountRefused) ++streak.counted;
    streak.lastSendAtFailure = answers.lastSend;
    step.failures = streak.failures;
    step.counted = streak.counted;
    step.kindFails = !step.streakBegins && !othersServed;
    step.kindOutage = answers.outageSince != 0;
    step.refused = RefusesForGood(status);
    if (step.refused || streak.counted >= GiveUpAfter) {
        step.next = RetryStep::Next::GiveUp;
        // Asked for again later (the user asks for the shot again), it begins anew.
        streaks_.erase(resource);
        return step;
    }
    step.delay = std::max(RetryDelay(pace, streak.failures), std::chrono::milliseconds(answers.retryAfterMs));
    streak.due = now + step.delay;
    return step;
}

int32_t RetryBook::Served(const std::string& resource) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = streaks_.find(resource);
    if (found == streaks_.end()) return 0;
    const int32_t failures = found->second.failures;
    streaks_.erase(found);
    return failures;
}

std::chrono::milliseconds RetryBook::DueIn(const std::string& resource, Clock::time_point now) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = streaks_.find(resource);
    if (found == streaks_.end() || found->second.due <= now) return std::chrono::milliseconds::zero();
    // Rounded up: asked at the time given, it is due.
    return std::chrono::ceil<std::chrono::milliseconds>(found->second.due - now);
}

int32_t RetryBook::Failures(const std::string& resource) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = streaks_.find(resource);
    return found != streaks_.end() ? found->second.failures : 0;
}

void RetryBook::MakeRoom() {
    const auto first = std::min_element(streaks_.begin(), streaks_.end(),
                                        [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    if (first != streaks_.end()) streaks_.erase(first);
}

}  // namespace quenna::net
