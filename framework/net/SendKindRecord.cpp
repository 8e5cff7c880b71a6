/*
 * Keeps, for each kind of send, the latest send served, the resources now failing and the wait the
 * service asked for. OutcomeOf sorts how a send ended, Note folds that outcome into the entry of
 * its kind, and Read copies the entry out under the same mutex.
 */
#include "framework/net/SendKindRecord.h"

#include <algorithm>
#include <charconv>

namespace quenna::net {

namespace {

bool IsResourceRefusal(int32_t status) {
    return status / 100 == 4 && status != 401 && status != 407 && status != 408 && status != 429;
}

}  // namespace

SendKindRecord::Outcome SendKindRecord::OutcomeOf(int32_t status, bool unanswered) {
    // A 404 counts as served, since the service did answer; a 503 goes on to Failed.
    if (status / 100 == 2 || IsResourceRefusal(status)) return Outcome::Served;
    if (status == 401 || status == 407) return Outcome::Account;
    if (status != 0 || unanswered) return Outcome::Failed;
    return Outcome::Nothing;
}

void SendKindRecord::Note(SendKind kind, uint64_t sendNumber, uint64_t lastSend, Outcome outcome,
                          const std::function<std::string()>& resource, std::chrono::seconds retryAfter) {
    if (outcome == Outcome::Nothing || outcome == Outcome::Account) return;
    std::lock_guard<std::mutex> lock(mutex_);
    Kind& record = kinds_[static_cast<size_t>(kind)];
    if (outcome == Outcome::Served) {
        record.lastServed = std::max(record.lastServed, sendNumber);
        // An outage begun at last send 12 is ended by send 13, not by 12, which had started before
        // it.
        if (record.outageSince != 0 && sendNumber > record.outageSince) record.outageSince = 0;
        record.fresh.clear();
        if (!record.failing.empty()) record.failing.erase(resource());
        return;
    }
    if (retryAfter > std::chrono::seconds::zero()) {
        // A shorter wait asked for later does not cut a longer one still running.
        record.retryAfterUntil =
            std::max(record.retryAfterUntil, Clock::now() + std::min<Clock::duration>(retryAfter, LongestRetryAfter));
    }
    const std::string failed = resource();
    if (record.failing.size() >= MaxResources) record.failing.clear();
    // A resource still in failing stops here, so retries of one resource cannot add up to an
    // outage.
    if (!record.failing.insert(failed).second) return;
    record.fresh.insert(failed);
    if (record.outageSince == 0 && record.fresh.size() >= OutageResources) record.outageSince = lastSend;
}

KindAnswers SendKindRecord::Read(SendKind kind, uint64_t lastSend, Clock::time_point now) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Kind& record = kinds_[static_cast<size_t>(kind)];
    KindAnswers answers;
    answers.lastSend = lastSend;
    answers.lastServed = record.lastServed;
    answers.outageSince = record.outageSince;
    if (record.retryAfterUntil > now) {
        // The cast drops the fraction, so 1.5 ms left reads as 2 and a running wait never reads as
        // 0.
        answers.retryAfterMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(record.retryAfterUntil - now).count() + 1;
    }
    return answers;
}

std::chrono::seconds ParseRetryAfter(const std::string& value) {
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    if (first == std::string::npos) return {};
    int64_t seconds = 0;
    const char* begin = value.data() + first;
    const char* end = value.data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, seconds);
    // Text left after the digits, as in "120s", or a number too big for int64_t gives no wait.
    if (error != std::errc() || stop != end || seconds < 0) return {};
    const int64_t longest = std::chrono::duration_cast<std::chrono::seconds>(SendKindRecord::LongestRetryAfter).count();
    return std::chrono::seconds(std::min(seconds, longest));
}

}  // namespace quenna::net
