/*
 * Works out from the time alone how much of the feed and which unpublished shots are to be read
 * now. The sweep lets in more of the older pages as its period passes and starts over once its
 * walk has ended. The watch keeps a pause for each shot; Due hands out looks but moves no due
 * time, so a shot stays due until Changed or Unchanged is called for it.
 */
#include "model/Service/ShotListPace.h"

#include <algorithm>

namespace Corvane::Model::Service {

bool FeedSweep::Wants(int32_t page, Clock::time_point now) const {
    if (!completed_ || page <= 1) return true;
    const Clock::duration elapsed = now - started_;
    // Past the period the sweep reads on to the end, which also covers a feed that grew.
    if (elapsed >= period_ || period_ <= Clock::duration::zero()) return true;
    // The share of pages 2..pages_ due by now.
    const double share = static_cast<double>(elapsed.count()) / static_cast<double>(period_.count());
    // Rounded down: with 101 pages and a quarter of the period gone, pages up to 26 are wanted.
    return page <= 1 + static_cast<int64_t>(static_cast<double>(pages_ - 1) * share);
}

void FeedSweep::Walked(Clock::time_point now) {
    if (!walk_.IsOver()) return;
    completed_ = true;
    started_ = now;
    // At least 1, so that Wants never scales a negative page count.
    pages_ = std::max(walk_.Front(), 1);
    walk_ = FeedWalk();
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
    // A shot already watched keeps its entry, its pause and its due time.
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
    // The cap keeps a long gap between calls from releasing more than a minute's worth of looks at
    // once.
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
    // Longest overdue first, so that shots left out when the credit runs out come earlier next
    // time.
    std::sort(longPaused.begin(), longPaused.end());
    for (const auto& [due, number] : longPaused) {
        if (credit_ < lookSpacing_) break;
        credit_ -= lookSpacing_;
        looks.push_back({number, watched_[number].entry});
    }
    return looks;
}

}  // namespace Corvane::Model::Service
