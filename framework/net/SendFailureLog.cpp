#include "framework/net/SendFailureLog.h"

#include <utility>

namespace quenna::net {

SendFailureLog::Lines SendFailureLog::Note(const Send& send, uint64_t lastSend,
                                           const std::function<std::string()>& resource) {
    std::lock_guard<std::mutex> lock(mutex_);
    Lines lines;
    if (send.failed && send.trouble.known) return lines;
    if (send.outage) {
        const std::string failed = resource();
        if (outageSends_ == 0 && outlastingOutage_.count(failed) > 0) return lines;  // logged with its outage
        if (outageSends_ == 0 && send.number < outageEndedBy_) {
            // On its way as the outage ended (sent before the answer that
            // ended it): it tells nothing of now, and belongs to that outage.
            Remember(outlastingOutage_, failed);
            return lines;
        }
        const bool begins = outageSends_++ == 0;
        if (begins) lastSendAtOutage_ = lastSend;
        lines.outageBegins = begins && !send.trouble.othersFail;
        Remember(inOutage_, failed);
        return lines;
    }
    // A send that ended without any answer (cancelled, say) says nothing of the service.
    if (send.answered && outageSends_ > 0 && send.number > lastSendAtOutage_) {
        lines.outageEnded = std::exchange(outageSends_, 0);
        outageEndedBy_ = send.number;
        for (const std::string& failed : inOutage_) Remember(outlastingOutage_, failed);
        inOutage_.clear();
    }
    if (send.failed) {
        // Left to be said once it shows as the resource's own.
        lines.answerFailed = !send.trouble.othersFail && Remember(failedAnswers_, resource());
    } else if (!failedAnswers_.empty() || !outlastingOutage_.empty()) {
        const std::string answered = resource();
        failedAnswers_.erase(answered);
        outlastingOutage_.erase(answered);
    }
    return lines;
}

bool SendFailureLog::Remember(std::set<std::string>& resources, const std::string& resource) {
    if (resources.size() >= MaxResources) resources.clear();
    return resources.insert(resource).second;
}

}  // namespace quenna::net
