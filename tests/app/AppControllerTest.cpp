/*
 * These GoogleTest cases drive an AppController through its public calls and judge it by return
 * codes, files on disk, the calls a recording view collects and the log lines. The usual path is
 * settings first, then Start with its folders, then the behaviour under test, and last Stop. Stop
 * does not block until the work ends: it answers false while a service still runs, so callers ask
 * again. A fake download manager, whose state the tests set by hand, stands in for running
 * downloads.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppController.h"
#include "app/core/AppResultCodes.h"
#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyColumns.h"
#include "sdk/CorvaneSDK.h"
#include "tests/app/AppControllerFixture.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ThreadTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Corvane::AppController;
using Corvane::ApplicationSettings;
using Corvane::CORVANE_E_WRONG_STATE;
using Corvane::NetworkSettings;
using Corvane::StartInfo;
using Corvane::Model::Repository::IProxyDownloadShotData;
using Corvane::Model::Repository::IProxyRepository;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::ShotStatus;
using Corvane::Model::Repository::TranscodeStatus;
using Corvane::Model::Service::ServiceState;
using corvane::test::Eventually;
using corvane::test::FakeDownloadManager;
using corvane::test::LogCollector;
using corvane::test::RecordingView;
using corvane::test::TemporaryDirectory;
using corvane::test::WriteFile;
using quenna::ComPtr;
using AppControllerTest = corvane::test::ControllerFixture;

TEST_F(AppControllerTest, SettingsAndTheAllDataDeleteAreRefusedWhileTheDownloadManagerRuns) {
    const struct {
        const char* name;
        std::function<HRESULT(AppController&)> call;
    } cases[] = {
        {"application settings", [](AppController& c) { return c.SetApplicationSettings(ApplicationSettings()); }},
        {"network settings", [](AppController& c) { return c.SetNetworkSettings(NetworkSettings()); }},
        {"all-data delete", [](AppController& c) { return c.RequestAllDataDelete(); }},
    };
    for (const auto& c : cases) {
        // Each call is tried in both busy states and then once more with the manager stopped, so
        // the state alone explains the refusal.
        for (const ServiceState state : {ServiceState::Running, ServiceState::Paused}) {
            downloadManager_->state = state;
            EXPECT_EQ(CORVANE_E_WRONG_STATE, c.call(*controller_)) << c.name;
        }
        downloadManager_->state = ServiceState::Stopped;
        // Of the three accepted calls only the application settings reach the view. Default
        // settings carry no path, so the recorded call ends in a bare space.
        EXPECT_EQ(S_OK, c.call(*controller_)) << c.name;
    }
    // The refused settings never reached the view.
    EXPECT_EQ(std::vector<std::string>{"SetDriveStoragePath "}, view_.Calls());
    // The cast picks the controller's listener base, whose address may differ from that of the
    // controller object itself.
    EXPECT_EQ(downloadManager_->listener.load(),
              static_cast<Corvane::Model::Service::IProxyDownloadEventListener*>(controller_.get()));
}

TEST_F(AppControllerTest, StartWithoutOneOfItsFoldersChangesNothing) {
    // A pointer to member blanks one folder per round while the other two stay valid, so each
    // folder is shown to be required by itself.
    for (std::string StartInfo::*field :
         {&StartInfo::applicationDirectory, &StartInfo::tempDirectory, &StartInfo::thumbnailDirectory}) {
        StartInfo info = Directories();
        info.*field = "";
        EXPECT_EQ(E_INVALIDARG, controller_->Start(info));
    }
    EXPECT_FALSE(fs::exists(program_.File("ProxyDB.sqlite")));
    EXPECT_TRUE(view_.Calls().empty());
    EXPECT_TRUE(controller_->Stop(0));
}

TEST_F(AppControllerTest, StartOpensTheDatabaseAndShowsTheViewUntilStop) {
    const std::string downloads = program_.File("media/downloads");
    // The path is set before Start, so Start has to remember it and hand it to the view again once
    // the view is initialized.
    ASSERT_EQ(S_OK, controller_->SetApplicationSettings(Downloads(downloads)));
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    EXPECT_TRUE(fs::exists(program_.File("ProxyDB.sqlite")));
    EXPECT_TRUE(fs::is_directory(downloads));
    // The main loop's calls follow.
    const std::vector<std::string> calls = view_.Calls();
    // This must be an ASSERT: with fewer than three calls, begin() + 3 below would run past the
    // end of the vector.
    ASSERT_LE(3u, calls.size());
    EXPECT_EQ((std::vector<std::string>{"SetDriveStoragePath " + downloads, "Initialize",
                                        "SetDriveStoragePath " + downloads}),
              std::vector<std::string>(calls.begin(), calls.begin() + 3));
    EXPECT_TRUE(StopsWithin100Ms());
    // Stop may be called again after it has succeeded and still answers true.
    EXPECT_TRUE(controller_->Stop(0));
}

TEST_F(AppControllerTest, AFailedStartIsReportedAndStopStillEnds) {
    {
        SCOPED_TRACE("a database that cannot be opened");
        StartInfo info = Directories();
        // A regular file used as the application directory means that no database can be created
        // beneath it.
        WriteFile(program_.File("a file"), "not a folder");
        info.applicationDirectory = program_.File("a file") + "/";
        EXPECT_TRUE(FAILED(controller_->Start(info)));
        EXPECT_TRUE(log_->Holds("Failed to open database."));
        EXPECT_TRUE(log_->Holds("Failed to initialize repository."));
        // The database is opened before the view is initialized, so a failure there leaves the
        // view untouched.
        EXPECT_FALSE(view_.WasCalled("Initialize"));
        EXPECT_TRUE(controller_->Stop(0));
    }
    {
        SCOPED_TRACE("a view that cannot be shown");
        // The folders are good this time, so Start gets past the database and fails at the view.
        // The logged 0x80004005 is E_FAIL, the same code Start returns.
        view_.initializeAnswer = false;
        EXPECT_EQ(E_FAIL, controller_->Start(Directories()));
        EXPECT_TRUE(log_->Holds("Failed to initialize view controller.(0x80004005)"));
        EXPECT_TRUE(controller_->Stop(0));
    }
}

TEST_F(AppControllerTest, StopAnswersFalseWhileAServiceRunsAndSaysWhichEveryFewSeconds) {
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    downloadManager_->state = ServiceState::Running;
    downloadManager_->stops = false;
    EXPECT_FALSE(controller_->Stop(0));
    // The waiting message is not written on every call, so Stop is polled until it shows up. Each
    // poll also checks that the answer is still false.
    EXPECT_TRUE(Eventually([&] {
        EXPECT_FALSE(controller_->Stop(0));
        return log_->Holds("Waiting for ProxyDownloadManager to stop.");
    }));
    downloadManager_->stops = true;
    EXPECT_TRUE(controller_->Stop(0));
}

TEST_F(AppControllerTest, TheAllDataDeleteRemovesTheProgramsDataAndLeavesTheUsersFiles) {
    const fs::path downloads = program_.File("user/videos");
    // notes.txt and b.txt belong to no stored shot and must survive, while the two clips lie in
    // folders that the shots added below name.
    WriteFile(downloads / "notes.txt", "the user's own file");
    WriteFile(downloads / "20240102/shot-a/CONTENTS/CLIP/a.MOV", "clip");
    WriteFile(downloads / "20240102/the user's folder/b.txt", "kept");
    WriteFile(downloads / "20240103/shot-c/c.MOV", "clip");
    WriteFile(program_.File("thumbnail/shot.jpg"), "image");
    WriteFile(program_.File("temp/ProxyDownload/part"), "part");
    ASSERT_EQ(S_OK, controller_->SetApplicationSettings(Downloads(downloads.string())));
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    AddShot("https://cloud.example/Shots/1", "20240102/shot-a");
    // An empty shot folder joined to the downloads path gives the downloads folder itself.
    // Deleting that would take notes.txt with it.
    AddShot("https://cloud.example/Shots/2", "");
    AddDownloadShot(3, ShotStatus::Combined, TranscodeStatus::None, "20240103/shot-c");

    ASSERT_EQ(S_OK, controller_->RequestAllDataDelete());
    // The request only returns S_OK; the files are checked once Stop has answered true.
    ASSERT_TRUE(StopsWithin100Ms());

    EXPECT_FALSE(fs::exists(program_.File("ProxyDB.sqlite")));
    // SQLite keeps its write-ahead log beside the database, so this file has to go too.
    EXPECT_FALSE(fs::exists(program_.File("ProxyDB.sqlite-wal")));
    EXPECT_FALSE(fs::exists(program_.File("thumbnail")));
    EXPECT_FALSE(fs::exists(program_.File("temp")));
    EXPECT_FALSE(fs::exists(downloads / "20240102/shot-a"));
    // The day folder 20240103 held nothing but shot-c and goes with it, whereas 20240102 stays
    // because the user's folder is in it.
    EXPECT_FALSE(fs::exists(downloads / "20240103"));
    EXPECT_TRUE(fs::exists(downloads / "notes.txt"));
    EXPECT_TRUE(fs::exists(downloads / "20240102/the user's folder/b.txt"));

    // Done once: a later Stop deletes nothing more.
    WriteFile(program_.File("thumbnail/later.jpg"), "image");
    EXPECT_TRUE(controller_->Stop(0));
    EXPECT_TRUE(fs::exists(program_.File("thumbnail/later.jpg")));
}

TEST_F(AppControllerTest, CombineAndTranscodeAreInProgressWhileAStoredShotWaitsOrRuns) {
    EXPECT_FALSE(controller_->IsCombineInProgress());  // the repository is not open
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    EXPECT_FALSE(controller_->IsCombineInProgress());
    EXPECT_FALSE(controller_->IsTranscodeInProgress());

    const struct {
        ShotStatus combine;
        TranscodeStatus transcode;
        bool combining;
        bool transcoding;
    } cases[] = {
        {ShotStatus::Combined, TranscodeStatus::Transcoded, false, false},
        {ShotStatus::Requested, TranscodeStatus::None, true, false},
        {ShotStatus::Combining, TranscodeStatus::None, true, false},
        {ShotStatus::None, TranscodeStatus::Requested, false, true},
        {ShotStatus::Combined, TranscodeStatus::Transcoding, false, true},
        {ShotStatus::Error, TranscodeStatus::None, false, false},
    };
    int64_t shotId = 1;
    for (const auto& c : cases) {
        // Without this, the Combining shot of the third case would still be stored in the fourth,
        // which expects no combine in progress.
        ASSERT_EQ(S_OK, repository_->DeleteShots(nullptr, nullptr));
        // An idle shot is stored beside the one under test, so one waiting or running shot among
        // others must be enough. Ids keep rising: 1 and 2 in the first case, 3 and 4 in the
        // second.
        AddDownloadShot(shotId++, ShotStatus::Downloaded, TranscodeStatus::None);
        AddDownloadShot(shotId++, c.combine, c.transcode);
        EXPECT_EQ(c.combining, controller_->IsCombineInProgress()) << static_cast<int>(c.combine);
        EXPECT_EQ(c.transcoding, controller_->IsTranscodeInProgress()) << static_cast<int>(c.transcode);
    }
    EXPECT_TRUE(StopsWithin100Ms());
}

TEST_F(AppControllerTest, LogLinesReachTheViewWhileTheControllerLivesAndNoneAfterwards) {
    ComPtr<quenna::logging::ILogger> logger;
    ASSERT_EQ(S_OK, logManager_->CreateLogger("Writer", logger.Put(), 0));
    ASSERT_EQ(S_OK, logger->Info("before", nullptr, nullptr));
    EXPECT_EQ(std::vector<std::string>{"before"}, view_.LogLines());

    // Lines keep coming from other threads while the controller goes.
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        // The writers use done and logger by reference, so they must be joined before either goes
        // out of scope.
        writers.emplace_back([&] {
            while (!done) logger->Info("during", nullptr, nullptr);
        });
    }
    controller_.reset();
    // Counted right after the controller is gone, so a line delivered later by any writer would
    // raise the final count.
    const size_t linesWhenGone = view_.LogLines().size();
    // This guarantees at least one line after the destruction, however the writers happen to be
    // scheduled.
    logger->Info("after", nullptr, nullptr);
    // Set before the joins, since the writers loop until they see it.
    done = true;
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(linesWhenGone, view_.LogLines().size());
}

TEST_F(AppControllerTest, LoginResetsTheShotListOnlyWhenTheSettingsAreGivenAgain) {
    corvane::test::FakeCloudService cloud;
    FileWebService();
    const std::vector<std::string> reset = {"ClearShotList", "SetTotalShotCount 0", "ResetShotListPage"};

    NetworkSettings settings;
    settings.veltroURL = cloud.BaseUrl();
    settings.userID = cloud.GetOptions().user;
    settings.password = "not-the-password";
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(settings));
    EXPECT_TRUE(FAILED(controller_->Login(false)));
    EXPECT_TRUE(log_->Holds("Failed to login server."));
    // The list is reset even though the login failed.
    EXPECT_EQ(reset, view_.Calls());

    settings.password = cloud.GetOptions().password;
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(settings));
    EXPECT_TRUE(FAILED(controller_->Login(true)));  // the web service still has the old password
    // Login(false) hands the new password to the web service, which is why the same Login(true)
    // that failed above succeeds next.
    EXPECT_EQ(S_OK, controller_->Login(false));
    EXPECT_EQ(S_OK, controller_->Login(true));
    EXPECT_TRUE(log_->Holds("Success to login server."));
    // Four logins give only two resets, six calls in all: both come from Login(false), none from
    // Login(true).
    std::vector<std::string> twice = reset;
    twice.insert(twice.end(), reset.begin(), reset.end());
    EXPECT_EQ(twice, view_.Calls());
    // Neither the wrong nor the right password may appear in any log line, whether the login
    // failed or succeeded.
    for (const std::string& line : log_->Lines()) {
        EXPECT_EQ(std::string::npos, line.find("not-the-password")) << line;
        EXPECT_EQ(std::string::npos, line.find(cloud.GetOptions().password)) << line;
    }
}

}  // namespace
