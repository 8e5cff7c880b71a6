#include "framework/net/OutageTelling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "framework/net/SendKindRecord.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::net {
namespace {

// A client's record of its sends as the HTTP client keeps it: numbered as
// they start, noted by kind as they end.
class Record final : public Implements<IHttpAnswerRecord> {
public:
    void Send(SendKind kind, const std::string& resource, int32_t status) {
        const uint64_t number = ++lastSend_;
        kinds_.Note(kind, number, lastSend_, SendKindRecord::OutcomeOf(status, status == 0),
                    [&] { return resource; });
    }

    uint64_t GetLastSendNumber() override { return lastSend_; }
    uint64_t GetLastAnsweredSendNumber() override { return 0; }
    HRESULT GetKindAnswers(int32_t kind, KindAnswers* out) override {
        *out = kinds_.Read(static_cast<SendKind>(kind), lastSend_);
        return S_OK;
    }

private:
    SendKindRecord kinds_;
    uint64_t lastSend_ = 0;
};

// A send of a kind for a resource, ended with a status (0: no answer), and
// whether the watch's look after it tells an outage.
struct Sent {
    SendKind kind;
    const char* resource;
    int32_t status;
    bool told = false;
};

Sent Call(const char* resource, int32_t status, bool told = false) { return {SendKind::Call, resource, status, told}; }
Sent File(const char* resource, int32_t status, bool told = false) {
    return {SendKind::Transfer, resource, status, told};
}

struct Case {
    const char* name;
    std::vector<Sent> sends;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"EachKindsOutageIsToldOnceAsItBegins",
     {Call("page 1", 503), Call("page 2", 0), Call("page 3", 500, true), Call("page 1", 503), Call("page 4", 503),
      File("file 1", 0), File("file 2", 503), File("file 3", 502, true), File("file 1", 0)}},
    {"OnePageFailingWhileTheOthersAreServedIsNoOutage",
     {Call("page 2", 503), Call("page 1", 200), Call("page 2", 503), Call("page 3", 200), Call("page 2", 0),
      Call("page 4", 404), Call("page 2", 500)}},
    {"TheFileStoreDownWhileTheCallsAnswer",
     {Call("page 1", 200), File("file 1", 503), Call("list 1", 200), File("file 2", 503), Call("list 2", 200),
      File("file 3", 503, true), Call("page 1", 200), File("file 1", 503)}},
    {"ASecondOutageAfterTheKindWasServedIsToldAgain",
     {Call("page 1", 0), Call("page 2", 0), Call("page 3", 0, true), Call("page 1", 200), Call("page 1", 503),
      Call("page 4", 503), Call("page 5", 503, true)}},
    {"ARefusedAccountIsNoOutage",
     {Call("login", 401), Call("page 1", 401), Call("page 2", 401), Call("page 3", 407), Call("page 4", 401)}},
};

class KindOutageWatchTest : public ::testing::TestWithParam<Case> {};

TEST_P(KindOutageWatchTest, TellsWhatTheRecordSaysHasBegun) {
    const ComPtr<Record> record = MakeObject<Record>();
    KindOutageWatch watch;
    const std::vector<Sent>& sends = GetParam().sends;
    for (size_t step = 0; step < sends.size(); ++step) {
        record->Send(sends[step].kind, sends[step].resource, sends[step].status);
        EXPECT_EQ(sends[step].told, watch.Look(record.Get())) << "step " << step;
    }
    EXPECT_FALSE(KindOutageWatch().Look(nullptr)) << "no record, no outage";
}

INSTANTIATE_TEST_SUITE_P(Sends, KindOutageWatchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenna::net
