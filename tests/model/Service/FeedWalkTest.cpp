// A walk of a feed against a feed in memory that changes between two page
// reads: newest first, pages of five, with and without the feed's total.
// Every shot the feed lists throughout the walk is met, whatever is added at
// the top or deleted anywhere; a page that failed and is read later, after
// more changes, is read as far as what moved across it; and a feed that
// does not change costs a read a page (with its total).

#include "model/Service/FeedWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Corvane::Model::Service::FeedWalk;

constexpr int32_t PerPage = 5;
constexpr int32_t Shots = 30;  // six pages

// The feed: shot numbers, newest first.
struct Feed {
    std::vector<int32_t> shots;
    bool tellsTotal = true;
    int32_t added = 0;

    Feed() {
        for (int32_t number = Shots; number >= 1; --number) shots.push_back(number);
    }
    FeedWalk::Page Read(int32_t page) const {
        FeedWalk::Page answer;
        answer.number = page;
        const size_t first = std::min(static_cast<size_t>(page - 1) * PerPage, shots.size());
        const size_t last = std::min(first + PerPage, shots.size());
        answer.shots.assign(shots.begin() + static_cast<std::ptrdiff_t>(first),
                            shots.begin() + static_cast<std::ptrdiff_t>(last));
        answer.hasNext = last < shots.size();
        answer.total = tellsTotal ? static_cast<int32_t>(shots.size()) : 0;
        return answer;
    }
    // Deletes the shots at positions [from, from + count) as they stand now.
    void Delete(size_t from, size_t count) {
        shots.erase(shots.begin() + static_cast<std::ptrdiff_t>(from),
                    shots.begin() + static_cast<std::ptrdiff_t>(std::min(from + count, shots.size())));
    }
    void AddAtTop(int32_t count) {
        for (int32_t i = 0; i < count; ++i) shots.insert(shots.begin(), 1000 + ++added);
    }
};

// What happens to the feed after the walk's read of that number (1: its first).
struct Change {
    int afterRead;
    std::function<void(Feed&)> apply;
};

struct WalkCase {
    const char* name;
    std::vector<Change> changes;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

std::function<void(Feed&)> Delete(size_t from, size_t count) {
    return [=](Feed& feed) { feed.Delete(from, count); };
}
std::function<void(Feed&)> AddAtTop(int32_t count) {
    return [=](Feed& feed) { feed.AddAtTop(count); };
}

const WalkCase kWalkCases[] = {
    {"nothing changes", {}},
    // After two reads the place is at 10.
    {"three deleted above the place", {{2, Delete(2, 3)}}},
    {"the last three of the page just read deleted", {{2, Delete(7, 3)}}},
    {"the first two of the next page deleted", {{2, Delete(10, 2)}}},
    {"more than a page deleted above the place", {{3, Delete(1, 7)}}},
    {"everything above the place deleted", {{3, Delete(0, 15)}}},
    {"three added at the top", {{2, AddAtTop(3)}}},
    {"more than a page added at the top", {{2, AddAtTop(8)}}},
    {"four added and three deleted above the place", {{2, AddAtTop(4)}, {2, Delete(6, 3)}}},
    {"the newest deleted after every read", {{1, Delete(0, 1)}, {2, Delete(0, 1)}, {3, Delete(0, 1)},
                                             {4, Delete(0, 1)}, {5, Delete(0, 1)}, {6, Delete(0, 1)}}},
    {"one added and two deleted after every read", {{1, AddAtTop(1)}, {1, Delete(3, 2)}, {3, AddAtTop(1)},
                                                     {3, Delete(9, 2)}, {5, AddAtTop(1)}, {5, Delete(14, 2)}}},
};

// The shots of the feed before the walk that every change left in it.
std::set<int32_t> ListedThroughout(const Feed& before, const std::vector<Change>& changes) {
    Feed after = before;
    std::set<int32_t> listed(before.shots.begin(), before.shots.end());
    std::vector<Change> ordered = changes;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Change& a, const Change& b) { return a.afterRead < b.afterRead; });
    for (const Change& change : ordered) {
        change.apply(after);
        const std::set<int32_t> still(after.shots.begin(), after.shots.end());
        for (auto shot = listed.begin(); shot != listed.end();) {
            shot = still.count(*shot) != 0 ? std::next(shot) : listed.erase(shot);
        }
    }
    return listed;
}

// Walks the feed, applying the changes after their reads; the shots of
// every page answered, and the reads made.
struct Walked {
    std::set<int32_t> met;
    int reads = 0;
};

Walked WalkWhole(Feed& feed, FeedWalk& walk, const std::vector<Change>& changes, int& reads, int mostReads) {
    Walked walked;
    while (!walk.IsOver() && reads < mostReads) {
        const FeedWalk::Page page = feed.Read(walk.NextPage());
        ++reads;
        walk.Answered(page);
        walked.met.insert(page.shots.begin(), page.shots.end());
        for (const Change& change : changes) {
            if (change.afterRead == reads) change.apply(feed);
        }
    }
    walked.reads = reads;
    return walked;
}

class FeedWalkTest : public ::testing::TestWithParam<std::tuple<WalkCase, bool>> {};

TEST_P(FeedWalkTest, MeetsEveryShotListedThroughout) {
    const auto& [c, tellsTotal] = GetParam();
    Feed feed;
    feed.tellsTotal = tellsTotal;
    const std::set<int32_t> listed = ListedThroughout(feed, c.changes);
    FeedWalk walk;
    int reads = 0;
    const Walked walked = WalkWhole(feed, walk, c.changes, reads, 100);
    ASSERT_TRUE(walk.IsOver()) << "the walk ends";
    std::vector<int32_t> missed;
    std::set_difference(listed.begin(), listed.end(), walked.met.begin(), walked.met.end(),
                        std::back_inserter(missed));
    EXPECT_EQ(std::vector<int32_t>{}, missed);
    const int pages = Shots / PerPage;
    if (c.changes.empty()) {
        // With its total a feed that does not change costs what it always
        // did; without, each page after the first is proven by its neighbour.
        EXPECT_EQ(tellsTotal ? pages : 2 * pages - 1, walked.reads);
    } else {
        EXPECT_GE(3 * pages, walked.reads) << "the overlap read again, not the feed";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, FeedWalkTest, ::testing::Combine(::testing::ValuesIn(kWalkCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<WalkCase, bool>>& info) {
                             std::string name = std::get<0>(info.param).name;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name + (std::get<1>(info.param) ? "_WithTotal" : "_WithoutTotal");
                         });

struct GapCase {
    const char* name;
    // After the walk passed over page 3 and went on to the end, before the
    // gap is read: what happened to the feed meanwhile.
    std::function<void(Feed&)> meanwhile;
};

void PrintTo(const GapCase& c, std::ostream* out) { *out << c.name; }

const GapCase kGapCases[] = {
    {"nothing changes", [](Feed&) {}},
    {"two added at the top: its last shots are on page 4 now", AddAtTop(2)},
    {"more than a page added at the top", AddAtTop(7)},
    {"two deleted above it: its first shots are on page 2 now", Delete(3, 2)},
    {"more than a page deleted above it", Delete(0, 7)},
    {"three added and two deleted above it", [](Feed& feed) {
         feed.AddAtTop(3);
         feed.Delete(4, 2);
     }},
    {"two of the page after it deleted and one added at the top", [](Feed& feed) {
         feed.Delete(15, 2);
         feed.AddAtTop(1);
     }},
};

class FeedGapTest : public ::testing::TestWithParam<std::tuple<GapCase, bool>> {};

// Page 3 fails when the walk comes to it: the walk goes on to the feed's end
// and the gap, read after the change, meets what page 3 held.
TEST_P(FeedGapTest, AGapReadLaterMeetsWhatItsPageHeld) {
    const auto& [c, tellsTotal] = GetParam();
    Feed feed;
    feed.tellsTotal = tellsTotal;
    const std::vector<int32_t> onPage3(feed.shots.begin() + 10, feed.shots.begin() + 15);
    FeedWalk walk;
    std::vector<FeedWalk> gaps;
    std::set<int32_t> met;
    int reads = 0;
    while (!walk.IsOver() && reads < 100) {
        if (walk.NextPage() == 3 && gaps.empty()) {
            gaps.push_back(walk.PassOver());
            continue;
        }
        const FeedWalk::Page page = feed.Read(walk.NextPage());
        ++reads;
        const FeedWalk::Step step = walk.Answered(page);
        if (!step.boundsGaps.empty()) {
            ASSERT_EQ(std::vector<int32_t>{3}, step.boundsGaps);
            gaps.front().Bound(page);
        }
    }
    ASSERT_EQ(1u, gaps.size());
    EXPECT_TRUE(gaps.front().IsBounded());
    c.meanwhile(feed);
    const std::set<int32_t> still(feed.shots.begin(), feed.shots.end());

    FeedWalk& gap = gaps.front();
    int gapReads = 0;
    while (!gap.IsOver() && gapReads < 100) {
        const FeedWalk::Page page = feed.Read(gap.NextPage());
        ++gapReads;
        gap.Answered(page);
        met.insert(page.shots.begin(), page.shots.end());
    }
    ASSERT_TRUE(gap.IsOver());
    for (const int32_t shot : onPage3) {
        if (still.count(shot) != 0) {
            EXPECT_EQ(1u, met.count(shot)) << shot;
        }
    }
    EXPECT_GE(4, gapReads) << "what moved across it, not the feed";
}

INSTANTIATE_TEST_SUITE_P(Changes, FeedGapTest, ::testing::Combine(::testing::ValuesIn(kGapCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<GapCase, bool>>& info) {
                             std::string name = std::get<0>(info.param).name;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name + (std::get<1>(info.param) ? "_WithTotal" : "_WithoutTotal");
                         });

}  // namespace
