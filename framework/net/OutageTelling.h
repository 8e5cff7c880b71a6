#pragma once

// Whether an outage is to be told, from a client's record of answers.
// Header only: the model and the application use it without the network
// library.

#include <cstdint>

#include "framework/net/IHttpAnswerRecord.h"

namespace quenna::net {

// A client's answers as its record tells them (IHttpAnswerRecord): the
// number of the last send started, and the highest number of a send that got
// a usable answer.
struct ServiceAnswers {
    uint64_t lastSend = 0;
    uint64_t lastAnswered = 0;
};

// The record's answers now; none without a record. The last send is read
// first: an answer to any later send came after this reading too.
inline ServiceAnswers ReadAnswers(IHttpAnswerRecord* record) {
    ServiceAnswers answers;
    if (record != nullptr) {
        answers.lastSend = record->GetLastSendNumber();
        answers.lastAnswered = record->GetLastAnsweredSendNumber();
    }
    return answers;
}

// Whether a send without a usable answer (IsOutage) is the one to tell: the
// first of an outage. The outage ends once a send started after it was told
// got a usable answer, by any caller of the same client, however late that
// send ends; a send started before proves nothing, since its answer may have
// come before the outage. So a caller that asks seldom, and whose own
// failures go on in a row while the service answers the others in between,
// tells the next outage all the same. Without a record (no answers) an
// outage ends only by End.
//
// Not locked: one thread, or under its owner's lock.
class OutageTelling {
public:
    // A send got no usable answer; answers: the record now. True for the one to tell.
    bool Failed(const ServiceAnswers& answers) {
        if (told_ && answers.lastAnswered > lastSend_) told_ = false;  // answered since
        if (told_) return false;
        told_ = true;
        lastSend_ = answers.lastSend;
        return true;
    }

    // The same for a caller that has asked on since its last failure and got
    // no usable answer: what the others got meanwhile ends nothing (the
    // resource it asks for fails while the rest answer), and counts no more
    // for a later failure either. True only while none is told.
    bool FailedAgain(const ServiceAnswers& answers) {
        const bool tell = !told_;
        told_ = true;
        lastSend_ = answers.lastSend;
        return tell;
    }

    // The service answered, as the caller learnt otherwise than from the record.
    void End() { told_ = false; }

    // Whether an outage was told and has not been seen to end.
    bool Told() const { return told_; }

private:
    bool told_ = false;
    // The record's last send at the telling, or at a later failure that went on with the outage.
    uint64_t lastSend_ = 0;
};

// OutageTelling for a loop that asks in passes. A failure in the pass of its
// last failure without a usable answer, or in the next, goes on with that
// outage: the loop asked on and got no answer, whatever the others got. Once
// a whole pass went by without such a failure, the others' answers since may
// end it: a loop that asks seldom learns from them that the service came
// back in between.
class PacedOutageTelling {
public:
    void BeginPass() { ++pass_; }

    // A send of this pass got no usable answer; answers: the record now. True for the one to tell.
    bool Failed(const ServiceAnswers& answers) {
        const bool paused = pass_ > lastFailedPass_ + 1;
        lastFailedPass_ = pass_;
        return paused ? telling_.Failed(answers) : telling_.FailedAgain(answers);
    }

    // A send of the loop got a usable answer.
    void End() { telling_.End(); }

private:
    OutageTelling telling_;
    uint64_t pass_ = 0;
    uint64_t lastFailedPass_ = 0;
};

}  // namespace quenna::net
