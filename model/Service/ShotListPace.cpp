#include "model/Service/ShotListPace.h"

#include <algorithm>

namespace Corvane::Model::Service {

void FeedSweep::Read(int32_t page) {
    if (page == next_) ++next_;
}

void FeedSweep::Listed(int32_t total, int32_t perPage) {
    perPage_ = std::max(perPage_, perPage);
    if (total <= 0) return;
    if (listed_ > total) {
        // A page holds at most the most seen on one, so this goes back far enough.
        const int32_t gone = listed_ - total;
        const int32_t pagesBack = (gone + std::max(perPage_, 1) - 1) / std::max(perPage_, 1);
        next_ = std::max(2, next_ - pagesBack);
    }
    listed_ = total;
}

void FeedSweep::Completed(int32_t lastPage, Clock::time_point now) {
    if (next_ <= lastPage) return;
    completed_ = true;
    started_ = now;
    pages_ = std::max(lastPage, 1);
    next_ = 2;
}

int32_t FeedSweep::NextPage(int32_t after, Clock::time_point now) const {
    if (!completed_) return after;
    const int32_t page = std::max(after, next_);
    const Clock::duration elapsed = now - started_;
    // Past the period the sweep reads on to the end, which also covers a feed that grew.
    if (elapsed >= period_ || period_ <= Clock::duration::zero()) return page;
    // The share of pages 2..pages_ due by now.
    const double share = static_cast<double>(elapsed.count()) / static_cast<double>(period_.count());
    const int64_t due = 1 + static_cast<int64_t>(static_cast<double>(pages_ - 1) * share);
    return page <= due ? page : 0;
}

UnpublishedShotWatch::UnpublishedShotWatch(const ShotListPace& pace)
    : firstPause_(std::max(pace.firstPause, Clock::duration(std::chrono::seconds(1)))),
      longestPause_(std::max(pace.longestPause, firstPause_)),
      lookSpacing_(Clock::duration(std::chrono::minutes(1)) / std::max(pace.longPausedLooksPerMinute, 1)) {}

void UnpublishedShotWatch::Changed(int32_t number, quenna::ComPtr<SDK::IShotEntryElement> entry,
                                   Clock::time_point now) {
    watched_[number] = {std::move(entry), firstPause_, now + firstPause_};
}

void UnpublishedShotWatch::Quiet(int32_t number, quenna::ComPtr<SDK::IShotEntryElement> entry,
                                 Clock::time_point now) {
    watched_.try_emplace(number, Watched{std::move(entry), longestPause_, now + longestPause_});
}

void UnpublishedShotWatch::Unchanged(int32_t number, Clock::time_point now) {
    const auto found = watched_.find(number);
    if (found == watched_.end()) return;
    Watched& watched = found->second;
    watched.pause = std::min(watched.pause * 2, longestPause_);
    watched.due = now + watched.pause;
}

std::vector<UnpublishedShotWatch::Look> UnpublishedShotWatch::Due(Clock::time_point now) {
    if (!creditStarted_) {
        creditStarted_ = true;
        creditAt_ = now;
    }
    const Clock::duration mostCredit = std::chrono::minutes(1);
    credit_ = std::min(credit_ + (now - creditAt_), mostCredit);
    creditAt_ = now;

    std::vector<Look> looks;
    std::vector<std::pair<Clock::time_point, int32_t>> longPaused;
    for (const auto& [number, watched] : watched_) {
        if (watched.due > now) continue;
        if (watched.pause < longestPause_) {
            looks.push_back({number, watched.entry});
        } else {
            longPaused.emplace_back(watched.due, number);
        }
    }
    std::sort(longPaused.begin(), longPaused.end());
    for (const auto& [due, number] : longPaused) {
        if (credit_ < lookSpacing_) break;
        credit_ -= lookSpacing_;
        looks.push_back({number, watched_[number].entry});
    }
    return looks;
}

}  // namespace Corvane::Model::Service
