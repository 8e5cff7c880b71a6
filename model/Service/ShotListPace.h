#pragma once

// How often the shot list update reads what: the pages of the feed beyond
// the newest ones (FeedSweep) and the shots registered whole that the
// service has not published yet (UnpublishedShotWatch). Both are plain
// bookkeeping over the times they are told; the update does the reading.
//
// Threads: the shot-list thread alone.

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/Service/FeedWalk.h"
#include "sdk/element/AtomEntryInterfaces.h"

namespace Corvane::Model::Service {

struct ShotListPace {
    using Clock = std::chrono::steady_clock;

    // The update period: a page of the feed that failed is asked for again
    // at the next update, and no more often.
    Clock::duration updatePeriod = std::chrono::seconds(60);

    // A shot whose entry changed while it is not published may still be
    // recording: it is looked at again after this pause (the update period)...
    Clock::duration firstPause = std::chrono::seconds(60);
    // ...then after twice the pause each time it is found unchanged, up to this.
    Clock::duration longestPause = std::chrono::minutes(30);
    // Of the shots at the longest pause, at most this many are looked at a
    // minute: an archive of many shots the service never publishes costs it
    // little, and each of them is looked at less often.
    int32_t longPausedLooksPerMinute = 5;
    // Every page of the feed is read again within this time (with the update
    // period on top, within 30 minutes), a share of the pages at each update.
    Clock::duration wholeReadPeriod = std::chrono::minutes(28);
};

// The pages beyond those an update reads from the newest on until nothing
// changed: read again a share at each update, so that by the end of each
// whole-read period since the last read of the whole feed began every page
// has been read again. Its place is a walk of the feed (FeedWalk), which
// finds what additions and deletions moved across it between two updates;
// page 1 is every update's, and the sweep's with it.
class FeedSweep {
public:
    using Clock = ShotListPace::Clock;

    explicit FeedSweep(Clock::duration period) : period_(period) {}

    // Whether a read of this run has reached the feed's last page.
    bool HasCompleted() const { return completed_; }
    // The sweep's walk: the update walks it while it Wants its next page.
    FeedWalk& Walk() { return walk_; }
    // Whether the sweep wants the page now. Before the first completed
    // read, every page is wanted.
    bool Wants(int32_t page, Clock::time_point now) const;
    // Once an update has walked it: a walk that reached the feed's end
    // completes the sweep, and the next one begins.
    void Walked(Clock::time_point now);

private:
    const Clock::duration period_;
    bool completed_ = false;
    Clock::time_point started_{};  // when the sweep under way began
    int32_t pages_ = 1;            // of the feed at the last completed read
    // The run's first read is its only whole read for a whole-read period:
    // it reads the feed again once when it saw entries move, as a walk that
    // nothing reads again after does.
    FeedWalk walk_ = FeedWalk::Unrepeated();
};

// The shots registered whole whose publication the service has not shown
// yet, and when each is to be looked at again (its entry asked for by its
// global shot id): one whose entry changed after the first pause, then
// after twice the pause each time it is found unchanged, up to the longest
// pause. Looks at the longest pause are rationed, the longest overdue first.
class UnpublishedShotWatch {
public:
    using Clock = ShotListPace::Clock;

    explicit UnpublishedShotWatch(const ShotListPace& pace);

    // Its entry changed (or it is new): looked at after the first pause.
    void Changed(int32_t number, quenna::ComPtr<SDK::IShotEntryElement> entry, Clock::time_point now);
    // Not seen to change: looked at after the longest pause, unless watched already.
    void Quiet(int32_t number, quenna::ComPtr<SDK::IShotEntryElement> entry, Clock::time_point now);
    // Looked at and found as it was: after twice the pause.
    void Unchanged(int32_t number, Clock::time_point now);
    // Published, no longer listed, or to be registered again: not watched.
    void Forget(int32_t number) { watched_.erase(number); }
    size_t Count() const { return watched_.size(); }

    struct Look {
        int32_t number;
        quenna::ComPtr<SDK::IShotEntryElement> entry;  // as last seen
    };
    // The shots to look at now: every one due at a shorter pause, and as
    // many of those due at the longest pause as the ration allows.
    std::vector<Look> Due(Clock::time_point now);

private:
    struct Watched {
        quenna::ComPtr<SDK::IShotEntryElement> entry;
        Clock::duration pause;
        Clock::time_point due;
    };

    const Clock::duration firstPause_;
    const Clock::duration longestPause_;
    const Clock::duration lookSpacing_;  // between two looks at the longest pause
    std::map<int32_t, Watched> watched_;
    // Time earned for looks at the longest pause: one a lookSpacing_, at most a minute's.
    Clock::duration credit_{};
    Clock::time_point creditAt_{};
    bool creditStarted_ = false;
};

}  // namespace Corvane::Model::Service
