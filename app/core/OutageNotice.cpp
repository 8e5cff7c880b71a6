#include "app/core/OutageNotice.h"

#include <algorithm>

#include "model/ModelResultCodes.h"

namespace Corvane {

bool OutageNotice::Noticed(const ServiceAnswers& answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    return outage_.Failed(answers.lastSend, std::max(answers.callsServed, answers.transfersServed));
}

bool OutageNotice::Refused(const ServiceAnswers& answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    return refusal_.Failed(answers.lastSend, answers.callsServed);
}

bool OutageNotice::Tells(int32_t code, const ServiceAnswers& answers) {
    if (code == Model::CORVANE_E_SERVICE_UNREACHABLE) return Noticed(answers);
    if (code == Model::CORVANE_E_LOGIN_FAILED) return Refused(answers);
    return true;
}

}  // namespace Corvane
