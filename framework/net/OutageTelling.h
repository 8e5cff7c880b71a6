#pragma once

// Whether an outage is to be told, from a client's record of answers.
// Header only: the model and the application use it without the network
// library.

#include <array>
#include <cstdint>

#include "framework/net/IHttpAnswerRecord.h"

namespace quenna::net {

// A client's answers as its record tells them (IHttpAnswerRecord): the
// number of the last send started, and the highest number of a send served,
// by kind (KindAnswers::lastServed; a transfer as its data begins).
struct ServiceAnswers {
    uint64_t lastSend = 0;
    uint64_t callsServed = 0;
    uint64_t transfersServed = 0;
};

// The record's answers now; none without a record. The last send is read
// first: a send served that was started later came after this reading too.
inline ServiceAnswers ReadAnswers(IHttpAnswerRecord* record) {
    ServiceAnswers answers;
    if (record != nullptr) {
        answers.lastSend = record->GetLastSendNumber();
        answers.callsServed = ReadKindAnswers(record, SendKind::Call).lastServed;
        answers.transfersServed = ReadKindAnswers(record, SendKind::Transfer).lastServed;
    }
    return answers;
}

// Whether a trouble of the service (an outage, a refused account) is the
// one to tell: the first since the last telling ended. A telling ends once
// a send started after it was served, by any caller of the same client,
// however late that send ends; a send started before proves nothing, since
// it may have been served before the trouble began. Without a record (no
// answers) a telling never ends.
//
// Not locked: one thread, or under its owner's lock.
class OutageTelling {
public:
    // The trouble was met; lastSend: the record's last send now; served: the
    // highest number of a send served of those that end it. True for the one to tell.
    bool Failed(uint64_t lastSend, uint64_t served) {
        if (told_ && served > lastSend_) told_ = false;  // served since
        if (told_) return false;
        told_ = true;
        lastSend_ = lastSend;
        return true;
    }

private:
    bool told_ = false;
    uint64_t lastSend_ = 0;  // the record's last send at the telling
};

// The outages of each kind of send that a client's record says have begun
// (KindAnswers::outageSince): each once, at the first look after it began.
// An outage that began and ended between two looks goes unseen.
//
// Not locked: one thread.
class KindOutageWatch {
public:
    // record: the client's record now (null: none). True when an outage of
    // some kind began since the last look.
    bool Look(IHttpAnswerRecord* record) {
        bool began = false;
        for (int32_t kind = 0; kind < SendKindCount; ++kind) {
            const uint64_t since = ReadKindAnswers(record, static_cast<SendKind>(kind)).outageSince;
            if (since != 0 && since != seen_[static_cast<size_t>(kind)]) began = true;
            seen_[static_cast<size_t>(kind)] = since;
        }
        return began;
    }

private:
    std::array<uint64_t, SendKindCount> seen_{};  // outageSince at the last look, by kind
};

}  // namespace quenna::net
