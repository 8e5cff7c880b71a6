#include "app/core/OutageNotice.h"

namespace Corvane {

bool OutageNotice::Noticed(const ServiceAnswers& answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (noticed_ && answers.lastAnswered > lastSendAtNotice_) EndUnderLock();  // answered since the notice
    if (noticed_) return false;
    noticed_ = true;
    lastSendAtNotice_ = answers.lastSend;
    progressWhenQuiet_.clear();
    return true;
}

void OutageNotice::Progressed(int32_t shotNumber, float progress, bool quiet) {
    if (progress < 0.0F) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!noticed_) return;
    const auto pause = progressWhenQuiet_.find(shotNumber);
    if (pause == progressWhenQuiet_.end()) {
        if (quiet) progressWhenQuiet_.emplace(shotNumber, progress);
        return;
    }
    if (progress > pause->second) {
        EndUnderLock();  // bytes came after a pause
        return;
    }
    pause->second = progress;
}

void OutageNotice::EndUnderLock() {
    noticed_ = false;
    progressWhenQuiet_.clear();
}

}  // namespace Corvane
