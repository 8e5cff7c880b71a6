#pragma once

// How a retry loop waits out an outage. Header only: the SDK and the model
// use it without the network library.

#include <chrono>
#include <cstdint>
#include <utility>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/object/ComPtr.h"

namespace quenna::net {

// The pause of a retry loop after a send that got no usable answer
// (IsOutage): it lasts until a send that started after the failure, by any
// caller of the same client, got a usable answer (the service answers
// again), or for Limit at most, as long as a send without any answer waits
// by default. So a service that answers at once that it cannot serve (503,
// a refused connection) is asked no faster than one that does not answer at
// all, and the loop goes on within a step of the end of the outage. Without
// a record, or with one that numbers no send (a client that keeps none),
// the pause is over after its first step. The loop's own thread only.
class OutagePause {
public:
    static constexpr std::chrono::seconds Limit{30};

    // limit: Limit but in tests.
    explicit OutagePause(ComPtr<IHttpAnswerRecord> record, std::chrono::milliseconds limit = Limit)
        : record_(std::move(record)), limit_(limit) {}

    // Right after the send that got no usable answer.
    void Begin() {
        begun_ = std::chrono::steady_clock::now();
        lastSendAtFailure_ = record_ ? record_->GetLastSendNumber() : 0;
    }

    // Whether a send that started after the failure got a usable answer: the
    // service answers others. Never without a record that numbers sends.
    bool Answered() const {
        return lastSendAtFailure_ != 0 && record_->GetLastAnsweredSendNumber() > lastSendAtFailure_;
    }

    bool Over() const {
        return lastSendAtFailure_ == 0 || Answered() || std::chrono::steady_clock::now() - begun_ >= limit_;
    }

    // Begins the pause and sleeps in steps until it is over, at least one
    // step; sleep(step) answers true when the loop is to end, and so does this.
    template <class Sleep>
    bool SleepThrough(std::chrono::milliseconds step, Sleep&& sleep) {
        Begin();
        do {
            if (sleep(step)) return true;
        } while (!Over());
        return false;
    }

private:
    ComPtr<IHttpAnswerRecord> record_;
    std::chrono::milliseconds limit_;
    std::chrono::steady_clock::time_point begun_;
    uint64_t lastSendAtFailure_ = 0;
};

}  // namespace quenna::net
