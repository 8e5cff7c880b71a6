#include "app/core/OutageNotice.h"

#include <gtest/gtest.h>

#include "model/ModelResultCodes.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Corvane {
namespace {

// One thing the controller hears or the record of answers notes: a request
// without a usable answer (and whether it is the one to tell), a request
// sent, the answer to the send of a number, a request sent and answered, or
// a download's figure (quiet when it says that nothing arrived for a while).
struct Heard {
    enum Kind { NoAnswer, Sent, AnswerTo, Answer, Figure } kind;
    bool told = false;
    int32_t shot = 0;  // a figure's shot; the number of the send AnswerTo answers
    float progress = 0.0F;
    bool quiet = false;
};

Heard NoAnswer(bool told) { return {Heard::NoAnswer, told}; }
Heard Sent() { return {Heard::Sent}; }
Heard AnswerTo(int32_t send) { return {Heard::AnswerTo, false, send}; }
Heard Answer() { return {Heard::Answer}; }
Heard Figure(int32_t shot, float progress) { return {Heard::Figure, false, shot, progress}; }
Heard Quiet(int32_t shot, float progress) { return {Heard::Figure, false, shot, progress, true}; }

struct Case {
    const char* name;
    std::vector<Heard> heard;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"AnOutageIsToldOnce", {NoAnswer(true), NoAnswer(false), NoAnswer(false)}},
    // Whichever service sent it: every request goes into the record.
    {"ARequestSentAndAnsweredSinceTheNoticeEndsIt", {NoAnswer(true), Answer(), NoAnswer(true), NoAnswer(false)}},
    {"AnswersBeforeTheNoticeEndNothing", {Answer(), Answer(), NoAnswer(true), NoAnswer(false)}},
    // Its answer may have come before the outage, and be counted only now.
    {"AnAnswerToARequestSentBeforeTheNoticeEndsNothing",
     {Sent(), NoAnswer(true), Sent(), AnswerTo(1), NoAnswer(false), AnswerTo(2), NoAnswer(true)}},
    // Bytes received before the outage may be taken in and counted well
    // after the notice, on a busy machine over several figures.
    {"BytesTakenInAfterTheNoticeEndNothing",
     {Figure(1, 0.2F), NoAnswer(true), Figure(1, 0.4F), Figure(1, 0.6F), Figure(1, 0.8F), NoAnswer(false)}},
    {"BytesAfterAPauseEndIt", {NoAnswer(true), Figure(1, 0.4F), Quiet(1, 0.5F), Figure(1, 0.6F), NoAnswer(true)}},
    // Nothing arrived between two equal figures: the outage goes on.
    {"ARepeatedQuietFigureEndsNothing",
     {NoAnswer(true), Quiet(1, 0.5F), Quiet(1, 0.5F), Figure(1, 0.5F), NoAnswer(false)}},
    {"APauseBeforeTheNoticeIsNoneOfThisOutage",
     {Quiet(1, 0.4F), NoAnswer(true), Figure(1, 0.5F), Figure(1, 0.6F), NoAnswer(false)}},
    {"EachShotHasItsOwnPause",
     {NoAnswer(true), Quiet(1, 0.4F), Figure(2, 0.6F), Figure(2, 0.7F), NoAnswer(false), Figure(1, 0.45F),
      NoAnswer(true)}},
    {"NoFigureIsNoProgress", {NoAnswer(true), Quiet(1, -1.0F), Figure(1, 0.1F), NoAnswer(false)}},
    // A download begun anew falls back; it counts once it grows again.
    {"AFigureThatFallsBackEndsNothing",
     {NoAnswer(true), Quiet(1, 0.5F), Figure(1, 0.1F), NoAnswer(false), Figure(1, 0.2F), NoAnswer(true)}},
};

class OutageNoticeTest : public ::testing::TestWithParam<Case> {};

TEST_P(OutageNoticeTest, TellsEachOutageOnceUntilTheServiceAnswers) {
    OutageNotice outage;
    ServiceAnswers record;
    const std::vector<Heard>& heard = GetParam().heard;
    for (size_t step = 0; step < heard.size(); ++step) {
        switch (heard[step].kind) {
            case Heard::NoAnswer:
                EXPECT_EQ(heard[step].told, outage.Noticed(record)) << "step " << step;
                break;
            case Heard::Sent:
                ++record.lastSend;
                break;
            case Heard::AnswerTo:
                record.lastAnswered = std::max<uint64_t>(record.lastAnswered, heard[step].shot);
                break;
            case Heard::Answer:
                record.lastAnswered = ++record.lastSend;
                break;
            case Heard::Figure:
                outage.Progressed(heard[step].shot, heard[step].progress, heard[step].quiet);
                break;
        }
    }
}

// The errors the services report: each shows a box, but the outage, which
// shows once until the service answers; a refusal in the middle of an
// outage is shown all the same.
TEST(OutageNoticeErrors, EachErrorShowsABoxAndAnOutageOnlyOnce) {
    using Model::CORVANE_E_LOGIN_FAILED;
    using Model::CORVANE_E_SERVICE_UNREACHABLE;
    OutageNotice outage;
    ServiceAnswers record{1, 1};
    EXPECT_TRUE(outage.Tells(CORVANE_E_SERVICE_UNREACHABLE, record));
    EXPECT_FALSE(outage.Tells(CORVANE_E_SERVICE_UNREACHABLE, record));
    EXPECT_TRUE(outage.Tells(CORVANE_E_LOGIN_FAILED, record));
    EXPECT_TRUE(outage.Tells(CORVANE_E_LOGIN_FAILED, record));
    EXPECT_FALSE(outage.Tells(CORVANE_E_SERVICE_UNREACHABLE, record));
    record = {3, 3};  // answered since
    EXPECT_TRUE(outage.Tells(CORVANE_E_SERVICE_UNREACHABLE, record));
}

INSTANTIATE_TEST_SUITE_P(Heard, OutageNoticeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvane
