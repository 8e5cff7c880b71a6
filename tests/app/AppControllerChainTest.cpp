#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppResultCodes.h"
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
    Statuses steps;
    for (const ShotStatus status : statuses) {
        if (steps.empty() || steps.back() != status) steps.push_back(status);
    }
    return steps;
}

// Whether every status of part is in whole, in the same order.
bool ContainsInOrder(const Statuses& whole, const Statuses& part) {
    auto at = whole.begin();
    for (const ShotStatus status : part) {
        at = std::find(at, whole.end(), status);
        if (at == whole.end()) return false;
        ++at;
    }
    return true;
}

class ShotRoadTest : public corvane::test::RealServicesFixture {
protected:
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
        EXPECT_TRUE(ServeEventsUntil([&] {
            return shownInOrder(ShownStatusesOf(shotNumber), relay_.DownloadStatusesOf(shotNumber)) &&
                   view_.Speeds().size() == relay_.ProgressEvents();
        }));
        if (shotId < 0) return;
        // The combine's and the transcode's events interleave; each keep their order.
        EXPECT_TRUE(ServeEventsUntil([&] {
            const Statuses shown = ShownDownloadedStatusesOf(shotId);
            const Statuses combines = relay_.CombineStatusesOf(shotId);
            const Statuses transcodes = relay_.TranscodeStatusesOf(shotId);
            return shown.size() >= combines.size() + transcodes.size() && ContainsInOrder(shown, combines) &&
                   ContainsInOrder(shown, transcodes);
        }));
    }
};

TEST_F(ShotRoadTest, AShotAskedForIsDownloadedCombinedAndTranscodedAndTheViewHearsEachStepInOrder) {
    RelayEvents();
    StartLoggedIn(AutoProcessing());
    const int32_t number = FirstShotNumber();

    ASSERT_EQ(S_OK, controller_->StartShotDownload(number, true));
    ASSERT_TRUE(ServeEventsUntil([&] {
        const auto changes = view_.DownloadedStatusChanges();
        return !changes.empty() && std::get<1>(changes.back()) == ShotStatus::Transcoded;
    }));
    const int64_t shotId = ShotIdOf(number);
    ASSERT_GT(shotId, 0);

    EXPECT_EQ((Statuses{ShotStatus::Requested, ShotStatus::Downloading, ShotStatus::Downloaded}),
              Steps(ShownStatusesOf(number)));
    ASSERT_EQ(1u, view_.AddedDownloadedShots().size());
    EXPECT_EQ(shotId, view_.AddedDownloadedShots()[0].shotID);
    EXPECT_EQ(number, view_.AddedDownloadedShots()[0].shotNum);
    EXPECT_EQ((Statuses{ShotStatus::Requested, ShotStatus::Combining, ShotStatus::Combined,
                        ShotStatus::TranscodeRequested, ShotStatus::Transcoding, ShotStatus::Transcoded}),
              Steps(ShownDownloadedStatusesOf(shotId)));
    const auto last = view_.DownloadedStatusChanges().back();
    EXPECT_TRUE(std::get<2>(last)) << "the combined file is there";
    EXPECT_TRUE(std::get<3>(last)) << "the transcoded file is there";
    ExpectEveryEventShown(number, shotId);

    // The view heard it all on the GUI thread, between the calls the main loop makes itself.
    const auto calls = view_.Calls();
    const auto threads = view_.CallThreads();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "SetShotStatus" || calls[i] == "SetDownloadedShotStatus" || calls[i] == "AddDownloadedShot") {
            EXPECT_EQ(std::this_thread::get_id(), threads[i]) << calls[i];
        }
    }
    ComPtr<IProxyDownloadShotData> stored;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(shotId, stored.Put()));
    EXPECT_EQ(StoredStatus::Combined, stored->GetStatus());
    EXPECT_EQ(TranscodeStatus::Transcoded, stored->GetTranscodeStatus());
    EXPECT_EQ(2, stored->GetTranscodeType()) << "MP4";
    EXPECT_TRUE(fs::exists(fs::path(downloads_) / stored->GetAssetPath() / stored->GetFileName()));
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
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.Speeds().size() >= 3; }));
    {
        Watchdog watchdog("StopDownload");
        EXPECT_EQ(S_OK, controller_->StopDownload(UINT32_MAX));
    }
    EXPECT_EQ(ServiceState::Stopped, realDownloadManager_->GetState());
    ExpectEveryEventShown(number, -1);

    // The transcode and the combine: ffmpeg waits until it is stopped, which
    // the manager reports while it stops.
    ffmpeg_.Set(FakeRun{"", 0, "0", true, 188, program_.File("never")});
    script_.Hold(false);
    ASSERT_EQ(S_OK, controller_->StartShotDownload(number, false));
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

    ShotMetadataUpdateInfo update;
    update.userClipName = "edited";
    update.sceneNum = 1;
    int edits = 0;
    const auto downloaded = [&] {
        const Statuses shown = ShownStatusesOf(number);
        return !shown.empty() && shown.back() == ShotStatus::Downloaded;
    };
    while (!downloaded()) {
        // The clips go on once the GUI thread has made some edits amid the progress reports.
        if (edits == 3) script_.Hold(false);
        {
            Watchdog watchdog("SetShotMetadata");
            update.takeNum = ++edits;
            EXPECT_EQ(S_OK, controller_->SetShotMetadata(number, update));
        }
        {
            Watchdog watchdog("reading the shot's paths");
            std::vector<std::string> clips;
            std::string folder;
            controller_->GetShotClipFilePaths(number, clips);
            controller_->GetShotDirectoryPath(number, folder);
        }
        ASSERT_TRUE(ServeEventsUntil([&] { return downloaded() || view_.Speeds().size() >= size_t(edits); }));
        ASSERT_LT(edits, 1000) << "the download never ended";
    }
    EXPECT_GE(edits, 3);
    EXPECT_EQ((Statuses{ShotStatus::Requested, ShotStatus::Downloading, ShotStatus::Downloaded}),
              Steps(ShownStatusesOf(number)));
    ExpectEveryEventShown(number, -1);
    EXPECT_EQ(static_cast<size_t>(edits), view_.MetadataUpdates().size());
}

}  // namespace
