#include "app/core/OutageNotice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Corvane {
namespace {

// One thing the controller hears: a request without an answer (and whether
// it is the one to tell), an answered request, or a download's figure (quiet
// when it says that nothing arrived for a while).
struct Heard {
    enum Kind { NoAnswer, Answer, Figure } kind;
    bool told = false;
    int32_t shot = 0;
    float progress = 0.0F;
    bool quiet = false;
};

Heard NoAnswer(bool told) { return {Heard::NoAnswer, told}; }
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
    {"AnAnsweredRequestEndsIt", {NoAnswer(true), Answer(), NoAnswer(true), NoAnswer(false)}},
    // Bytes received before the outage may be taken in and counted well
    // after the notice, on a busy machine over several figures.
    {"BytesTakenInAfterTheNoticeEndNothing",
     {Figure(1, 0.2F), NoAnswer(true), Figure(1, 0.4F), Figure(1, 0.6F), Figure(1, 0.8F), NoAnswer(false)}},
    {"BytesAfterAPauseEndIt", {NoAnswer(true), Figure(1, 0.4F), Quiet(1, 0.5F), Figure(1, 0.6F), NoAnswer(true)}},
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
    const std::vector<Heard>& heard = GetParam().heard;
    for (size_t step = 0; step < heard.size(); ++step) {
        switch (heard[step].kind) {
            case Heard::NoAnswer:
                EXPECT_EQ(heard[step].told, outage.Noticed()) << "step " << step;
                break;
            case Heard::Answer:
                outage.Answered();
                break;
            case Heard::Figure:
                outage.Progressed(heard[step].shot, heard[step].progress, heard[step].quiet);
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Heard, OutageNoticeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvane
