/*
 * Drives a started controller as its services would and checks what comes out at a recording view,
 * the log, the repository and the managers' states. Tests on start and stop call the controller
 * directly. Tests on events call its listener methods from a second thread that is joined at once,
 * then serve the GUI events until the view has recorded the outcome. The repository is the shared
 * ground: rows are stored before an event is sent, since an event carries little more than ids and
 * a status. The restart test at the end runs the program twice over the same database and files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppResultCodes.h"
#include "tests/app/ControllerServicesFixture.h"

namespace {

namespace fs = std::filesystem;
using corvane::test::ApplicationSettings;
using corvane::test::DownloadRecord;
using corvane::test::IProxyDownloadShotData;
using corvane::test::NetworkSettings;
using corvane::test::TranscodeStatus;
using quenna::ComPtr;
using Corvane::CORVANE_E_DIRECTORY_NOT_WRITABLE;
using Corvane::CORVANE_E_NETWORK_SETTINGS;
using Corvane::ShotStatus;
using Corvane::Model::Service::ServiceState;
using Corvane::Model::Service::ShotDownloadProgress;
using corvane::test::ServeEventsUntil;
using corvane::test::Watchdog;
using StoredStatus = Corvane::Model::Repository::ShotStatus;
using Corvane::Model::Repository::DownloadShotColumn;
using Corvane::Model::Repository::EndedStep;

// Base of the tests that need a complete account. The controller exists, but is not started: each
// test calls StartWith itself, so that it can choose the settings first.
class ServiceControlTest : public corvane::test::ProcessingFixture {
protected:
    // EXPECT is used because gtest's ASSERT macros return from the function they stand in, which a
    // constructor does not allow.
    ServiceControlTest() { EXPECT_EQ(S_OK, controller_->SetNetworkSettings(LocalAccount())); }

    // User and password must both be non-empty, as StartDownload refuses an account that lacks
    // either. It is static and takes no state, so the restart test can give the same account to
    // its second controller.
    static NetworkSettings LocalAccount() {
        NetworkSettings account;
        account.veltroURL = "http://127.0.0.1:9/";
        account.userID = "user";
        account.password = "secret";
        return account;
    }

    // Calls the listeners from a thread of their own, as a service does, and
    // waits for it on this (the GUI) thread without serving its events: a
    // listener that waited for the GUI thread would never let it end.
    template <class Events>
    void SendFromServiceThread(Events&& events) {
        // The join below has no time limit, so the watchdog has to stand before the thread begins.
        Watchdog watchdog("the service thread's events");
        // The callable may capture locals by reference, as the thread has ended before this
        // function returns. What the controller posted to the GUI thread is still waiting then and
        // needs ServeEventsUntil.
        std::thread service(std::forward<Events>(events));
        service.join();
    }
};

// Runs StartDownload with one thing wrong at a time and checks that the refusal comes early: the
// manager got no settings and both services still stand at Stopped.
TEST_F(ServiceControlTest, StartDownloadRefusesWhatIsMissingBeforeTheManagerIsTouched) {
    StartWith(Processing());
    // A folder cannot be made below a regular file, whoever runs the test. That makes the third
    // case fail without relying on access rights.
    const std::string plainFile = program_.File("plain");
    corvane::test::WriteFile(fs::path(plainFile), "x");
    // A null `logged` means that the case makes no claim about the log.
    const struct {
        const char* name;
        std::string userID;
        std::string password;
        std::string downloads;
        HRESULT result;
        const char* logged;
    } cases[] = {
        {"no user id", "", "secret", downloads_, CORVANE_E_NETWORK_SETTINGS, "[0xA1010108] Failed to set credential."},
        {"no password", "user", "", downloads_, CORVANE_E_NETWORK_SETTINGS, "[0xA1010108] Failed to set credential."},
        {"download folder below a file", "user", "secret", plainFile + "/downloads", CORVANE_E_DIRECTORY_NOT_WRITABLE,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkSettings account;
        account.veltroURL = "http://127.0.0.1:9/";
        account.userID = c.userID;
        account.password = c.password;
        ASSERT_EQ(S_OK, controller_->SetNetworkSettings(account));
        ApplicationSettings settings = Processing();
        settings.downloadDirectoryPath = c.downloads;
        ASSERT_EQ(S_OK, controller_->SetApplicationSettings(settings));
        // Read after both setters, so that anything they hand to the manager themselves is not
        // taken for the work of StartDownload.
        const int settingsBefore = downloadManager_->settingsGiven;

        EXPECT_EQ(c.result, controller_->StartDownload());
        EXPECT_EQ(settingsBefore, downloadManager_->settingsGiven) << "the manager's settings were not touched";
        EXPECT_EQ(ServiceState::Stopped, downloadManager_->GetState());
        EXPECT_EQ(ServiceState::Stopped, combineManager_->GetState());
        if (c.logged != nullptr) {
            EXPECT_TRUE(log_->Holds(c.logged));
        }
    }
    // Checked once after the loop, which covers all three refusals: a download that did not start
    // must not switch the button.
    EXPECT_FALSE(view_.WasCalled("UpdateDownloadButtonState"));
}

// One StartDownload brings up download, combine and transcode. It tries out the download folder by
// making a folder in it, and this test puts a user's folder of that same name in the way.
TEST_F(ServiceControlTest, StartDownloadStartsTheProcessingServicesTooAndLeavesTheFolderAsItWas) {
    StartWith(Processing());
    // A folder of the probe's name that was there before is the user's.
    const fs::path usersFolder = fs::path(downloads_) / "testMakeDir" / "keep.txt";
    corvane::test::WriteFile(usersFolder, "mine");

    ASSERT_EQ(S_OK, controller_->StartDownload());
    EXPECT_EQ(ServiceState::Running, downloadManager_->GetState());
    EXPECT_EQ(ServiceState::Running, combineManager_->GetState());
    EXPECT_EQ(ServiceState::Running, transcodeManager_->GetState());
    EXPECT_TRUE(view_.WasCalled("UpdateDownloadButtonState"));
    EXPECT_TRUE(fs::exists(usersFolder));

    // The probe went again: the folder holds what it held.
    std::vector<std::string> names;
    // The iterator does not descend, so the list has one name per entry directly in the download
    // folder. A probe left behind under another name would show up as a second one.
    for (const auto& entry : fs::directory_iterator(downloads_)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"testMakeDir"}, names);

    // Running already: nothing is configured again.
    const int settingsGiven = downloadManager_->settingsGiven;
    // S_FALSE is a success code too, so SUCCEEDED could not tell this answer from a real start.
    // The exact value matters to a caller that wants to know whether anything was started.
    EXPECT_EQ(S_FALSE, controller_->StartDownload());
    EXPECT_EQ(settingsGiven, downloadManager_->settingsGiven);
}

// Walks one manager through its life: stopped, started by the first shot request, used again by
// the second, failing a request, refusing to stop and at last stopping.
TEST_F(ServiceControlTest, AShotDownloadUsesTheRunningManagerAsItIsAndStopsAreAnsweredAsTheyEnd) {
    StartWith(Processing());
    // The answers differ while nothing runs: the download stop says S_FALSE, the other two say
    // S_OK. None of them may write the stop line to the log, as nothing was stopped.
    EXPECT_EQ(S_FALSE, controller_->StopDownload(UINT32_MAX)) << "not running";
    EXPECT_FALSE(log_->Holds("Stop shot download."));
    EXPECT_EQ(S_OK, controller_->StopCombineManager(200)) << "not running";
    EXPECT_EQ(S_OK, controller_->StopTranscodeManager(200)) << "not running";
    EXPECT_FALSE(log_->Holds("Stop shot download."));

    ASSERT_EQ(S_OK, controller_->StartShotDownload(1001, true));
    // Taken after the first request, which may configure the manager on its way to starting it.
    // The second request must leave the count alone, or a running download would have its settings
    // changed under it.
    const int settingsGiven = downloadManager_->settingsGiven;
    ASSERT_EQ(S_OK, controller_->StartShotDownload(1002, false));
    EXPECT_EQ(settingsGiven, downloadManager_->settingsGiven);
    const auto requests = downloadManager_->ShotRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(1001, requests[0].shotNumber);
    EXPECT_TRUE(requests[0].resume);
    EXPECT_EQ(1002, requests[1].shotNumber);
    EXPECT_FALSE(requests[1].resume);
    EXPECT_TRUE(requests[1].priority);
    EXPECT_TRUE(log_->Holds("Start shot download. : ShotNumber=1002"));

    // The manager's own result has to come back unchanged and also stand in the log: E_FAIL is
    // 0x80004005, the number in the line checked below.
    downloadManager_->requestResult = E_FAIL;
    EXPECT_EQ(E_FAIL, controller_->StartShotDownload(1003, true));
    EXPECT_TRUE(log_->Holds("Failed to start download shot.(0x80004005) : ShotNumber=1003"));

    // The fake now ignores the stop, so the wait runs out and the timeout code comes back. The
    // service counts as running after that, which is why the same call can succeed once the fake
    // gives in.
    downloadManager_->stops = false;
    EXPECT_EQ(Corvane::CORVANE_E_STOP_TIMEOUT, controller_->StopDownload(100));
    downloadManager_->stops = true;
    EXPECT_EQ(S_OK, controller_->StopDownload(100));
    EXPECT_TRUE(log_->Holds("Stop shot download."));
    EXPECT_EQ(S_OK, controller_->StopCombineManager(UINT32_MAX));
    EXPECT_EQ(ServiceState::Stopped, combineManager_->GetState());
}

// The format is checked before the manager is started. 4 is the value right above the 3 accepted
// below, while 0 and -1 cover zero and negative input.
TEST_F(ServiceControlTest, ATranscodeOfAnUnknownFormatNeverReachesTheManager) {
    StartWith(Processing());
    for (const int32_t format : {0, 4, -1}) {
        EXPECT_EQ(S_FALSE, controller_->TranscodeShot(7, format)) << format;
    }
    EXPECT_EQ(ServiceState::Stopped, transcodeManager_->GetState());
    // A known one starts the manager, which does not know the shot.
    EXPECT_EQ(Corvane::Model::CORVANE_E_NOT_FOUND, controller_->TranscodeShot(7, 3));
    EXPECT_EQ(ServiceState::Running, transcodeManager_->GetState());
    EXPECT_TRUE(log_->Holds("Failed to shot transcode. : ShotID=7"));
}

// Sends 50 rounds of 8 events, 400 in all, while the GUI thread is blocked in the join. They can
// only arrive if the listener posts them and returns at once.
TEST_F(ServiceControlTest, ServiceEventsReachTheViewOnTheGuiThreadInTheOrderSentWithoutWaitingForIt) {
    StartWith(Processing());
    // Event value, and the status the status monitor shows.
    const struct {
        int32_t event;
        ShotStatus shown;
    } cases[] = {
        {0, ShotStatus::None},        {1, ShotStatus::Requested},  {2, ShotStatus::Requested},
        {3, ShotStatus::Downloading}, {5, ShotStatus::Suspended},  {6, ShotStatus::Error},
        {7, ShotStatus::None},        {-1, ShotStatus::None},
    };
    SendFromServiceThread([&] {
        for (int round = 0; round < 50; ++round) {
            // The round goes in as the shot number, so that each recorded change tells where it
            // belongs in the sequence.
            for (const auto& c : cases) controller_->OnStatusChanged(-1, round, c.event, true);
        }
    });
    // Up to here no event has been served on this thread. The wait runs the posted calls until all
    // 400 are recorded.
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.StatusChanges().size() == 50 * std::size(cases); }));
    const auto changes = view_.StatusChanges();
    for (size_t i = 0; i < changes.size(); ++i) {
        // The position gives both round and case. With 8 cases, i = 19 is round 2 (19 / 8) and
        // case 3 (19 % 8), so shot number 2 with Downloading is expected there.
        EXPECT_EQ(static_cast<int>(i / std::size(cases)), changes[i].first) << i;
        EXPECT_EQ(cases[i % std::size(cases)].shown, changes[i].second) << i;
    }
    // Calls() and CallThreads() run in parallel: the same index means the same call. Calls other
    // than SetShotStatus are passed over, because they do not stem from the events sent here.
    const auto calls = view_.Calls();
    const auto threads = view_.CallThreads();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "SetShotStatus") {
            EXPECT_EQ(std::this_thread::get_id(), threads[i]) << i;
        }
    }
}

// The service reports 64 bits, the view takes an int. Values above 2147483647 must be held at that
// limit. A plain cast would turn 4294967301 into 5 and 6442450944 into a negative speed.
TEST_F(ServiceControlTest, TheSpeedShownIsTheReportedOneWithinTheRangeOfAnInt) {
    StartWith(Processing());
    // Starting may already have shown the path, so the end of the test compares with this count
    // and not with zero.
    const size_t storagePathsBefore = view_.CountOf("SetDriveStoragePath " + downloads_);
    const struct {
        int64_t reported;
        int shown;
    } cases[] = {
        {1000, 1000},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        {int64_t{3} << 31, std::numeric_limits<int32_t>::max()},  // its low 32 bits are negative
        {(int64_t{1} << 32) + 5, std::numeric_limits<int32_t>::max()},  // its low 32 bits are 5
        {std::numeric_limits<int64_t>::max(), std::numeric_limits<int32_t>::max()},
        {-1, -1},
    };
    SendFromServiceThread([&] {
        for (const auto& c : cases) {
            // The progress lives for one pass of the loop, while the view is called after the
            // thread has ended. The controller therefore has to take what it needs before
            // OnProgress returns.
            ShotDownloadProgress progress;
            progress.Speed = c.reported;
            controller_->OnProgress(5, 1001, &progress);
        }
    });
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.Speeds().size() == std::size(cases); }));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].shown, view_.Speeds()[i]) << cases[i].reported;
    // Every progress also brings the free space shown up to date.
    EXPECT_EQ(storagePathsBefore + std::size(cases), view_.CountOf("SetDriveStoragePath " + downloads_));
}

// Follows two stored shots through combine and transcode events. It checks the flags for files on
// disk, the absence of a follow-up after a combine by hand, and that a 64-bit id comes through
// whole.
TEST_F(ServiceControlTest, CombineAndTranscodeEventsShowWhatIsOnDiskAndKeepTheWholeShotId) {
    ApplicationSettings settings = Processing();
    settings.isAutoTranscode = true;
    StartWith(settings);
    // The value is 21474836480. Cut to 32 bits it would be 0, so a narrowing anywhere on the way
    // loses the shot altogether.
    const int64_t bigId = int64_t{5} << 32;  // its low 32 bits are 0
    fs::create_directories(fs::path(downloads_) / "day");
    corvane::test::WriteFile(fs::path(downloads_) / "day" / "all.mp4", "combined");
    AddDownloadShot(bigId, StoredStatus::Combined, TranscodeStatus::None, "day");
    // Shot 11 shares folder and file with the first one but is still Combining. The file alone
    // must therefore not make it count as combined.
    AddDownloadShot(11, StoredStatus::Combining, TranscodeStatus::None, "day");
    for (const int64_t id : {bigId, int64_t{11}}) {
        ComPtr<IProxyDownloadShotData> shot;
        ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(id, shot.Put()));
        shot->SetFileName("all.mp4");
        // Names the one column to write, so the states stored above stay as they are.
        ASSERT_EQ(S_OK, repository_->UpdateDownloadShotFields(id, shot.Get(),
                                                               Corvane::Model::Repository::DownloadShotColumn::FileName));
    }

    // The number of arguments picks the listener: four are a download event (id, number, event,
    // flag), three a combine event (id, event, flag), two a transcode event (id, event). The same
    // number means different things in each, as 1 here is a requested transcode.
    SendFromServiceThread([&] {
        controller_->OnStatusChanged(int64_t{99}, 4, false);  // combined, but not stored: nothing to show
        controller_->OnStatusChanged(bigId, 1);               // transcode requested; combined file there
        controller_->OnStatusChanged(int64_t{11}, 3);  // transcoded; the file is there but the combine is not done
        controller_->OnStatusError(bigId);
        controller_->OnStatusChanged(bigId, 4, true);  // combined at the user's request: no transcode follows
    });
    using Change = corvane::test::RecordingView::DownloadedStatusChange;
    // Five events give four changes, as shot 99 has no row. The two flags say whether the combined
    // and the transcoded file count as there. Shot 11 gets true for the transcode from its event,
    // while its combine is still under way.
    const std::vector<Change> expected = {
        {bigId, ShotStatus::TranscodeRequested, true, false},
        {11, ShotStatus::Transcoded, false, true},
        {bigId, ShotStatus::Error, false, false},
        {bigId, ShotStatus::Combined, true, false},
    };
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.DownloadedStatusChanges().size() == expected.size(); }));
    EXPECT_EQ(expected, view_.DownloadedStatusChanges());
    // Auto transcode is on, so this holds only because the combine was flagged as the user's own.
    EXPECT_EQ(ServiceState::Stopped, transcodeManager_->GetState()) << "no transcode was asked for";

    // Combined by itself: the transcode follows, for the whole id.
    SendFromServiceThread([&] { controller_->OnStatusChanged(bigId, 4, false); });
    // Skips the four changes already checked, since the first of them is a TranscodeRequested for
    // the same shot. The answer 0 means not yet. An id cut to 32 bits would be 0 as well and let
    // the wait below run out.
    const auto requestedTranscode = [&] {
        const auto changes = view_.DownloadedStatusChanges();
        for (size_t i = expected.size(); i < changes.size(); ++i) {
            if (changes[i].status == ShotStatus::TranscodeRequested) return changes[i].shotID;
        }
        return int64_t{0};
    };
    ASSERT_TRUE(ServeEventsUntil([&] { return requestedTranscode() != 0; }));
    EXPECT_EQ(bigId, requestedTranscode());
    ComPtr<IProxyDownloadShotData> shot;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(bigId, shot.Put()));
    // The transcode moves on by itself meanwhile, so the test asks for any state but None and not
    // for a particular one.
    EXPECT_NE(TranscodeStatus::None, shot->GetTranscodeStatus());
    EXPECT_TRUE(log_->Holds("Start shot transcode. : ShotID=21474836480d"));
}

// A file counts if the record lists it, it exists, it lies in the shot's own folder and, for an
// MP4, the record says that one was made. Each case but the good ones breaks one of these.
TEST_F(ServiceControlTest, EventsCountOnlyTheListedFilesOfAShotAsOnDisk) {
    StartWith(Processing());  // transcodes to MP4
    const fs::path shot = fs::path(downloads_) / "day";
    fs::create_directories(shot / "transcode");
    corvane::test::WriteFile(shot / "transcode" / "a.m3u8", "playlist");
    corvane::test::WriteFile(shot / "transcode" / "b.mp4", "transcoded");
    corvane::test::WriteFile(shot / "all.mp4", "combined");
    // Shot 45 names this file by way of "..". It exists, so a mere test for existence would
    // wrongly report that shot as combined.
    corvane::test::WriteFile(fs::path(downloads_) / "all.mp4", "combined, but above the shot's folder");
    const int32_t mp4AndHls = 3;
    const StoredStatus combinedRow = StoredStatus::Combined;
    // `combined` and `transcoded` are what the disk should yield for the record. Shots 42 and 43
    // list the same files and differ just in the formats made, which alone turns the answer from
    // true to false.
    const struct {
        DownloadRecord record;
        bool combined;
        bool transcoded;
    } cases[] = {
        // No MP4 listed: the transcode folder itself is no transcoded file.
        {{41, "day", combinedRow, "", "a.m3u8", mp4AndHls}, false, false},
        {{42, "day", combinedRow, "", "a.m3u8,b.mp4", mp4AndHls}, false, true},
        {{43, "day", combinedRow, "", "a.m3u8,b.mp4", 1}, false, false},  // the MP4 was not made
        {{44, "day", combinedRow, "", "a.m3u8,c.mp4", mp4AndHls}, false, false},  // listed but gone
        // A combined file outside the shot's folder is none of ours.
        {{45, "day", combinedRow, "../all.mp4"}, false, false},
        {{46, "day", combinedRow, "all.mp4"}, true, false},
    };
    for (const auto& c : cases) StoreDownloadRecord(c.record);

    // Combined at the user's request (no transcode follows), then transcoded.
    SendFromServiceThread([&] {
        // One pass per event over all shots gives twelve changes: six for the combine, then six
        // for the transcode.
        for (const auto& c : cases) controller_->OnStatusChanged(c.record.shotID, 4, true);
        for (const auto& c : cases) controller_->OnStatusChanged(c.record.shotID, 2);
    });
    using Change = corvane::test::RecordingView::DownloadedStatusChange;
    std::vector<Change> expected;
    // The step an event reports is taken from the event, the other step from the disk. Shot 42
    // therefore gives combined and transcoded true here, and both false in the next loop, where
    // its transcode has just begun and no combined file is listed.
    for (const auto& c : cases) expected.push_back({c.record.shotID, ShotStatus::Combined, true, c.transcoded});
    for (const auto& c : cases) expected.push_back({c.record.shotID, ShotStatus::Transcoding, c.combined, false});
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.DownloadedStatusChanges().size() == expected.size(); }));
    EXPECT_EQ(expected, view_.DownloadedStatusChanges());
}

// With both steps automatic, the transcode has to wait for the combine. Only the combine may be
// asked for when the download ends.
TEST_F(ServiceControlTest, ADownloadedShotGoesOnlyToTheCombineWhenBothStepsAreAutomatic) {
    ApplicationSettings settings = Processing();
    settings.isAutoCombine = true;
    settings.isAutoTranscode = true;
    StartWith(settings);
    // The list read at the start has to be over, or its own update could pass for the one the
    // event should cause.
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetDownloadedShotListUpdateEnable"); }));
    AddDownloadShot(21, StoredStatus::None, TranscodeStatus::None, "day");
    // Nothing creates the file "never", so this combine cannot end during the test. If it could,
    // its transcode would follow and the check for Stopped below would depend on timing.
    ffmpeg_.Set({"", 0, "0", true, 188, program_.File("never")});  // the combine waits
    const size_t listsBefore = view_.CountOf("UpdateDownloadedShotList");

    SendFromServiceThread([&] { controller_->OnStatusChanged(21, 1021, 4, false); });
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.AddedDownloadedShots().size() == 1; }));
    EXPECT_EQ(21, view_.AddedDownloadedShots()[0].shotID);
    // The row is added with the state from the record, which is None: downloaded, and no combine
    // asked for yet.
    EXPECT_EQ(ShotStatus::None, view_.AddedDownloadedShots()[0].status);
    EXPECT_TRUE(log_->Holds("Start shot combine. : ShotID=21"));
    EXPECT_EQ(ServiceState::Stopped, transcodeManager_->GetState());
    // A shot downloaded anew: the download monitor's whole list is read again.
    EXPECT_TRUE(ServeEventsUntil([&] { return view_.CountOf("UpdateDownloadedShotList") > listsBefore; }));
}

// The upload time of a downloaded shot, looked up after its download: its
// row in the download monitor takes it, and nothing else happens (no list
// read again, no step handed on).
TEST_F(ServiceControlTest, AnUploadTimeFilledInLaterReachesTheDownloadedShotsRowAlone) {
    // Auto combine is on so that a shot handed on by mistake would leave its line in the log.
    ApplicationSettings settings = Processing();
    settings.isAutoCombine = true;
    StartWith(settings);
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetDownloadedShotListUpdateEnable"); }));
    AddDownloadShot(21, StoredStatus::None, TranscodeStatus::None, "day");
    ComPtr<IProxyDownloadShotData> record;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(21, record.Put()));
    record->SetUploadDate("2024-05-01 10:20:30+09:00");
    // Written before the event, which carries only id and number. The time in the view's row can
    // therefore come from nowhere but the repository.
    ASSERT_EQ(S_OK, repository_->UpdateDownloadShotFields(21, record.Get(), DownloadShotColumn::UploadDate));
    const size_t listsBefore = view_.CountOf("UpdateDownloadedShotList");

    SendFromServiceThread([&] { controller_->OnUploadDateFilled(21, 1021); });
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.AddedDownloadedShots().size() == 1; }));
    EXPECT_EQ(21, view_.AddedDownloadedShots()[0].shotID);
    EXPECT_EQ("2024-05-01 10:20:30+09:00", view_.AddedDownloadedShots()[0].uploadDate);
    EXPECT_EQ(listsBefore, view_.CountOf("UpdateDownloadedShotList"));
    EXPECT_FALSE(log_->Holds("Start shot combine.")) << "handed on when it was downloaded, not again";
}

// Shots as the services leave them after a step, its state written with the
// step due after it; events as the services send them.
class ProgramRestartTest : public ServiceControlTest {
protected:
    // Downloaded into "day/<name>" with its one clip, as the download manager finishes it.
    int64_t Downloaded(const std::string& name) {
        const std::string folder = "day/" + name;
        const int64_t id = StoreShot(name, StoredStatus::None, false, downloads_,
                                     {{Corvane::Model::Repository::ClipStatus::Downloaded, 4, folder + "/A.MP4", true}},
                                     folder);
        // The download record takes the shot's id. WithStepsDue reads such records, so a shot
        // without one would not be found there.
        StoreDownloadRecord({id, folder});
        ComPtr<corvane::test::IProxyShotData> shot;
        EXPECT_EQ(S_OK, repository_->GetShotById(id, shot.Put()));
        shot->SetStatus(StoredStatus::Downloaded);
        const int32_t status[] = {Corvane::Model::Repository::ShotColumn::Status};
        // Status and due step go in with one call, so there is no moment with a finished download
        // and nothing due. The count has to match the column array.
        EXPECT_EQ(S_OK, repository_->UpdateShotWithDueStep(id, shot.Get(), status, 1, EndedStep::Download));
        return id;
    }
    // Downloaded, then combined into "<name>.MP4" as the combine manager finishes it.
    int64_t Combined(const std::string& name) {
        // Builds on Downloaded, and the later update replaces what was due: after a restart such a
        // shot gets its transcode but not a second combine, as the count of ffmpeg calls in the
        // test shows.
        const int64_t id = Downloaded(name);
        corvane::test::WriteFile(fs::path(downloads_) / "day" / name / (name + ".MP4"), "combined");
        ComPtr<IProxyDownloadShotData> record = Record(id);
        record->SetStatus(StoredStatus::Combined);
        record->SetFileName((name + ".MP4").c_str());
        const int32_t columns[] = {DownloadShotColumn::Status, DownloadShotColumn::FileName};
        EXPECT_EQ(S_OK, repository_->UpdateDownloadShotWithDueStep(id, record.Get(), columns, 2, EndedStep::Combine));
        return id;
    }
    // Downloaded, then combining at the user's request, as the combine manager leaves it while ffmpeg runs.
    int64_t CombiningByHand(const std::string& name) {
        // No combined file is written here, as a run cut short has none to show. The ended step
        // passed below marks the combine as the user's wish, which later keeps a transcode from
        // following.
        const int64_t id = Downloaded(name);
        ComPtr<IProxyDownloadShotData> record = Record(id);
        record->SetStatus(StoredStatus::Combining);
        const int32_t columns[] = {DownloadShotColumn::Status};
        EXPECT_EQ(S_OK, repository_->UpdateDownloadShotWithDueStep(id, record.Get(), columns, 1,
                                                                   EndedStep::RelayedCombineAsked));
        return id;
    }
    void SendDownloaded(int64_t id) {
        // The id doubles as the shot number, which these tests do not look at.
        SendFromServiceThread([&] { controller_->OnStatusChanged(id, static_cast<int32_t>(id), 4, false); });
    }
    void SendCombined(int64_t id) {
        SendFromServiceThread([&] { controller_->OnStatusChanged(id, 4, false); });
    }

    // Reads afresh on each call, so that the waits see what the services wrote in between. ASSERT
    // is no choice in a function that returns a value.
    ComPtr<IProxyDownloadShotData> Record(int64_t id) {
        ComPtr<IProxyDownloadShotData> record;
        EXPECT_EQ(S_OK, repository_->GetDownloadShotByShotId(id, record.Put()));
        return record;
    }
    StoredStatus CombineState(int64_t id) { return Record(id)->GetStatus(); }
    TranscodeStatus TranscodeState(int64_t id) { return Record(id)->GetTranscodeStatus(); }
    // The shots with any step due.
    std::set<int64_t> WithStepsDue() {
        std::set<int64_t> ids;
        // A shot can be due after more than one step, so the ids are gathered in a set. An empty
        // result means that nothing is left for a next start to pick up.
        for (const EndedStep ended : {EndedStep::Download, EndedStep::Combine, EndedStep::RelayedCombine}) {
            ComPtr<Corvane::Model::Repository::IRepositoryDataList> list;
            EXPECT_EQ(S_OK, repository_->GetDownloadShotsWithDueStep(ended, list.Put()));
            for (int32_t i = 0; list && i < list->GetCount(); ++i) {
                ComPtr<IProxyDownloadShotData> record;
                if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetAt(i), record.Put()))) {
                    ids.insert(record->GetShotID());
                }
            }
        }
        return ids;
    }
};

// One run ends with shots whose combine or transcode failed or was cancelled,
// one combined at the user's request and one downloaded while nothing was
// automatic; and, as a kill leaves them, one downloaded and one combined
// whose event never came, and one being combined at the user's request. The
// next run, with auto combine and auto transcode on, combines and transcodes
// the first two as their events would have, combines the third again as
// the user asked (no transcode follows), and starts nothing else.
TEST_F(ProgramRestartTest, ARestartHandsOnWhatAKilledRunLeftDueAndStartsNothingElse) {
    // Prepared here but not used for the first start: the two shots below have to end while
    // nothing is automatic.
    ApplicationSettings automatic = Processing();
    automatic.isAutoCombine = true;
    automatic.isAutoTranscode = true;
    StartWith(Processing());
    const int64_t backlog = Downloaded("backlog");
    const int64_t byHand = Downloaded("byhand");
    SendDownloaded(backlog);
    SendDownloaded(byHand);
    // The event settles the due step even when no step follows. Without that, switching the
    // automatic steps on later would set off the whole backlog.
    EXPECT_EQ(std::set<int64_t>{}, WithStepsDue()) << "nothing follows while nothing is automatic";
    ASSERT_EQ(S_OK, controller_->SetApplicationSettings(automatic));
    ASSERT_EQ(S_OK, controller_->StartDownload());

    ASSERT_EQ(S_OK, controller_->CombineShot(byHand, true));
    ASSERT_TRUE(ServeEventsUntil(
        [&] { return CombineState(byHand) == StoredStatus::Combined && WithStepsDue().empty(); }));

    // From here ffmpeg fails. A failed step falls back to None, and the two waits below use this
    // to know that the attempt is over.
    ffmpeg_.Set({"x: Invalid data found when processing input"});
    const int64_t combineFailed = Downloaded("cfailed");
    SendDownloaded(combineFailed);
    ASSERT_TRUE(ServeEventsUntil([&] { return CombineState(combineFailed) == StoredStatus::None; }));
    // Stored as combined already, so the failing ffmpeg hits its transcode and not its combine.
    const int64_t transcodeFailed = Combined("tfailed");
    SendCombined(transcodeFailed);
    ASSERT_TRUE(ServeEventsUntil([&] { return TranscodeState(transcodeFailed) == TranscodeStatus::None; }));

    // Both held until the program ends.
    ffmpeg_.Set({"", 0, "0", true, 188, program_.File("never")});
    const size_t heldFrom = ffmpeg_.Calls().size();
    const int64_t combineCancelled = Downloaded("ccancelled");
    SendDownloaded(combineCancelled);
    const int64_t transcodeCancelled = Combined("tcancelled");
    SendCombined(transcodeCancelled);
    // Two more calls mean that the combine and the transcode are both inside ffmpeg. Ending the
    // run sooner would test shots that were still queued.
    ASSERT_TRUE(ServeEventsUntil([&] { return ffmpeg_.Calls().size() == heldFrom + 2; }));

    // No event is sent for these two: their state is written, as if the program was killed right
    // before telling the controller. The held pair is no longer due, since its steps were begun.
    const int64_t killedDownloaded = Downloaded("kdownloaded");
    const int64_t killedCombined = Combined("kcombined");
    EXPECT_EQ((std::set<int64_t>{killedDownloaded, killedCombined}), WithStepsDue());

    RestartController();
    // Written between the runs: a stop, unlike a kill, ends every combine.
    ASSERT_EQ(S_OK, repository_->Open(nullptr, program_.File("ProxyDB.sqlite").c_str(), nullptr, nullptr));
    const int64_t killedByHand = CombiningByHand("kbyhand");
    ASSERT_EQ(S_OK, repository_->Close());
    // Lets ffmpeg succeed again. It has to come before the start, or the steps handed on would run
    // into the held or failing one.
    ffmpeg_.Set({});
    const size_t callsBefore = ffmpeg_.Calls().size();
    // The account given by the fixture's constructor went to the first controller, so the second
    // needs its own.
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(LocalAccount()));
    StartWith(automatic);
    ASSERT_EQ(S_OK, controller_->StartDownload());
    ASSERT_TRUE(ServeEventsUntil([&] {
        return TranscodeState(killedDownloaded) == TranscodeStatus::Transcoded &&
               TranscodeState(killedCombined) == TranscodeStatus::Transcoded &&
               CombineState(killedByHand) == StoredStatus::Combined && WithStepsDue().empty();
    }));
    EXPECT_EQ(StoredStatus::Combined, CombineState(killedDownloaded));
    EXPECT_EQ(TranscodeStatus::None, TranscodeState(killedByHand)) << "combined by hand: no transcode follows";
    // Adds up to 2 + 1 + 1 = 4. An exact count also catches a step started for a shot that should
    // have been left alone, even if it changed no state.
    EXPECT_EQ(callsBefore + 4, ffmpeg_.Calls().size()) << "the downloaded shot's combine and transcode, the combined "
                                                          "shot's transcode, the combine cut off";
    for (const int64_t id : {backlog, combineFailed, combineCancelled}) {
        EXPECT_EQ(StoredStatus::None, CombineState(id)) << id;
        EXPECT_EQ(TranscodeStatus::None, TranscodeState(id)) << id;
    }
    // These three had their combine before the restart. The second run must neither repeat it nor
    // start the transcode that was not wanted, failed or was cancelled.
    for (const int64_t id : {byHand, transcodeFailed, transcodeCancelled}) {
        EXPECT_EQ(StoredStatus::Combined, CombineState(id)) << id;
        EXPECT_EQ(TranscodeStatus::None, TranscodeState(id)) << id;
    }
    EXPECT_EQ(std::set<int64_t>{}, WithStepsDue());
}

// The events carry pointers into the service's memory, and the view is called after the service
// has gone on. Each event must hold a copy of its text.
TEST_F(ServiceControlTest, MonitorThumbnailAndFailureEventsCarryTheirOwnCopies) {
    StartWith(Processing());
    // Waits out the calls of the start, so that the last four recorded calls belong to the events
    // sent here.
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetDownloadedShotListUpdateEnable"); }));
    SendFromServiceThread([&] {
        std::string path = program_.File("thumbnail/G1.jpg");
        controller_->OnThumbnailDownloaded(1001, path.c_str());
        // Same length, so the string keeps its buffer and overwrites it in place. A kept pointer
        // would now read a row of x.
        path.assign(path.size(), 'x');  // the service's buffer is reused at once
        controller_->OnShotListUpdated(4242, true);
        controller_->OnError(static_cast<int32_t>(0xA101010Bu));
    });
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetPopupMessage"); }));
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1001, program_.File("thumbnail/G1.jpg")}}),
              view_.Thumbnails());
    const auto calls = view_.Calls();
    // Three events make four calls in the view. The popup comes from the last event, so once it is
    // there the others have arrived before it.
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_EQ((std::vector<std::string>{"UpdateShotThumbnail", "SetShotPublished", "SetRefreshState",
                                        "SetPopupMessage"}),
              tail);
    EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0xA101010Bu)}, view_.PopupMessages());
}

}  // namespace
