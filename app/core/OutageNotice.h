#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace Corvane {

// Whether the user is to hear that the service gives no answer: once an
// outage, whichever of the controller's requests and the services' events
// notices it first, and again only after the service has answered since.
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
    // A request got no answer: true for the first of an outage, the one to tell.
    bool Noticed();
    // A request was answered.
    void Answered();
    // A progress figure of a shot's download, 0 to 1 (below 0: none);
    // quiet when it says that nothing arrived for a while.
    void Progressed(int32_t shotNumber, float progress, bool quiet);

private:
    void EndUnderLock();

    std::mutex mutex_;
    bool noticed_ = false;  // under mutex_
    // Each shot's progress when it was seen quiet since the notice (lowered
    // by a download begun anew); under mutex_.
    std::map<int32_t, float> progressWhenQuiet_;
};

}  // namespace Corvane
