// The troubles of a service as a client's record of answers decides them
// (RouteRecord with its TroubleLedger), as the callers that tell the user
// see them (TroubleWatch, ClaimOutageMet): each outage and each refusal once.

#include "framework/net/TroubleTelling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "framework/net/RouteRecord.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::net {
namespace {

// A client's record of its sends, as the HTTP client keeps it: numbered as
// they start, noted by route as they end.
class Record final : public Implements<IHttpAnswerRecord> {
public:
    uint64_t Start() { return ++lastSend_; }
    void End(uint64_t number, const std::string& route, const std::string& resource, int32_t status) {
        const SendKind kind = route == "files" ? SendKind::Transfer : SendKind::Call;
        const std::function<std::string()> name = [&] { return resource; };
        routes_.Note({route, kind, number, lastSend_, name}, RouteRecord::OutcomeOf(status, status == 0));
    }

    uint64_t GetLastSendNumber() override { return lastSend_; }
    uint64_t GetLastAnsweredSendNumber() override { return 0; }
    HRESULT GetRouteAnswers(const char* route, RouteAnswers* out) override {
        *out = routes_.Read(route, lastSend_);
        return S_OK;
    }
    HRESULT NoteOutage(const char* route, uint64_t since, uint64_t* number) override {
        *number = routes_.NoteOutage(route, since, lastSend_);
        return S_OK;
    }
    HRESULT GetTroubles(TroubleState* out) override {
        *out = routes_.Troubles();
        return S_OK;
    }
    bool ClaimTelling(int32_t trouble, uint64_t number) override {
        return routes_.ClaimTelling(static_cast<Trouble>(trouble), number);
    }

private:
    RouteRecord routes_;
    uint64_t lastSend_ = 0;
};

// One step of a row: a send of a route for a resource that starts and ends
// at once (or, with a tag, starts now and ends at a later step with that
// tag); or a caller that met an outage of the route with what began at the
// send of a tag. After it, what the watcher is to tell: 'O' an outage, 'R' a
// refusal, 'B' both, '-' nothing; or '.': the watcher does not look then.
struct Step {
    enum Kind { Send, Begin, End, Met } kind;
    const char* route;
    const char* resource;
    int32_t status;
    char told;
    const char* tag;
};

Step Page(const char* resource, int32_t status, char told = '-') { return {Step::Send, "pages", resource, status, told, ""}; }
Step File(const char* resource, int32_t status, char told = '-') { return {Step::Send, "files", resource, status, told, ""}; }
Step List(const char* resource, int32_t status, char told = '-') {
    return {Step::Send, "file lists", resource, status, told, ""};
}
Step Begin(const char* tag, const char* route, const char* resource) { return {Step::Begin, route, resource, 0, '-', tag}; }
Step End(const char* tag, int32_t status, char told = '-') { return {Step::End, "", "", status, told, tag}; }
Step Met(const char* route, const char* sinceTag, char told) { return {Step::Met, route, "", 0, told, sinceTag}; }

struct Case {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"EachRoutesOutageIsToldOnceAsItBegins",
     {Page("page 1", 503), Page("page 2", 0), Page("page 3", 500, 'O'), Page("page 1", 503), Page("page 4", 503),
      Page("page 1", 200), File("file 1", 0), File("file 2", 503), File("file 3", 502, 'O'), File("file 1", 0)}},
    {"EverythingDownIsOneOutage",
     {Page("page 1", 503), Page("page 2", 503), Page("page 3", 503, 'O'), List("list 1", 503), List("list 2", 0),
      List("list 3", 503), File("file 1", 503), File("file 2", 503), File("file 3", 503)}},
    // The files come all along while every call fails: one outage, which
    // the calls' answer ends; a route that fails as a whole meanwhile is part of it.
    {"FilesServedWhileTheCallsFailEndNothing",
     {Page("page 1", 503), Page("page 2", 503), Page("page 3", 503, 'O'), File("file 1", 200), List("list 1", 503),
      File("file 2", 200), List("list 2", 503), List("list 3", 503), File("file 3", 200), Page("page 4", 503),
      Page("page 1", 200), List("list 1", 200), Page("page 5", 503), Page("page 6", 503), Page("page 7", 503, 'O')}},
    // Few of each route under way: the service fails as a whole once three
    // resources began failing with nothing of it served between; one that
    // was failing before (a bad page) is not one of them.
    {"TheWholeServiceDownWithFewOfEachRouteIsAnOutage",
     {Page("page 9", 503), Page("page 1", 200), Page("page 9", 503), List("list 1", 503), File("file 1", 0),
      Page("page 9", 503), File("file 2", 503, 'O'), Page("page 2", 503), List("list 1", 503), Page("page 1", 200),
      List("list 2", 503), Page("page 3", 0), Page("page 4", 503, 'O')}},
    // Calls and files failed in it: a file served ends it as a call would,
    // and the service failing as a whole again later is another outage.
    {"TheWholeServiceDownEndsWithAFileServed",
     {Page("page 1", 503), List("list 1", 503), File("file 1", 503, 'O'), File("file 2", 200), Page("page 2", 503),
      List("list 2", 503), File("file 3", 503, 'O')}},
    // The calls alone fail after an outage of everything that a file ended:
    // a file served does not end that one, and the calls failing on are it.
    // The file lists fail for good while the pages answer: told once,
    // however many lists fail after each page; told again only once a list
    // was served and three fail afresh.
    {"ARouteThatStaysDownWhileOthersAnswerIsToldOnce",
     {List("list 1", 503), List("list 2", 503), List("list 3", 503, 'O'), Page("page 1", 200), List("list 4", 503),
      List("list 5", 503), List("list 6", 503), Page("page 1", 200), List("list 7", 503), List("list 1", 503),
      List("list 8", 503), List("list 9", 200), List("list 4", 503), List("list 10", 503), List("list 11", 503),
      List("list 12", 503, 'O')}},
    // The pages down, told; a call of another route served ends the
    // outage, not the pages': a caller that meets them still down tells
    // nothing new.
    {"ACallerMeetingARouteStillDownAfterItsOutageEndedTellsNothingNew",
     {Page("page 1", 503), Page("page 2", 503), Page("page 3", 503, 'O'), List("list 1", 200),
      Begin("read", "pages", "page 4"), End("read", 503), Met("pages", "read", '-')}},
    {"AnOutageOfTheCallsAfterOneOfEverythingIsNotEndedByAFile",
     {Page("page 1", 503), List("list 1", 503), File("file 1", 503, 'O'), File("file 2", 200), Page("page 2", 503),
      Page("page 3", 503, 'O'), Page("page 4", 503), File("file 3", 200), Page("page 5", 503), Page("page 6", 503),
      Page("page 7", 503)}},
    {"TwoRoutesFailingWhileAThirdIsServedIsNoOutage",
     {Page("page 1", 503), List("list 1", 503), File("file 1", 200), File("file 2", 503), Page("page 2", 500),
      List("list 1", 503), File("file 3", 200), List("list 2", 0)}},
    {"OnePageFailingWhileTheOthersAreServedIsNoOutage",
     {Page("page 2", 503), Page("page 1", 200), Page("page 2", 503), Page("page 3", 200), Page("page 2", 0),
      Page("page 4", 404), Page("page 2", 500)}},
    // The pages are served all along: the clips' file lists fail as a route of their own.
    {"EveryFileListFailingWhileThePagesAnswerIsAnOutageOfItsOwn",
     {Page("page 1", 200), List("list 1", 503), Page("page 1", 200), List("list 2", 503), Page("page 1", 200),
      List("list 3", 503, 'O'), Page("page 1", 200), List("list 1", 503), List("list 4", 503), Page("page 1", 200)}},
    {"TheFileStoreDownWhileTheCallsAnswerIsToldOnce",
     {Page("page 1", 200), File("file 1", 503), List("list 1", 200), File("file 2", 503), List("list 2", 200),
      File("file 3", 503, 'O'), Page("page 1", 200), File("file 1", 503), File("file 4", 503), File("file 5", 503)}},
    // A file whose answer was on its way as the file store went down, and
    // comes among the failures, tells nothing of now.
    {"AFileOnItsWayAsTheFileStoreWentDownDoesNotHideIt",
     {Begin("slow", "files", "file 9"), File("file 1", 503), Page("page 1", 200), File("file 2", 503),
      End("slow", 200), Page("page 1", 200), File("file 3", 503, 'O'), File("file 4", 503)}},
    {"ASecondOutageAfterTheRouteWasServedIsToldAgain",
     {Page("page 1", 0), Page("page 2", 0), Page("page 3", 0, 'O'), Page("page 1", 200), Page("page 1", 503),
      Page("page 4", 503), Page("page 5", 503, 'O')}},
    // No file came since the calls' outage was told (nothing was left to
    // download): the file store going down later is another outage.
    {"TheFileStoreDownAfterAnOutageOfTheCallsEndedIsToldAgain",
     {Page("page 1", 503), Page("page 2", 503), Page("page 3", 503, 'O'), Page("page 1", 200), Page("page 1", 200),
      File("file 1", 503), File("file 2", 503), File("file 3", 503, 'O')}},
    // Files asked for during an outage of everything, whose answers come as
    // the pages answer again, are that outage still.
    {"FailuresOfSendsStartedBeforeTheEndAreTheOutageThatEnded",
     {Page("page 1", 0), Page("page 2", 0), Page("page 3", 0, 'O'), Begin("a", "files", "file 1"),
      Begin("b", "files", "file 2"), Begin("c", "files", "file 3"), Page("page 1", 200), End("a", 503),
      End("b", 503), End("c", 503), File("file 1", 503), File("file 4", 503)}},
    // The outage began as the last send started then: an answer to that
    // very send (it may have been served before the outage) ends nothing;
    // the files failing meanwhile are that outage still. A send started
    // after it ends it.
    {"OnlyASendStartedAfterTheOutageBeganEndsIt",
     {Page("page 1", 503), Page("page 2", 503), Begin("third", "pages", "page 3"), Begin("last", "pages", "page 9"),
      End("third", 503, 'O'), End("last", 200), File("file 1", 503), File("file 2", 503), File("file 3", 503),
      Page("page 7", 200), Page("page 10", 503), Page("page 11", 503), Page("page 12", 503, 'O')}},
    // A listing that no page answered tells an outage the record cannot see
    // (an idle feed of one page); one that began before the service answered
    // again, and failed after, is the outage that ended.
    {"AnOutageMetByACallerIsToldOnce",
     {Begin("listing", "pages", "page 1"), End("listing", 503), Met("pages", "listing", 'O'),
      Begin("again", "pages", "page 1"), End("again", 503), Met("pages", "again", '-'), Page("page 1", 200),
      Met("pages", "again", '-'), Begin("later", "pages", "page 1"), End("later", 0), Met("pages", "later", 'O')}},
    {"ARefusalIsToldOnceUntilACallIsServed",
     {Page("page 1", 401, 'R'), Page("page 2", 401), File("file 1", 200), Page("page 1", 407), Page("login", 200),
      Page("page 1", 401, 'R')}},
    // Neither hides the other.
    {"ARefusalAndAnOutageAreToldApart",
     {Page("page 1", 0), Page("page 2", 0), Page("page 3", 0, 'O'), Page("login", 401, 'R'), Page("page 4", 0),
      Page("login", 401), Page("login", 200), Page("page 1", 401, 'R'), Page("page 1", 200), Page("page 5", 0),
      Page("page 6", 0), Page("page 7", 0, 'O')}},
    // Both begin between two looks: both are told at the next.
    {"AnOutageAndARefusalFoundAtOneLookAreBothTold",
     {Page("page 1", 0, '.'), Page("page 2", 0, '.'), Page("page 3", 0, '.'), Page("login", 401, 'B'),
      Page("page 4", 0), Page("login", 401)}},
};

class TroubleTellingTest : public ::testing::TestWithParam<Case> {};

TEST_P(TroubleTellingTest, TellsEachTroubleOnceAsItBegins) {
    const ComPtr<Record> record = MakeObject<Record>();
    TroubleWatch watch;
    std::map<std::string, std::pair<uint64_t, Step>> begun;  // by tag
    const std::vector<Step>& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        bool claimedByCaller = false;
        switch (step.kind) {
            case Step::Send:
                record->End(record->Start(), step.route, step.resource, step.status);
                break;
            case Step::Begin:
                begun[step.tag] = {record->Start(), step};
                break;
            case Step::End: {
                const auto& [number, start] = begun.at(step.tag);
                record->End(number, start.route, start.resource, step.status);
                break;
            }
            case Step::Met:
                claimedByCaller = ClaimOutageMet(record.Get(), step.route, begun.at(step.tag).first);
                break;
        }
        if (step.told == '.') continue;
        const TroubleWatch::Tellings tellings = watch.Look(record.Get());
        const bool outage = tellings.outage || claimedByCaller;
        const char told = outage && tellings.refusal ? 'B' : outage ? 'O' : (tellings.refusal ? 'R' : '-');
        EXPECT_EQ(step.told, told) << "step " << i;
        EXPECT_FALSE(tellings.outage && claimedByCaller) << "told twice at step " << i;
    }
    EXPECT_FALSE(TroubleWatch().Look(nullptr).outage) << "no record, no outage";
}

INSTANTIATE_TEST_SUITE_P(Sends, TroubleTellingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Every caller that shares the record claims the same trouble: one tells it.
TEST(TroubleClaimTest, OneOfTheCallersTellsEachTrouble) {
    const ComPtr<Record> record = MakeObject<Record>();
    TroubleWatch manager;
    TroubleWatch other;
    const uint64_t listing = record->Start();
    record->End(listing, "pages", "page 1", 503);
    EXPECT_TRUE(ClaimOutageMet(record.Get(), "pages", listing));
    EXPECT_FALSE(manager.Look(record.Get()).outage);
    EXPECT_FALSE(other.Look(record.Get()).outage);
    EXPECT_FALSE(ClaimOutageMet(record.Get(), "login", record->GetLastSendNumber()));
    record->End(record->Start(), "pages", "page 1", 401);
    EXPECT_TRUE(other.Look(record.Get()).refusal);
    EXPECT_FALSE(manager.Look(record.Get()).refusal);
    EXPECT_FALSE(ClaimRefusalMet(record.Get()));
}

}  // namespace
}  // namespace quenna::net
