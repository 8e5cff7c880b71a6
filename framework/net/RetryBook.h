#pragma once

// The one rule for a request that keeps failing, whatever it asks for (a
// login, a page of a feed, a clip's list of files, a file):
//  - a resource that failed is asked again after a delay that doubles with
//    its failures in a row, from the caller's first delay up to its longest
//    (about the update period), and never before the service's Retry-After;
//  - it is given up only after GiveUpAfter failures that came while other
//    resources of its kind were served (other files came while this file
//    failed; other pages answered while this page failed): when the whole
//    kind fails, that is an outage of the kind, waited out;
//  - an answer that refuses the resource for good (a 4xx but 401, 407, 408
//    and 429) gives it up at once; a refused account (401, 407) is no
//    failure of the resource: asked again, never given up for it;
//  - its streak begins at its first failure and ends when it is served, so
//    that a caller logs one line at each.
// What other resources of the kind got comes from the HTTP client's record
// (IHttpAnswerRecord::GetKindAnswers); a streak is kept by the resource's
// name, so that it goes on whoever asks next: another task, a later read.
//
// Any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "framework/net/IHttpAnswerRecord.h"

namespace quenna::net {

// How a caller asks again: its first delay (the interval it has always
// waited) and the longest one.
struct RetryPace {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{60000};
};

// What to do after a failed ask.
struct RetryStep {
    enum class Next : int32_t { AskAgain = 0, GiveUp = 1 };
    Next next = Next::AskAgain;
    // Before the next ask (AskAgain).
    std::chrono::milliseconds delay{0};
    bool streakBegins = false;   // its first failure in a row: the one to log
    bool refused = false;        // given up because the service refuses it for good
    bool accountRefused = false; // a 401 or 407: the account or the proxy login is refused
    // Nothing of its kind was served since its last failure: as far as it
    // can tell, the kind fails as a whole.
    bool kindFails = false;
    bool kindOutage = false;  // the record says that the kind fails as a whole
    int32_t failures = 0;     // in a row, this one included
    int32_t counted = 0;      // of them, those while others of its kind were served
};

class RetryBook {
public:
    using Clock = std::chrono::steady_clock;

    // Failures while others of its kind are served before a resource is
    // given up: at the longest delay of about the update period, one that
    // fails for a minute while the rest is served is still asked again,
    // one that fails for two is given up.
    static constexpr int32_t GiveUpAfter = 7;
    // Resources kept at most; beyond, the one due first is forgotten.
    static constexpr size_t MaxResources = 4096;

    // A failed ask of the resource (its name: what was asked, query
    // included); status: the answer's (0 without one); answers: the
    // record of the resource's kind now.
    RetryStep Failed(const std::string& resource, const RetryPace& pace, int32_t status, const KindAnswers& answers,
                     Clock::time_point now = Clock::now());
    // The resource was served: the failures of the streak that this ends (0: none).
    int32_t Served(const std::string& resource);
    // How long until the resource may be asked again; zero when it is not failing.
    std::chrono::milliseconds DueIn(const std::string& resource, Clock::time_point now = Clock::now()) const;
    // Its failures in a row (0: none).
    int32_t Failures(const std::string& resource) const;

private:
    struct Streak {
        int32_t failures = 0;
        int32_t counted = 0;
        uint64_t lastSendAtFailure = 0;
        Clock::time_point due{};
    };

    // Under mutex_: forgets the streak that is due first.
    void MakeRoom();

    mutable std::mutex mutex_;
    std::map<std::string, Streak> streaks_;  // under mutex_
};

// The delay after that many failures in a row: first, doubled at each, at most longest.
std::chrono::milliseconds RetryDelay(const RetryPace& pace, int32_t failures);

}  // namespace quenna::net
