// The traffic reporter against the fake cloud service: a new report does not
// wait for a sender that pauses before its next attempt, failed attempts are
// logged once for their run, and the reports still waiting at Stop are sent
// within its bound or counted as not sent.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "model/Service/TrafficReporter.h"
#include "tests/model/Service/CloudServiceTestSupport.h"

namespace {

using Corvane::Model::Service::TrafficReporter;
using Corvane::Model::Service::TrafficReportPacing;
using corvane::test::CloudWorkplace;
using corvane::test::Eventually;
using corvane::test::FakeFault;
using corvane::test::FakeRoute;
using corvane::test::FakeOutageScope;
using corvane::test::HttpFault;
using namespace std::chrono_literals;

class TrafficReportTest : public ::testing::Test, protected CloudWorkplace {
protected:
    // The report of a downloaded clip whose media file is named resource.
    TrafficReporter::Report ReportOf(const std::string& resource) {
        const std::string path = root.File(resource);
        corvane::test::WriteFile(path, "media");
        return {quenna::ComPtr<Corvane::SDK::IWebService>(webService.Get()), path, resource};
    }

    // The reports of resource the fake has taken. (A request answered with a
    // fault is not among them; Qt may send a request twice on the wire, so
    // the fake's requests are no count of the attempts.)
    size_t Reported(const std::string& resource) const {
        size_t count = 0;
        for (const auto& fields : fake.TrafficReports()) {
            for (const auto& [name, value] : fields) count += name == "resourcename" && value == resource ? 1 : 0;
        }
        return count;
    }

    size_t LoggedCount(const std::string& part) {
        size_t count = 0;
        for (const std::string& message : log.Messages()) count += message.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    // The next report is answered with status.
    static FakeFault Answered(int status) {
        FakeFault fault;
        fault.status = status;
        fault.times = 1;
        return fault;
    }
};

// One sender pauses after a failed attempt (here until Stop) while the other
// is idle: a new report goes out with the idle one at once. The idle sender
// has begun to wait again after the pausing one, so that a wake-up that
// reached the pausing sender instead would leave the report waiting.
TEST_F(TrafficReportTest, AReportDoesNotWaitForASenderInItsRetryPause) {
    TrafficReportPacing pacing;
    pacing.retryDelay = std::chrono::minutes(10);
    TrafficReporter reporter(log.Manager(), 2, pacing);

    // The first report fails at once: its sender pauses before the next attempt.
    fake.SetFault({FakeRoute::TrafficReport}, Answered(500));
    reporter.Send(ReportOf("PAUSED.MP4"));
    ASSERT_TRUE(log.Logged("Filed to send traffic report."));
    // The next one is refused for good: its sender waits for work again.
    fake.SetFault({FakeRoute::TrafficReport}, Answered(403));
    reporter.Send(ReportOf("REFUSED.MP4"));
    ASSERT_TRUE(log.Logged("403"));

    reporter.Send(ReportOf("NEXT.MP4"));
    EXPECT_TRUE(Eventually([&] { return Reported("NEXT.MP4") == 1; }));
    EXPECT_EQ(0u, Reported("PAUSED.MP4")) << "its sender is still in its pause";
}

// A service that fails every attempt for a while (an outage fails every
// report's attempts alike): the log says so once, and once more when a
// report goes through again, however many attempts failed meanwhile.
TEST_F(TrafficReportTest, FailedAttemptsInARowAreLoggedOnceAndOnceWhenAReportIsSentAgain) {
    TrafficReportPacing pacing;
    pacing.retryDelay = 10ms;
    TrafficReporter reporter(log.Manager(), 1, pacing);
    FakeFault unavailable = Answered(503);
    unavailable.times = 5;  // attempts of both reports, taking turns
    fake.SetFault({FakeRoute::TrafficReport}, unavailable);

    reporter.Send(ReportOf("FIRST.MP4"));
    reporter.Send(ReportOf("SECOND.MP4"));
    ASSERT_TRUE(Eventually([&] { return Reported("SECOND.MP4") == 1; }));
    EXPECT_TRUE(Eventually([&] { return LoggedCount("Traffic report sent after") == 1; }));
    EXPECT_EQ(1u, LoggedCount("Filed to send traffic report."));
}

// The reports still waiting when Stop comes get one attempt each, begun
// within the stop bound; those it leaves, and a report whose retries Stop
// cut short, are counted in the log.
TEST_F(TrafficReportTest, ReportsWaitingAtStopAreSentWithinTheStopBound) {
    struct Case {
        const char* name;
        std::chrono::milliseconds stopBound;
        bool sent;
        const char* logged;
    };
    const Case cases[] = {
        {"within the bound", 10s, true, "Traffic reports not sent at stop. : Count=1"},
        {"bound passed", 0ms, false, "Traffic reports not sent at stop. : Count=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string second = std::string(c.name) + " SECOND.MP4";
        const std::string third = std::string(c.name) + " THIRD.MP4";
        TrafficReportPacing pacing;
        pacing.stopBound = c.stopBound;
        TrafficReporter reporter(log.Manager(), 1, pacing);
        // The one sender waits for the answer to its first report until the
        // test lets it fail (Stop then ends its retries); the others wait their turn.
        FakeFault held;
        held.transfer = HttpFault::SlowHeaders;
        held.times = 1;
        fake.SetFault({FakeRoute::TrafficReport}, held);
        reporter.Send(ReportOf("FIRST.MP4"));
        ASSERT_TRUE(Eventually([&] { return fake.Server().StalledAnswerCount() == 1; }));
        reporter.Send(ReportOf(second));
        reporter.Send(ReportOf(third));

        const std::string stopBegins = "Sending traffic reports before stop. : Count=2";
        const size_t stopsBefore = LoggedCount(stopBegins);
        std::thread stopping([&] { reporter.Stop(); });
        EXPECT_TRUE(Eventually([&] { return LoggedCount(stopBegins) == stopsBefore + 1; }));
        fake.Server().DropStalledConnections();
        stopping.join();

        EXPECT_EQ(c.sent ? 1u : 0u, Reported(second));
        EXPECT_EQ(c.sent ? 1u : 0u, Reported(third));
        EXPECT_EQ(1u, LoggedCount(c.logged));
    }
}

// The service does not take the reports for longer than the old three
// attempts lasted: they wait, asked again at the retry rule's pace while the
// service gives no usable answer, held while it refuses the account, and
// each is taken once when the service takes them again.
TEST_F(TrafficReportTest, ReportsWaitThroughAnOutageOrARefusedAccountUntilTheServiceTakesThem) {
    struct Case {
        const char* name;
        bool refused;  // the account, else no usable answer
    };
    for (const Case& c : {Case{"no usable answer", false}, Case{"the account refused", true}}) {
        SCOPED_TRACE(c.name);
        TrafficReportPacing pacing;
        pacing.retryDelay = 50ms;
        pacing.longestDelay = 200ms;
        TrafficReporter reporter(log.Manager(), 2, pacing);
        const size_t before = RequestsOf("/rest/trafficreport");
        if (c.refused) {
            fake.SetPassword("changed");
        } else {
            fake.BeginOutage(FakeFault{503}, corvane::test::FakeOutageScope::Calls);
        }
        const std::string prefix = std::string(c.refused ? "REFUSED " : "OUTAGE ");
        for (const char* name : {"A.MP4", "B.MP4", "C.MP4"}) reporter.Send(ReportOf(prefix + name));
        if (c.refused) {
            ASSERT_TRUE(Eventually([&] { return RequestsOf("/rest/trafficreport") > before; }));
            std::this_thread::sleep_for(1s);
            EXPECT_LE(RequestsOf("/rest/trafficreport") - before, 2u * 3u) << "held, not asked again and again";
            fake.SetPassword(fake.GetOptions().password);
            // A call let in ends the refusal, as the program's login does.
            ASSERT_EQ(S_OK, webService->Login(nullptr));
        } else {
            // Long past the three attempts of old, at the rule's pace.
            ASSERT_TRUE(Eventually([&] { return fake.OutageMet() >= 12; }));
            fake.EndOutage();
        }
        for (const char* name : {"A.MP4", "B.MP4", "C.MP4"}) {
            EXPECT_TRUE(Eventually([&] { return Reported(prefix + name) == 1; })) << name;
        }
        reporter.Stop();
        EXPECT_EQ(0u, LoggedCount("not sent at stop")) << "none left";
    }
}

}  // namespace
