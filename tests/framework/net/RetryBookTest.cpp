// The retry rule against the record of a client's sends by route, as the
// client keeps it: sends are numbered as they start and noted as they end.

#include "framework/net/RetryBook.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/net/RouteRecord.h"

namespace quenna::net {
namespace {

using namespace std::chrono_literals;
using Outcome = RouteRecord::Outcome;

const std::string Files = "files";
const std::string FileLists = "file lists";
const std::string Pages = "pages";

// A client's sends and the rule, on a clock of their own.
class Sends {
public:
    // A send of the route for that resource, ended with status (0: no
    // answer); for the rule's own resource the step it gives.
    RetryStep Ask(const std::string& resource, int32_t status, const std::string& route = Files) {
        Note(resource, status, route);
        if (status / 100 == 2) {
            book_.Served(resource);
            return {};
        }
        return book_.Failed(resource, route, pace_, status, now_);
    }
    // A send that the rule's caller does not see (another caller's).
    void Note(const std::string& resource, int32_t status, const std::string& route = Files,
              std::chrono::seconds retryAfter = {}) {
        End(Start(), resource, status, route, retryAfter);
    }
    // A send that starts now and ends later, with other sends between: its number.
    uint64_t Start() { return ++lastSend_; }
    void End(uint64_t number, const std::string& resource, int32_t status, const std::string& route = Files,
             std::chrono::seconds retryAfter = {}) {
        const std::function<std::string()> name = [&] { return resource; };
        record_.Note({route, SendKind::Call, number, lastSend_, name}, RouteRecord::OutcomeOf(status, status == 0),
                     retryAfter);
    }
    RouteAnswers Answers(const std::string& route = Files) const { return record_.Read(route, lastSend_, now_); }
    RetryBook& Book() { return book_; }
    RetryPace& Pace() { return pace_; }
    RetryBook::Clock::time_point Now() const { return now_; }
    void Pass(std::chrono::milliseconds time) { now_ += time; }

private:
    RouteRecord record_;
    uint64_t lastSend_ = 0;
    RetryBook::Clock::time_point now_ = RetryBook::Clock::now();
    RetryBook book_{[this](const std::string& route) { return record_.Read(route, lastSend_, now_); }};
    RetryPace pace_{1s, 60s};
};

TEST(RetryDelayTest, DoublesFromTheFirstDelayUpToTheLongest) {
    const RetryPace pace{1s, 60s};
    const std::vector<std::chrono::milliseconds> expected{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], RetryDelay(pace, static_cast<int32_t>(i + 1)));
    // A longest below the first is the first.
    EXPECT_EQ(5s, RetryDelay({5s, 1s}, 3));
}

TEST(RetryBookTest, AResourceThatFailsWhileOthersOfItsRouteAreServedIsGivenUpAfterABound) {
    Sends sends;
    RetryStep step = sends.Ask("file a", 500);
    EXPECT_TRUE(step.streakBegins);
    EXPECT_EQ(0, step.counted);
    for (int32_t counted = 1; counted <= RetryBook::GiveUpAfter; ++counted) {
        sends.Ask("file b" + std::to_string(counted), 200);
        step = sends.Ask("file a", counted % 2 == 0 ? 503 : 0);
        EXPECT_FALSE(step.streakBegins);
        EXPECT_FALSE(step.routeFails);
        EXPECT_EQ(counted, step.counted);
        EXPECT_EQ(counted == RetryBook::GiveUpAfter, step.next == RetryStep::Next::GiveUp) << "after " << counted;
    }
    EXPECT_FALSE(step.refused);
    // Given up, it begins anew when asked for again.
    EXPECT_TRUE(sends.Ask("file a", 500).streakBegins);
}

// An answer that was on its way as a resource failed (its send started
// before that failure was noted, and was served before it) is no other
// resource served between that failure and the next: the next one, with
// nothing served since, is not counted toward the bound.
TEST(RetryBookTest, AnAnswerOnItsWayAsAResourceFailedCountsNoFailureAfterIt) {
    Sends sends;
    const uint64_t own = sends.Start();
    const uint64_t other = sends.Start();
    sends.End(other, "file b", 200);
    sends.End(own, "file a", 500);
    EXPECT_TRUE(sends.Book().Failed("file a", Files, sends.Pace(), 500, sends.Now()).streakBegins);
    const RetryStep step = sends.Ask("file a", 500);
    EXPECT_TRUE(step.routeFails) << "nothing of its route served since its last failure";
    EXPECT_EQ(0, step.counted);
}

struct RouteCase {
    const char* name;
    const std::string* failingRoute;
    const std::string* servedRoute;  // served between the failures (null: nothing is)
    int32_t status;                  // of the failures
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

const RouteCase kWholeRouteCases[] = {
    {"NothingServed", &Files, nullptr, 500},
    {"PagesServedWhileEveryFileAnswers503", &Files, &Pages, 503},
    {"PagesServedWhileEveryFileAnswers500", &Files, &Pages, 500},
    {"PagesServedWhileNoFileIsAnswered", &Files, &Pages, 0},
    // The feed is read every second while the clips' file lists fail: they
    // are a route of their own, not "others of their kind served".
    {"PagesServedWhileEveryFileListFails", &FileLists, &Pages, 503},
    {"FilesServedWhileEveryFileListFails", &FileLists, &Files, 500},
};

class WholeRouteTest : public ::testing::TestWithParam<RouteCase> {};

// A failure counts only against others of its own route served: a route
// that fails as a whole while the others answer is waited out, whatever the status.
TEST_P(WholeRouteTest, IsWaitedOutAndNeverGivenUp) {
    const RouteCase& c = GetParam();
    const std::string& route = *c.failingRoute;
    Sends sends;
    for (int i = 0; i < 5 * RetryBook::GiveUpAfter; ++i) {
        if (c.servedRoute != nullptr) sends.Ask("other " + std::to_string(i), 200, *c.servedRoute);
        const RetryStep step = sends.Ask(route + " " + std::to_string(i % 4), c.status, route);
        ASSERT_EQ(RetryStep::Next::AskAgain, step.next) << "failure " << i;
        EXPECT_EQ(0, step.counted);
        EXPECT_EQ(i >= 4, step.routeFails) << "failure " << i;
        EXPECT_EQ(i >= 2, step.routeOutage) << "failure " << i;
    }
    EXPECT_NE(0u, sends.Answers(route).outageSince);
    if (c.servedRoute != nullptr) {
        EXPECT_EQ(0u, sends.Answers(*c.servedRoute).outageSince);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, WholeRouteTest, ::testing::ValuesIn(kWholeRouteCases),
                         [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(RetryBookTest, ARefusalForGoodGivesUpAtOnceAndARefusedAccountNever) {
    Sends sends;
    for (const int32_t status : {403, 404, 410}) {
        const RetryStep step = sends.Ask("file " + std::to_string(status), status);
        EXPECT_EQ(RetryStep::Next::GiveUp, step.next) << status;
        EXPECT_TRUE(step.refused) << status;
    }
    for (int i = 0; i < 3 * RetryBook::GiveUpAfter; ++i) {
        sends.Ask("other " + std::to_string(i), 200);
        const RetryStep step = sends.Ask("login", i % 2 == 0 ? 401 : 407);
        ASSERT_EQ(RetryStep::Next::AskAgain, step.next) << "failure " << i;
        EXPECT_TRUE(step.accountRefused);
        EXPECT_FALSE(step.refused);
    }
    // 408 and 429 ask to come back later: failures like any other.
    for (const int32_t status : {408, 429}) EXPECT_FALSE(sends.Ask("late " + std::to_string(status), status).refused);
}

TEST(RetryBookTest, TheDelayGrowsWithTheStreakAndTheServiceRetryAfterComesFirst) {
    Sends sends;
    sends.Pace() = {1s, 8s};
    const std::vector<std::chrono::milliseconds> expected{1s, 2s, 4s, 8s, 8s};
    for (const std::chrono::milliseconds delay : expected) {
        sends.Ask("page 1 " + std::to_string(delay.count()), 200, Pages);
        const RetryStep step = sends.Ask("page 2", 500, Pages);
        EXPECT_EQ(delay, step.delay);
        EXPECT_EQ(delay, sends.Book().DueIn("page 2", sends.Now()));
    }
    EXPECT_EQ(5, sends.Book().Streak("page 2", sends.Now()).failures);
    // Served, the streak ends with its count, and the next failure begins one.
    EXPECT_EQ(5, sends.Book().Served("page 2"));
    EXPECT_EQ(0, sends.Book().Streak("page 2", sends.Now()).failures);
    EXPECT_EQ(0ms, sends.Book().DueIn("page 2", sends.Now()));
    EXPECT_EQ(1s, sends.Ask("page 2", 500, Pages).delay);

    // A wait the service asks for is kept, however short the rule's own.
    sends.Note("page 8", 429, Pages, 30s);
    const std::chrono::milliseconds waited = sends.Ask("page 9", 429, Pages).delay;
    EXPECT_GE(waited, 30s);
    EXPECT_LT(waited, 31s);
}

// What failed while its whole route did goes on as soon as the route is
// served again, not after its own grown delay; never before a Retry-After.
TEST(RetryBookTest, WhatFailedWithItsRouteIsDueOnceTheRouteIsServedAgain) {
    struct Row {
        const char* name;
        std::chrono::seconds retryAfter;  // of the route's last failure
        std::chrono::milliseconds dueIn;  // once the route is served again
    };
    const Row rows[] = {{"at once", 0s, 0ms}, {"after the service's wait", 20s, 20s}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sends sends;
        sends.Pace() = {1s, 60s};
        for (int i = 0; i < 6; ++i) sends.Ask("file list " + std::to_string(i % 3), 503, FileLists);
        sends.Note("file list 9", 503, FileLists, row.retryAfter);
        // Another file list is sent as this one's failure comes back.
        const uint64_t failing = sends.Start();
        const uint64_t onItsWay = sends.Start();
        sends.End(failing, "file list 0", 503, FileLists);
        sends.Book().Failed("file list 0", FileLists, sends.Pace(), 503, sends.Now());
        const std::chrono::milliseconds grown = sends.Book().DueIn("file list 0", sends.Now());
        EXPECT_GE(grown, 4s);
        // Other routes answering change nothing, nor does an answer that was
        // on its way as it failed.
        sends.Ask("page 1", 200, Pages);
        EXPECT_EQ(grown, sends.Book().DueIn("file list 0", sends.Now()));
        sends.End(onItsWay, "file list 6", 200, FileLists);
        EXPECT_EQ(grown, sends.Book().DueIn("file list 0", sends.Now()));
        sends.Ask("file list 7", 200, FileLists);
        const std::chrono::milliseconds dueIn = sends.Book().DueIn("file list 0", sends.Now());
        EXPECT_GE(dueIn, row.dueIn);
        EXPECT_LT(dueIn, row.dueIn + 1s);
    }
}

// A resource that first fails while its route is out fails with it: it
// waits for the route to answer, not for its own delay.
TEST(RetryBookTest, AResourceFirstFailingInItsRoutesOutageIsDueOnceTheRouteIsServed) {
    Sends sends;
    sends.Pace() = {30s, 60s};
    for (int i = 0; i < 3; ++i) sends.Note("file list " + std::to_string(i), 503, FileLists);
    ASSERT_NE(0u, sends.Answers(FileLists).outageSince);
    const RetryStep step = sends.Ask("file list 5", 503, FileLists);
    EXPECT_TRUE(step.streakBegins);
    EXPECT_GE(sends.Book().DueIn("file list 5", sends.Now()), 29s);
    sends.Note("file list 7", 200, FileLists);
    EXPECT_EQ(0ms, sends.Book().DueIn("file list 5", sends.Now()));
}

// A resource's failure is logged once a streak, and only as its own: not
// while its route is out or the account refused, nor while others of its
// route or of its sort fail with it (then the first of them said it), until
// others of its route are served between its failures.
TEST(RetryBookTest, AFailureTellsOnceAndOnlyAsItsResourcesOwn) {
    struct TellsCase {
        const char* name;
        std::function<void(Sends&)> before;  // other callers' sends
        int32_t status;
        bool tells;
    };
    const TellsCase cases[] = {
        {"alone", [](Sends&) {}, 500, true},
        {"another of its route failing", [](Sends& s) { s.Note("file b", 503); }, 500, false},
        {"another route of its sort failing", [](Sends& s) { s.Note("page 2", 503, Pages); }, 500, false},
        {"another of its route failed, then one served", [](Sends& s) { s.Note("file b", 503), s.Note("file c", 200); },
         500, true},
        // Served, a send started after the first of them tells that they are over, though one failed after it started.
        {"another route of its sort failed twice, then one sent between them served",
         [](Sends& s) {
             s.Note("page 2", 503, Pages);
             const uint64_t between = s.Start();
             s.Note("page 3", 503, Pages);
             s.End(between, "page 4", 200, Pages);
         },
         500, true},
        // An answer on its way as they began tells nothing of now.
        {"another route of its sort failing, then one sent just before its failure served",
         [](Sends& s) {
             const uint64_t failing = s.Start();
             const uint64_t onItsWay = s.Start();
             s.End(failing, "page 2", 503, Pages);
             s.End(onItsWay, "page 4", 200, Pages);
         },
         500, false},
        {"its route out",
         [](Sends& s) {
             for (const char* other : {"file b", "file c", "file d"}) s.Note(other, 503);
         },
         503, false},
        // Served, a send from before the outage began clears the failures
        // that made it, but the route is still out: it alone fails now.
        {"its route out, then one sent before the outage began served",
         [](Sends& s) {
             s.Note("file b", 503);
             const uint64_t beforeTheOutage = s.Start();
             s.Note("file c", 503);
             s.Note("file d", 503);
             s.End(beforeTheOutage, "file e", 200);
         },
         503, false},
        {"the account refused", [](Sends&) {}, 401, false},
    };
    for (const TellsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sends sends;
        c.before(sends);
        EXPECT_EQ(c.tells, sends.Ask("file a", c.status).tells);
        sends.Note("file c", 200);
        sends.Note("file b", 200);
        // Others of its route served since: its next failure is its own.
        const bool toldNow = sends.Ask("file a", 500).tells;
        EXPECT_EQ(!c.tells, toldNow) << "once a streak";
        sends.Note("file c", 200);
        EXPECT_FALSE(sends.Ask("file a", 500).tells);
    }
}

// A failure that came before the record saw its route fail as a whole, with
// nothing of the route served between, was part of that outage all the same.
TEST(RetryBookTest, AFailureJustBeforeItsRouteWasSeenToFailAsAWholeIsDueOnceTheRouteAnswers) {
    Sends sends;
    sends.Pace() = {60s, 60s};
    sends.Ask("file list 1", 200, FileLists);
    EXPECT_TRUE(sends.Ask("file list 2", 503, FileLists).streakBegins);
    EXPECT_EQ(60s, sends.Book().DueIn("file list 2", sends.Now()));
    EXPECT_FALSE(sends.Book().Streak("file list 2", sends.Now()).withRoute);
    sends.Ask("file list 3", 503, FileLists);
    sends.Ask("file list 4", 0, FileLists);
    ASSERT_NE(0u, sends.Answers(FileLists).outageSince);
    EXPECT_TRUE(sends.Book().Streak("file list 2", sends.Now()).withRoute);
    sends.Ask("file list 5", 200, FileLists);
    EXPECT_EQ(0ms, sends.Book().DueIn("file list 2", sends.Now()));

    // One that failed alone, with the route served after it, was not.
    sends.Ask("file list 6", 503, FileLists);
    sends.Ask("file list 1", 200, FileLists);
    sends.Ask("file list 7", 503, FileLists);
    sends.Ask("file list 8", 503, FileLists);
    sends.Ask("file list 9", 503, FileLists);
    ASSERT_NE(0u, sends.Answers(FileLists).outageSince);
    sends.Ask("file list 1", 200, FileLists);
    EXPECT_FALSE(sends.Book().Streak("file list 6", sends.Now()).withRoute);
    EXPECT_GT(sends.Book().DueIn("file list 6", sends.Now()), 50s);
}

// The same when they were all under way together: the failure the rule met
// first came back before the others, and the send last started as the
// route was seen to fail as a whole is the one it was last to see.
TEST(RetryBookTest, AFailureAmongSendsUnderWayAsTheRouteFailedAsAWholeIsDueOnceTheRouteAnswers) {
    Sends sends;
    sends.Pace() = {60s, 60s};
    sends.Ask("file list 1", 200, FileLists);
    const uint64_t first = sends.Start();
    const uint64_t second = sends.Start();
    const uint64_t third = sends.Start();
    sends.End(first, "file list 2", 503, FileLists);
    sends.Book().Failed("file list 2", FileLists, sends.Pace(), 503, sends.Now());
    EXPECT_FALSE(sends.Book().Streak("file list 2", sends.Now()).withRoute);
    sends.End(second, "file list 3", 503, FileLists);
    sends.End(third, "file list 4", 0, FileLists);
    ASSERT_NE(0u, sends.Answers(FileLists).outageSince);
    EXPECT_TRUE(sends.Book().Streak("file list 2", sends.Now()).withRoute);
    sends.Ask("file list 5", 200, FileLists);
    EXPECT_EQ(0ms, sends.Book().DueIn("file list 2", sends.Now()));
}

// A caller that keeps what it gave up (the pages of a feed, which every
// reader passes over) asks it again once a longest delay until it answers.
TEST(RetryBookTest, AResourceKeptGivenUpIsDueOnceALongestDelay) {
    Sends sends;
    sends.Pace() = {1s, 8s, true};
    RetryStep step;
    for (int i = 0; i <= RetryBook::GiveUpAfter; ++i) {
        sends.Ask("page " + std::to_string(10 + i), 200, Pages);
        step = sends.Ask("page 3", 500, Pages);
    }
    ASSERT_EQ(RetryStep::Next::GiveUp, step.next);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sends.Book().Streak("page 3", sends.Now()).givenUp);
        EXPECT_EQ(8s, sends.Book().DueIn("page 3", sends.Now()));
        sends.Pass(8s);
        EXPECT_EQ(0ms, sends.Book().DueIn("page 3", sends.Now()));
        EXPECT_EQ(RetryStep::Next::GiveUp, sends.Ask("page 3", 500, Pages).next);
    }
    sends.Ask("page 3", 200, Pages);
    EXPECT_FALSE(sends.Book().Streak("page 3", sends.Now()).givenUp);
    // A refusal for good is kept as well.
    EXPECT_EQ(8s, sends.Ask("page 4", 404, Pages).delay);
    EXPECT_TRUE(sends.Book().Streak("page 4", sends.Now()).givenUp);
}

TEST(RouteRecordTest, ARouteFailsAsAWholeWhenAThirdResourceFailsAfreshWithNothingOfItServed) {
    RouteRecord record;
    uint64_t send = 0;
    const auto note = [&](const std::string& resource, int32_t status, const std::string& route = Pages) {
        ++send;
        const std::function<std::string()> name = [&] { return resource; };
        record.Note({route, SendKind::Call, send, send, name}, RouteRecord::OutcomeOf(status, status == 0));
        return record.Read(route, send).outageSince;
    };
    // Two bad pages side by side, asked again and again between good ones.
    for (int read = 0; read < 5; ++read) {
        EXPECT_EQ(0u, note("page 1", 200));
        EXPECT_EQ(0u, note("page 2", 503));
        EXPECT_EQ(0u, note("page 3", 500));
        EXPECT_EQ(0u, note("page 4", 200));
    }
    // A refused account is no outage, nor are the failures of another route.
    EXPECT_EQ(0u, note("login", 401));
    EXPECT_EQ(0u, note("file 1", 503, Files));
    EXPECT_EQ(0u, note("file 2", 503, Files));
    // The service goes out: a third resource fails afresh, whatever its
    // status; pages 2 and 3, failing already, tell nothing new.
    EXPECT_EQ(0u, note("page 1", 0));
    EXPECT_EQ(0u, note("page 2", 503));
    EXPECT_EQ(0u, note("page 3", 503));
    EXPECT_EQ(0u, note("page 4", 500));
    const uint64_t since = note("page 5", 502);
    EXPECT_NE(0u, since);
    EXPECT_EQ(0u, record.Read(Files, send).outageSince);
    // An answer to a send started before the outage began ends nothing; a later one does.
    const std::function<std::string()> page6 = [] { return std::string("page 6"); };
    record.Note({Pages, SendKind::Call, since, send, page6}, Outcome::Served);
    EXPECT_EQ(since, record.Read(Pages, send).outageSince);
    EXPECT_EQ(0u, note("page 1", 200));
    EXPECT_EQ(send, record.Read(Pages, send).lastServed);
    // An answer to an older send that comes last leaves the last send served where it was.
    record.Note({Pages, SendKind::Call, since, send, page6}, Outcome::Served);
    EXPECT_EQ(send, record.Read(Pages, send).lastServed);
}

// An answer to a send started after the route's first fresh failure clears
// its fresh failures, those that came while it was on its way too: a third
// failing after it is no outage.
TEST(RouteRecordTest, AnAnswerSentAfterTheFirstFreshFailureClearsTheLaterOnesToo) {
    RouteRecord record;
    const auto note = [&](uint64_t number, uint64_t lastSend, const std::string& resource, Outcome outcome) {
        const std::function<std::string()> name = [&] { return resource; };
        record.Note({Pages, SendKind::Call, number, lastSend, name}, outcome);
    };
    note(1, 1, "page 1", Outcome::Failed);
    note(3, 3, "page 2", Outcome::Failed);  // send 2 went out between the two failures
    note(2, 3, "page 4", Outcome::Served);
    note(4, 4, "page 3", Outcome::Failed);
    EXPECT_EQ(0u, record.Read(Pages, 4).outageSince);
}

// The whole service fails as a whole when a third resource fails afresh,
// whatever their routes. An answer that was on its way as the first failed
// tells nothing of now; one sent after it clears them.
TEST(RouteRecordTest, TheWholeServiceFailsWhenAThirdResourceOfAnyRouteFailsAfresh) {
    struct Row {
        const char* name;
        uint64_t served;  // the send answered between the first failure and the second
        bool outage;
    };
    // Sends 1 to 5 start in turn, each ending before the next starts but
    // for 1: 2, 4 and 5 fail, each on a route of its own.
    const Row rows[] = {{"an answer on its way as the first failed", 1, true},
                        {"an answer sent after the first failed", 3, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RouteRecord record;
        const auto note = [&](uint64_t number, uint64_t lastSend, const std::string& route,
                              const std::string& resource, Outcome outcome) {
            const std::function<std::string()> name = [&] { return resource; };
            record.Note({route, SendKind::Call, number, lastSend, name}, outcome);
        };
        note(2, 2, Pages, "page 1", Outcome::Failed);
        note(row.served, 3, "clip lists", "clip list 1", Outcome::Served);
        note(4, 4, Files, "file 1", Outcome::Failed);
        note(5, 5, FileLists, "file list 1", Outcome::Failed);
        EXPECT_EQ(row.outage, record.Troubles().outageGoesOn);
        for (const std::string& route : {Pages, Files, FileLists}) {
            EXPECT_EQ(0u, record.Read(route, 5).outageSince) << route << " alone is not out";
        }
    }
}

TEST(RouteRecordTest, ReadsTheWaitOfRetryAfterInSeconds) {
    struct Row {
        const char* value;
        int64_t seconds;
    };
    const Row rows[] = {{"120", 120}, {" 7 ", 7}, {"0", 0}, {"-5", 0}, {"soon", 0},
                        {"Wed, 21 Oct 2026 07:28:00 GMT", 0}, {"999999", 1800}, {"", 0}};
    for (const Row& row : rows) EXPECT_EQ(row.seconds, ParseRetryAfter(row.value).count()) << row.value;

    RouteRecord record;
    const std::function<std::string()> page1 = [] { return std::string("page 1"); };
    record.Note({Pages, SendKind::Call, 1, 1, page1}, Outcome::Failed, std::chrono::seconds(20));
    const int64_t left = record.Read(Pages, 1).retryAfterMs;
    EXPECT_GT(left, 15000);
    EXPECT_LE(left, 20001);
    EXPECT_EQ(0, record.Read(Files, 1).retryAfterMs);
    // A shorter wait asked for later leaves the longer one running.
    record.Note({Pages, SendKind::Call, 2, 2, page1}, Outcome::Failed, std::chrono::seconds(2));
    EXPECT_GT(record.Read(Pages, 2).retryAfterMs, 15000);
}

}  // namespace
}  // namespace quenna::net
