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
// without a usable answer or a refused account (and whether it is the one
// to tell), a request sent, the send of a number served as a call or a
// transfer, or a call or a transfer sent and served.
struct Heard {
    enum Kind { NoAnswer, Refused, Sent, CallServed, TransferServed } kind;
    bool told = false;
    uint64_t send = 0;  // the send a served one answers; 0: a new one
};

Heard NoAnswer(bool told) { return {Heard::NoAnswer, told}; }
Heard Refused(bool told) { return {Heard::Refused, told}; }
Heard Sent() { return {Heard::Sent}; }
Heard CallServed(uint64_t send = 0) { return {Heard::CallServed, false, send}; }
Heard TransferServed(uint64_t send = 0) { return {Heard::TransferServed, false, send}; }

struct Case {
    const char* name;
    std::vector<Heard> heard;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"AnOutageIsToldOnce", {NoAnswer(true), NoAnswer(false), NoAnswer(false)}},
    // Whichever service sent it: every request goes into the record.
    {"ACallServedSinceTheNoticeEndsIt", {NoAnswer(true), CallServed(), NoAnswer(true), NoAnswer(false)}},
    // A transfer counts as served as soon as its data begins.
    {"ATransferServedSinceTheNoticeEndsIt", {NoAnswer(true), TransferServed(), NoAnswer(true)}},
    {"ServedBeforeTheNoticeEndsNothing", {CallServed(), TransferServed(), NoAnswer(true), NoAnswer(false)}},
    // It may have been served before the outage, and be counted only now.
    {"ASendStartedBeforeTheNoticeEndsNothing",
     {Sent(), NoAnswer(true), Sent(), CallServed(1), NoAnswer(false), TransferServed(2), NoAnswer(true)}},
    {"ARefusalIsToldOnceUntilACallIsServed",
     {Refused(true), Refused(false), TransferServed(), Refused(false), CallServed(), Refused(true)}},
    // Neither hides the other: a refusal after an outage is told, and an outage after a refusal.
    {"ARefusalAndAnOutageAreToldApart",
     {NoAnswer(true), Refused(true), NoAnswer(false), Refused(false), CallServed(), Refused(true), NoAnswer(true)}},
};

class OutageNoticeTest : public ::testing::TestWithParam<Case> {};

TEST_P(OutageNoticeTest, TellsEachTroubleOnceUntilTheServiceServes) {
    OutageNotice notice;
    ServiceAnswers record;
    const auto served = [&](uint64_t& highest, uint64_t send) {
        if (send == 0) send = ++record.lastSend;
        highest = std::max(highest, send);
    };
    const std::vector<Heard>& heard = GetParam().heard;
    for (size_t step = 0; step < heard.size(); ++step) {
        switch (heard[step].kind) {
            case Heard::NoAnswer:
                EXPECT_EQ(heard[step].told, notice.Noticed(record)) << "step " << step;
                break;
            case Heard::Refused:
                EXPECT_EQ(heard[step].told, notice.Refused(record)) << "step " << step;
                break;
            case Heard::Sent:
                ++record.lastSend;
                break;
            case Heard::CallServed:
                served(record.callsServed, heard[step].send);
                break;
            case Heard::TransferServed:
                served(record.transfersServed, heard[step].send);
                break;
        }
    }
}

// The errors the services report, as the window shows them: the outage and
// the refused login once each until the service answers (a refusal in the
// middle of an outage is shown all the same), any other error each time.
TEST(OutageNoticeErrors, EachErrorShowsABoxAndAnOutageOrARefusalOnlyOnce) {
    using Model::CORVANE_E_LOGIN_FAILED;
    using Model::CORVANE_E_SERVICE_UNREACHABLE;
    OutageNotice outage;
    ServiceAnswers record{1, 1};
    EXPECT_TRUE(outage.Tells(CORVANE_E_SERVICE_UNREACHABLE, record));
    EXPECT_FALSE(outage.Tells(CORVANE_E_SERVICE_UNREACHABLE, record));
    EXPECT_TRUE(outage.Tells(CORVANE_E_LOGIN_FAILED, record));
    EXPECT_FALSE(outage.Tells(CORVANE_E_LOGIN_FAILED, record));
    EXPECT_TRUE(outage.Tells(Model::CORVANE_E_MEMORY_LOW, record));
    EXPECT_TRUE(outage.Tells(Model::CORVANE_E_MEMORY_LOW, record));
    record = {3, 3};  // a call answered since
    EXPECT_TRUE(outage.Tells(CORVANE_E_SERVICE_UNREACHABLE, record));
    EXPECT_TRUE(outage.Tells(CORVANE_E_LOGIN_FAILED, record));
}

INSTANTIATE_TEST_SUITE_P(Heard, OutageNoticeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvane
