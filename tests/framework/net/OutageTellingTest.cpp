#include "framework/net/OutageTelling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quenna::net {
namespace {

// One thing a loop that asks in passes meets: the start of a pass, a send of
// its own without a usable answer (and whether it is the one to tell), a
// usable answer of its own, another caller's send started, another caller's
// send started and answered, and the answer to the send started before.
enum class Step { Pass, NoAnswer, Told, OwnAnswer, OtherSent, OtherAnswered, OtherSentAnswered };

struct Case {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

using S = Step;
const Case kCases[] = {
    {"FailuresPassAfterPassAreOneOutageWhateverTheOthersGet",
     {S::Pass, S::Told, S::OtherAnswered, S::Pass, S::NoAnswer, S::OtherAnswered, S::Pass, S::NoAnswer}},
    {"FailuresInOnePassAreOneOutage", {S::Pass, S::Told, S::OtherAnswered, S::NoAnswer}},
    // The loop asks seldom: the others' answers in between say the service came back.
    {"AfterAPassWithoutAFailureTheOthersAnswersEndIt",
     {S::Pass, S::Told, S::Pass, S::OtherAnswered, S::Pass, S::Told, S::Pass, S::Pass, S::NoAnswer}},
    {"AfterAPassWithoutAFailureNoAnswerEndsNothing", {S::Pass, S::Told, S::Pass, S::Pass, S::NoAnswer}},
    // Sent before the loop's last failure, it may have been answered before that failure.
    {"AnAnswerToASendStartedBeforeTheLastFailureEndsNothing",
     {S::Pass, S::Told, S::OtherSent, S::Pass, S::NoAnswer, S::OtherSentAnswered, S::Pass, S::Pass, S::NoAnswer}},
    {"AnAnswerOfItsOwnEndsIt", {S::Pass, S::Told, S::Pass, S::OwnAnswer, S::Pass, S::Told}},
};

class PacedOutageTellingTest : public ::testing::TestWithParam<Case> {};

TEST_P(PacedOutageTellingTest, TellsEachOutageOnce) {
    PacedOutageTelling telling;
    ServiceAnswers record;
    uint64_t otherSend = 0;
    const std::vector<Step>& steps = GetParam().steps;
    for (size_t index = 0; index < steps.size(); ++index) {
        switch (steps[index]) {
            case Step::Pass:
                telling.BeginPass();
                break;
            case Step::NoAnswer:
            case Step::Told:
                ++record.lastSend;
                EXPECT_EQ(steps[index] == Step::Told, telling.Failed(record)) << "step " << index;
                break;
            case Step::OwnAnswer:
                record.lastAnswered = ++record.lastSend;
                telling.End();
                break;
            case Step::OtherSent:
                otherSend = ++record.lastSend;
                break;
            case Step::OtherAnswered:
                record.lastAnswered = ++record.lastSend;
                break;
            case Step::OtherSentAnswered:
                record.lastAnswered = std::max(record.lastAnswered, otherSend);
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, PacedOutageTellingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenna::net
