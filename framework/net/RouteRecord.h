#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/TroubleLedger.h"

namespace quenna::net {

// An HTTP client's record of its sends by route (IHttpAnswerRecord's
// RouteAnswers): what was served, whether the route fails as a whole, the
// waits the service asks for with Retry-After, and the troubles that its
// users are told of (TroubleLedger). Any thread.
class RouteRecord {
public:
    using Clock = std::chrono::steady_clock;

    // Resources of a route that fail afresh (not failing before) with nothing
    // of the route served in between before the route counts as failing as a
    // whole: one or two may be bad on their own (two bad pages side by side),
    // a third one too is the service.
    static constexpr size_t OutageResources = 3;
    // The longest Retry-After taken: a service cannot hold its clients for longer.
    static constexpr std::chrono::minutes LongestRetryAfter{30};

    // How a send ended, as far as its route is concerned.
    enum class Outcome {
        Served,   // a status in 200-299, or a refusal of the resource for good
        Failed,   // any other status, or no answer at all
        Account,  // 401 or 407: the account or the proxy login, not the route
        Nothing,  // ended without telling anything (cancelled)
    };
    // status: the answer's (0 without one); unanswered: without an answer,
    // whether the service could not be reached (IsUnanswered).
    static Outcome OutcomeOf(int32_t status, bool unanswered);

    // What was sent: the route, how, its number, and the last send number
    // started now; resource names what was asked (called only when needed).
    struct Send {
        const std::string& route;
        SendKind kind;
        uint64_t number;
        uint64_t lastSend;
        const std::function<std::string()>& resource;
    };
    // A send ended (or was served as its data began); retryAfter: the wait its answer asked for (0: none).
    void Note(const Send& send, Outcome outcome, std::chrono::seconds retryAfter = {});

    RouteAnswers Read(const std::string& route, uint64_t lastSend, Clock::time_point now = Clock::now()) const;

    // IHttpAnswerRecord::NoteOutage: the outage the route is in, begun now
    // when it was in none.
    uint64_t NoteOutage(const std::string& route, uint64_t since, uint64_t lastSend);
    TroubleState Troubles() const;
    bool ClaimTelling(Trouble trouble, uint64_t number);

private:
    // Resources beyond this many in one set are forgotten all at once.
    static constexpr size_t MaxResources = 1000;

    struct Route {
        bool call = true;  // its requests are calls (else transfers)
        uint64_t lastServed = 0;
        uint64_t outageSince = 0;
        uint64_t outageNumber = 0;  // the trouble its outage belongs to
        uint64_t lastOutageSince = 0;
        uint64_t servedBeforeLastOutage = 0;
        Clock::time_point retryAfterUntil{};
        std::set<std::string> failing;  // in a failure streak
        std::set<std::string> fresh;    // began failing since a send started after the first of them was served
        uint64_t lastSendAtFirstFresh = 0;
    };

    // The resources of one sort of send (calls or transfers), of any route,
    // that failed with nothing of that sort served since the first of them.
    struct Sort {
        std::set<std::string> failing;
        uint64_t lastSendAtFirstFailure = 0;
        void Failed(const std::string& route, const std::string& resource, uint64_t lastSend);
        void Served(uint64_t sendNumber);
    };
    // The resources of any route that began failing with nothing of the
    // service served since the first of them: OutageResources of them are
    // an outage of the whole service, however few of each route were under way.
    struct Service {
        std::set<std::string> fresh;
        uint64_t lastSendAtFirstFailure = 0;
        bool calls = false;      // routes of calls are among them
        bool transfers = false;  // routes of transfers are
        bool inOutage = false;
        void Failed(const std::string& route, const std::string& resource, bool call, uint64_t lastSend);
        void Served(uint64_t sendNumber);
    };
    Sort& SortOf(bool call) { return call ? calls_ : transfers_; }
    const Sort& SortOf(bool call) const { return call ? calls_ : transfers_; }

    // Under mutex_: the route enters an outage, met by the send since,
    // unless that send was on its way as the last outage ended (the outage
    // it belongs to, then). The number of the outage.
    uint64_t BeginOutage(Route& route, uint64_t since, uint64_t lastSend);
    // Under mutex_: the service fails as a whole, as of the send since.
    void BeginServiceOutage(uint64_t since, uint64_t lastSend);

    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;  // under mutex_
    Sort calls_;                           // under mutex_
    Sort transfers_;                       // under mutex_
    Service service_;                      // under mutex_
    TroubleLedger troubles_;               // under mutex_
};

// The wait a Retry-After value asks for, in seconds (0 for none, for a date
// or for a text that is no number of seconds).
std::chrono::seconds ParseRetryAfter(const std::string& value);

}  // namespace quenna::net
