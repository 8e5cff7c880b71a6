#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "framework/net/OutageTelling.h"

namespace Corvane {

using quenna::net::ServiceAnswers;

// Whether the user is to hear that the service gives no usable answer: once
// an outage, whichever of the controller's requests and the services' events
// notices it first, and again only after the service has answered since.
//
// That the service answered is learnt from the record of every request, by
// the rule of quenna::net::OutageTelling: an outage ends once a request sent
// after its notice was answered, however late that request ends.
//
// A download's figures lag behind what arrives: bytes received before the
// outage may still be taken in and counted for a while after the notice
// (more so on a busy machine). So a download shows an answer only when its
// progress grows after a figure since the notice said that nothing arrived
// (no speed): bytes after such a pause came from the service.
//
// Any thread.
class OutageNotice {
public:
    // A request got no usable answer; answers: the record now. True for the
    // first of an outage, the one to tell.
    bool Noticed(const ServiceAnswers& answers);
    // Whether an error that a service reports shows the user a box: each
    // error does, but that the service gives no answer, which shows once an
    // outage (Noticed).
    bool Tells(int32_t code, const ServiceAnswers& answers);
    // A progress figure of a shot's download, 0 to 1 (below 0: none);
    // quiet when it says that nothing arrived for a while.
    void Progressed(int32_t shotNumber, float progress, bool quiet);

private:
    void EndUnderLock();

    std::mutex mutex_;
    quenna::net::OutageTelling telling_;  // under mutex_
    // Each shot's progress when it was seen quiet since the notice (lowered
    // by a download begun anew); under mutex_.
    std::map<int32_t, float> progressWhenQuiet_;
};

}  // namespace Corvane
