#pragma once

// The one rule for a request that keeps failing, whatever it asks for (a
// login, a page of a feed, a clip's list of files, a file):
//  - a resource that failed is asked again after a delay that doubles with
//    its failures in a row, from the caller's first delay up to its longest
//    (about the update period), and never before the service's Retry-After;
//  - it is given up only after GiveUpAfter failures that came while other
//    resources of its route were served (other files came while this file
//    failed; other pages answered while this page failed): when the whole
//    route fails, that is an outage of the route, waited out;
//  - what failed while its route failed as a whole is due again as soon as
//    the route is served again (what was under way goes on at once), never
//    before the service's Retry-After;
//  - an answer that refuses the resource for good (a 4xx but 401, 407, 408
//    and 429) gives it up at once; a refused account (401, 407) is no
//    failure of the resource: asked again, never given up for it;
//  - a resource given up is forgotten (asked for again, it begins anew),
//    unless its caller keeps it given up (RetryPace::keepsGivenUp): it is
//    then asked again once a longest delay until it is served;
//  - its streak begins at its first failure and ends when it is served, so
//    that a caller logs one line at each.
// What other resources of the route got comes from the HTTP client's record
// (IHttpAnswerRecord::GetRouteAnswers); a streak is kept by the resource's
// name, so that it goes on whoever asks next: another task, a later read.
//
// Any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
    // A resource given up stays so, asked again once a longest delay, until served.
    bool keepsGivenUp = false;
};

// What to do after a failed ask.
struct RetryStep {
    enum class Next : int32_t { AskAgain = 0, GiveUp = 1 };
    Next next = Next::AskAgain;
    // Before the next ask.
    std::chrono::milliseconds delay{0};
    bool streakBegins = false;   // its first failure in a row
    // The failure to log, once a streak: the first one that is the
    // resource's own as far as the record can tell (not in an outage of its
    // route, not the refused account, no others of its route or sort failing
    // with it); later in the streak when the first ones were not.
    bool tells = false;
    bool refused = false;        // given up because the service refuses it for good
    bool accountRefused = false; // a 401 or 407: the account or the proxy login is refused
    // Nothing of its route was served since its last failure: as far as it
    // can tell, the route fails as a whole.
    bool routeFails = false;
    bool routeOutage = false;  // the record says that the route fails as a whole
    int32_t failures = 0;      // in a row, this one included
    int32_t counted = 0;       // of them, those while others of its route were served
};

// A resource's streak as the rule keeps it.
struct RetryStreak {
    int32_t failures = 0;  // in a row (0: not failing)
    int32_t counted = 0;   // of them, those while others of its route were served
    bool givenUp = false;  // kept given up (RetryPace::keepsGivenUp)
    // Its last failure came while its route failed as a whole.
    bool withRoute = false;
    bool told = false;  // a failure of it was the one to log (RetryStep::tells)
    std::chrono::milliseconds dueIn{0};  // until it may be asked again
};

class RetryBook {
public:
    using Clock = std::chrono::steady_clock;
    // What the record knows of a route now.
    using AnswersOf = std::function<RouteAnswers(const std::string& route)>;

    // Failures while others of its route are served before a resource is
    // given up: at the longest delay of about the update period, one that
    // fails for a minute while the rest is served is still asked again,
    // one that fails for two is given up.
    static constexpr int32_t GiveUpAfter = 7;
    // Resources kept at most; beyond, the one due first is forgotten.
    static constexpr size_t MaxResources = 4096;

    // answersOf: the record of the routes; none: nothing is ever known served.
    explicit RetryBook(AnswersOf answersOf = {}) : answersOf_(std::move(answersOf)) {}

    // A failed ask of the resource (its name: what was asked, query
    // included) of that route; status: the answer's (0 without one).
    RetryStep Failed(const std::string& resource, const std::string& route, const RetryPace& pace, int32_t status,
                     Clock::time_point now = Clock::now());
    // The resource was served: the failures of the streak that this ends (0: none).
    int32_t Served(const std::string& resource);
    // How long until the resource may be asked again; zero when it is not failing.
    std::chrono::milliseconds DueIn(const std::string& resource, Clock::time_point now = Clock::now()) const;
    RetryStreak Streak(const std::string& resource, Clock::time_point now = Clock::now()) const;

private:
    struct Entry {
        std::string route;
        int32_t failures = 0;
        int32_t counted = 0;
        uint64_t lastSendAtFailure = 0;
        uint64_t routeServedAtFailure = 0;  // what the route had served then
        bool withRoute = false;
        bool givenUp = false;
        bool told = false;  // a failure of the streak was logged (RetryStep::tells)
        Clock::time_point due{};
        Clock::time_point retryAfterUntil{};
    };

    RouteAnswers Answers(const std::string& route) const { return answersOf_ ? answersOf_(route) : RouteAnswers{}; }
    // Whether the entry's last failure came while its route failed as a
    // whole: as it said then, or as the route's outage recognised later says.
    static bool WithRoute(const Entry& entry, const RouteAnswers& answers);
    // The entry's due time, with what its route got since.
    static Clock::time_point DueOf(const Entry& entry, const RouteAnswers& answers);
    // Under mutex_: forgets the streak that is due first.
    void MakeRoom();

    const AnswersOf answersOf_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> streaks_;  // under mutex_
};

// The delay after that many failures in a row: first, doubled at each, at most longest.
std::chrono::milliseconds RetryDelay(const RetryPace& pace, int32_t failures);

}  // namespace quenna::net
