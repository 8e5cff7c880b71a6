// Which failed sends the HTTP client's log tells, against sends noted out of
// the order they started in, as answers of sends under way at once come.

#include "framework/net/SendFailureLog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quenna::net {
namespace {

enum class Ended { NoAnswer, Answered };

struct Noted {
    uint64_t number;    // the send's, numbered as it started
    uint64_t lastSend;  // the last send started when it ended
    Ended ended;
    std::string resource;
};

struct SequenceCase {
    const char* name;
    std::vector<Noted> notes;
    int outagesBegun;  // lines at an outage's first send
    int outagesEnded;  // lines at the answer that ends one
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class SendFailureLogSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SendFailureLogSequence, TellsEachOutageAtItsStartAndItsEnd) {
    SendFailureLog log;
    int begun = 0;
    int ended = 0;
    for (const Noted& noted : GetParam().notes) {
        SendFailureLog::Send send;
        send.number = noted.number;
        send.outage = noted.ended == Ended::NoAnswer;
        send.answered = noted.ended == Ended::Answered;
        send.failed = send.outage;
        const SendFailureLog::Lines lines = log.Note(send, noted.lastSend, [&] { return noted.resource; });
        begun += lines.outageBegins ? 1 : 0;
        ended += lines.outageEnded > 0 ? 1 : 0;
    }
    EXPECT_EQ(GetParam().outagesBegun, begun);
    EXPECT_EQ(GetParam().outagesEnded, ended);
}

const SequenceCase kSequenceCases[] = {
    {"AnOutageEndsAtTheFirstAnswerToASendAfterIt",
     {{1, 2, Ended::NoAnswer, "/a"}, {2, 3, Ended::NoAnswer, "/b"}, {3, 3, Ended::Answered, "/c"}},
     1,
     1},
    // Sends 3 and 4 were under way at once as the service came back: 4 is
    // answered first, then 3 fails, having been sent in the outage.
    {"ASendOnItsWayAsTheOutageEndedBeginsNoOtherOne",
     {{1, 2, Ended::NoAnswer, "/a"},
      {2, 4, Ended::NoAnswer, "/b"},
      {4, 4, Ended::Answered, "/d"},
      {3, 5, Ended::NoAnswer, "/c"},
      {5, 5, Ended::Answered, "/e"}},
     1,
     1},
    {"AnOutageSentAfterTheLastEndedIsAnotherOne",
     {{1, 1, Ended::NoAnswer, "/a"},
      {2, 2, Ended::Answered, "/b"},
      {3, 3, Ended::NoAnswer, "/c"},
      {4, 4, Ended::Answered, "/d"}},
     2,
     2},
};

INSTANTIATE_TEST_SUITE_P(Sequences, SendFailureLogSequence, ::testing::ValuesIn(kSequenceCases),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenna::net
