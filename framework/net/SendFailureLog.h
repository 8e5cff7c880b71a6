#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace quenna::net {

// Which failed sends of an HTTP client its log tells, so that it holds a
// few lines whatever the number of sends:
// - an outage (sends without a usable answer, IsOutage) at its first send,
//   and with the count at the first usable answer to a send started after
//   it began (one under way before may have been answered before it);
// - a failed answer (a refusal, a 500) once for its resource, until that
//   resource is answered well: the caller's retry loop says the rest.
// A resource that failed in an outage and fails still when it has ended (it
// keeps answering 503 while the rest answer) begins no new outage by failing
// again before it is answered well; nor does a send that was on its way as
// the outage ended (one sent before the answer that ended it). A send that
// fails with a trouble known already (its route failing as a whole, the
// account refused) says nothing: that trouble is logged and told once where
// it is decided. Nor does one that fails while other resources of its route
// or sort fail (the first of them says it), though it counts in the outage
// it may be. Any thread.
class SendFailureLog {
public:
    struct Lines {
        bool outageBegins = false;  // the first send of an outage
        int64_t outageEnded = 0;    // the sends of the outage that this answer ends (0: none)
        bool answerFailed = false;  // the first failed answer of its resource
    };

    // What the record knew of a failed send's trouble.
    struct Trouble {
        bool known = false;       // its route failing as a whole, or the account refused, before it ended
        bool othersFail = false;  // others of its route or sort fail with it (RouteAnswers::othersFail)
    };

    // How a send ended.
    struct Send {
        uint64_t number = 0;    // the client's sends are numbered as they start
        bool outage = false;    // without a usable answer (IsOutage)
        bool answered = false;  // with a usable answer (IsUsableAnswer)
        bool failed = false;
        Trouble trouble;
    };

    // lastSend: the number of the last send started now; resource names
    // what the send asked for, query included (called only when needed).
    Lines Note(const Send& send, uint64_t lastSend, const std::function<std::string()>& resource);

private:
    // Resources beyond this many in one set are forgotten all at once: each
    // then logs its failure once more.
    static constexpr size_t MaxResources = 1000;

    // True when the resource was not in the set.
    static bool Remember(std::set<std::string>& resources, const std::string& resource);

    std::mutex mutex_;
    int64_t outageSends_ = 0;        // under mutex_
    uint64_t lastSendAtOutage_ = 0;  // when the outage began; under mutex_
    uint64_t outageEndedBy_ = 0;     // the send whose answer ended the last outage; under mutex_
    // Under mutex_: the resources that failed in the outage going on, those
    // that failed in one that has ended and have not been answered well
    // since, and those whose failed answer was logged.
    std::set<std::string> inOutage_;
    std::set<std::string> outlastingOutage_;
    std::set<std::string> failedAnswers_;
};

}  // namespace quenna::net
