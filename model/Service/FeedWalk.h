#pragma once

// One walk of a feed that lists its entries newest first, page by page,
// from a page to the feed's end. New entries come at the top and push the
// rest down; a deletion anywhere above the walk's place pulls what it has
// not read yet up onto pages it has read.
//
// The walk knows where it is by position (how many entries stand above its
// place) and by the entries it has met:
//  - when the feed tells its total at two reads in a row, a total that fell
//    by k moves the place back by k (however the additions and deletions
//    fell, nothing the walk has not met moved up further), and the walk
//    reads the overlap again; a total that did not fall proves the next
//    page follows on. So it meets every entry that the feed lists for the
//    whole of the walk, whatever is added or deleted meanwhile;
//  - without totals, a page that holds an entry the walk met follows on;
//    one that holds none may follow a deletion above: the walk reads the
//    page before it again, and on up, until a page holds an entry it met.
//    The page read ahead was read before that proof, and an addition since
//    may have pushed across its top edge an entry that a deletion had
//    pulled above it: the walk reads it once more before it goes past the
//    page after it (in the common case that is the read back the page
//    after it asks for anyway, else one read more), and reads on afresh
//    from the proof when it had to read back more than one page.
//    So it meets every entry listed throughout unless changes carry one
//    across a page's edge, back, and across again, each between two reads
//    of the pages on either side, and leave every page it reads again as it
//    was: no walk that reads a page a bounded number of times sees that. A
//    walk from the first page that saw entries move both up and down reads
//    the feed again from the first page once it reached the end, which
//    meets most of those. A deletion shows only where it leaves a page read
//    again changed, so a feed seen to move one way may have moved both: a
//    walk that nothing reads again after it (Unrepeated) reads the feed
//    again once when it saw entries move at all.
// A page that cannot be read is passed over: the walk goes on with the page
// after it, and hands out a gap, a walk of its own over what that page held,
// bounded by the entries met before it and by those of the first page
// answered after it (Step::boundsGaps), so that a gap read later finds what
// moved up or down meanwhile.
//
// Plain bookkeeping: the reader of the feed asks for the pages, says what
// each held and decides where a walk ends early. One thread.

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace Corvane::Model::Service {

class FeedWalk {
public:
    // What a page answered, as a walk reads it: the shot number of each of
    // its entries in order (-1 for an entry that names no shot, which still
    // takes its place on the page), whether it names a next page, and the
    // feed's total of entries (0: not told).
    struct Page {
        int32_t number = 0;
        std::vector<int32_t> shots;
        bool hasNext = false;
        int32_t total = 0;
    };

    struct Step {
        // The page took the walk further than it had been: not one read again.
        bool front = false;
        // The pages of the gaps this walk passed over that this page bounds
        // (its entries come after theirs): Bound each with the page.
        std::vector<int32_t> boundsGaps;
    };

    // A walk from the first page.
    FeedWalk() = default;
    // A walk from the first page whose reader reads no page it passed again
    // (a run's first read for auto download, a read for shots asked for),
    // or not for long (a run's first whole read for the update): what it
    // misses stays missed.
    static FeedWalk Unrepeated();

    // The page to ask for next; 0 when the walk is over.
    int32_t NextPage() const { return next_; }
    bool IsOver() const { return next_ == 0; }
    // Whether the walk has read a page yet, and the furthest page it read.
    bool HasBegun() const { return front_ > 0; }
    int32_t Front() const { return front_; }
    // The pages passed over in a row after the furthest page answered (a
    // page read back or read once more lies behind it and is not counted).
    int32_t PassedInARow() const { return passedInARow_; }

    Step Answered(const Page& page);
    // The next page could not be read: the walk goes on with the page after
    // it (the caller ends it where the feed is not known to go on) and
    // returns the gap over what the page held.
    FeedWalk PassOver();
    // Ends the walk where it stands, once it has read again a page it owes
    // a second read (see above).
    void End();

    // Of a gap: the entries of the page answered after it by the walk that
    // passed it over. A page that holds one of them ends the gap; one that is
    // never bounded goes on to the feed's end. A gap bounded already (by each
    // walk that passed it over) takes no other bound: another walk's page
    // after it, read later, may stand above what it held.
    void Bound(const Page& after);
    bool IsBounded() const { return !ends_.empty(); }
    // Of a gap that has not begun: takes in another gap over the same page,
    // passed over at another time, when the page may have held other
    // entries: it ends once it has reached the ends of both (the ends it has).
    void Merge(const FeedWalk& other);
    // Of a gap that has not begun, whose page cannot be read now (failedAgain:
    // it was asked for and failed again), given the feed's total now (0: not
    // told): when the feed shrank since the gap was passed over, what its
    // page held may have moved up onto the pages before it, which were read.
    // With totals at both reads it shrank by as much as the total fell;
    // without, it may have whenever its page failed again. Then the gap
    // begins as far up as that reaches, the page before its own at least,
    // and this returns true.
    bool BeginsAbove(int32_t total, bool failedAgain);

private:
    // Whether the page holds an entry the walk met.
    bool HoldsMet(const std::vector<int32_t>& shots) const;
    void Meet(const std::vector<int32_t>& shots);
    // The page that holds the entry at that position.
    int32_t PageOf(int64_t position) const;
    // Whether a gap ends at these entries: they reach the last of its ends
    // (each end that one of them reaches is noted).
    bool ReachesEnd(const std::vector<int32_t>& shots);
    // The page answered at or before the place: the place moves past it.
    void Advance(const Page& page, int64_t start);
    // The page read ahead follows on from what the walk met: it goes on after it.
    void TakeAhead();
    // Reads the page again before it goes on with the page resume (0: ends).
    void ReadAgain(int32_t page, int32_t resume);
    // Notes where the page's entries stand now (of a page without the
    // feed's total): whether entries seen before moved up or down.
    void NoteMoves(const Page& page);
    // The walk reached its end: a walk from the first page that saw the feed
    // move both ways without totals walks it again.
    void Ended();
    // A gap over the page at next_ as the walk stands.
    FeedWalk GapHere() const;

    int32_t next_ = 1;
    int64_t place_ = 0;     // entries above the walk's place at its last read
    int32_t total_ = 0;     // of the feed at the walk's last read; 0: not told
    int32_t perPage_ = 0;   // entries a page that names a next one holds; 0: not known yet
    int32_t front_ = 0;     // the furthest page read
    int32_t passedInARow_ = 0;
    std::set<int32_t> met_;
    // A page read ahead of its proof (without totals) while the walk reads
    // the pages before it again (number 0: none), and what those held that
    // follows no entry met before.
    Page ahead_;
    std::vector<int32_t> readBack_;
    std::vector<int32_t> pendingGaps_;  // passed over, not bounded yet: the next page answered bounds them
    bool afterGap_ = false;             // the next page follows a gap, which covers what moved across
    // The page read ahead that a read back of the page before it joined, not
    // read again since (0: none): what an addition pushed across its top
    // edge meanwhile is on it.
    int32_t unverified_ = 0;
    // Reading a page again (next_), then going on with resume_ (0: the end).
    bool rechecking_ = false;
    int32_t resume_ = 0;
    // Of a walk from the first page, read without totals: where each entry
    // was last seen, and whether entries were seen to move up and down.
    bool fromTop_ = true;
    bool withoutTotals_ = false;
    std::unordered_map<int32_t, int64_t> seenAt_;
    std::unordered_map<int32_t, std::vector<int32_t>> lastRead_;  // of each page
    bool movedUp_ = false;
    bool movedDown_ = false;
    bool passesAgainOnAnyMove_ = false;  // Unrepeated, until its first pass ended
    // A gap's ends: for each walk that passed over its page, the entries of
    // the page it answered after it, and whether the gap has reached them;
    // and how many of those pages it still takes.
    struct GapEnd {
        std::set<int32_t> shots;
        bool reached = false;
    };
    std::vector<GapEnd> ends_;
    int32_t awaitedEnds_ = 0;
};

}  // namespace Corvane::Model::Service
