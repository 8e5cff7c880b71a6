#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace quenna::net {

// The kinds of send whose failures are told apart: the calls of a service
// (its feeds, lists and documents, the login; IHttpClient::SendRequest and
// Upload) and its file transfers (IHttpClient::Download). A file store can be
// down while the calls answer, and the other way round.
enum class SendKind : int32_t { Call = 0, Transfer = 1 };
constexpr int32_t SendKindCount = 2;

// What a client's record knows of one kind of send now.
struct KindAnswers {
    uint64_t lastSend = 0;    // the number of the last send started so far, of any kind
    uint64_t lastServed = 0;  // the highest number of a send of the kind that was served
    // Not 0 while the kind fails as a whole (an outage of the kind): the
    // number of the last send started when it began. It ends when a send of
    // the kind started after that is served.
    uint64_t outageSince = 0;
    // What is left of the wait that the service's last Retry-After asked of
    // the kind's failed requests; 0 when none is in force.
    int64_t retryAfterMs = 0;
};

// Whether a client's service has answered since a point in time, for any
// send through the client: each send is numbered as it starts, and the
// client keeps the highest number of a send that got a usable answer
// (IsUsableAnswer). An answer to a send numbered after a point came after
// that point, however late its send ends. Any thread.
//
// By kind, it keeps what was served: a send whose answer has a status in
// 200-299, or one that refuses that resource for good (a 4xx but 401, 407,
// 408 and 429): the service answered for what was asked. A kind fails as a
// whole when sends of it for several resources that were not failing before
// fail with nothing of the kind served in between; a refused account (401,
// 407) says nothing of that.
struct IHttpAnswerRecord : IUnknown {
    static constexpr GUID Iid = MakeGuid("{6F1C2E0A-8B57-4D3E-9A41-2C7D5B90E3F8}");

    // The number of the last send started so far (0: none yet).
    virtual uint64_t GetLastSendNumber() = 0;
    // The highest number of a send that got a usable answer (0: none yet).
    virtual uint64_t GetLastAnsweredSendNumber() = 0;
    // What the record knows of a kind (SendKind); E_INVALIDARG for another
    // number, E_POINTER for a null out.
    virtual HRESULT GetKindAnswers(int32_t kind, KindAnswers* out) = 0;

protected:
    ~IHttpAnswerRecord() = default;
};

// The record's answers of a kind now; all zero without a record.
inline KindAnswers ReadKindAnswers(IHttpAnswerRecord* record, SendKind kind) {
    KindAnswers answers;
    if (record != nullptr) record->GetKindAnswers(static_cast<int32_t>(kind), &answers);
    return answers;
}

}  // namespace quenna::net
