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

RetryStep RetryBook::Failed(const std::string& resource, const std::string& route, const RetryPace& pace,
                            int32_t status, Clock::time_point now) {
    // The record first: no lock of the record is taken under this one.
    const RouteAnswers answers = Answers(route);
    std::lock_guard<std::mutex> lock(mutex_);
    if (streaks_.size() >= MaxResources && streaks_.count(resource) == 0) MakeRoom();
    Entry& streak = streaks_[resource];
    streak.route = route;
    RetryStep step;
    step.streakBegins = streak.failures == 0;
    step.accountRefused = status == 401 || status == 407;
    // Others of its route served since its last failure (none to compare at the first).
    const bool othersServed = !step.streakBegins && answers.lastServed > streak.lastSendAtFailure;
    ++streak.failures;
    if (othersServed && !step.accountRefused && !streak.givenUp) ++streak.counted;
    streak.lastSendAtFailure = answers.lastSend;
    streak.routeServedAtFailure = answers.lastServed;
    step.failures = streak.failures;
    step.counted = streak.counted;
    step.routeFails = !step.streakBegins && !othersServed;
    step.routeOutage = answers.outageSince != 0;
    step.refused = RefusesForGood(status);
    // Others failing with it hide nothing once others of its route were served between its failures.
    step.tells = !streak.told && !step.accountRefused && !step.routeOutage && (!answers.othersFail || othersServed);
    streak.told = streak.told || step.tells;
    streak.withRoute = !step.accountRefused && (step.routeFails || step.routeOutage);
    const std::chrono::milliseconds retryAfter(answers.retryAfterMs);
    streak.retryAfterUntil = now + retryAfter;
    if (step.refused || streak.counted >= GiveUpAfter || streak.givenUp) {
        step.next = RetryStep::Next::GiveUp;
        if (!pace.keepsGivenUp) {
            // Asked for again later (the user asks for the shot again), it begins anew.
            streaks_.erase(resource);
            return step;
        }
        streak.givenUp = true;
        streak.withRoute = false;
        step.delay = std::max(std::max(pace.longest, pace.first), retryAfter);
        streak.due = now + step.delay;
        return step;
    }
    step.delay = std::max(RetryDelay(pace, streak.failures), retryAfter);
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
    return Streak(resource, now).dueIn;
}

RetryStreak RetryBook::Streak(const std::string& resource, Clock::time_point now) const {
    Entry entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = streaks_.find(resource);
        if (found == streaks_.end()) return {};
        entry = found->second;
    }
    // The record outside the lock.
    const RouteAnswers answers = Answers(entry.route);
    RetryStreak streak;
    streak.failures = entry.failures;
    streak.counted = entry.counted;
    streak.givenUp = entry.givenUp;
    streak.told = entry.told;
    streak.withRoute = WithRoute(entry, answers);
    const Clock::time_point due = DueOf(entry, answers);
    // Rounded up: asked at the time given, it is due.
    if (due > now) streak.dueIn = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    return streak;
}

bool RetryBook::WithRoute(const Entry& entry, const RouteAnswers& answers) {
    if (entry.givenUp) return false;
    if (entry.withRoute) return true;
    // Nothing of the route was served between its failure and the beginning
    // of an outage of the route that the record saw later.
    return answers.lastOutageSince != 0 && entry.lastSendAtFailure <= answers.lastOutageSince &&
           entry.routeServedAtFailure == answers.servedBeforeLastOutage;
}

RetryBook::Clock::time_point RetryBook::DueOf(const Entry& entry, const RouteAnswers& answers) {
    if (WithRoute(entry, answers) && answers.lastServed > entry.lastSendAtFailure) {
        // Its route answers again: what waited for it goes on, once the service's wait is over.
        return entry.retryAfterUntil;
    }
    return entry.due;
}

void RetryBook::MakeRoom() {
    const auto first = std::min_element(streaks_.begin(), streaks_.end(),
                                        [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    if (first != streaks_.end()) streaks_.erase(first);
}

}  // namespace quenna::net
