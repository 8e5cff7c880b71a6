// The update monitor against the fake cloud service: what it reports as the
// newest shot's update time moves, and how it treats times at other offsets,
// an empty list and a failing service.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IVeltroWebServiceSetter.h"
#include "model/Service/ProxyUpdateMonitor.h"
#include "tests/model/Service/CloudServiceTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using corvane::test::Eventually;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeShot;
using corvane::test::FakeTime;
using quenna::ComPtr;
using Lines = std::vector<std::string>;

constexpr const char* ShotFeed = "/rest/shots/atom";

class ShotListUpdates final : public IProxyUpdateMonitorEventListener {
public:
    void OnShotListUpdated(int32_t shotNumber, bool published) override {
        happenings_.Add(std::to_string(shotNumber) + (published ? " published" : ""));
    }
    Lines List() const { return happenings_.List(); }

private:
    corvane::test::Happenings happenings_;
};

// A shot that becomes the newest; the line its report reads.
std::string AddNewest(FakeCloudData& data, const FakeTime& uploaded, bool published) {
    FakeShot& shot = data.AddShot(uploaded);
    shot.published = published ? std::optional<FakeTime>(uploaded.Plus(60)) : std::nullopt;
    return std::to_string(shot.number) + (published ? " published" : "");
}

// The instant of the newest shot, at another offset.
FakeTime NewestPlus(const FakeCloudData& data, int64_t seconds, int32_t offsetMinutes) {
    return {data.shots.back().uploaded.utcSeconds + seconds, offsetMinutes};
}

class UpdateMonitorTest : public ::testing::Test, protected corvane::test::CloudWorkplace {
protected:
    explicit UpdateMonitorTest(const FakeCloudService::Options& options = {}) : CloudWorkplace(options) {
        EXPECT_EQ(S_OK,
                  CorvaneModel_CreateInstance(CLSID_ProxyUpdateMonitor, IProxyUpdateMonitor::Iid, monitor_.PutVoid()));
    }
    ~UpdateMonitorTest() override { monitor_->Stop(-1); }

    // Interval 0: the monitor asks again as soon as each answer is in.
    void Start() {
        ASSERT_TRUE(HandLog(monitor_.Get()));
        ASSERT_EQ(S_OK, monitor_->SetEventListener(&updates_));
        ASSERT_EQ(S_OK, monitor_->SetSettings({fake.BaseUrl(), 0}));
        ComPtr<IVeltroWebServiceSetter> setter;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(monitor_.Get(), setter.Put()));
        ASSERT_EQ(S_OK, setter->SetWebService(webService.Get()));
        ASSERT_EQ(S_OK, monitor_->Start());
    }

    // Waits until an answer the service gave after now has been acted on:
    // the poll after the one that asked after now has reached the service.
    void AwaitAnswerAfterNow() {
        fake.ClearRequests();
        ASSERT_TRUE(Eventually([&] { return RequestsOf(ShotFeed) >= 2; }));
    }

    ShotListUpdates updates_;
    ComPtr<IProxyUpdateMonitor> monitor_;
};

TEST_F(UpdateMonitorTest, OnlyALaterUpdateInstantOfTheNewestShotIsReportedOnce) {
    struct Step {
        const char* name;
        // Changes the service; the report expected, if any.
        std::function<std::string(FakeCloudData&)> change;
    };
    const Step steps[] = {
        {"the first answer is the baseline", [](FakeCloudData&) { return ""; }},
        {"unchanged", [](FakeCloudData&) { return ""; }},
        {"a newer shot", [](FakeCloudData& data) { return AddNewest(data, NewestPlus(data, 60, 540), false); }},
        {"the same newest shot again", [](FakeCloudData&) { return ""; }},
        {"older: the newest shot was removed",
         [](FakeCloudData& data) {
             data.shots.pop_back();
             return "";
         }},
        {"back to a newer one", [](FakeCloudData& data) { return AddNewest(data, NewestPlus(data, 120, 540), true); }},
        // Still news for the refresh button, but of no shot that a row could show.
        {"a newer shot titled 0",
         [](FakeCloudData& data) {
             AddNewest(data, NewestPlus(data, 60, 540), false);
             data.shots.back().title = "0";
             return "-1";
         }},
        // 9 hours earlier on the clock than the shot before, an hour later in fact.
        {"later in UTC at an offset of 0",
         [](FakeCloudData& data) { return AddNewest(data, NewestPlus(data, 3600, 0), false); }},
        {"a negative offset", [](FakeCloudData& data) { return AddNewest(data, NewestPlus(data, 60, -300), true); }},
        {"the widest offset",
         [](FakeCloudData& data) { return AddNewest(data, NewestPlus(data, 60, 14 * 60), false); }},
        // Its local time ends 15 hours later than the instant, too far for any zone.
        {"beyond 14 hours: no time",
         [](FakeCloudData& data) {
             AddNewest(data, NewestPlus(data, 60, 15 * 60), false);
             return "";
         }},
        {"after a time that was none, the next is a baseline again",
         [](FakeCloudData& data) {
             AddNewest(data, NewestPlus(data, 60, 0), false);
             return "";
         }},
    };
    Start();
    // Its own web service was handed in: it does not log in itself.
    EXPECT_EQ(0U, RequestsOf("/rest/services"));
    Lines expected;
    for (const Step& step : steps) {
        std::string report;
        fake.ChangeData([&](FakeCloudData& data) { report = step.change(data); });
        if (!report.empty()) expected.push_back(report);
        AwaitAnswerAfterNow();
        EXPECT_EQ(expected, updates_.List()) << step.name;
    }
}

TEST_F(UpdateMonitorTest, TheNewestByUploadTimeIsAskedForAndTheBaselineOutlivesAStop) {
    Start();
    AwaitAnswerAfterNow();
    const std::vector<std::pair<std::string, std::string>> expectedQuery = {
        {"page", "1"}, {"item", "uploaded"}, {"order", "desc"}};
    const std::vector<corvane::test::RecordedRequest> requests = fake.Requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& item : expectedQuery) {
        const auto query = corvane::test::HttpTestServer::QueryItems(requests.back().target);
        EXPECT_NE(query.end(), std::find(query.begin(), query.end(), item))
            << item.first << " in " << requests.back().target;
    }
    ASSERT_EQ(S_OK, monitor_->Stop(-1));

    // Newer while stopped: the first answer of the next run is only the baseline.
    fake.ChangeData([](FakeCloudData& data) { AddNewest(data, NewestPlus(data, 60, 540), false); });
    ASSERT_EQ(S_OK, monitor_->Start());
    AwaitAnswerAfterNow();
    EXPECT_EQ(Lines{}, updates_.List());
}

// However many polls in a row fail, the log holds the first and the end;
// the good polls after it log nothing, and the next streak is logged alike.
TEST_F(UpdateMonitorTest, AnEmptyListOrAFailingServiceIsLoggedOnceAStreakAndKeepsTheBaseline) {
    const auto linesWith = [&](const std::string& text) {
        const Lines messages = log.Messages();
        return std::count_if(messages.begin(), messages.end(),
                             [&](const std::string& message) { return message.find(text) != std::string::npos; });
    };
    const std::string started = "Failed to get lastest shot update time.";
    const std::string ended = "Got latest shot update time after ";
    Start();
    AwaitAnswerAfterNow();
    FakeCloudData kept(FakeCloudData::Options{});
    fake.ChangeData([&](FakeCloudData& data) {
        kept = data;
        data.shots.clear();
    });
    EXPECT_TRUE(log.Logged("[0x00000001] " + started));
    AwaitAnswerAfterNow();

    fake.SetFault(corvane::test::FakeFaultPlace(corvane::test::FakeRoute::ShotFeed), {500});
    AwaitAnswerAfterNow();
    AwaitAnswerAfterNow();
    fake.ClearFaults();

    // The same newest shot as before the gap: nothing new.
    fake.ChangeData([&](FakeCloudData& data) { data = kept; });
    AwaitAnswerAfterNow();
    AwaitAnswerAfterNow();
    EXPECT_EQ(1, linesWith(started)) << "one line for every poll of the streak";
    EXPECT_EQ(1, linesWith(ended)) << "and one for its end, none for the good polls after it";
    EXPECT_EQ(Lines{}, updates_.List());
    std::string report;
    fake.ChangeData([&](FakeCloudData& data) { report = AddNewest(data, NewestPlus(data, 60, 540), false); });
    AwaitAnswerAfterNow();
    EXPECT_EQ(Lines{report}, updates_.List());

    // A second streak, after the first ended.
    fake.SetFault(corvane::test::FakeFaultPlace(corvane::test::FakeRoute::ShotFeed), {500});
    AwaitAnswerAfterNow();
    fake.ClearFaults();
    AwaitAnswerAfterNow();
    EXPECT_EQ(2, linesWith(started));
    EXPECT_EQ(2, linesWith(ended));
    EXPECT_EQ(Lines{report}, updates_.List()) << "the baseline outlives the streak";
}

TEST(UpdateTimes, AreValidWithin14HoursOfUtcAndComparedAsInstants) {
    struct TimeCase {
        const char* name;
        ShotUpdateTime time;
        bool valid;
    };
    const TimeCase validity[] = {
        {"UTC", {2024, 5, 10, 10, 0, 0, 0}, true},
        {"east", {2024, 5, 10, 10, 0, 0, 14 * 60}, true},
        {"west", {2024, 5, 10, 10, 0, 0, -14 * 60}, true},
        {"too far east", {2024, 5, 10, 10, 0, 0, 14 * 60 + 1}, false},
        {"too far west", {2024, 5, 10, 10, 0, 0, -14 * 60 - 1}, false},
        {"no date", {}, false},
        {"month 13", {2024, 13, 10, 10, 0, 0, 0}, false},
        {"second 60", {2024, 5, 10, 10, 0, 60, 0}, false},
    };
    for (const TimeCase& c : validity) EXPECT_EQ(c.valid, IsValidUpdateTime(c.time)) << c.name;

    struct OrderCase {
        const char* name;
        ShotUpdateTime a;
        ShotUpdateTime b;
        int order;
    };
    const OrderCase orders[] = {
        {"the same instant at two offsets", {2024, 5, 10, 9, 0, 0, 540}, {2024, 5, 10, 0, 0, 0, 0}, 0},
        {"earlier on the clock, later in fact", {2024, 5, 10, 1, 0, 0, 0}, {2024, 5, 10, 9, 0, 0, 540}, 1},
        {"later on the clock, earlier in fact", {2024, 5, 10, 9, 0, 0, 540}, {2024, 5, 10, 1, 0, 0, 0}, -1},
        {"across a day west of UTC", {2024, 5, 9, 23, 0, 0, -300}, {2024, 5, 10, 3, 0, 0, 0}, 1},
        {"across a year", {2023, 12, 31, 23, 59, 59, 0}, {2024, 1, 1, 0, 0, 0, 0}, -1},
    };
    for (const OrderCase& c : orders) EXPECT_EQ(c.order, CompareUpdateTimes(c.a, c.b)) << c.name;
}

}  // namespace
