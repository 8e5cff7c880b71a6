// A walk of a feed against a feed in memory that changes between two page
// reads: newest first, pages of five, with and without the feed's total.
// Every shot the feed lists throughout the walk is met, whatever is added at
// the top or deleted anywhere; a page that failed and is read later, after
// more changes, is read as far as what moved across it; and a feed that
// does not change costs a read a page (with its total). The rows name the
// sequences that walks missed shots in; the seeded walks change the feed at
// random after any page read, with pages that fail now and then.

#include "model/Service/FeedWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <ostream>
#include <random>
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
    std::set<int32_t> deleted;  // ever

    explicit Feed(int32_t count = Shots) {
        for (int32_t number = count; number >= 1; --number) shots.push_back(number);
    }
    FeedWalk::Page Read(int32_t page) const {
        FeedWalk::Page answer;
        answer.number = page;
        const size_t first = std::min(static_cast<size_t>(page - 1) * PerPage, shots.size());
        const size_t last = std::min(first + PerPage, shots.size());
        answer.shots.assign(shots.begin() + static_cast<std::ptrdiff_t>(first),
                            shots.begin() + static_cast<std::ptrdiff_t>(last));
        answer.hasNext = last < shots.size();
        answer.total = Total();
        return answer;
    }
    int32_t Total() const { return tellsTotal ? static_cast<int32_t>(shots.size()) : 0; }
    // Deletes the shots at positions [from, from + count) as they stand now.
    void Delete(size_t from, size_t count) {
        const auto begin = shots.begin() + static_cast<std::ptrdiff_t>(std::min(from, shots.size()));
        const auto end = shots.begin() + static_cast<std::ptrdiff_t>(std::min(from + count, shots.size()));
        deleted.insert(begin, end);
        shots.erase(begin, end);
    }
    void AddAtTop(int32_t count) {
        for (int32_t i = 0; i < count; ++i) shots.insert(shots.begin(), 1000 + ++added);
    }
};

// Reads a walk as the feed's reader does: the lowest page that a walk wants
// first (the walk's, or a gap's once it is due), asked once for every walk
// at it. A page that fails is passed over into a gap (one a page), bounded
// by the page answered after it and due a few asks later; a gap whose page
// fails again waits. After each ask the feed changes as the case says.
class Reader {
public:
    // After the ask of that number (1: the first).
    using Change = std::function<void(int asks, Feed& feed)>;
    // Whether the ask of the page fails; asked: how often it was asked before.
    using Fails = std::function<bool(int32_t page, int asked)>;

    static constexpr int GapDelay = 3;

    Reader(Feed& feed, Change change, Fails fails = {})
        : feed_(feed), change_(std::move(change)), fails_(std::move(fails)) {}

    // Reads the walk and its gaps until every one is over, or mostAsks asks were made.
    void Run(FeedWalk& walk, int mostAsks) {
        while (asks < mostAsks) {
            std::vector<std::pair<FeedWalk*, Gap*>> wanting{{&walk, nullptr}};
            for (Gap& gap : gaps_) wanting.emplace_back(&gap.walk, &gap);
            wanting.erase(std::remove_if(wanting.begin(), wanting.end(),
                                         [&](const std::pair<FeedWalk*, Gap*>& w) {
                                             return w.first->IsOver() || (w.second != nullptr && !w.first->HasBegun() &&
                                                                          asks < w.second->dueAt);
                                         }),
                          wanting.end());
            if (wanting.empty()) {
                // Only gaps that are not due yet, if any: time passes.
                bool waiting = false;
                for (Gap& gap : gaps_) {
                    if (gap.walk.IsOver()) continue;
                    gap.dueAt = std::min(gap.dueAt, asks);
                    waiting = true;
                }
                if (!waiting) return;
                continue;
            }
            page_ = 0;
            for (const auto& w : wanting) {
                if (page_ == 0 || w.first->NextPage() < page_) page_ = w.first->NextPage();
            }
            wanting.erase(std::remove_if(wanting.begin(), wanting.end(),
                                         [&](const std::pair<FeedWalk*, Gap*>& w) {
                                             return w.first->NextPage() != page_;
                                         }),
                          wanting.end());
            const int asked = asked_[page_]++;
            ++asks;
            if (fails_ && fails_(page_, asked)) {
                for (auto& [w, gap] : wanting) {
                    if (gap != nullptr && !w->HasBegun()) {
                        gap->dueAt = asks + GapDelay;
                    } else {
                        AddGap(w->PassOver());
                    }
                }
            } else {
                const FeedWalk::Page answer = feed_.Read(page_);
                met.insert(answer.shots.begin(), answer.shots.end());
                for (auto& [w, gap] : wanting) {
                    for (const int32_t passed : w->Answered(answer).boundsGaps) {
                        for (Gap& other : gaps_) {
                            if (other.page == passed && !other.walk.HasBegun()) other.walk.Bound(answer);
                        }
                    }
                }
            }
            change_(asks, feed_);
        }
    }

    bool GapsOver() const {
        return std::all_of(gaps_.begin(), gaps_.end(), [](const Gap& gap) { return gap.walk.IsOver(); });
    }

    std::set<int32_t> met;  // the shots of every page answered
    int asks = 0;

private:
    struct Gap {
        FeedWalk walk;
        int32_t page;
        int dueAt;
    };

    // One gap a page: another walk that passes over the page joins the gap not begun there.
    void AddGap(FeedWalk gap) {
        for (Gap& other : gaps_) {
            if (!other.walk.HasBegun() && other.walk.NextPage() == page_) {
                other.walk.Merge(gap);
                return;
            }
        }
        gaps_.push_back({std::move(gap), page_, asks + GapDelay});
    }

    Feed& feed_;
    const Change change_;
    const Fails fails_;
    std::list<Gap> gaps_;
    std::map<int32_t, int> asked_;
    int32_t page_ = 0;
};

// The shots listed before the walk that it did not meet, though no change deleted them.
std::vector<int32_t> Missed(const std::vector<int32_t>& before, const Feed& after, const std::set<int32_t>& met) {
    std::vector<int32_t> missed;
    for (const int32_t shot : before) {
        if (after.deleted.count(shot) == 0 && met.count(shot) == 0) missed.push_back(shot);
    }
    return missed;
}

// What happens to the feed after the ask of that number (1: the first).
struct Change {
    int afterAsk;
    std::function<void(Feed&)> apply;
};

struct WalkCase {
    const char* name;
    std::vector<Change> changes;
    std::set<int32_t> failOnce = {};  // pages whose first ask fails
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

std::function<void(Feed&)> Delete(size_t from, size_t count) {
    return [=](Feed& feed) { feed.Delete(from, count); };
}
std::function<void(Feed&)> AddAtTop(int32_t count) {
    return [=](Feed& feed) { feed.AddAtTop(count); };
}

// Without totals a walk reads page 1, 2 (ahead), 1 (back), 3, 2, 4, 3, 5,
// 4, 6, 5: the rows name the asks as they fall then.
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
    // Without totals: a deletion pulls the first shot of page 2 up onto page
    // 1 before page 2 is read ahead, and an addition pushes it back before
    // page 1 is read back. The page read ahead began after it.
    {"a shot pulled up across the edge of the page read ahead and pushed back", {{1, Delete(2, 1)}, {2, AddAtTop(1)}}},
    // The same at the edge of page 3, with page 1 read no more.
    {"the same at a later page", {{3, Delete(2, 1)}, {4, AddAtTop(1)}}},
    // The same at the edge of the last page, with no page after it to read it back.
    {"the same at the last page", {{9, Delete(2, 1)}, {10, AddAtTop(1)}}},
    // Without totals: a deletion at the top pulls the first shot of page 3
    // up before page 3 is read ahead, an addition pushes it back before page
    // 2 is read back, and another deletion pulls it up again before page 3
    // is read back: every page read again is as it was. Shots deleted and
    // added where the walk reads later show that the feed shrank and grew:
    // it reads the feed again.
    {"a shot carried across an edge three times, then the feed seen to shrink and grow",
     {{3, Delete(0, 1)}, {4, AddAtTop(1)}, {5, Delete(0, 1)}, {8, Delete(16, 1)}, {9, AddAtTop(1)}}},
    // The same, with the addition before page 4 is read again: its first
    // shots moved down, its last ones stand where they stood, and only the
    // shot gone from between them shows that the feed shrank.
    {"a shot carried across an edge three times, then one deleted inside a page and one added at the top",
     {{3, Delete(0, 1)}, {4, AddAtTop(1)}, {5, Delete(0, 1)}, {8, Delete(16, 1)}, {8, AddAtTop(1)}}},
    // Page 2 is passed over and read later; the page after it needs no
    // proof, the ones after that do: two deleted at the top once page 4 was
    // read pull two shots of page 5 up onto page 4.
    {"a page passed over, then two deleted above the walk", {{4, Delete(0, 2)}}, {2}},
};

class FeedWalkTest : public ::testing::TestWithParam<std::tuple<WalkCase, bool>> {};

TEST_P(FeedWalkTest, MeetsEveryShotListedThroughout) {
    const auto& [c, tellsTotal] = GetParam();
    Feed feed;
    feed.tellsTotal = tellsTotal;
    const std::vector<int32_t> before = feed.shots;
    Reader reader(
        feed,
        [&](int asks, Feed& changed) {
            for (const Change& change : c.changes) {
                if (change.afterAsk == asks) change.apply(changed);
            }
        },
        [&](int32_t page, int asked) { return asked == 0 && c.failOnce.count(page) != 0; });
    FeedWalk walk;
    reader.Run(walk, 100);
    ASSERT_TRUE(walk.IsOver() && reader.GapsOver()) << "the walk ends";
    EXPECT_EQ(std::vector<int32_t>{}, Missed(before, feed, reader.met));
    const int pages = Shots / PerPage;
    if (c.changes.empty() && c.failOnce.empty()) {
        // With its total a feed that does not change costs what it always
        // did; without, each page after the first is proven by its
        // neighbour, and the last one, read ahead, is read once more.
        EXPECT_EQ(tellsTotal ? pages : 2 * pages, reader.asks);
    } else if (tellsTotal) {
        EXPECT_GE(3 * pages, reader.asks) << "the overlap read again, not the feed";
    } else {
        // A feed that shrank and grew under the walk is read once more.
        EXPECT_GE(6 * pages, reader.asks) << "the feed read again once at most";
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
    // Page 3 still fails when the gap comes to it: the gap begins above it
    // if the feed shrank.
    bool stillFails = false;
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
    // The page fails for ever: what deletions above it pulled onto page 2,
    // which was read, is met only there.
    {"three deleted above a page that still fails: its first shots are on page 2 now", Delete(3, 3), true},
    {"nothing changes above a page that still fails", [](Feed&) {}, true},
    // More than a page: its first shots are on page 1 now.
    {"seven deleted above a page that still fails", Delete(0, 7), true},
};

class FeedGapTest : public ::testing::TestWithParam<std::tuple<GapCase, bool>> {};

// Page 3 fails when the walk comes to it: the walk goes on to the feed's end
// and the gap, read after the change, meets what page 3 held that is on a
// page that answers.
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

    FeedWalk& gap = gaps.front();
    const bool shrank = feed.shots.size() < static_cast<size_t>(Shots);
    if (c.stillFails) {
        // As the reader of the feed does when the gap's page fails again.
        EXPECT_EQ(shrank || !tellsTotal, gap.BeginsAbove(feed.Total(), true));
    }
    int gapReads = 0;
    std::vector<FeedWalk> gapsOfGap;
    while (!gap.IsOver() && gapReads < 100) {
        if (c.stillFails && gap.NextPage() == 3) {
            gapsOfGap.push_back(gap.PassOver());
            continue;
        }
        const FeedWalk::Page page = feed.Read(gap.NextPage());
        ++gapReads;
        gap.Answered(page);
        met.insert(page.shots.begin(), page.shots.end());
    }
    ASSERT_TRUE(gap.IsOver());
    const std::set<int32_t> unread(feed.shots.begin() + (c.stillFails ? 10 : 0),
                                   feed.shots.begin() + (c.stillFails ? 15 : 0));
    for (const int32_t shot : onPage3) {
        if (feed.deleted.count(shot) == 0 && unread.count(shot) == 0) {
            EXPECT_EQ(1u, met.count(shot)) << shot;
        }
    }
    // Without its total, a gap may read the pages up to its own twice.
    EXPECT_GE(tellsTotal ? 4 : 6, gapReads) << "what moved across it, not the feed";
}

INSTANTIATE_TEST_SUITE_P(Changes, FeedGapTest, ::testing::Combine(::testing::ValuesIn(kGapCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<GapCase, bool>>& info) {
                             std::string name = std::get<0>(info.param).name;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name + (std::get<1>(info.param) ? "_WithTotal" : "_WithoutTotal");
                         });

// Reads the walk from where it stands until it comes to the page, and
// passes over that page: the gap over it.
FeedWalk PassOverWhenAt(FeedWalk& walk, int32_t page, const Feed& feed, std::set<int32_t>& met) {
    while (!walk.IsOver() && walk.NextPage() != page) {
        const FeedWalk::Page answer = feed.Read(walk.NextPage());
        met.insert(answer.shots.begin(), answer.shots.end());
        walk.Answered(answer);
    }
    return walk.PassOver();
}

// Without totals, two walks pass over page 3 at two times, with a dozen
// shots added at the top between them: the first walk met shots that the
// second found on page 3, and the second met none that the first did. The
// gaps, merged, stand above what neither walk met only by what both met. Then
// three shots deleted at the top pull the newest shots that the second walk
// did not meet up onto page 2, while page 3 still holds shots that only the
// first walk met: the gap must not take those as proof that it follows on.
TEST(FeedGapMergeTest, AMergedGapFollowsOnOnlyFromWhatBothWalksMet) {
    Feed feed;
    feed.tellsTotal = false;
    std::set<int32_t> met;
    FeedWalk first;
    FeedWalk gap = PassOverWhenAt(first, 3, feed, met);
    feed.AddAtTop(12);
    const std::vector<int32_t> onPage3 = feed.Read(3).shots;
    FeedWalk second;
    gap.Merge(PassOverWhenAt(second, 3, feed, met));
    feed.Delete(0, 3);

    int reads = 0;
    while (!gap.IsOver() && reads < 100) {
        const FeedWalk::Page answer = feed.Read(gap.NextPage());
        met.insert(answer.shots.begin(), answer.shots.end());
        gap.Answered(answer);
        ++reads;
    }
    ASSERT_TRUE(gap.IsOver());
    for (const int32_t shot : onPage3) EXPECT_EQ(1u, met.count(shot)) << shot;
}

// Without totals the walk's reader waits at the third page in a row that it
// could not pass, as a sign of the feed's end. Only pages ahead of the
// furthest page answered are in that row: a page read back, or read once
// more, that fails lies behind it.
TEST(FeedWalkPassedInARow, CountsOnlyPagesAheadOfThoseAnswered) {
    struct Ask {
        int32_t page;  // the walk's next page, asked for
        bool answers;
        int32_t inARow;  // the walk's count after it
    };
    const struct {
        const char* name;
        std::vector<Ask> asks;
    } cases[] = {
        {"pages ahead fail", {{1, true, 0}, {2, true, 0}, {1, true, 0}, {3, false, 1}, {2, true, 1}, {4, false, 2}}},
        {"a read back fails", {{1, true, 0}, {2, true, 0}, {1, true, 0}, {3, true, 0}, {2, false, 0}, {4, false, 1},
                               {5, false, 2}}},
        {"a page read once more fails",
         {{1, true, 0}, {2, true, 0}, {1, true, 0}, {3, false, 1}, {2, false, 1}, {4, false, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feed feed;
        feed.tellsTotal = false;
        FeedWalk walk;
        for (size_t i = 0; i < c.asks.size(); ++i) {
            const Ask& ask = c.asks[i];
            ASSERT_EQ(ask.page, walk.NextPage()) << "ask " << i + 1;
            if (ask.answers) {
                walk.Answered(feed.Read(ask.page));
            } else {
                walk.PassOver();
            }
            EXPECT_EQ(ask.inARow, walk.PassedInARow()) << "ask " << i + 1;
        }
    }
}

// What happens to the feed in a seeded walk: after each ask, by chance, a
// change (shots deleted at random places, shots added at the top), and
// pages that fail their first few asks.
struct Turbulence {
    const char* name;
    bool tellsTotal;
    int changePercent;  // the chance of a change after an ask
    int mostDeleted;
    int mostAdded;
    int mostChanges;  // in the whole walk; 0: no bound
    int quietAfter;   // asks after which the feed changes no more; 0: never
};

void PrintTo(const Turbulence& t, std::ostream* out) { *out << t.name; }

// Without totals a walk knows where it is only from the pages it reads: a
// shot that changes carry across a page's edge, back, and across again, each
// between two reads of the pages on either side, is on no page it reads, and
// every page read again is as it was. No walk that reads a page a bounded
// number of times meets that shot for sure (a walk that sees the feed shrink
// and grow reads it again, which meets most of them), so the walks without
// totals change the feed one way only, or at two moments. A feed that only
// grows does so for a hundred asks: a gap read after it grew by many pages
// reads back to the first.
const Turbulence kTurbulences[] = {
    {"any changes after any read, with totals", true, 50, 3, 3, 0, 0},
    {"a shot deleted or added after nearly every read, with totals", true, 90, 1, 1, 0, 0},
    {"additions only, without totals", false, 50, 0, 3, 0, 100},
    {"deletions only, without totals", false, 50, 3, 0, 0, 0},
    {"two changes of any kind, without totals", false, 20, 3, 3, 2, 0},
};

class FeedWalkSeeds : public ::testing::TestWithParam<Turbulence> {};

int Below(std::mt19937& random, int bound) { return bound > 0 ? static_cast<int>(random() % bound) : 0; }

// The walk's promise over many walks: every shot listed throughout is met,
// and the walk and its gaps end.
TEST_P(FeedWalkSeeds, EveryShotListedThroughoutIsMet) {
    const Turbulence& t = GetParam();
    for (uint32_t seed = 1; seed <= 10000; ++seed) {
        std::mt19937 random(seed);
        Feed feed(10 + Below(random, 51));
        feed.tellsTotal = t.tellsTotal;
        const std::vector<int32_t> before = feed.shots;
        int changes = 0;
        // A page fails its first one to three asks, one page in five.
        std::map<int32_t, int> failing;
        Reader reader(
            feed,
            [&](int asks, Feed& changed) {
                if (t.quietAfter > 0 && asks > t.quietAfter) return;
                if (t.mostChanges > 0 && changes >= t.mostChanges) return;
                if (Below(random, 100) >= t.changePercent) return;
                ++changes;
                for (int deleted = Below(random, t.mostDeleted + 1); deleted > 0 && !changed.shots.empty(); --deleted) {
                    changed.Delete(static_cast<size_t>(Below(random, static_cast<int>(changed.shots.size()))), 1);
                }
                changed.AddAtTop(Below(random, t.mostAdded + 1));
            },
            [&](int32_t page, int asked) {
                const auto [fails, first] = failing.try_emplace(page, 0);
                if (first && Below(random, 5) == 0) fails->second = 1 + Below(random, 3);
                return asked < fails->second;
            });
        FeedWalk walk;
        reader.Run(walk, 2000);
        ASSERT_TRUE(walk.IsOver() && reader.GapsOver()) << "seed " << seed << ": the walk ends";
        EXPECT_EQ(std::vector<int32_t>{}, Missed(before, feed, reader.met)) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Turbulences, FeedWalkSeeds, ::testing::ValuesIn(kTurbulences),
                         [](const ::testing::TestParamInfo<Turbulence>& info) {
                             std::string name = info.param.name;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
