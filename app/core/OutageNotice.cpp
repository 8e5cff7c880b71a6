#include "app/core/OutageNotice.h"

#include "model/ModelResultCodes.h"

namespace Corvane {

bool OutageNotice::Noticed(const ServiceAnswers& answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!telling_.Failed(answers)) return false;
    progressWhenQuiet_.clear();
    return true;
}

bool OutageNotice::Tells(int32_t code, const ServiceAnswers& answers) {
    return code != Model::CORVANE_E_SERVICE_UNREACHABLE || Noticed(answers);
}

void OutageNotice::Progressed(int32_t shotNumber, float progress, bool quiet) {
    if (progress < 0.0F) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!telling_.Told()) return;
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
    telling_.End();
    progressWhenQuiet_.clear();
}

}  // namespace Corvane
