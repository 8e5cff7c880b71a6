#include "app/core/OutageNotice.h"

#include <algorithm>

namespace Corvane {

bool OutageNotice::Noticed(const ServiceAnswers& answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    return outage_.Failed(answers.lastSend, std::max(answers.callsServed, answers.transfersServed));
}

bool OutageNotice::Refused(const ServiceAnswers& answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    return refusal_.Failed(answers.lastSend, answers.callsServed);
}

}  // namespace Corvane
