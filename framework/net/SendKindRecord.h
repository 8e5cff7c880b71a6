#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "framework/net/IHttpAnswerRecord.h"

namespace quenna::net {

// An HTTP client's record of its sends by kind (IHttpAnswerRecord's
// KindAnswers): what was served, whether the kind fails as a whole, and the
// waits the service asks for with Retry-After. Any thread.
class SendKindRecord {
public:
    using Clock = std::chrono::steady_clock;

    // Resources of a kind that fail afresh (not failing before) with nothing
    // of the kind served in between before the kind counts as failing as a
    // whole: one or two may be bad on their own (two bad pages side by
    // side), a third one too is the service.
    static constexpr size_t OutageResources = 3;
    // The longest Retry-After taken: a service cannot hold its clients for longer.
    static constexpr std::chrono::minutes LongestRetryAfter{30};

    // How a send ended, as far as the kind is concerned.
    enum class Outcome {
        Served,    // a status in 200-299, or a refusal of the resource for good
        Failed,    // any other status, or no answer at all
        Account,   // 401 or 407: the account or the proxy login, not the kind
        Nothing,   // ended without telling anything (cancelled)
    };
    // status: the answer's (0 without one); unanswered: without an answer,
    // whether the service could not be reached (IsUnanswered).
    static Outcome OutcomeOf(int32_t status, bool unanswered);

    // A send of the kind ended (or was served as its data began); lastSend:
    // the number of the last send started now; resource names what was asked
    // (called only when needed); retryAfter: the wait its answer asked for (0: none).
    void Note(SendKind kind, uint64_t sendNumber, uint64_t lastSend, Outcome outcome,
              const std::function<std::string()>& resource, std::chrono::seconds retryAfter = {});

    KindAnswers Read(SendKind kind, uint64_t lastSend, Clock::time_point now = Clock::now()) const;

private:
    // Resources beyond this many in one set are forgotten all at once.
    static constexpr size_t MaxResources = 1000;

    struct Kind {
        uint64_t lastServed = 0;
        uint64_t outageSince = 0;
        Clock::time_point retryAfterUntil{};
        std::set<std::string> failing;  // in a failure streak
        std::set<std::string> fresh;    // began failing since the kind was last served
    };

    mutable std::mutex mutex_;
    std::array<Kind, SendKindCount> kinds_;  // under mutex_
};

// The wait a Retry-After value asks for, in seconds (0 for none, for a date
// or for a text that is no number of seconds).
std::chrono::seconds ParseRetryAfter(const std::string& value);

}  // namespace quenna::net
