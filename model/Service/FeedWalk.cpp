#include "model/Service/FeedWalk.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Corvane::Model::Service {

FeedWalk::Step FeedWalk::Answered(const Page& page) {
    Step step;
    const int32_t count = static_cast<int32_t>(page.shots.size());
    if (page.hasNext) perPage_ = std::max(perPage_, count);
    if (perPage_ == 0) perPage_ = std::max(count, 1);
    if (page.total == 0) NoteMoves(page);
    if (rechecking_) {
        // Read again for what moved onto it: it proves nothing further, and
        // the gaps passed over wait for the page after them.
        rechecking_ = false;
        if (HoldsMet(page.shots)) Meet(page.shots);
        next_ = resume_;
        if (next_ == 0) Ended();
        return step;
    }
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
        if (page.number == unverified_) unverified_ = 0;
        if (ReachesEnd(page.shots)) {
            // A gap's end: what was read ahead lies past it.
            readBack_.clear();
            ahead_ = Page{};
            unverified_ = 0;
            next_ = 0;
        } else if (!readBack_.empty()) {
            // The feed moved by more than a page while the pages below were
            // read: they may have moved again since. Read on afresh from here.
            readBack_.clear();
            ahead_ = Page{};
            unverified_ = 0;
            place_ = static_cast<int64_t>(page.number - 1) * perPage_ + count;
            next_ = page.hasNext ? page.number + 1 : 0;
        } else {
            TakeAhead();
            // Its end is past the page read ahead: that page is read once more.
            if (next_ == 0 && unverified_ != 0) ReadAgain(unverified_, 0);
        }
        if (next_ == 0) Ended();
        return step;
    }

    const int64_t start = static_cast<int64_t>(page.number - 1) * perPage_;
    bool proven = page.number == 1 || afterGap_;
    if (!proven) proven = totals ? start <= place_ : HoldsMet(page.shots);
    afterGap_ = false;
    if (proven) {
        const int32_t joined = std::exchange(unverified_, 0);
        Advance(page, start);
        // It follows on without a read back (it holds entries met: the feed
        // moved down since), so nothing reads the page read ahead before it
        // again: read that one again before going on.
        if (joined != 0 && joined == page.number - 1) ReadAgain(joined, next_);
        if (next_ == 0) Ended();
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
    // What it held may have moved up since by as much as the total fell.
    const int32_t fell = ahead.total > 0 && total_ > 0 ? std::max(0, ahead.total - total_) : 0;
    Advance(ahead, static_cast<int64_t>(ahead.number - 1) * perPage_ - fell);
    unverified_ = ahead.number;
}

void FeedWalk::Advance(const Page& page, int64_t start) {
    Meet(page.shots);
    place_ = std::max(place_, start + static_cast<int64_t>(page.shots.size()));
    next_ = page.hasNext && !ReachesEnd(page.shots) ? std::max(PageOf(place_), page.number + 1) : 0;
}

void FeedWalk::ReadAgain(int32_t page, int32_t resume) {
    rechecking_ = true;
    resume_ = resume;
    next_ = page;
    unverified_ = 0;
}

void FeedWalk::End() {
    if (rechecking_) {
        resume_ = 0;
    } else {
        next_ = 0;
    }
}

FeedWalk FeedWalk::GapHere() const {
    FeedWalk gap;
    gap.fromTop_ = false;
    gap.next_ = next_;
    gap.perPage_ = perPage_;
    gap.total_ = total_;
    gap.place_ = static_cast<int64_t>(next_ - 1) * perPage_;
    gap.met_ = met_;
    gap.awaitedEnds_ = 1;
    return gap;
}

FeedWalk FeedWalk::PassOver() {
    FeedWalk gap = GapHere();
    // A page read once more or read back lies behind the furthest page
    // answered: only a page ahead of it is one more in a row.
    if (rechecking_) {
        // The page read again cannot be: its gap covers it, up to the page
        // answered after it.
        rechecking_ = false;
        pendingGaps_.push_back(next_);
        next_ = resume_;
        return gap;
    }
    if (ahead_.number != 0) {
        // A page read back that fails: its gap ends where the page read ahead
        // begins, and the walk goes on after that one.
        gap.Bound(ahead_);
        TakeAhead();
        // The gap reads what moved across the page read ahead's top edge.
        unverified_ = 0;
        return gap;
    }
    ++passedInARow_;
    pendingGaps_.push_back(next_);
    afterGap_ = true;
    place_ = std::max(place_, static_cast<int64_t>(next_) * perPage_);
    const int32_t after = next_ + 1;
    const int32_t joined = std::exchange(unverified_, 0);
    if (joined != 0 && joined == next_ - 1) {
        // The gap begins after the page read ahead: that page is read once more first.
        ReadAgain(joined, after);
    } else {
        next_ = after;
    }
    return gap;
}

void FeedWalk::Bound(const Page& after) {
    if (awaitedEnds_ == 0) return;
    --awaitedEnds_;
    GapEnd end;
    for (const int32_t shot : after.shots) {
        if (shot > 0) end.shots.insert(shot);
    }
    ends_.push_back(std::move(end));
}

void FeedWalk::Merge(const FeedWalk& other) {
    // What both met stands above what either page held: a page that holds
    // one of those follows on from both.
    for (auto shot = met_.begin(); shot != met_.end();) {
        shot = other.met_.count(*shot) != 0 ? std::next(shot) : met_.erase(shot);
    }
    ends_.insert(ends_.end(), other.ends_.begin(), other.ends_.end());
    awaitedEnds_ += other.awaitedEnds_;
    // The larger total reads back further: what either would find is found.
    total_ = total_ > 0 && other.total_ > 0 ? std::max(total_, other.total_) : 0;
    perPage_ = std::max(perPage_, other.perPage_);
}

bool FeedWalk::BeginsAbove(int32_t total, bool failedAgain) {
    if (HasBegun() || next_ <= 1) return false;
    if (total > 0 && total_ > 0) {
        if (total >= total_) return false;
        place_ = std::max<int64_t>(0, place_ - (total_ - total));
        total_ = total;
        next_ = std::min(PageOf(place_), next_ - 1);
    } else {
        if (!failedAgain) return false;
        --next_;
        place_ = std::min(place_, static_cast<int64_t>(next_ - 1) * perPage_);
    }
    return true;
}

bool FeedWalk::HoldsMet(const std::vector<int32_t>& shots) const {
    return std::any_of(shots.begin(), shots.end(), [this](int32_t shot) { return met_.count(shot) != 0; });
}

bool FeedWalk::ReachesEnd(const std::vector<int32_t>& shots) {
    if (!IsBounded()) return false;
    bool all = true;
    for (GapEnd& end : ends_) {
        end.reached = end.reached || std::any_of(shots.begin(), shots.end(),
                                                 [&end](int32_t shot) { return end.shots.count(shot) != 0; });
        all = all && end.reached;
    }
    return all;
}

void FeedWalk::Meet(const std::vector<int32_t>& shots) {
    for (const int32_t shot : shots) {
        if (shot > 0) met_.insert(shot);
    }
}

void FeedWalk::NoteMoves(const Page& page) {
    if (!fromTop_) return;
    withoutTotals_ = true;
    int64_t position = static_cast<int64_t>(page.number - 1) * perPage_;
    for (const int32_t shot : page.shots) {
        if (shot > 0) {
            const auto [seen, isNew] = seenAt_.try_emplace(shot, position);
            if (!isNew) {
                movedUp_ = movedUp_ || position < seen->second;
                movedDown_ = movedDown_ || position > seen->second;
                seen->second = position;
            }
        }
        ++position;
    }
    // An entry between two read here again that is gone was deleted, though
    // an addition may have put every other back where it was.
    std::vector<int32_t>& before = lastRead_[page.number];
    const std::set<int32_t> now(page.shots.begin(), page.shots.end());
    const auto kept = [&now](int32_t shot) { return now.count(shot) != 0; };
    const auto first = std::find_if(before.begin(), before.end(), kept);
    const auto last = std::find_if(before.rbegin(), before.rend(), kept).base();
    if (first < last && !std::all_of(first, last, kept)) movedUp_ = true;
    before = page.shots;
}

FeedWalk FeedWalk::Unrepeated() {
    FeedWalk walk;
    walk.passesAgainOnAnyMove_ = true;
    return walk;
}

void FeedWalk::Ended() {
    const bool once = std::exchange(passesAgainOnAnyMove_, false);
    if (!fromTop_ || !withoutTotals_) return;
    if (!(movedUp_ && movedDown_) && !(once && (movedUp_ || movedDown_))) return;
    // What it met proves nothing of where the feed stands now: a pass of its
    // own from the first page, which meets what the last one may have missed.
    next_ = 1;
    place_ = 0;
    total_ = 0;
    met_.clear();
    ahead_ = Page{};
    readBack_.clear();
    pendingGaps_.clear();
    afterGap_ = false;
    unverified_ = 0;
    withoutTotals_ = false;
    seenAt_.clear();
    lastRead_.clear();
    movedUp_ = false;
    movedDown_ = false;
}

int32_t FeedWalk::PageOf(int64_t position) const {
    return static_cast<int32_t>(position / std::max(perPage_, 1) + 1);
}

}  // namespace Corvane::Model::Service
