#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace Corvane {

// Whether the user is to hear that the service gives no answer: once an
// outage, whichever of the controller's requests and the services' events
// notices it first, and again only after the service has answered since.
//
// A download's figures lag behind what arrives: its speed stays up for a few
// seconds after the last byte, and a figure sent just after the notice may
// count bytes that came before the outage. So a download shows an answer
// only when its progress grows between two of its figures that both came
// after the notice.
//
// Any thread.
class OutageNotice {
public:
    // A request got no answer: true for the first of an outage, the one to tell.
    bool Noticed();
    // A request was answered.
    void Answered();
    // A progress figure of a shot's download, 0 to 1 (below 0: none).
    void Progressed(int32_t shotNumber, float progress);

private:
    void EndUnderLock();

    std::mutex mutex_;
    bool noticed_ = false;  // under mutex_
    // Each shot's last progress figure since the notice; under mutex_.
    std::map<int32_t, float> progressSinceNotice_;
};

}  // namespace Corvane
