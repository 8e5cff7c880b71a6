// The controller against a service that goes away and comes back, or that
// fails a login in one of several ways: what the view and the log are told
// meanwhile, and that the work goes on by itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppResultCodes.h"
#include "framework/object/ResultCodes.h"
#include "tests/app/ControllerServicesFixture.h"
#include "tests/support/TestCertificate.h"

namespace {

using corvane::test::ApplicationSettings;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeFault;
using corvane::test::FakeFaultPlace;
using corvane::test::FakeRoute;
using corvane::test::HttpFault;
using corvane::test::HttpTestServer;
using corvane::test::ServeEventsUntil;
using corvane::test::ServePostedCalls;
using corvane::test::TestCertificate;
using Corvane::ShotStatus;
using Corvane::Model::CORVANE_E_SERVICE_UNREACHABLE;

constexpr uint64_t MediaSize = 1 << 20;

size_t CountOf(const std::vector<HRESULT>& codes, HRESULT code) {
    return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
}

// The requests for the path so far.
size_t RequestsTo(const FakeCloudService& cloud, const std::string& path) {
    const std::vector<corvane::test::RecordedRequest> requests = cloud.Requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                             [&](const auto& request) { return request.path == path; }));
}

size_t ShotFeedReads(const FakeCloudService& cloud) { return RequestsTo(cloud, "/rest/shots/atom"); }

// Asks for the status monitor's first page.
HRESULT RequestFirstPage(Corvane::IAppController& controller) {
    Corvane::ShotListRequest firstPage;
    firstPage.page = 1;
    return controller.RequestShotListUpdate(firstPage);
}

// The clips come through the download manager's own clip downloader, slowly
// enough that the service can go away in the middle of one.
class OutageTest : public corvane::test::RealServicesFixture {
protected:
    OutageTest() : RealServicesFixture(false) {
        cloud_.ChangeData([](FakeCloudData& data) {
            for (auto& shot : data.shots) {
                for (auto& clip : shot.clips) {
                    if (auto* media = clip.MainMedia()) media->generatedSize = MediaSize;
                }
            }
        });
        slow_.transfer = HttpFault::Throttle;
        slow_.throttleChunk = 32 * 1024;
        slow_.delay = std::chrono::milliseconds(100);
        cloud_.SetFault({FakeRoute::File}, slow_);
    }

    // Starts the download of the first shot and waits until its bytes arrive.
    int32_t StartDownloading(ApplicationSettings settings) {
        settings.monitoringInterval = 1;  // the download manager lists the service every second
        RelayEvents();
        StartLoggedIn(settings);
        const int32_t number = FirstShotNumber();
        EXPECT_EQ(S_OK, controller_->StartShotDownload(number, true));
        EXPECT_TRUE(ServeEventsUntil([&] {
            const std::vector<int> speeds = view_.Speeds();
            return !speeds.empty() && speeds.back() > 0;
        }));
        return number;
    }

    // The service goes away now. A few seconds on, the row's figures say
    // that nothing arrives, and keep saying it while the outage lasts; the
    // user is told once; once the service answers again the shot is
    // downloaded by itself, byte for byte.
    void GoAwayAndComeBack(int32_t number) {
        cloud_.Server().StopAnswering();
        size_t quietFrom = 0;
        ASSERT_TRUE(ServeEventsUntil([&] {
            const std::vector<int> speeds = view_.Speeds();
            const std::vector<int> times = view_.RemainTimes();
            quietFrom = speeds.size();
            return !speeds.empty() && speeds.back() == 0 && times.back() == -1;
        }));
        // Several failed listings, until the user is told; a clip that
        // waits for the outage's end shows no figures meanwhile.
        ASSERT_TRUE(
            ServeEventsUntil([&] { return CountOf(view_.PopupMessages(), CORVANE_E_SERVICE_UNREACHABLE) > 0; }));
        const std::vector<int> speeds = view_.Speeds();
        const std::vector<int> times = view_.RemainTimes();
        for (size_t i = quietFrom - 1; i < speeds.size(); ++i) {
            EXPECT_EQ(0, speeds[i]) << "event " << i;
            EXPECT_EQ(-1, times[i]) << "event " << i;
        }
        EXPECT_EQ((std::vector<HRESULT>{CORVANE_E_SERVICE_UNREACHABLE}), view_.PopupMessages())
            << "one message, no other";
        EXPECT_TRUE(controller_->IsDownloadRunning()) << "the outage stops nothing";

        cloud_.Server().AnswerAgain();
        ASSERT_TRUE(ServeEventsUntil([&] {
            const auto shown = ShownStatusesOf(number);
            return !shown.empty() && shown.back() == ShotStatus::Downloaded;
        }));
        EXPECT_EQ(1u, CountOf(view_.PopupMessages(), CORVANE_E_SERVICE_UNREACHABLE)) << "told once";
        std::vector<std::string> clips;
        ASSERT_EQ(S_OK, controller_->GetShotClipFilePaths(number, clips));
        ASSERT_EQ(cloud_.Data().shots.front().clips.size(), clips.size());
        const std::string expected = HttpTestServer::GeneratedBytes(0, MediaSize);
        for (const std::string& clip : clips) EXPECT_TRUE(corvane::test::ReadFile(clip) == expected) << clip;
    }

    FakeFault slow_;
};

TEST_F(OutageTest, WhileNothingArrivesTheRowShowsNoSpeedTheUserIsToldOnceAndTheDownloadGoesOnByItself) {
    const int32_t number = StartDownloading(Processing());
    GoAwayAndComeBack(number);
}

// The service goes away after the first clip, while the next clip's file
// list is asked for: no file is under way, yet the figures follow what
// arrives, which is nothing.
TEST_F(OutageTest, BetweenTwoClipsTheRowShowsNoSpeedToo) {
    ApplicationSettings settings = Processing();
    settings.parallelDownloadClips = 1;  // one clip after the other
    const int32_t number = StartDownloading(settings);
    ASSERT_GE(cloud_.Data().shots.front().clips.size(), 2u);
    // The first clip's media arrives, so its file list has been answered;
    // the next list is held until the outage.
    FakeFault held;
    held.transfer = HttpFault::SlowHeaders;
    cloud_.SetFault({FakeRoute::FileFeed}, held);
    ASSERT_TRUE(ServeEventsUntil([&] { return cloud_.Server().StalledAnswerCount() == 1; }));
    cloud_.ClearFaults();
    GoAwayAndComeBack(number);
}

// Two outages in one run, each one box (the boxes counted, whatever codes
// they carry). The first is seen by the download manager's listing alone and
// ends with bytes arriving again, which is all that says the service answers
// before the second. The second is seen at once by that listing and by the
// status monitor's list, which the user asks for during it.
TEST_F(OutageTest, EachOutageShowsOneBoxWhicheverPathNoticesItFirst) {
    const std::string listingFailed = "Failed to get shot list from Veltro server.";
    const std::string listingAnswered = "Veltro server answers again after";
    ApplicationSettings settings = Processing();
    settings.monitoringInterval = 1;  // the download manager lists the service every second
    StartLoggedIn(settings);
    ASSERT_EQ(S_OK, controller_->StartShotDownload(FirstShotNumber(), true));
    ASSERT_TRUE(ServeEventsUntil([&] {
        const std::vector<int> speeds = view_.Speeds();
        return !speeds.empty() && speeds.back() > 0;
    }));

    cloud_.Server().StopAnswering();
    ASSERT_TRUE(ServeEventsUntil([&] { return log_->CountOf(listingFailed) >= 1; }));
    // Told once a listing has failed again with nothing served between.
    ASSERT_TRUE(ServeEventsUntil([&] { return !view_.PopupMessages().empty(); }));
    size_t quietFrom = 0;
    ASSERT_TRUE(ServeEventsUntil([&] {
        const std::vector<int> speeds = view_.Speeds();
        quietFrom = speeds.size();
        return !speeds.empty() && speeds.back() == 0;
    }));
    cloud_.Server().AnswerAgain();
    ASSERT_TRUE(ServeEventsUntil([&] {
        const std::vector<int> speeds = view_.Speeds();
        return speeds.size() > quietFrom && speeds.back() > 0 && log_->CountOf(listingAnswered) >= 1;
    })) << "bytes arrive again and the download manager lists the service again";
    ASSERT_TRUE(ServePostedCalls());
    const size_t firstOutageBoxes = view_.PopupMessages().size();

    const size_t listsEnded = view_.CountOf("SetShotListUpdateEnable");
    cloud_.Server().StopAnswering();
    ASSERT_EQ(S_OK, RequestFirstPage(*controller_));
    ASSERT_TRUE(ServeEventsUntil([&] { return log_->CountOf(listingFailed) >= 3; }))
        << "the download manager and the status monitor's list both fail";
    cloud_.Server().AnswerAgain();
    ASSERT_TRUE(ServeEventsUntil([&] {
        return view_.CountOf("SetShotListUpdateEnable") > listsEnded && log_->CountOf(listingAnswered) >= 2;
    })) << "both lists come once the service answers";
    ASSERT_TRUE(ServePostedCalls());

    EXPECT_EQ(1u, firstOutageBoxes) << "the first outage";
    EXPECT_EQ(1u, view_.PopupMessages().size() - firstOutageBoxes) << "the second outage";
}

// One page of the shot feed answers 503 from the first read on while the
// rest of the feed and the files come: the download manager's reads, every
// second with auto download on, meet a page that fails on its own, no
// outage. However fast the reads go, the page is asked for again and again
// (it was never answered), the shots of the page that answers are all
// downloaded, and no box is shown.
TEST_F(OutageTest, APageThatKeepsFailingWhileTheRestIsServedShowsNoBox) {
    cloud_.ChangeData([](FakeCloudData& data) {
        while (data.shots.size() < 8) data.AddShot(data.shots.back().uploaded.Plus(60));
        for (auto& shot : data.shots) shot.published = shot.uploaded.Plus(120);  // none still being recorded
    });
    const size_t perPage = static_cast<size_t>(cloud_.GetOptions().shotsPerPage);
    const std::vector<int32_t> order = cloud_.Data().FeedOrder();
    ASSERT_GT(order.size(), perPage) << "a second page";
    const std::vector<int32_t> firstPage(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(perPage));
    const FakeFaultPlace failing(FakeRoute::ShotFeed, 2);
    cloud_.SetFault(failing, FakeFault{503});
    cloud_.ClearFault({FakeRoute::File});  // no outage to meet in the middle of a file: at full speed
    ApplicationSettings settings = Processing();
    settings.isAutoDownloadEnabled = true;
    settings.monitoringInterval = 1;  // the download manager lists the service every second
    RelayEvents();
    StartLoggedIn(settings);
    const int asksBefore = cloud_.FaultMet(failing);  // the status monitor's list may have met it
    ASSERT_EQ(S_OK, controller_->StartDownload());
    const auto downloaded = [&](int32_t number) {
        const std::vector<ShotStatus> shown = ShownStatusesOf(number);
        return !shown.empty() && shown.back() == ShotStatus::Downloaded;
    };
    ASSERT_TRUE(ServeEventsUntil([&] {
        return cloud_.FaultMet(failing) >= asksBefore + 2 && std::all_of(firstPage.begin(), firstPage.end(), downloaded);
    })) << "the failing page asked for twice by the download's reads, and every shot of the first page downloaded; "
        << "the page was asked for " << cloud_.FaultMet(failing) - asksBefore << " times";
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_TRUE(view_.PopupMessages().empty());
}

// The file store fails while the calls answer: an outage of the files, told
// once; a file that keeps failing while the others come is none.
struct FileStoreCase {
    const char* name;
    bool everyFile;
    size_t boxes;
};

void PrintTo(const FileStoreCase& c, std::ostream* out) { *out << c.name; }

class FileStoreTest : public OutageTest, public ::testing::WithParamInterface<FileStoreCase> {};

TEST_P(FileStoreTest, TheFilesFailingAsAWholeShowOneBoxAndOneFileNone) {
    const FileStoreCase& c = GetParam();
    ApplicationSettings settings = Processing();
    settings.monitoringInterval = 1;  // the download manager lists the service every second
    settings.parallelDownloadClips = 3;
    StartLoggedIn(settings);
    const corvane::test::FakeClip clip = cloud_.Data().shots.front().clips.front();
    const FakeFaultPlace place(FakeRoute::File, 0, c.everyFile ? "" : clip.MainMedia()->name);
    cloud_.SetFault(place, FakeFault{503});
    const size_t listingsBefore = ShotFeedReads(cloud_);
    for (size_t shot = 0; shot < 2; ++shot) {
        ASSERT_EQ(S_OK, controller_->StartShotDownload(cloud_.Data().shots[shot].number, true));
    }
    ASSERT_TRUE(ServeEventsUntil([&] {
        return cloud_.FaultMet(place) >= 4 && ShotFeedReads(cloud_) >= listingsBefore + 3 &&
               view_.PopupMessages().size() >= c.boxes;
    })) << "the files fail again and again while the calls answer";
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ(std::vector<HRESULT>(c.boxes, CORVANE_E_SERVICE_UNREACHABLE), view_.PopupMessages());
}

const FileStoreCase kFileStoreCases[] = {
    {"EveryFile", true, 1},
    {"OneFile", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, FileStoreTest, ::testing::ValuesIn(kFileStoreCases),
                         [](const ::testing::TestParamInfo<FileStoreCase>& info) { return std::string(info.param.name); });

// Every path answers 503, as a service in maintenance does, while a clip
// downloads: that is an outage as well, told once; the HTTP client logs its
// first request and, with the count, the first answer after it; the clips
// ask again once the service answers something, not once a second; the
// shot is downloaded by itself once the service serves again.
TEST_F(OutageTest, AnOutageOf503AnswersIsToldOnceLoggedAtItsStartAndItsEndAndAskedNoFaster) {
    ApplicationSettings settings = Processing();
    settings.parallelDownloadClips = 1;  // one clip after the other
    const int32_t number = StartDownloading(settings);
    const size_t logFrom = log_->Lines().size();
    const size_t requestsFrom = cloud_.Requests().size();
    const size_t listingsBefore = ShotFeedReads(cloud_);
    cloud_.SetFaultOnEveryRoute(FakeFault{503});
    // Ten failed listings of the download manager, one a second, while the
    // clip under way ends and the next ones meet the outage.
    ASSERT_TRUE(ServeEventsUntil([&] { return ShotFeedReads(cloud_) >= listingsBefore + 10; }));
    ASSERT_TRUE(
        ServeEventsUntil([&] { return CountOf(view_.PopupMessages(), CORVANE_E_SERVICE_UNREACHABLE) > 0; }));
    const std::vector<corvane::test::RecordedRequest> requests = cloud_.Requests();
    const auto clipRequests = std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(requestsFrom),
                                            requests.end(), [](const corvane::test::RecordedRequest& request) {
                                                return request.path.rfind("/files/", 0) == 0 ||
                                                       request.path.rfind("/rest/clips/", 0) == 0;
                                            });
    // Nothing answers meanwhile: the clip's file list or file is asked again
    // at the retry rule's pace, a delay that doubles from a second, not at
    // each listing.
    EXPECT_LE(clipRequests, 8) << "a few in ten seconds, not one a second";
    cloud_.ClearFaults();
    cloud_.SetFault({FakeRoute::File}, slow_);
    ASSERT_TRUE(ServeEventsUntil([&] {
        const auto shown = ShownStatusesOf(number);
        return !shown.empty() && shown.back() == ShotStatus::Downloaded;
    }));
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ((std::vector<HRESULT>{CORVANE_E_SERVICE_UNREACHABLE}), view_.PopupMessages()) << "one message, no other";
    const auto linesWith = [&](const std::string& text) {
        const std::vector<std::string> lines = log_->Lines();
        return std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(logFrom), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(1, linesWith("HTTP request failed. : Status=503")) << "the outage's first request";
    EXPECT_EQ(1, linesWith("HTTP requests answered again after")) << "its end, with the count";
    EXPECT_LE(linesWith("Failed to HTTP Response"), 1) << "the first attempt of the clip, not every attempt";
}

// Two outages while nothing is to be downloaded, each seen by the download
// manager's listings alone.
class IdleOutageTest : public corvane::test::RealServicesFixture {
protected:
    IdleOutageTest() {
        cloud_.ChangeData([](FakeCloudData& data) { data.shots.clear(); });
    }
};

// Auto download on: the first outage ends with nothing but those listings
// answered again, which is what says the service answers before the second.
TEST_F(IdleOutageTest, EachOutageShowsOneBoxWhenOnlyTheListingsSeeIt) {
    const std::string listingAnswered = "Veltro server answers again after";
    ApplicationSettings settings = Processing();
    settings.monitoringInterval = 1;  // the download manager lists the service every second
    settings.isAutoDownloadEnabled = true;
    StartLoggedIn(settings);
    ASSERT_EQ(S_OK, controller_->StartDownload());
    // Logged in and listing: the outages meet the listings, not its login.
    ASSERT_TRUE(ServeEventsUntil([&] { return log_->CountOf("Finish update shot list.") >= 1; }));
    for (size_t outage = 1; outage <= 2; ++outage) {
        cloud_.Server().StopAnswering();
        EXPECT_TRUE(ServeEventsUntil(
            [&] { return CountOf(view_.PopupMessages(), CORVANE_E_SERVICE_UNREACHABLE) >= outage; }))
            << "outage " << outage;
        cloud_.Server().AnswerAgain();
        ASSERT_TRUE(ServeEventsUntil([&] { return log_->CountOf(listingAnswered) >= outage; })) << "outage " << outage;
    }
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ((std::vector<HRESULT>(2, CORVANE_E_SERVICE_UNREACHABLE)), view_.PopupMessages());
}

// Auto download off: the manager lists the service once an update period.
// The first outage meets its login; between the two the service answered the
// status monitor's list for a moment; the second outage meets that list,
// asked for again: those are two outages, each with its box.
TEST_F(IdleOutageTest, TwoOutagesWithinOneUpdatePeriodShowTwoBoxes) {
    ApplicationSettings settings = Processing();
    settings.monitoringInterval = 20;  // the answered moment is far shorter
    StartLoggedIn(settings);
    cloud_.Server().StopAnswering();
    ASSERT_EQ(S_OK, controller_->StartDownload());  // its login fails
    ASSERT_TRUE(ServeEventsUntil([&] { return !view_.PopupMessages().empty(); })) << "the first outage";

    cloud_.Server().AnswerAgain();
    const size_t listsEnded = view_.CountOf("SetShotListUpdateEnable");
    ASSERT_EQ(S_OK, RequestFirstPage(*controller_));
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.CountOf("SetShotListUpdateEnable") > listsEnded; }));
    cloud_.Server().StopAnswering();
    ASSERT_EQ(S_OK, RequestFirstPage(*controller_));

    EXPECT_TRUE(ServeEventsUntil([&] { return view_.PopupMessages().size() >= 2; })) << "the second outage";
    cloud_.Server().AnswerAgain();
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ((std::vector<HRESULT>(2, CORVANE_E_SERVICE_UNREACHABLE)), view_.PopupMessages());
}

// A request under way when an outage is told, and answered only after that,
// may have been answered before the outage began: it ends nothing, and the
// failures after it belong to the same outage, one box.
using HeldAnswerOutageTest = corvane::test::RealServicesFixture;

TEST_F(HeldAnswerOutageTest, AnAnswerToARequestSentBeforeTheBoxEndsNothing) {
    StartLoggedIn(Processing());
    // The service holds its answer to the clip list that the metadata of a shot is read from.
    FakeFault held;
    held.delay = std::chrono::seconds(5);  // the box comes long before
    held.times = 1;
    cloud_.SetFault({FakeRoute::ClipFeed}, held);
    const std::string clipFeed = "/rest/shots/" + std::to_string(FirstShotNumber()) + "/atom";
    const size_t clipFeedReads = RequestsTo(cloud_, clipFeed);
    Corvane::ShotMetadata metadata;
    std::future<HRESULT> read = std::async(std::launch::async, [&] {
        return controller_->GetShotMetadata(FirstShotNumber(), &metadata);
    });
    ASSERT_TRUE(ServeEventsUntil([&] { return RequestsTo(cloud_, clipFeed) > clipFeedReads; }));

    // Every request after it meets an outage, which the status monitor's list tells.
    cloud_.SetFaultOnEveryRoute(FakeFault{503});
    ASSERT_EQ(S_OK, RequestFirstPage(*controller_));
    ASSERT_TRUE(ServeEventsUntil([&] { return !view_.PopupMessages().empty(); }));
    ASSERT_TRUE(ServeEventsUntil([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE, read.get()) << "the clip list came, the metadata met the outage";

    // A list asked for anew: its first failure comes after the held answer,
    // and it has gone to the notice when the list asks again. A read of the
    // list before, which ends with its cancel, may come first.
    const size_t feedReads = ShotFeedReads(cloud_);
    ASSERT_EQ(S_OK, RequestFirstPage(*controller_));
    ASSERT_TRUE(ServeEventsUntil([&] { return ShotFeedReads(cloud_) >= feedReads + 3; }));
    const size_t listsEnded = view_.CountOf("SetShotListUpdateEnable");
    cloud_.ClearFaults();
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.CountOf("SetShotListUpdateEnable") > listsEnded; }));
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ((std::vector<HRESULT>{CORVANE_E_SERVICE_UNREACHABLE}), view_.PopupMessages());
}

// The service refuses the account: its password changed there, and put
// back. The controller and the download manager ask for the login again
// at a short pace here.
class AccountRefusalTest : public corvane::test::RealServicesFixture {
protected:
    static constexpr std::chrono::milliseconds First{300};

    AccountRefusalTest() {
        controller_->SetLoginPace({First, 2 * First});
        realDownloadManager_->SetLoginPace({First, 2 * First});
    }

    // The download manager reads the feed every second.
    ApplicationSettings EveryCycle() const {
        ApplicationSettings settings = Processing();
        settings.monitoringInterval = 1;
        settings.isAutoDownloadEnabled = true;
        return settings;
    }
    void Refuse() {
        cloud_.ClearFaults();
        cloud_.SetPassword("changed");
        refusedFrom_ = cloud_.Requests().size();
    }
    // Once a login has been refused, lets the account in again and waits
    // until the controller or the download manager has logged in after
    // failures. (Let in before any login was tried, the next read is simply
    // served, and no login need follow.)
    void LetIn() {
        ASSERT_TRUE(ServeEventsUntil([&] { return LoginsRefusedSince(refusedFrom_) > 0; }));
        const size_t loggedIn = log_->CountOf("Logged in to");
        cloud_.ClearFaults();
        cloud_.SetPassword(cloud_.GetOptions().password);
        ASSERT_TRUE(ServeEventsUntil([&] { return log_->CountOf("Logged in to") > loggedIn; }));
    }
    size_t LoginRequests() const { return RequestsTo(cloud_, "/rest/services"); }
    size_t LoginsRefusedSince(size_t from) const {
        const std::vector<corvane::test::RecordedRequest> requests = cloud_.Requests();
        const std::vector<corvane::test::RecordedAnswer> answers = cloud_.Server().Answers();
        size_t refused = 0;
        for (size_t i = from; i < std::min(requests.size(), answers.size()); ++i) {
            // (An answer to a challenge, not the challenge: a login is asked without the password first.)
            refused += requests[i].path == "/rest/services" && !requests[i].Header("Authorization").empty() &&
                               answers[i].status == 401
                           ? 1
                           : 0;
        }
        return refused;
    }
    size_t OtherRequests() const {
        const std::vector<corvane::test::RecordedRequest> requests = cloud_.Requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                                 [](const auto& request) { return request.path != "/rest/services"; }));
    }

private:
    size_t refusedFrom_ = 0;  // the first request after the password changed
};

// Refused from the start, and the download started twice: only the login is
// asked for, at its pace, whoever asks; one box. Once the password is back
// the shot asked for comes, without a restart.
TEST_F(AccountRefusalTest, ARefusedAccountReadsNothingAsksOnlyForItsLoginAndIsToldOnce) {
    Refuse();
    StartWith(EveryCycle());
    ASSERT_TRUE(ServeEventsUntil([&] { return !view_.PopupMessages().empty(); }));
    const int32_t number = FirstShotNumber();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        if (start > 1) {
            ASSERT_EQ(S_OK, controller_->StopDownload(UINT32_MAX));
        }
        // (The stop's reset of the status monitor's rows asks for its page once.)
        const size_t others = OtherRequests();
        const size_t logins = LoginRequests();
        ASSERT_EQ(S_OK, controller_->StartShotDownload(number, false));
        const auto from = std::chrono::steady_clock::now();
        // Six refused logins (each the challenge and its answer) of the
        // controller and the manager, who share the account's pace.
        ASSERT_TRUE(ServeEventsUntil([&] { return LoginRequests() >= logins + 12; }));
        EXPECT_GE(std::chrono::steady_clock::now() - from, 2 * First) << "at least two delays";
        EXPECT_EQ(others, OtherRequests()) << "no read, registration or download";
    }
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ(std::vector<HRESULT>{Corvane::CORVANE_E_NETWORK_SETTINGS}, view_.PopupMessages()) << "one box";

    LetIn();
    ASSERT_TRUE(ServeEventsUntil([&] {
        const auto shown = ShownStatusesOf(number);
        return !shown.empty() && shown.back() == ShotStatus::Downloaded && view_.WasCalled("SetShotListUpdateEnable");
    }));
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ(std::vector<HRESULT>{Corvane::CORVANE_E_NETWORK_SETTINGS}, view_.PopupMessages());
}

// What happens to the service, in order, and the box it is to show (0: none).
enum class Happens { Outage, Refused, LetIn, Start, StartDownload };

struct RefusalStep {
    Happens happens;
    HRESULT told;
};

struct RefusalCase {
    const char* name;
    std::vector<RefusalStep> steps;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public AccountRefusalTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal is told as it begins, whatever came before it; what needs the
// account goes on once it is let in again.
TEST_P(RefusalTest, EachRefusalIsToldAsItBegins) {
    std::vector<HRESULT> told;
    for (const RefusalStep& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(told.size()) + ", " + std::to_string(static_cast<int>(step.happens)));
        switch (step.happens) {
            case Happens::Outage:
                cloud_.SetFaultOnEveryRoute(FakeFault{503});
                break;
            case Happens::Refused:
                Refuse();
                break;
            case Happens::LetIn:
                LetIn();
                break;
            case Happens::Start:
                StartWith(EveryCycle());
                if (step.told == S_OK) {
                    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetShotListUpdateEnable"); }));
                }
                break;
            case Happens::StartDownload:
                ASSERT_EQ(S_OK, controller_->StartDownload());
                break;
        }
        if (step.told == S_OK) continue;
        told.push_back(step.told);
        ASSERT_TRUE(ServeEventsUntil([&] { return view_.PopupMessages().size() >= told.size(); }));
    }
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ(told, view_.PopupMessages());
}

constexpr HRESULT Refusal = Corvane::CORVANE_E_NETWORK_SETTINGS;

const RefusalCase kRefusalCases[] = {
    {"AfterAnOutageAtStart",
     {{Happens::Outage, S_OK}, {Happens::Start, CORVANE_E_SERVICE_UNREACHABLE}, {Happens::Refused, Refusal},
      {Happens::LetIn, S_OK}}},
    {"WhileTheDownloadRunsAfterASuccess",
     {{Happens::Start, S_OK}, {Happens::StartDownload, S_OK}, {Happens::Refused, Refusal}, {Happens::LetIn, S_OK}}},
    {"AfterARefusalThatEnded",
     {{Happens::Refused, S_OK}, {Happens::Start, Refusal}, {Happens::LetIn, S_OK}, {Happens::StartDownload, S_OK},
      {Happens::Refused, Refusal}, {Happens::LetIn, S_OK}}},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A login that fails says why, in the log and to the window: a service that
// is not there, one whose certificate is not trusted and a refused account
// each in their own words.
class LoginFailureTest : public corvane::test::ControllerFixture {
protected:
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FakeCloudService>(const TestCertificate&)> service;
        std::string password;
        std::string says;
        bool reached;  // a request came through to the service
    };
};

TEST_F(LoginFailureTest, EachFailureSaysWhatWentWrong) {
    const TestCertificate certificate;
    const Case cases[] = {
        {"gone",
         [](const TestCertificate&) {
             auto cloud = std::make_unique<FakeCloudService>();
             cloud->Server().StopAnswering();
             return cloud;
         },
         "", "Connection refused", false},
        {"untrusted certificate",
         [](const TestCertificate& own) {
             FakeCloudService::Options options;
             options.certificateFile = own.CertificateFile();
             options.keyFile = own.KeyFile();
             return std::make_unique<FakeCloudService>(options);
         },
         "", "The certificate of 127.0.0.1 is not trusted: ", false},
        {"wrong password", [](const TestCertificate&) { return std::make_unique<FakeCloudService>(); }, "wrong",
         "401 Unauthorized", true},
    };
    FileWebService();
    for (const Case& c : cases) {
        const std::unique_ptr<FakeCloudService> cloud = c.service(certificate);
        ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(*cloud, c.password))) << c.name;
        EXPECT_TRUE(FAILED(controller_->Login(false))) << c.name;
        const std::string failure = controller_->LastLoginFailure();
        EXPECT_NE(std::string::npos, failure.find(c.says)) << c.name << ": " << failure;
        EXPECT_TRUE(log_->Holds(c.says)) << c.name;
        EXPECT_EQ(c.reached, !cloud->Requests().empty()) << c.name << ": nothing accepted silently";
    }
    // And a login that succeeds says nothing more.
    const FakeCloudService working;
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(working)));
    EXPECT_EQ(S_OK, controller_->Login(false));
    EXPECT_EQ("", controller_->LastLoginFailure());
}

// A start whose login cannot succeed tells the user once, with the cause
// that the window shows after its message (LastLoginFailure); a refused
// account is told as such, not as an outage. A login that succeeds later
// leaves no cause behind for the messages that follow.
struct StartCase {
    const char* name;
    bool ownCertificate;   // the service speaks HTTPS with a certificate nobody trusts
    std::string password;  // empty: the service's own
    int status;            // above 0: the service answers every request with it
    HRESULT told;
    std::string cause;
    bool reached;  // the login requests come through to the service
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartLoginTest : public corvane::test::ControllerFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartLoginTest, TellsOnceWhyTheLoginFailsAndForgetsItOnceALoginSucceeds) {
    const StartCase& c = GetParam();
    const TestCertificate certificate;
    FakeCloudService::Options options;
    if (c.ownCertificate) {
        options.certificateFile = certificate.CertificateFile();
        options.keyFile = certificate.KeyFile();
    }
    FakeCloudService cloud(options);
    if (c.status > 0) cloud.SetFaultOnEveryRoute(FakeFault{c.status});
    ConnectTo(cloud, c.password);
    ASSERT_EQ(S_OK, controller_->SetApplicationSettings(Downloads(program_.File("downloads"))));
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    ASSERT_TRUE(ServeEventsUntil([&] { return !view_.PopupMessages().empty(); }));
    const std::string cause = controller_->LastLoginFailure();
    EXPECT_NE(std::string::npos, cause.find(c.cause)) << cause;
    if (c.reached) {
        // Tried again, quietly.
        ASSERT_TRUE(ServeEventsUntil([&] { return cloud.Requests().size() >= 2; }));
    }

    const FakeCloudService working;
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(working)));
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetShotListUpdateEnable"); }));
    EXPECT_EQ("", controller_->LastLoginFailure()) << "no old cause for later messages";
    ASSERT_TRUE(ServePostedCalls());
    EXPECT_EQ(std::vector<HRESULT>{c.told}, view_.PopupMessages());
}

const StartCase kStartCases[] = {
    {"UntrustedCertificate", true, "", 0, CORVANE_E_SERVICE_UNREACHABLE, "The certificate of 127.0.0.1 is not trusted: ",
     false},
    {"RefusedPassword", false, "wrong", 0, Corvane::CORVANE_E_NETWORK_SETTINGS, "401 Unauthorized", true},
    // A gateway whose service does not answer in time: an outage like 503.
    {"GatewayTimeout", false, "", 504, CORVANE_E_SERVICE_UNREACHABLE, "504", true},
};

INSTANTIATE_TEST_SUITE_P(Logins, StartLoginTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
