#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace quenna::net {

// How a request is sent: a call of a service (its feeds, lists and
// documents, the login; IHttpClient::SendRequest and Upload) or a file
// transfer (IHttpClient::Download).
enum class SendKind : int32_t { Call = 0, Transfer = 1 };

// The route of a request that its sender did not name (IHttpRequestRoute):
// one for the calls, one for the transfers.
inline const char* DefaultRoute(SendKind kind) { return kind == SendKind::Call ? "calls" : "transfers"; }

// What a client's record knows of one route now. A route is what a service
// calls one kind of request (its login, the pages of a feed, a clip's list of
// files, the files): a service can lose one route while the others answer.
struct RouteAnswers {
    uint64_t lastSend = 0;    // the number of the last send started so far, of any route
    uint64_t lastServed = 0;  // the highest number of a send of the route that was served
    // Not 0 while the route fails as a whole (an outage of the route): the
    // number of the last send started when it began. It ends when a send of
    // the route started after that is served.
    uint64_t outageSince = 0;
    // What is left of the wait that the service's last Retry-After asked of
    // the route's failed requests; 0 when none is in force.
    int64_t retryAfterMs = 0;
    // The route's last outage, kept once it ended (0: none yet): the last
    // send number when it began, and lastServed then. A failure with nothing
    // of the route served between it and that beginning was part of it.
    uint64_t lastOutageSince = 0;
    uint64_t servedBeforeLastOutage = 0;
    // Other resources of the route, or of any route of its sort (calls or
    // transfers), fail with nothing of them served since: a failure now may
    // well be the service's rather than its resource's own, and is said as
    // the resource's own only once something of them is served again.
    bool othersFail = false;
};

// The troubles of a service that its users are told of, each once: an
// outage (a route, or several, failing as a whole) and a refusal of the
// account (401, 407). Each has a number, counted from 1 as they begin.
enum class Trouble : int32_t { Outage = 0, Refusal = 1 };

struct TroubleState {
    uint64_t outage = 0;        // the number of the last outage (0: none yet)
    bool outageGoesOn = false;  // it has not ended
    uint64_t refusal = 0;       // the number of the last refusal (0: none yet)
    bool refusalGoesOn = false;
};

// Whether a client's service has answered since a point in time, for any
// send through the client: each send is numbered as it starts, and the
// client keeps the highest number of a send that got a usable answer
// (IsUsableAnswer). An answer to a send numbered after a point came after
// that point, however late its send ends. Any thread.
//
// By route, it keeps what was served: a send whose answer has a status in
// 200-299, or one that refuses that resource for good (a 4xx but 401, 407,
// 408 and 429): the service answered for what was asked. A route fails as a
// whole when sends of it for several resources that were not failing before
// fail with nothing of the route served in between; a refused account (401,
// 407) says nothing of that.
//
// The troubles are decided here, once for every caller that shares the
// client, so that each is told once:
//  - an outage begins when a route fails as a whole (the record sees it),
//    or when a caller meets one that the record cannot see (NoteOutage);
//    it goes on while routes fail, and ends once a send of one of its
//    routes, started after it began, is served. An outage met by a send
//    started before the last one ended is that one still (an answer that
//    was on its way as the service came back);
//  - a refusal begins with a 401 or 407, and ends once a call started after
//    it began is served (the files may be served without the account).
// Whoever tells the user of one claims it first (ClaimTelling).
struct IHttpAnswerRecord : IUnknown {
    static constexpr GUID Iid = MakeGuid("{3B8E21C4-6A0F-4D95-B7E2-58C1F04A9D36}");

    // The number of the last send started so far (0: none yet).
    virtual uint64_t GetLastSendNumber() = 0;
    // The highest number of a send that got a usable answer (0: none yet).
    virtual uint64_t GetLastAnsweredSendNumber() = 0;
    // What the record knows of a route (its name as its requests carry it);
    // all zero for a route it has not seen. E_POINTER for a null argument.
    virtual HRESULT GetRouteAnswers(const char* route, RouteAnswers* out) = 0;
    // A caller met an outage of the route that the record cannot tell by
    // itself (every page a listing asked for failed, with nothing of the
    // route served since it began); since: the record's last send number
    // when what met it began. number: the outage it belongs to.
    virtual HRESULT NoteOutage(const char* route, uint64_t since, uint64_t* number) = 0;
    virtual HRESULT GetTroubles(TroubleState* out) = 0;
    // True for the first caller that claims the telling of that trouble
    // (Trouble) of that number; false for every later one.
    virtual bool ClaimTelling(int32_t trouble, uint64_t number) = 0;

protected:
    ~IHttpAnswerRecord() = default;
};

// The record's answers of a route now; all zero without a record.
inline RouteAnswers ReadRouteAnswers(IHttpAnswerRecord* record, const std::string& route) {
    RouteAnswers answers;
    if (record != nullptr) record->GetRouteAnswers(route.c_str(), &answers);
    return answers;
}

// The record's troubles now; none without a record.
inline TroubleState ReadTroubles(IHttpAnswerRecord* record) {
    TroubleState troubles;
    if (record != nullptr) record->GetTroubles(&troubles);
    return troubles;
}

}  // namespace quenna::net
