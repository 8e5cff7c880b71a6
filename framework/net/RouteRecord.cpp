#include "framework/net/RouteRecord.h"

#include <algorithm>
#include <charconv>

namespace quenna::net {

namespace {

bool IsResourceRefusal(int32_t status) {
    return status / 100 == 4 && status != 401 && status != 407 && status != 408 && status != 429;
}

}  // namespace

RouteRecord::Outcome RouteRecord::OutcomeOf(int32_t status, bool unanswered) {
    if (status / 100 == 2 || IsResourceRefusal(status)) return Outcome::Served;
    if (status == 401 || status == 407) return Outcome::Account;
    if (status != 0 || unanswered) return Outcome::Failed;
    return Outcome::Nothing;
}

void RouteRecord::Note(const Send& send, Outcome outcome, std::chrono::seconds retryAfter) {
    if (outcome == Outcome::Nothing) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (outcome == Outcome::Account) {
        troubles_.Met(Trouble::Refusal, send.number, send.lastSend);
        return;
    }
    Route& route = routes_[send.route];
    route.call = send.kind == SendKind::Call;
    if (outcome == Outcome::Served) {
        route.lastServed = std::max(route.lastServed, send.number);
        if (route.outageSince != 0 && send.number > route.outageSince) {
            route.outageSince = 0;
            route.outageNumber = 0;
        }
        // An answer that was on its way as the failures began tells nothing of now.
        if (send.number > route.lastSendAtFirstFresh) route.fresh.clear();
        if (!route.failing.empty()) route.failing.erase(send.resource());
        SortOf(route.call).Served(send.number);
        service_.Served(send.number);
        troubles_.Served(send.number, send.kind == SendKind::Call);
        return;
    }
    if (retryAfter > std::chrono::seconds::zero()) {
        route.retryAfterUntil =
            std::max(route.retryAfterUntil, Clock::now() + std::min<Clock::duration>(retryAfter, LongestRetryAfter));
    }
    const std::string failed = send.resource();
    SortOf(route.call).Failed(send.route, failed, send.lastSend);
    if (route.failing.size() >= MaxResources) route.failing.clear();
    if (!route.failing.insert(failed).second) return;
    if (route.fresh.empty()) route.lastSendAtFirstFresh = send.lastSend;
    route.fresh.insert(failed);
    if (route.outageSince == 0 && route.fresh.size() >= OutageResources) {
        BeginOutage(route, send.number, send.lastSend);
    }
    // A route in an outage of its own stays in it until it is served: its
    // failures begin no other, of the whole service either, however often
    // other routes answer meanwhile.
    if (route.outageSince != 0) return;
    service_.Failed(send.route, failed, route.call, send.lastSend);
    if (!service_.inOutage && service_.fresh.size() >= OutageResources) BeginServiceOutage(send.number, send.lastSend);
}

RouteAnswers RouteRecord::Read(const std::string& route, uint64_t lastSend, Clock::time_point now) const {
    RouteAnswers answers;
    answers.lastSend = lastSend;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = routes_.find(route);
    if (found == routes_.end()) return answers;
    const Route& record = found->second;
    answers.lastServed = record.lastServed;
    answers.outageSince = record.outageSince;
    answers.lastOutageSince = record.lastOutageSince;
    answers.servedBeforeLastOutage = record.servedBeforeLastOutage;
    // Two failing: the one asking and another.
    answers.othersFail = record.fresh.size() >= 2 || SortOf(record.call).failing.size() >= 2;
    if (record.retryAfterUntil > now) {
        answers.retryAfterMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(record.retryAfterUntil - now).count() + 1;
    }
    return answers;
}

uint64_t RouteRecord::NoteOutage(const std::string& route, uint64_t since, uint64_t lastSend) {
    std::lock_guard<std::mutex> lock(mutex_);
    Route& record = routes_[route];
    return record.outageSince != 0 ? record.outageNumber : BeginOutage(record, since, lastSend);
}

TroubleState RouteRecord::Troubles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return troubles_.State();
}

bool RouteRecord::ClaimTelling(Trouble trouble, uint64_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    return troubles_.Claim(trouble, number);
}

void RouteRecord::Sort::Failed(const std::string& route, const std::string& resource, uint64_t lastSend) {
    if (failing.empty()) lastSendAtFirstFailure = lastSend;
    if (failing.size() >= MaxResources) return;  // as many as it takes to suspect the service
    failing.insert(route + " " + resource);
}

void RouteRecord::Sort::Served(uint64_t sendNumber) {
    // An answer that was on its way as the failures began tells nothing of now.
    if (sendNumber > lastSendAtFirstFailure) failing.clear();
}

void RouteRecord::Service::Failed(const std::string& route, const std::string& resource, bool call,
                                  uint64_t lastSend) {
    if (fresh.empty()) {
        lastSendAtFirstFailure = lastSend;
        calls = false;
        transfers = false;
    }
    if (fresh.size() >= MaxResources) return;  // as many as it takes to suspect the service
    fresh.insert(route + " " + resource);
    (call ? calls : transfers) = true;
}

void RouteRecord::Service::Served(uint64_t sendNumber) {
    // An answer that was on its way as the failures began tells nothing of now.
    if (sendNumber <= lastSendAtFirstFailure) return;
    fresh.clear();
    inOutage = false;
}

void RouteRecord::BeginServiceOutage(uint64_t since, uint64_t lastSend) {
    // Ends once a send of a sort of its routes, started after it began, is served.
    const TroubleLedger::Belongs outage =
        troubles_.Met(Trouble::Outage, since, lastSend, service_.calls, service_.transfers);
    if (outage.goesOn) {
        service_.inOutage = true;
    } else {
        // Failures on their way as the service answered again.
        service_.fresh.clear();
    }
}

uint64_t RouteRecord::BeginOutage(Route& route, uint64_t since, uint64_t lastSend) {
    const TroubleLedger::Belongs outage = troubles_.Met(Trouble::Outage, since, lastSend, route.call, !route.call);
    if (outage.goesOn) {
        route.outageSince = std::max<uint64_t>(lastSend, 1);
        route.outageNumber = outage.number;
        route.lastOutageSince = route.outageSince;
        route.servedBeforeLastOutage = route.lastServed;
    } else {
        // Failures on their way as the service answered again: the route
        // fails as a whole again only once others fail afresh after that.
        route.fresh.clear();
    }
    return outage.number;
}

std::chrono::seconds ParseRetryAfter(const std::string& value) {
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    if (first == std::string::npos) return {};
    int64_t seconds = 0;
    const char* begin = value.data() + first;
    const char* end = value.data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, seconds);
    if (error != std::errc() || stop != end || seconds < 0) return {};
    const int64_t longest = std::chrono::duration_cast<std::chrono::seconds>(RouteRecord::LongestRetryAfter).count();
    return std::chrono::seconds(std::min(seconds, longest));
}

}  // namespace quenna::net
