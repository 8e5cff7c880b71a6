#include "model/Service/FeedWalk.h"

#include <algorithm>
#include <utility>

namespace Corvane::Model::Service {

FeedWalk::Step FeedWalk::Answered(const Page& page) {
    Step step;
    const int32_t count = static_cast<int32_t>(page.shots.size());
    if (page.hasNext) perPage_ = std::max(perPage_, count);
    if (perPage_ == 0) perPage_ = std::max(count, 1);
    step.front = page.number > front_;
    front_ = std::max(front_, page.number);
    passedInARow_ = 0;
    step.boundsGaps = std::move(pendingGaps_);
    pendingGaps_.clear();

    const bool totals = page.total > 0 && total_ > 0;
    // Nothing the walk has not met moved up by more than the total fell.
    if (totals && page.total < total_) place_ = std::max<int64_t>(0, place_ - (total_ - page.total));
    total_ = page.total;

    if (ahead_.number != 0) {
        // Reading back without totals: a page that holds an entry met before
        // the page read ahead covers what moved up onto the pages before it.
        if (page.number > 1 && !HoldsMet(page.shots)) {
            readBack_.insert(readBack_.end(), page.shots.begin(), page.shots.end());
            next_ = page.number - 1;
            return step;
        }
        Meet(page.shots);
        const bool ends = ReachesEnd(page.shots) || ReachesEnd(readBack_);
        TakeAhead();
        if (ends) next_ = 0;
        return step;
    }

    const int64_t start = static_cast<int64_t>(page.number - 1) * perPage_;
    bool proven = page.number == 1 || afterGap_;
    if (!proven) proven = totals ? start <= place_ : HoldsMet(page.shots);
    afterGap_ = false;
    if (proven) {
        Advance(page, start);
    } else if (totals) {
        // Past the place, which the fallen total moved back: read from there again.
        next_ = PageOf(place_);
    } else {
        ahead_ = page;
        next_ = page.number - 1;
    }
    return step;
}

void FeedWalk::TakeAhead() {
    Meet(readBack_);
    readBack_.clear();
    const Page ahead = std::move(ahead_);
    ahead_ = Page{};
    Advance(ahead, static_cast<int64_t>(ahead.number - 1) * perPage_);
}

void FeedWalk::Advance(const Page& page, int64_t start) {
    Meet(page.shots);
    place_ = std::max(place_, start + static_cast<int64_t>(page.shots.size()));
    next_ = page.hasNext && !ReachesEnd(page.shots) ? std::max(PageOf(place_), page.number + 1) : 0;
}

FeedWalk FeedWalk::PassOver() {
    ++passedInARow_;
    FeedWalk gap;
    gap.next_ = next_;
    gap.perPage_ = perPage_;
    gap.total_ = total_;
    gap.place_ = static_cast<int64_t>(next_ - 1) * perPage_;
    gap.met_ = met_;
    if (ahead_.number != 0) {
        // A page read back that fails: its gap ends where the page read ahead
        // begins, and the walk goes on after that one.
        gap.Bound(ahead_);
        TakeAhead();
        return gap;
    }
    pendingGaps_.push_back(next_);
    afterGap_ = true;
    place_ = std::max(place_, static_cast<int64_t>(next_) * perPage_);
    ++next_;
    return gap;
}

void FeedWalk::Bound(const Page& after) {
    for (const int32_t shot : after.shots) {
        if (shot > 0) endsAt_.insert(shot);
    }
    bounded_ = true;
}

void FeedWalk::Merge(const FeedWalk& other) {
    met_.insert(other.met_.begin(), other.met_.end());
    endsAt_.insert(other.endsAt_.begin(), other.endsAt_.end());
    // Every entry either met after the page is past what it held.
    bounded_ = bounded_ || other.bounded_;
    // The larger total reads back further: what either would find is found.
    total_ = total_ > 0 && other.total_ > 0 ? std::max(total_, other.total_) : 0;
    perPage_ = std::max(perPage_, other.perPage_);
}

bool FeedWalk::HoldsMet(const std::vector<int32_t>& shots) const {
    return std::any_of(shots.begin(), shots.end(), [this](int32_t shot) { return met_.count(shot) != 0; });
}

bool FeedWalk::ReachesEnd(const std::vector<int32_t>& shots) const {
    return bounded_ &&
           std::any_of(shots.begin(), shots.end(), [this](int32_t shot) { return endsAt_.count(shot) != 0; });
}

void FeedWalk::Meet(const std::vector<int32_t>& shots) {
    for (const int32_t shot : shots) {
        if (shot > 0) met_.insert(shot);
    }
}

int32_t FeedWalk::PageOf(int64_t position) const {
    return static_cast<int32_t>(position / std::max(perPage_, 1) + 1);
}

}  // namespace Corvane::Model::Service
