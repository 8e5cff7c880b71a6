#include "app/core/OutageNotice.h"

namespace Corvane {

bool OutageNotice::Noticed() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (noticed_) return false;
    noticed_ = true;
    progressSinceNotice_.clear();
    return true;
}

void OutageNotice::Answered() {
    std::lock_guard<std::mutex> lock(mutex_);
    EndUnderLock();
}

void OutageNotice::Progressed(int32_t shotNumber, float progress) {
    if (progress < 0.0F) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!noticed_) return;
    const auto [last, first] = progressSinceNotice_.try_emplace(shotNumber, progress);
    if (!first && progress > last->second) {
        EndUnderLock();  // bytes came after the notice
        return;
    }
    last->second = progress;
}

void OutageNotice::EndUnderLock() {
    noticed_ = false;
    progressSinceNotice_.clear();
}

}  // namespace Corvane
