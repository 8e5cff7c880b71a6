// The retry rule against the record of a client's sends by kind, as the
// client keeps it: sends are numbered as they start and noted as they end.

#include "framework/net/RetryBook.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/net/SendKindRecord.h"

namespace quenna::net {
namespace {

using namespace std::chrono_literals;
using Outcome = SendKindRecord::Outcome;

// A client's sends and the rule, on a clock of their own.
class Sends {
public:
    // A send of the kind for that resource, ended with status (0: no answer);
    // for the rule's own resource the step it gives.
    RetryStep Ask(const std::string& resource, int32_t status, SendKind kind = SendKind::Transfer) {
        const uint64_t number = ++lastSend_;
        record_.Note(kind, number, lastSend_, SendKindRecord::OutcomeOf(status, status == 0),
                     [&] { return resource; });
        if (status / 100 == 2) {
            book_.Served(resource);
            return {};
        }
        return book_.Failed(resource, pace_, status, record_.Read(kind, lastSend_, now_), now_);
    }
    KindAnswers Answers(SendKind kind = SendKind::Transfer) const { return record_.Read(kind, lastSend_, now_); }
    RetryBook& Book() { return book_; }
    RetryPace& Pace() { return pace_; }
    RetryBook::Clock::time_point Now() const { return now_; }

private:
    SendKindRecord record_;
    RetryBook book_;
    RetryPace pace_{1s, 60s};
    uint64_t lastSend_ = 0;
    RetryBook::Clock::time_point now_ = RetryBook::Clock::now();
};

TEST(RetryDelayTest, DoublesFromTheFirstDelayUpToTheLongest) {
    const RetryPace pace{1s, 60s};
    const std::vector<std::chrono::milliseconds> expected{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], RetryDelay(pace, static_cast<int32_t>(i + 1)));
    // A longest below the first is the first.
    EXPECT_EQ(5s, RetryDelay({5s, 1s}, 3));
}

TEST(RetryBookTest, AResourceThatFailsWhileOthersOfItsKindAreServedIsGivenUpAfterABound) {
    Sends sends;
    RetryStep step = sends.Ask("file a", 500);
    EXPECT_TRUE(step.streakBegins);
    EXPECT_EQ(0, step.counted);
    for (int32_t counted = 1; counted <= RetryBook::GiveUpAfter; ++counted) {
        sends.Ask("file b" + std::to_string(counted), 200);
        step = sends.Ask("file a", counted % 2 == 0 ? 503 : 0);
        EXPECT_FALSE(step.streakBegins);
        EXPECT_FALSE(step.kindFails);
        EXPECT_EQ(counted, step.counted);
        EXPECT_EQ(counted == RetryBook::GiveUpAfter, step.next == RetryStep::Next::GiveUp) << "after " << counted;
    }
    EXPECT_FALSE(step.refused);
    // Given up, it begins anew when asked for again.
    EXPECT_TRUE(sends.Ask("file a", 500).streakBegins);
}

struct KindCase {
    const char* name;
    SendKind servedKind;  // Call: calls are served between the failures; Transfer: nothing is
    int32_t status;       // of the failures
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

const KindCase kWholeKindCases[] = {
    {"NothingServed", SendKind::Transfer, 500},
    {"CallsServedWhileEveryFileAnswers503", SendKind::Call, 503},
    {"CallsServedWhileEveryFileAnswers500", SendKind::Call, 500},
    {"CallsServedWhileNoFileIsAnswered", SendKind::Call, 0},
};

class WholeKindTest : public ::testing::TestWithParam<KindCase> {};

// A failure counts only against others of its own kind served: the file
// store down while the calls answer is waited out, whatever the status.
TEST_P(WholeKindTest, IsWaitedOutAndNeverGivenUp) {
    const KindCase& c = GetParam();
    Sends sends;
    for (int i = 0; i < 5 * RetryBook::GiveUpAfter; ++i) {
        if (c.servedKind == SendKind::Call) sends.Ask("page " + std::to_string(i), 200, SendKind::Call);
        const RetryStep step = sends.Ask("file " + std::to_string(i % 4), c.status);
        ASSERT_EQ(RetryStep::Next::AskAgain, step.next) << "failure " << i;
        EXPECT_EQ(0, step.counted);
        EXPECT_EQ(i >= 4, step.kindFails) << "failure " << i;
    }
    EXPECT_NE(0u, sends.Answers().outageSince);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholeKindTest, ::testing::ValuesIn(kWholeKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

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
        const RetryStep step = sends.Ask("page 2", 500, SendKind::Call);
        EXPECT_EQ(delay, step.delay);
        EXPECT_EQ(delay, sends.Book().DueIn("page 2", sends.Now()));
    }
    EXPECT_EQ(5, sends.Book().Failures("page 2"));
    // Served, the streak ends with its count, and the next failure begins one.
    EXPECT_EQ(5, sends.Book().Served("page 2"));
    EXPECT_EQ(0, sends.Book().Failures("page 2"));
    EXPECT_EQ(0ms, sends.Book().DueIn("page 2"));
    EXPECT_EQ(1s, sends.Ask("page 2", 500, SendKind::Call).delay);

    // A wait the service asks for is kept, however short the rule's own.
    KindAnswers answers = sends.Answers(SendKind::Call);
    answers.retryAfterMs = 30000;
    EXPECT_EQ(30s, sends.Book().Failed("page 9", sends.Pace(), 429, answers).delay);
}

TEST(SendKindRecordTest, AKindFailsAsAWholeWhenAThirdResourceFailsAfreshWithNothingServed) {
    SendKindRecord record;
    uint64_t send = 0;
    const auto note = [&](const std::string& resource, int32_t status, SendKind kind = SendKind::Call) {
        ++send;
        record.Note(kind, send, send, SendKindRecord::OutcomeOf(status, status == 0), [&] { return resource; });
        return record.Read(kind, send).outageSince;
    };
    // Two bad pages side by side, asked again and again between good ones.
    for (int read = 0; read < 5; ++read) {
        EXPECT_EQ(0u, note("page 1", 200));
        EXPECT_EQ(0u, note("page 2", 503));
        EXPECT_EQ(0u, note("page 3", 500));
        EXPECT_EQ(0u, note("page 4", 200));
    }
    // A refused account is no outage, nor are the failures of the other kind.
    EXPECT_EQ(0u, note("login", 401));
    EXPECT_EQ(0u, note("file 1", 503, SendKind::Transfer));
    EXPECT_EQ(0u, note("file 2", 503, SendKind::Transfer));
    // The service goes out: a third resource fails afresh, whatever its
    // status; pages 2 and 3, failing already, tell nothing new.
    EXPECT_EQ(0u, note("page 1", 0));
    EXPECT_EQ(0u, note("page 2", 503));
    EXPECT_EQ(0u, note("page 3", 503));
    EXPECT_EQ(0u, note("page 4", 500));
    const uint64_t since = note("page 5", 502);
    EXPECT_NE(0u, since);
    EXPECT_EQ(0u, record.Read(SendKind::Transfer, send).outageSince);
    // An answer to a send started before the outage began ends nothing; a later one does.
    record.Note(SendKind::Call, since, send, SendKindRecord::Outcome::Served, [] { return std::string("page 6"); });
    EXPECT_EQ(since, record.Read(SendKind::Call, send).outageSince);
    EXPECT_EQ(0u, note("page 1", 200));
    EXPECT_EQ(send, record.Read(SendKind::Call, send).lastServed);
}

TEST(SendKindRecordTest, ReadsTheWaitOfRetryAfterInSeconds) {
    struct Row {
        const char* value;
        int64_t seconds;
    };
    const Row rows[] = {{"120", 120}, {" 7 ", 7}, {"0", 0}, {"-5", 0}, {"soon", 0},
                        {"Wed, 21 Oct 2026 07:28:00 GMT", 0}, {"999999", 1800}, {"", 0}};
    for (const Row& row : rows) EXPECT_EQ(row.seconds, ParseRetryAfter(row.value).count()) << row.value;

    SendKindRecord record;
    record.Note(SendKind::Call, 1, 1, Outcome::Failed, [] { return std::string("page 1"); }, std::chrono::seconds(20));
    const int64_t left = record.Read(SendKind::Call, 1).retryAfterMs;
    EXPECT_GT(left, 15000);
    EXPECT_LE(left, 20001);
    EXPECT_EQ(0, record.Read(SendKind::Transfer, 1).retryAfterMs);
}

}  // namespace
}  // namespace quenna::net
