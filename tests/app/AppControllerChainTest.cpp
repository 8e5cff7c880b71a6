/*
 * Drives shots through download, combine and transcode by calls on controller_ and checks what
 * view_ was told on the way. RelayEvents comes before the start, so that relay_ has what the
 * managers sent, and ExpectEveryEventShown compares that with the view. ServeEventsUntil serves
 * events on the test's own thread, which plays the GUI thread, until a condition holds; nothing
 * arrives in the view while that thread is blocked elsewhere. script_ holds clips back, ffmpeg_
 * sets how a run behaves, and cloud_ supplies the shots and the faults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppResultCodes.h"
#include "model/ModelResultCodes.h"
#include "tests/app/ControllerServicesFixture.h"

namespace {

namespace fs = std::filesystem;
using corvane::test::ApplicationSettings;
using corvane::test::IProxyDownloadShotData;
using corvane::test::NetworkSettings;
using corvane::test::TranscodeStatus;
using quenna::ComPtr;
using Corvane::ShotMetadataUpdateInfo;
using Corvane::ShotStatus;
using Corvane::Model::Service::ServiceState;
using corvane::test::FakeRun;
using corvane::test::ServeEventsUntil;
using corvane::test::Watchdog;
using StoredStatus = Corvane::Model::Repository::ShotStatus;
using Statuses = std::vector<ShotStatus>;

// The statuses without the repeats of one in a row (two events may show alike).
Statuses Steps(const Statuses& statuses) {
    // Only neighbours are merged: Requested, Downloading, Downloading, Downloaded gives three
    // steps, while a return to an earlier status stays visible as a step of its own.
    Statuses steps;
    for (const ShotStatus status : statuses) {
        if (steps.empty() || steps.back() != status) steps.push_back(status);
    }
    return steps;
}

// The statuses as numbers, for a failure's message.
std::string Text(const Statuses& statuses) {
    std::string text;
    for (const ShotStatus status : statuses) text += std::to_string(static_cast<int>(status)) + " ";
    return text;
}

// Whether every status of part is in whole, in the same order.
bool ContainsInOrder(const Statuses& whole, const Statuses& part) {
    // Other statuses may stand between the matches: with whole 1 2 3, the part 1 3 is found and 3
    // 1 is not. An empty part is always found.
    auto at = whole.begin();
    for (const ShotStatus status : part) {
        at = std::find(at, whole.end(), status);
        if (at == whole.end()) return false;
        // Moves past the match, so a status that part holds twice must be in whole twice.
        ++at;
    }
    return true;
}

// Base of the tests here. standInClips goes on to the fixture and decides where clips come from;
// the tests that hold clips back through script_ use the default, true.
class ShotRoadTest : public corvane::test::RealServicesFixture {
protected:
    explicit ShotRoadTest(bool standInClips = true) : RealServicesFixture(standInClips) {}

    ApplicationSettings AutoProcessing() const {
        ApplicationSettings settings = Processing();
        settings.isAutoCombine = true;
        settings.isAutoTranscode = true;
        return settings;
    }

    // Every event of the managers has reached the view, in the order sent
    // (shotId -1: only the download's).
    void ExpectEveryEventShown(int32_t shotNumber, int64_t shotId) {
        const auto shownInOrder = [](const Statuses& shown, const Statuses& sent) {
            return shown.size() >= sent.size() && ContainsInOrder(shown, sent);
        };
        // The relay's lists are read again on each pass, so events sent during the wait must reach
        // the view too. The speeds must match the progress events in number exactly: one too many
        // fails like one missing.
        EXPECT_TRUE(ServeEventsUntil([&] {
            return shownInOrder(ShownStatusesOf(shotNumber), relay_.DownloadStatusesOf(shotNumber)) &&
                   view_.Speeds().size() == relay_.ProgressEvents();
        }));
        // A negative id means the shot has no combine or transcode to compare.
        if (shotId < 0) return;
        // The combine's and the transcode's events interleave; each keep their order.
        EXPECT_TRUE(ServeEventsUntil([&] {
            const Statuses shown = ShownDownloadedStatusesOf(shotId);
            const Statuses combines = relay_.CombineStatusesOf(shotId);
            const Statuses transcodes = relay_.TranscodeStatusesOf(shotId);
            // The sum of both sizes is needed: the two order checks run separately and could
            // otherwise count one shown status for both lists.
            return shown.size() >= combines.size() + transcodes.size() && ContainsInOrder(shown, combines) &&
                   ContainsInOrder(shown, transcodes);
        }));
    }
};

// The clips come through the download manager's own clip downloader.
class WholeShotRoadTest : public ShotRoadTest {
protected:
    WholeShotRoadTest() : ShotRoadTest(false) {}
};

TEST_F(WholeShotRoadTest, AShotAskedForIsDownloadedCombinedAndTranscodedAndTheViewHearsEachStepInOrder) {
    RelayEvents();
    StartLoggedIn(AutoProcessing());
    const int32_t number = FirstShotNumber();

    ASSERT_EQ(S_OK, controller_->StartShotDownload(number, true));
    // Waits for the last step of the chain; only then are the complete lists of statuses compared
    // below.
    ASSERT_TRUE(ServeEventsUntil([&] {
        const auto changes = view_.DownloadedStatusChanges();
        return !changes.empty() && changes.back().status == ShotStatus::Transcoded;
    }));
    // The view tells of the download by shot number and of the later steps by shot id, so the id
    // is looked up for the second half.
    const int64_t shotId = ShotIdOf(number);
    ASSERT_GT(shotId, 0);

    EXPECT_EQ((Statuses{ShotStatus::Requested, ShotStatus::Downloading, ShotStatus::Downloaded}),
              Steps(ShownStatusesOf(number)));
    // Exactly one, so a shot added to the downloaded list twice fails as well.
    ASSERT_EQ(1u, view_.AddedDownloadedShots().size()) << Text(relay_.DownloadStatusesOf(number));
    EXPECT_EQ(shotId, view_.AddedDownloadedShots()[0].shotID);
    EXPECT_EQ(number, view_.AddedDownloadedShots()[0].shotNum);
    // The downloaded shot has its own run of statuses, which starts at Requested again after the
    // download's run has ended.
    EXPECT_EQ((Statuses{ShotStatus::Requested, ShotStatus::Combining, ShotStatus::Combined,
                        ShotStatus::TranscodeRequested, ShotStatus::Transcoding, ShotStatus::Transcoded}),
              Steps(ShownDownloadedStatusesOf(shotId)));
    const auto last = view_.DownloadedStatusChanges().back();
    EXPECT_TRUE(last.combined) << "the combined file is there";
    EXPECT_TRUE(last.transcoded) << "the transcoded file is there";
    ExpectEveryEventShown(number, shotId);

    // The view heard it all on the GUI thread, between the calls the main loop makes itself.
    const auto calls = view_.Calls();
    // Read together with calls: entry i of both lists belongs to the same call.
    const auto threads = view_.CallThreads();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "SetShotStatus" || calls[i] == "SetDownloadedShotStatus" || calls[i] == "AddDownloadedShot") {
            EXPECT_EQ(std::this_thread::get_id(), threads[i]) << calls[i];
        }
    }
    ComPtr<IProxyDownloadShotData> stored;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(shotId, stored.Put()));
    // Combine and transcode are stored in separate fields, so the status stays at Combined
    // although the transcode has ended too.
    EXPECT_EQ(StoredStatus::Combined, stored->GetStatus());
    EXPECT_EQ(TranscodeStatus::Transcoded, stored->GetTranscodeStatus());
    EXPECT_EQ(2, stored->GetTranscodeType()) << "MP4";
    EXPECT_TRUE(fs::exists(fs::path(downloads_) / stored->GetAssetPath() / stored->GetFileName()));
    std::vector<std::string> clips;
    // The clips must outlive the combine and the transcode: as many paths as the cloud's shot has
    // clips, each naming a file that is not empty.
    ASSERT_EQ(S_OK, controller_->GetShotClipFilePaths(number, clips));
    EXPECT_EQ(cloud_.Data().shots.front().clips.size(), clips.size());
    for (const std::string& clip : clips) EXPECT_GT(fs::file_size(clip), 0u) << clip;
}

TEST_F(ShotRoadTest, EachServiceStopsFromTheGuiThreadWhileItsEventsAreOnTheWay) {
    RelayEvents();
    ApplicationSettings settings = Processing();
    settings.isAutoTranscode = true;  // straight from the clips
    StartLoggedIn(settings);
    const int32_t number = FirstShotNumber();

    // The download: its clips wait, so the manager reports progress every pass.
    script_.Hold(true);
    ASSERT_EQ(S_OK, controller_->StartShotDownload(number, true));
    // Three reports show that progress events are flowing when the stop comes.
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.Speeds().size() >= 3; }));
    {
        Watchdog watchdog("StopDownload");
        // Blocks the very thread that serves the events, with no time limit. A manager that waited
        // for its event to be handled before it stopped would hang here, so the Watchdog is set
        // around this call alone.
        EXPECT_EQ(S_OK, controller_->StopDownload(UINT32_MAX));
    }
    EXPECT_EQ(ServiceState::Stopped, realDownloadManager_->GetState());
    // Events sent while the stop blocked this thread are served only now; they must still arrive,
    // and in order.
    ExpectEveryEventShown(number, -1);

    // The transcode and the combine: ffmpeg waits until it is stopped, which
    // the manager reports while it stops.
    ffmpeg_.Set(FakeRun{"", 0, "0", true, 188, program_.File("never")});
    script_.Hold(false);
    ASSERT_EQ(S_OK, controller_->StartShotDownload(number, false));
    // Searches the whole list instead of its end, since further statuses may follow before the
    // check runs. The id is looked up on each pass because the shot may not have one yet.
    const auto shown = [&](ShotStatus status) {
        const Statuses statuses = ShownDownloadedStatusesOf(ShotIdOf(number));
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    };
    ASSERT_TRUE(ServeEventsUntil([&] { return shown(ShotStatus::Transcoding); }));
    const int64_t shotId = ShotIdOf(number);
    {
        Watchdog watchdog("StopTranscodeManager");
        EXPECT_EQ(S_OK, controller_->StopTranscodeManager(UINT32_MAX));
    }
    EXPECT_EQ(ServiceState::Stopped, transcodeManager_->GetState());
    ExpectEveryEventShown(number, shotId);

    // Only isAutoTranscode was switched on above, so the combine is asked for by hand; it meets
    // the same waiting ffmpeg.
    ASSERT_EQ(S_OK, controller_->CombineShot(shotId, true));  // the Combine button
    ASSERT_TRUE(ServeEventsUntil([&] { return shown(ShotStatus::Combining); }));
    {
        Watchdog watchdog("StopCombineManager");
        EXPECT_EQ(S_OK, controller_->StopCombineManager(UINT32_MAX));
    }
    EXPECT_EQ(ServiceState::Stopped, combineManager_->GetState());
    ExpectEveryEventShown(number, shotId);
}

TEST_F(ShotRoadTest, TheGuiThreadEditsMetadataAndReadsPathsWhileADownloadRuns) {
    RelayEvents();
    ApplicationSettings settings = Processing();  // the download alone
    StartLoggedIn(settings);
    const int32_t number = FirstShotNumber();
    script_.Hold(true);
    ASSERT_EQ(S_OK, controller_->StartShotDownload(number, true));
    // The edits begin only when the shot has an id, that is, while its download is already under
    // way.
    ASSERT_TRUE(ServeEventsUntil([&] { return ShotIdOf(number) > 0; }));

    ShotMetadataUpdateInfo update;
    update.userClipName = "edited";
    update.sceneNum = 1;
    int edits = 0;
    const auto downloaded = [&] {
        const Statuses shown = ShownStatusesOf(number);
        return !shown.empty() && shown.back() == ShotStatus::Downloaded;
    };
    // With the clips held the download cannot end before the pass that finds edits at 3 and lets
    // them go. That pass still makes its own edit, so the loop makes at least four.
    while (!downloaded()) {
        // The clips go on once the GUI thread has made some edits amid the progress reports.
        if (edits == 3) script_.Hold(false);
        {
            Watchdog watchdog("SetShotMetadata");
            // A new take number each time, so no edit repeats the one before.
            update.takeNum = ++edits;
            EXPECT_EQ(S_OK, controller_->SetShotMetadata(number, update));
        }
        {
            Watchdog watchdog("reading the shot's paths");
            std::vector<std::string> clips;
            std::string folder;
            // Any success code will do, since the clips may not all be there yet.
            EXPECT_TRUE(SUCCEEDED(controller_->GetShotClipFilePaths(number, clips)));
            EXPECT_TRUE(SUCCEEDED(controller_->GetShotDirectoryPath(number, folder)));
        }
        // Edit n waits until n speeds were shown in all, which spreads the edits over the progress
        // reports. The end of the download also ends the wait, as no further report may come then.
        ASSERT_TRUE(ServeEventsUntil([&] { return downloaded() || view_.Speeds().size() >= size_t(edits); }));
        ASSERT_LT(edits, 1000) << "the download never ended";
    }
    EXPECT_GE(edits, 3);
    EXPECT_EQ((Statuses{ShotStatus::Requested, ShotStatus::Downloading, ShotStatus::Downloaded}),
              Steps(ShownStatusesOf(number)));
    ExpectEveryEventShown(number, -1);
    // One update in the view for each edit: none lost and none told twice.
    EXPECT_EQ(static_cast<size_t>(edits), view_.MetadataUpdates().size());
}

TEST_F(WholeShotRoadTest, AFileTheServiceRefusesEndsOnlyItsShotInErrorWithoutAPopupOrAStop) {
    const std::vector<corvane::test::FakeShot> shots = cloud_.Data().shots;
    // The refused shot is the second, so at least one shot is asked for before it and one after
    // it.
    ASSERT_GE(shots.size(), 3u);
    const corvane::test::FakeShot& refused = shots[1];
    corvane::test::FakeFault gone;
    gone.status = 404;
    // Only the last clip's main file gets the 404; the shot's other clips are served as usual, so
    // the error comes from a single file.
    cloud_.SetFault(corvane::test::FakeFaultPlace(corvane::test::FakeRoute::File, 0,
                                                  refused.clips.back().MainMedia()->name),
                    gone);
    ApplicationSettings settings = Processing();
    // One clip at a time, so a refusal that blocked the queue would keep the shots behind it from
    // finishing.
    settings.parallelDownloadClips = 1;
    StartLoggedIn(settings);

    for (const corvane::test::FakeShot& shot : shots) ASSERT_EQ(S_OK, controller_->StartShotDownload(shot.number, false));
    const auto last = [&](int32_t number, ShotStatus status) {
        const Statuses shown = ShownStatusesOf(number);
        return !shown.empty() && shown.back() == status;
    };
    ASSERT_TRUE(ServeEventsUntil([&] {
        bool others = true;
        for (const corvane::test::FakeShot& shot : shots) {
            if (shot.number != refused.number) others = others && last(shot.number, ShotStatus::Downloaded);
        }
        // One fewer than the shots: the refused one must not appear among the downloaded shots.
        return others && last(refused.number, ShotStatus::Error) &&
               view_.AddedDownloadedShots().size() == shots.size() - 1;
    })) << Text(ShownStatusesOf(refused.number));

    EXPECT_TRUE(view_.PopupMessages().empty()) << "a refusal is no network failure";
    EXPECT_TRUE(controller_->IsDownloadRunning()) << "nothing stopped the download";
    EXPECT_EQ(ServiceState::Running, realDownloadManager_->GetState());
}

TEST_F(ShotRoadTest, AShotListThatCannotBeReadSaysTheServiceIsOutOfReachNotThatADownloadPaused) {
    corvane::test::FakeFault unavailable;
    unavailable.status = 503;
    // Set before the start, so that the first reading of the shot list already meets it.
    cloud_.SetFault(corvane::test::FakeFaultPlace(corvane::test::FakeRoute::ShotFeed), unavailable);
    StartWith(Processing());
    ASSERT_TRUE(ServeEventsUntil([&] { return !view_.PopupMessages().empty(); }));
    // Cleared once the popup is there, so that the list can be read again; the call waited for
    // next shows that the view goes on after the outage.
    cloud_.ClearFaults();
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetShotListUpdateEnable"); }));

    EXPECT_FALSE(controller_->IsDownloadRunning());
    // A service that answers 503 is out of reach: an outage, told as one, not
    // a network failure's code (0xA005xxxx), whose message tells of a paused download.
    for (const HRESULT popup : view_.PopupMessages()) {
        EXPECT_EQ(Corvane::Model::CORVANE_E_SERVICE_UNREACHABLE, popup);
    }
}

}  // namespace
