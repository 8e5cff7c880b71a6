// The controller's paths of shots, its deletions and its check of the files
// of downloaded shots, over the real repository in a program folder of the
// test's own; the check runs in the main loop after a login to the fake
// cloud service.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/AppResultCodes.h"
#include "app/core/DirectoryProbe.h"
#include "app/core/RecordLists.h"
#include "tests/app/AppControllerFixture.h"

namespace {

namespace fs = std::filesystem;
using Corvane::AppController;
using Corvane::ApplicationSettings;
using Corvane::CORVANE_E_SHOT_NOT_FOUND;
using Corvane::CORVANE_E_WRONG_STATE;
using Corvane::NetworkSettings;
using Corvane::ShotInfo;
using Corvane::Model::DateTimeOffset;
using Corvane::Model::Repository::ClipStatus;
using Corvane::Model::Repository::IProxyDownloadShotData;
using Corvane::Model::Repository::IProxyMetadata;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::IRepositoryDataList;
using Corvane::Model::Service::ServiceState;
using corvane::test::DownloadRecord;
using corvane::test::ServeEventsUntil;
using corvane::test::FakeCloudService;
using corvane::test::Watchdog;
using corvane::test::WriteFile;
using quenna::ComPtr;
using StoredStatus = Corvane::Model::Repository::ShotStatus;
using ViewStatus = Corvane::ShotStatus;

// Comes to 4294967303. Its low 32 bits are 7, so code that cuts a shot id to int32_t would confuse
// it with shot 7, which the tests store beside it.
constexpr int64_t BeyondInt32 = (int64_t{1} << 32) + 7;
// The setting "Local.Transcode.TransFormat" as ApplicationSettings holds it.
constexpr int32_t HlsSetting = 1;
constexpr int32_t Mp4Setting = 2;
// These setting values count 1, 2, 3, while the transcode type of a download record is a set of
// bits. In the tables below MXF has the setting 3 but the type bit 4, and a record with both MXF
// and MP4 has 4 | 2 = 6. The two numbers must not be exchanged.
constexpr int32_t MxfSetting = 3;

// The tests write rows straight into repository_ and then ask the controller, which works on the
// same repository. Expected paths are built from downloads_, and a shot's clip rows and its
// download record are stored separately, so that a test can have one without the other.
class ShotPathsTest : public corvane::test::ControllerFixture {
protected:
    // Opens the database that Start opens, so that rows can be stored before the main loop runs.
    void OpenDatabase() {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with a closed database and its later checks fail too.
        ASSERT_EQ(S_OK, repository_->Open(nullptr, program_.File("ProxyDB.sqlite").c_str(), nullptr, nullptr));
    }

    // Replaces the network settings as a whole with ones that hold just the address. A test that
    // needs an account must therefore set it after this call, as RunCheck does.
    void UseSettings(int32_t transcodeSetting, const std::string& serviceUrl = "https://cloud.example/") {
        ApplicationSettings settings = Downloads(downloads_);
        settings.transcodeFormat = transcodeSetting;
        settings.monitoringInterval = 3600;  // the file check runs once, right after the login
        ASSERT_EQ(S_OK, controller_->SetApplicationSettings(settings));
        NetworkSettings network;
        network.veltroURL = serviceUrl;
        ASSERT_EQ(S_OK, controller_->SetNetworkSettings(network));
    }

    // A stored shot with its clips (files written when onDisk) and its download record.
    int64_t StoreDownloadedShot(const std::string& name, const std::vector<StoredClip>& clips,
                                DownloadRecord record) {
        // The id given by StoreShot overwrites whatever the caller put into the record, which is
        // why callers pass 0 there. The record is the function's own copy, so the caller's stays
        // as it was.
        record.shotID = StoreShot(name, StoredStatus::Downloaded, false, downloads_, clips, record.folder);
        record.name = name;
        StoreDownloadRecord(record);
        return record.shotID;
    }

    // Looks the record up by the id of its shot, not by the row's own Id. Any result but S_OK
    // counts as no record.
    bool HasDownloadRecord(int64_t shotID) {
        ComPtr<IProxyDownloadShotData> shot;
        return repository_->GetDownloadShotByShotId(shotID, shot.Put()) == S_OK;
    }

    // Whether the Shot row, its metadata and its clips are all there (all, or none, is what the tests expect).
    std::optional<bool> HasShotRows(int64_t shotID) {
        ComPtr<IProxyShotData> shot;
        ComPtr<IProxyMetadata> metadata;
        ComPtr<IRepositoryDataList> clips;
        const bool hasShot = repository_->GetShotById(shotID, shot.Put()) == S_OK;
        const bool hasMetadata = repository_->GetMetadataByShotId(shotID, metadata.Put()) == S_OK;
        const bool hasClips =
            repository_->GetClipsByShotId(shotID, clips.Put()) == S_OK && clips && clips->GetCount() > 0;
        // A mixture gives nullopt, which equals neither true nor false, so a half deleted shot
        // fails a test whichever of the two it expects. A shot stored without clips would also
        // come out as nullopt while its row exists.
        if (hasShot != hasMetadata || hasShot != hasClips) return std::nullopt;
        return hasShot;
    }

    // Joins plain text and normalizes nothing, so the controller has to return exactly this
    // spelling, with one slash and no "..".
    std::string Downloaded(const std::string& relative) const { return downloads_ + "/" + relative; }

    // The asset path is relative to the download folder. The default status with onDisk false
    // makes a clip that the database calls downloaded although its file is gone, which is the case
    // the file check looks for.
    static StoredClip Clip(const std::string& assetPath, bool onDisk, ClipStatus status = ClipStatus::Downloaded) {
        StoredClip clip;
        clip.status = status;
        clip.assetPath = assetPath;
        clip.onDisk = onDisk;
        return clip;
    }

    // Initialized from program_, a member of the base class and so already constructed. The
    // download folder lies inside the program folder, so a path such as "../outside" leaves the
    // downloads but still ends in a directory of the test's own.
    const std::string downloads_ = program_.File("downloads");
};

// The probe has to try out whether a folder can be made, so it may leave traces or take away
// something that was there before. A folder with content and a plain file stand in the download
// folder beforehand and both must survive.
TEST(DirectoryProbe, LeavesEverythingItDidNotMake) {
    corvane::test::TemporaryDirectory root;
    const fs::path downloads = root.File("downloads");
    WriteFile(downloads / "testMakeDir/the user's.MOV", "kept");
    WriteFile(downloads / "notes.txt", "kept");
    ASSERT_TRUE(Corvane::CanCreateFolderIn(downloads.string()));
    EXPECT_EQ("kept", corvane::test::ReadFile(downloads / "testMakeDir/the user's.MOV"));
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(downloads)) {
        names.insert(entry.path().filename().string());
    }
    // Comparing the whole set of names catches both a removed entry and a folder that the probe
    // left behind.
    EXPECT_EQ((std::set<std::string>{"testMakeDir", "notes.txt"}), names);

    // A missing folder is made; a file in its place is no folder.
    EXPECT_TRUE(Corvane::CanCreateFolderIn(root.File("new/downloads")));
    EXPECT_TRUE(fs::is_directory(root.File("new/downloads")));
    // The download folder itself stays after it was made, but nothing that was made inside it for
    // the trial does.
    EXPECT_TRUE(fs::is_empty(root.File("new/downloads")));
    EXPECT_FALSE(Corvane::CanCreateFolderIn((downloads / "notes.txt").string()));
    EXPECT_FALSE(Corvane::CanCreateFolderIn(""));

    // Permission bits do not hold the superuser back, so under root the probe would succeed in the
    // locked folder and the expectation would fail for no fault of the code.
    if (geteuid() != 0) {  // the superuser writes anywhere
        const std::string locked = root.File("locked");
        fs::create_directories(locked);
        // Mode 0555 lets the folder be listed and entered but no entry be created in it.
        ASSERT_EQ(0, chmod(locked.c_str(), 0555));
        EXPECT_FALSE(Corvane::CanCreateFolderIn(locked));
        chmod(locked.c_str(), 0755);
    }
}

// Four getters of the same signature run through one table. The controller is not started here: an
// open database and the settings are enough for these calls.
TEST_F(ShotPathsTest, PathsOfADownloadedShotComeFromItsStoredRecord) {
    using Slot = HRESULT (AppController::*)(int64_t, std::string&);
    const Slot folder = &AppController::GetShotFolderPath;
    const Slot combined = &AppController::GetCombinedFilePath;
    const Slot transcodeFolder = &AppController::GetTranscodeFolderPath;
    // Picks the first usable name of the comma-separated list whose ending fits the current
    // setting. For "a_0000.m2ts,a.m3u8" and HLS that is a.m3u8; for "x.mp4.m3u8,x.mp4" and MP4 it
    // is x.mp4, as the first name only contains .mp4 and does not end with it.
    const Slot transcoded = &AppController::GetTranscodedFilePath;
    const std::string shot = Downloaded("20240102/shot-a");
    // Preset before each call, so that a getter which clears or half fills the path on failure is
    // noticed.
    const std::string untouched = "untouched";
    // What the path holds after S_FALSE is checked too. It stays untouched, except with
    // GetTranscodedFilePath when a list is recorded but no name in it can be used: then it holds
    // the transcode folder. A caller has to go by the result and not by whether the path has text.
    const struct {
        const char* name;
        // The initializers give, in order, shot id, folder, status, combined file name and the
        // list of transcoded files. The combined name "../../../x.mp4" leads from 20240102/shot-a
        // into the program folder. The same text as a transcoded name starts one level deeper and
        // ends at downloads/x.mp4, yet it is refused as well, so staying within the download
        // folder is not enough for a transcoded file.
        DownloadRecord record;  // the slot asks for shot 7
        int32_t setting;
        Slot slot;
        HRESULT expected;
        std::string path;  // after the call
    } cases[] = {
        {"folder", {7, "20240102/shot-a"}, HlsSetting, folder, S_OK, shot},
        {"no folder recorded", {7, ""}, HlsSetting, folder, S_FALSE, untouched},
        {"combined file", {7, "20240102/shot-a", StoredStatus::Combined, "a.mp4"}, HlsSetting, combined, S_OK,
         shot + "/a.mp4"},
        {"named but not combined", {7, "20240102/shot-a", StoredStatus::Downloaded, "a.mp4"}, HlsSetting,
         combined, S_FALSE, untouched},
        {"combined without a name", {7, "20240102/shot-a", StoredStatus::Combined}, HlsSetting, combined,
         S_FALSE, untouched},
        {"transcode folder", {7, "20240102/shot-a"}, HlsSetting, transcodeFolder, S_OK, shot + "/transcode"},
        {"playlist among segments", {7, "20240102/shot-a", StoredStatus::Combined, "", "a_0000.m2ts,a.m3u8"},
         HlsSetting, transcoded, S_OK, shot + "/transcode/a.m3u8"},
        {"no output of the format", {7, "20240102/shot-a", StoredStatus::Combined, "", "a.m3u8,a_0000.m2ts"},
         Mp4Setting, transcoded, S_FALSE, shot + "/transcode"},
        {"the extension at the end counts", {7, "20240102/shot-a", StoredStatus::None, "", "x.mp4.m3u8,x.mp4"},
         Mp4Setting, transcoded, S_OK, shot + "/transcode/x.mp4"},
        {"MXF", {7, "20240102/shot-a", StoredStatus::None, "", "a.mp4,a.mxf"}, MxfSetting, transcoded, S_OK,
         shot + "/transcode/a.mxf"},
        {"nothing transcoded", {7, "20240102/shot-a"}, HlsSetting, transcoded, S_FALSE, untouched},
        {"another shot stored", {9, "20240102/shot-a"}, HlsSetting, folder, CORVANE_E_SHOT_NOT_FOUND, untouched},
        // Stored texts that would lead out of the download folder give no path.
        {"folder above", {7, "../elsewhere"}, HlsSetting, folder, S_FALSE, untouched},
        {"absolute folder", {7, "/etc"}, HlsSetting, transcodeFolder, S_FALSE, untouched},
        {"folder climbing out", {7, "a/../../elsewhere"}, HlsSetting, folder, S_FALSE, untouched},
        {"combined file above", {7, "20240102/shot-a", StoredStatus::Combined, "../../../x.mp4"}, HlsSetting,
         combined, S_FALSE, untouched},
        {"transcoded file above", {7, "20240102/shot-a", StoredStatus::None, "", "../../../x.mp4"}, Mp4Setting,
         transcoded, S_FALSE, shot + "/transcode"},
    };
    OpenDatabase();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a range this empties the tables. A record of shot 7 left from the case before
        // would otherwise be found by the case that stores only shot 9 and expects
        // CORVANE_E_SHOT_NOT_FOUND.
        ASSERT_EQ(S_OK, repository_->DeleteShots(nullptr, nullptr));
        StoreDownloadRecord(c.record);
        UseSettings(c.setting);
        std::string path = untouched;
        // Goes through a reference because smart pointers commonly offer no ->* operator.
        EXPECT_EQ(c.expected, ((*controller_).*(c.slot))(7, path));
        EXPECT_EQ(c.path, path);
    }

    // Ids beyond 32 bits are ids of their own.
    ASSERT_EQ(S_OK, repository_->DeleteShots(nullptr, nullptr));
    // With an id cut to 32 bits both records would belong to shot 7, and the two calls below could
    // not give different folders.
    StoreDownloadRecord({7, "low"});
    StoreDownloadRecord({BeyondInt32, "high"});
    std::string path;
    EXPECT_EQ(S_OK, controller_->GetShotFolderPath(BeyondInt32, path));
    EXPECT_EQ(Downloaded("high"), path);
    EXPECT_EQ(S_OK, controller_->GetShotFolderPath(7, path));
    EXPECT_EQ(Downloaded("low"), path);
}

// These two calls take the shot's number at the cloud service, not its row id. The stored shot is
// found by its whole name, the service address followed by "Shots/" and the number, so the address
// in the settings must be the one used in the names here.
TEST_F(ShotPathsTest, ClipFilesAndTheClipFolderOfACloudShot) {
    OpenDatabase();
    UseSettings(HlsSetting, "https://cloud.example/");
    // Of the five clips just a.MOV and c.MOV are given, in stored order. The clip without a path,
    // the one still downloading and the one outside the download folder are left out without
    // making the call fail.
    StoreShot("https://cloud.example/Shots/1", StoredStatus::Downloaded, false, downloads_,
              {Clip("", false, ClipStatus::NotDownloaded), Clip("20240102/one/CONTENTS/CLIP/a.MOV", true),
               Clip("20240102/one/CONTENTS/CLIP/b.MOV", false, ClipStatus::Downloading),
               Clip("../../outside.MOV", false), Clip("20240102/one/CONTENTS/CLIP/c.MOV", true)});
    // The name of shot 1 is the beginning of this one, so a search by prefix would mix up the two
    // shots.
    StoreShot("https://cloud.example/Shots/12", StoredStatus::Downloaded, false, downloads_,
              {Clip("20240103/twelve/d.MOV", true)});
    StoreShot("https://cloud.example/Shots/2", StoredStatus::None, false, downloads_, {});
    StoreShot("https://cloud.example/Shots/3", StoredStatus::Downloaded, false, downloads_,
              {Clip("../outside/e.MOV", false)});
    // The clip lies directly in the download folder, so the shot's folder is the download folder
    // itself, written without a slash at the end.
    StoreShot("https://cloud.example/Shots/4", StoredStatus::Downloaded, false, downloads_, {Clip("f.MOV", true)});

    std::vector<std::string> paths = {"stale"};
    ASSERT_EQ(S_OK, controller_->GetShotClipFilePaths(1, paths));
    EXPECT_EQ((std::vector<std::string>{Downloaded("20240102/one/CONTENTS/CLIP/a.MOV"),
                                        Downloaded("20240102/one/CONTENTS/CLIP/c.MOV")}),
              paths);
    ASSERT_EQ(S_OK, controller_->GetShotClipFilePaths(12, paths));
    EXPECT_EQ(std::vector<std::string>{Downloaded("20240103/twelve/d.MOV")}, paths);
    // A shot without clips is a success with an empty list here, while GetShotDirectoryPath
    // answers S_FALSE for the same shot. The list still held d.MOV from the call before, so this
    // also shows that it is replaced and not added to.
    EXPECT_EQ(S_OK, controller_->GetShotClipFilePaths(2, paths));
    EXPECT_TRUE(paths.empty());

    const struct {
        int32_t shotNum;
        HRESULT expected;
        std::string folder;
    } folders[] = {
        {1, S_OK, Downloaded("20240102/one/CONTENTS/CLIP")},  // of the first clip that has a file
        {12, S_OK, Downloaded("20240103/twelve")},
        {4, S_OK, downloads_},
        {2, S_FALSE, "untouched"},  // no clips
        {3, S_FALSE, "untouched"},  // a clip outside the download folder
        {99, CORVANE_E_SHOT_NOT_FOUND, "untouched"},
    };
    for (const auto& c : folders) {
        std::string folder = "untouched";
        EXPECT_EQ(c.expected, controller_->GetShotDirectoryPath(c.shotNum, folder)) << c.shotNum;
        EXPECT_EQ(c.folder, folder) << c.shotNum;
    }
    // Unlike the single paths, which stay untouched on failure, the list is emptied even when the
    // shot is not found.
    paths = {"stale"};
    EXPECT_EQ(CORVANE_E_SHOT_NOT_FOUND, controller_->GetShotClipFilePaths(99, paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(log_->Holds("Not found shot. : ShotName=https://cloud.example/Shots/99"));
}

TEST_F(ShotPathsTest, TheLogFolderIsGivenOnlyWhenItExists) {
    std::string path = "untouched";
    EXPECT_EQ(S_FALSE, controller_->GetLogDirectoryPath(path));  // not started: no program folder known
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    // Start makes the program folder known but does not create the log folder, so there is still
    // nothing to give.
    EXPECT_EQ(S_FALSE, controller_->GetLogDirectoryPath(path));
    EXPECT_EQ("untouched", path);
    fs::create_directories(program_.File("log"));
    // The folder was made after Start, and the same controller now gives it: its existence is
    // looked up at the call and not remembered from the start.
    EXPECT_EQ(S_OK, controller_->GetLogDirectoryPath(path));
    EXPECT_EQ(program_.File("log"), path);
    EXPECT_TRUE(StopsWithin100Ms());
}

TEST_F(ShotPathsTest, TheWorkFolderGoesOnlyWhileTheDownloadManagerIsStopped) {
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    // Nothing has created the temp folder yet, and having nothing to delete is S_FALSE and not an
    // error.
    EXPECT_EQ(S_FALSE, controller_->DeleteWorkDirectory());
    WriteFile(program_.File("temp/ProxyCombine/list.txt"), "work");
    // The state is set by hand on the test's download manager. While it is Running its work files
    // may be in use, so the call must refuse and leave them where they are.
    downloadManager_->state = ServiceState::Running;
    EXPECT_EQ(CORVANE_E_WRONG_STATE, controller_->DeleteWorkDirectory());
    EXPECT_TRUE(fs::exists(program_.File("temp/ProxyCombine/list.txt")));
    downloadManager_->state = ServiceState::Stopped;
    EXPECT_EQ(S_OK, controller_->DeleteWorkDirectory());
    // The whole temp folder goes, not just the ProxyCombine folder in it, while the database file
    // beside it stays.
    EXPECT_FALSE(fs::exists(program_.File("temp")));
    EXPECT_TRUE(fs::exists(program_.File("ProxyDB.sqlite")));
    EXPECT_TRUE(StopsWithin100Ms());
}

TEST_F(ShotPathsTest, ClearDatabaseDeletesTheShotsOfItsDaysWithAllTheirRowsAndNoFiles) {
    OpenDatabase();
    UseSettings(HlsSetting);
    // Stores a shot and then reads its row back, sets the creation date and saves it again. The
    // date has to be known because ClearDatabase chooses shots by it.
    const auto storeOn = [&](const std::string& name, int32_t day, const std::string& clipFile) {
        const int64_t id = StoreShot(name, StoredStatus::Downloaded, false, downloads_, {Clip(clipFile, true)});
        ComPtr<IProxyShotData> shot;
        EXPECT_EQ(S_OK, repository_->GetShotById(id, shot.Put()));
        const DateTimeOffset created{2021, 5, day, 10, 0, 0, 0};
        shot->SetCreateDateAndTime(&created);
        EXPECT_EQ(S_OK, repository_->SaveShot(shot.Get()));
        return id;
    };
    const int64_t first = storeOn("https://cloud.example/Shots/1", 1, "a/1.MOV");
    const int64_t second = storeOn("https://cloud.example/Shots/12", 2, "b/12.MOV");
    // Each DownloadShot row's own Id is the other shot's id.
    StoreDownloadRecord({second, "b"});
    // Stored in the reverse order of the shots, so a deletion that compares the row's own Id with
    // a shot id would take the wrong record and the checks of both shots would fail.
    StoreDownloadRecord({first, "a"});
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    // Waits for the list that Start brings about. Otherwise the count of 2 awaited after the
    // deletion could be reached without the deletion having caused an update.
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.CountOf("UpdateDownloadedShotList") == 1; }));

    // Serves as both ends of the range. The shot of 1 May was created at 10:00, later than this
    // value with its time of zero, and is deleted all the same; the shot of 2 May stays. The last
    // day therefore counts in full.
    const DateTimeOffset day{2021, 5, 1};
    downloadManager_->state = ServiceState::Running;
    EXPECT_EQ(CORVANE_E_WRONG_STATE, controller_->ClearDatabase(&day, &day));
    EXPECT_EQ(true, HasShotRows(first));
    downloadManager_->state = ServiceState::Stopped;

    ASSERT_EQ(S_OK, controller_->ClearDatabase(&day, &day));
    EXPECT_EQ(false, HasShotRows(first));
    EXPECT_FALSE(HasDownloadRecord(first));
    EXPECT_EQ(true, HasShotRows(second));
    EXPECT_TRUE(HasDownloadRecord(second));
    EXPECT_TRUE(fs::exists(Downloaded("a/1.MOV")));
    // The download monitor is given the list again.
    EXPECT_TRUE(ServeEventsUntil([&] { return view_.CountOf("UpdateDownloadedShotList") == 2; }));

    // Null for both ends means no limit, so the shot of 2 May goes as well. Its clip file stays,
    // as the first one did.
    ASSERT_EQ(S_OK, controller_->ClearDatabase(nullptr, nullptr));
    EXPECT_EQ(false, HasShotRows(second));
    EXPECT_FALSE(HasDownloadRecord(second));
    EXPECT_TRUE(fs::exists(Downloaded("b/12.MOV")));
    // Stopping closes the database, which is what makes the next call fail.
    EXPECT_TRUE(StopsWithin100Ms());

    // A closed database is reported.
    EXPECT_TRUE(FAILED(controller_->ClearDatabase(nullptr, nullptr)));
    EXPECT_TRUE(log_->Holds("Failed to delete database."));
}

// Deletes by shot id from the list of downloaded shots. The Shot rows, the clips and the files
// must stay, and so must the records of shots that were not asked for.
TEST_F(ShotPathsTest, DeletingDownloadedShotsRemovesOnlyTheirDownloadRows) {
    OpenDatabase();
    UseSettings(HlsSetting);
    const int64_t one =
        StoreDownloadedShot("https://cloud.example/Shots/1", {Clip("a/1.MOV", true)}, {0, "a"});
    const int64_t twelve =
        StoreDownloadedShot("https://cloud.example/Shots/12", {Clip("b/12.MOV", true)}, {0, "b"});
    StoreDownloadRecord({BeyondInt32, "c"});
    // The mask leaves 7, the id that the one above would turn into if it were cut to 32 bits.
    StoreDownloadRecord({BeyondInt32 & 0xFFFFFFFF, "d"});
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.CountOf("UpdateDownloadedShotList") == 1; }));

    // Only the id is filled in, so the controller has to find the record by it alone.
    const auto rowOf = [](int64_t shotID) {
        ShotInfo row;
        row.shotID = shotID;
        return row;
    };
    // Combined with the step after it due, as a kill before the event leaves it.
    using Corvane::Model::Repository::EndedStep;
    for (const int64_t id : {one, twelve}) {
        ComPtr<IProxyDownloadShotData> record;
        ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(id, record.Put()));
        const int32_t status = Corvane::Model::Repository::DownloadShotColumn::Status;
        // The last arguments name the columns to write and how many there are: the one column
        // Status, with the value just read, together with the due step.
        ASSERT_EQ(S_OK, repository_->UpdateDownloadShotWithDueStep(id, record.Get(), &status, 1, EndedStep::Combine));
    }
    const auto combineDue = [&] {
        std::set<int64_t> ids;
        ComPtr<IRepositoryDataList> list;
        EXPECT_EQ(S_OK, repository_->GetDownloadShotsWithDueStep(EndedStep::Combine, list.Put()));
        // EXPECT_EQ does not end the function, so the list may be null here after a failed call.
        for (int32_t i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<IProxyDownloadShotData> record;
            if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetAt(i), record.Put()))) ids.insert(record->GetShotID());
        }
        return ids;
    };
    // Makes sure that both steps are due beforehand; without it the check at the end could pass
    // although nothing had ever been due.
    ASSERT_EQ((std::set<int64_t>{one, twelve}), combineDue());
    downloadManager_->state = ServiceState::Running;
    EXPECT_EQ(CORVANE_E_WRONG_STATE, controller_->DeleteDownloadedShots({rowOf(one)}));
    EXPECT_TRUE(HasDownloadRecord(one));
    downloadManager_->state = ServiceState::Stopped;

    // Ids without a record, here -999 and 5555, neither make the call fail nor end it early: the
    // record of the id after them is deleted too.
    EXPECT_EQ(S_OK, controller_->DeleteDownloadedShots({rowOf(one), rowOf(-999), rowOf(5555), rowOf(BeyondInt32)}));
    EXPECT_FALSE(HasDownloadRecord(one));
    EXPECT_FALSE(HasDownloadRecord(BeyondInt32));
    EXPECT_TRUE(HasDownloadRecord(twelve));
    EXPECT_TRUE(HasDownloadRecord(7));  // what a 32-bit cut of the other id would give
    // The shot itself and its files stay: the status monitor still knows it.
    EXPECT_EQ(true, HasShotRows(one));
    EXPECT_TRUE(fs::exists(Downloaded("a/1.MOV")));
    EXPECT_TRUE(ServeEventsUntil([&] { return view_.CountOf("UpdateDownloadedShotList") == 2; }));
    // Its step went with its row: the record of its next download has none due.
    StoreDownloadRecord({one, "a"});
    EXPECT_EQ(std::set<int64_t>{twelve}, combineDue());
    EXPECT_TRUE(StopsWithin100Ms());
}

TEST_F(ShotPathsTest, ADatabaseFileThatCannotBeDeletedIsReportedAndTheRestStillGoes) {
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    // A folder where a journal file of the database would be cannot be deleted as a file.
    WriteFile(program_.File("ProxyDB.sqlite-journal/kept"), "in the way");
    WriteFile(program_.File("thumbnail/a.jpg"), "image");
    // This only requests the deletion. The files are looked at after the stop below, when the work
    // has been done.
    ASSERT_EQ(S_OK, controller_->RequestAllDataDelete());
    ASSERT_TRUE(StopsWithin100Ms());
    // The code 0x80004005 is E_FAIL. The name of the file in the message is the only way to tell
    // which of the database's files stayed behind.
    EXPECT_TRUE(log_->Holds("Failed to delete database file.(0x80004005) : File=" +
                            program_.File("ProxyDB.sqlite-journal")));
    // The database file and the thumbnails are gone although the journal could not be deleted, so
    // one failure must not end the loop over the rest.
    EXPECT_FALSE(fs::exists(program_.File("ProxyDB.sqlite")));
    EXPECT_FALSE(fs::exists(program_.File("thumbnail")));
}

TEST_F(ShotPathsTest, SettingsReplacedWhileTheDownloadedShotListIsBuiltStayWholeForIt) {
    OpenDatabase();
    for (int32_t shotNum = 1; shotNum <= 5; ++shotNum) {
        const std::string folder = "shot" + std::to_string(shotNum);
        const int64_t id = StoreShot("https://cloud.example/Shots/" + std::to_string(shotNum),
                                     StoredStatus::Downloaded, false, downloads_, {Clip(folder + "/1.MOV", true)});
        StoreDownloadRecord({id, folder, StoredStatus::Combined, "c.mp4"});
    }
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    // Each replaced record is freed at once unless a reader still holds it;
    // the sanitizer stops the test at a read of a freed one.
    const std::string longFolder = downloads_ + "/" + std::string(200, 'x');
    // One list could be finished before a replacement falls into its making, so ten are awaited.
    // The count grows only while events are processed at the end of each pass; without that call
    // the loop would not end.
    while (view_.CountOf("UpdateDownloadedShotList") < 10) {
        ASSERT_EQ(S_OK, controller_->RequestDownloadedShotListUpdate(Corvane::ShotListRequest()));
        for (int round = 0; round < 100; ++round) {
            // The folder alternates between two long names, so each call brings a text that
            // differs from the one before.
            ASSERT_EQ(S_OK, controller_->SetApplicationSettings(Downloads(longFolder + std::to_string(round % 2))));
        }
        QCoreApplication::processEvents();  // the lists reach the view as its events
    }
    EXPECT_EQ(5u, view_.DownloadedShots().size());
    EXPECT_TRUE(StopsWithin100Ms());
}

TEST_F(ShotPathsTest, DownloadMonitorRowsNameNoPathOutsideTheDownloadFolder) {
    OpenDatabase();
    // This file really exists, and "a" joined with "../../x.mp4" leads to it. The empty path
    // expected for record 3 can therefore not come from a file that is not there, only from the
    // place where it lies.
    WriteFile(program_.File("x.mp4"), "not ours");
    WriteFile(Downloaded("a/a.mp4"), "combined");
    const struct {
        DownloadRecord record;
        std::string folder;
        std::string combined;
    } cases[] = {
        {{1, "a", StoredStatus::Combined, "a.mp4"}, Downloaded("a"), Downloaded("a/a.mp4")},
        {{2, "../outside", StoredStatus::Combined, "x.mp4"}, "", ""},
        {{3, "a", StoredStatus::Combined, "../../x.mp4"}, Downloaded("a"), ""},
        {{4, "", StoredStatus::Combined, "x.mp4"}, "", ""},
    };
    for (const auto& c : cases) StoreDownloadRecord(c.record);
    ASSERT_EQ(S_OK, controller_->SetApplicationSettings(Downloads(downloads_)));
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.CountOf("UpdateDownloadedShotList") == 1; }));
    // Keyed by shot id, so the test does not depend on the order of the rows in the view.
    std::map<int64_t, ShotInfo> rows;
    for (const ShotInfo& row : view_.DownloadedShots()) rows[row.shotID] = row;
    for (const auto& c : cases) {
        ASSERT_EQ(1u, rows.count(c.record.shotID)) << c.record.shotID;
        const ShotInfo& row = rows.at(c.record.shotID);
        EXPECT_EQ(c.folder, row.folderPath) << c.record.shotID;
        EXPECT_EQ(c.combined, row.combinedFilePath) << c.record.shotID;
        // All four records are stored as Combined, but the row says so only when it has a path for
        // the combined file. The status alone is not enough.
        EXPECT_EQ(!c.combined.empty(), row.combineStatus) << c.record.shotID;
    }
    EXPECT_TRUE(StopsWithin100Ms());
}

// The check after the login, with the shots of the service at cloud_.
class FileCheckTest : public ShotPathsTest {
protected:
    // The shot's name as the fake service would have it, so the controller can take the number
    // from it and find the row in the status monitor.
    std::string Name(int32_t shotNum) const { return cloud_.BaseUrl() + "/Shots/" + std::to_string(shotNum); }

    // Stores a last shot with a missing clip, logs in and waits until the
    // check has reached that shot: every shot before it has been checked.
    void RunCheck(int32_t transcodeSetting) {
        // Stored last, so the check reaches it last, and its missing clip makes sure that a change
        // is reported for it. A shot stored after this one would not be covered by the wait below.
        const int64_t last = StoreDownloadedShot(Name(999), {Clip("z/gone.MOV", false)}, {0, "z"});
        UseSettings(transcodeSetting, cloud_.BaseUrl());
        FileWebService();
        // Has to come after UseSettings, which replaces the network settings with ones that have
        // no account. Without the account there is no login, and the check runs only after one.
        ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
        ASSERT_EQ(S_OK, controller_->Start(Directories()));
        ASSERT_TRUE(ServeEventsUntil([&] {
            for (const auto& change : view_.DownloadedStatusChanges()) {
                if (change.shotID == last) return true;
            }
            return false;
        }));
        ASSERT_TRUE(StopsWithin100Ms());
    }

    // The download monitor's changes by shot id, each as (combined, transcoded); all must be Error.
    std::map<int64_t, std::pair<bool, bool>> DownloadMonitorErrors() const {
        std::map<int64_t, std::pair<bool, bool>> errors;
        for (const auto& change : view_.DownloadedStatusChanges()) {
            EXPECT_EQ(ViewStatus::Error, change.status) << change.shotID;
            EXPECT_EQ(0u, errors.count(change.shotID)) << "twice: " << change.shotID;
            // The first flag tells whether the combined file is left, the second whether the
            // transcoded output is. If a shot is reported twice, the later change replaces the
            // earlier one here, but the test has already failed by then.
            errors[change.shotID] = {change.combined, change.transcoded};
        }
        return errors;
    }

    FakeCloudService cloud_;
};

TEST_F(FileCheckTest, ShotsWhoseClipFilesAreGoneTurnErrorWithWhatIsLeftOfThem) {
    OpenDatabase();
    const std::string hlsList = "s.m3u8,s_0000.m2ts";
    const auto playlist = [&](const std::string& folder, const std::string& lines) {
        WriteFile(Downloaded(folder + "/transcode/s.m3u8"), lines);
    };
    const int64_t whole = StoreDownloadedShot(Name(1), {Clip("a/1.MOV", true), Clip("a/2.MOV", true)}, {0, "a"});
    // One lost clip of two is enough for Error. The combined file written below still exists, so
    // the shot keeps its combined flag.
    const int64_t combined = StoreDownloadedShot(Name(2), {Clip("b/1.MOV", true), Clip("b/2.MOV", false)},
                                                 {0, "b", StoredStatus::Combined, "b.mp4"});
    WriteFile(Downloaded("b/b.mp4"));
    // Recorded as Combined but without the file, so neither flag is left: the check goes by the
    // disk and not by the stored status.
    const int64_t combinedGone = StoreDownloadedShot(Name(12), {Clip("c/1.MOV", false)},
                                                     {0, "c", StoredStatus::Combined, "c.mp4"});
    const int64_t hls = StoreDownloadedShot(Name(3), {Clip("d/1.MOV", false)},
                                            {0, "d", StoredStatus::None, "", hlsList, 1});
    // Has CRLF line ends, tag lines and an empty line. Only s_0000.m2ts names a segment, and it
    // counts from the playlist's own folder; a reader that kept the carriage return would look for
    // a file that does not exist.
    playlist("d", "#EXTM3U\r\n#EXTINF:10,\r\ns_0000.m2ts\r\n\r\n#EXT-X-ENDLIST\r\n");
    WriteFile(Downloaded("d/transcode/s_0000.m2ts"));
    const int64_t hlsSegmentGone = StoreDownloadedShot(Name(4), {Clip("e/1.MOV", false)},
                                                       {0, "e", StoredStatus::None, "", hlsList, 1});
    // The playlist is there but its segment was not written, so the output does not count as
    // whole.
    playlist("e", "#EXTM3U\ns_0000.m2ts\n");
    const int64_t hlsSegmentOutside = StoreDownloadedShot(Name(5), {Clip("f/1.MOV", false)},
                                                          {0, "f", StoredStatus::None, "", hlsList, 1});
    // From f/transcode this leads up to outside.m2ts in the program folder. That file is written
    // below, so the segment is refused for where it lies and not for being absent.
    playlist("f", "#EXTM3U\n../../../outside.m2ts\n");
    WriteFile(program_.File("outside.m2ts"));
    // The setting asks for HLS, but the record holds an MP4 only, so there is no playlist name to
    // look for.
    const int64_t noHlsOutput = StoreDownloadedShot(Name(6), {Clip("g/1.MOV", false)},
                                                    {0, "g", StoredStatus::None, "", "g.mp4", 2});
    const int64_t downloading = StoreDownloadedShot(Name(7), {Clip("h/1.MOV", false)}, {0, "h"});
    // Points to the same existing file outside the download folder. Such a clip counts as gone.
    const int64_t clipOutside = StoreDownloadedShot(Name(8), {Clip("../outside.m2ts", false)}, {0, "i"});
    // This clip was never downloaded and has no path, so no file has been lost and the shot must
    // not turn Error.
    const int64_t clipAwaited = StoreDownloadedShot(Name(9), {Clip("", false, ClipStatus::NotDownloaded)}, {0, "j"});
    // Another service whose address begins like ours.
    const int64_t otherService =
        StoreDownloadedShot(cloud_.BaseUrl() + "0/Shots/10", {Clip("k/1.MOV", false)}, {0, "k"});
    view_.ShowShotStatus(2, ViewStatus::Downloaded);
    // Shots 6, 7 and 8 are under way or suspended. Of these only shot 6 turns Error in the status
    // monitor, because its output cannot be named; 7 and 8 keep their state there but still turn
    // Error in the download monitor.
    view_.ShowShotStatus(6, ViewStatus::Downloading);
    view_.ShowShotStatus(7, ViewStatus::Downloading);
    view_.ShowShotStatus(8, ViewStatus::Suspended);
    view_.ShowShotStatus(10, ViewStatus::Downloaded);

    RunCheck(HlsSetting);

    const std::map<int64_t, std::pair<bool, bool>> errors = DownloadMonitorErrors();
    const std::map<int64_t, std::pair<bool, bool>> expected = {
        {combined, {true, false}},      {combinedGone, {false, false}},     {hls, {false, true}},
        {hlsSegmentGone, {false, false}}, {hlsSegmentOutside, {false, false}}, {noHlsOutput, {false, false}},
        {downloading, {false, false}},  {clipOutside, {false, false}},
    };
    for (const auto& [shotID, flags] : expected) {
        ASSERT_EQ(1u, errors.count(shotID)) << shotID;
        EXPECT_EQ(flags, errors.at(shotID)) << shotID;
    }
    // Together with the loop above, the size rules out a change for a shot that is not expected.
    EXPECT_EQ(expected.size() + 2, errors.size());  // with the other service's shot and the last one
    EXPECT_EQ(1u, errors.count(otherService));
    EXPECT_EQ(0u, errors.count(whole));
    EXPECT_EQ(0u, errors.count(clipAwaited));

    // The status monitor: rows of this service only; a row that is being
    // downloaded or is suspended keeps its state, unless its transcoded
    // output cannot even be named.
    std::set<int> turnedError;
    for (const auto& [shotNum, status] : view_.StatusChanges()) {
        EXPECT_EQ(ViewStatus::Error, status);
        turnedError.insert(shotNum);
    }
    // Left out are 1 and 9, which have lost nothing, 7 and 8, which keep their state, and 10,
    // which belongs to the other service although its download record turned Error.
    EXPECT_EQ((std::set<int>{2, 3, 4, 5, 6, 12, 999}), turnedError);
}

// The check runs on the main loop while the GUI thread stops the controller
// without a time limit, as the program does when its window closes: the
// check's updates must not wait for the GUI thread, and once its events are
// served every one arrives, in the order of the check.
TEST_F(FileCheckTest, StoppingWhileTheCheckReportsNeverWaitsForTheGuiThreadAndLosesNoUpdate) {
    OpenDatabase();
    // Enough shots that the check is still going when the first update arrives.
    constexpr int32_t ShotCount = 100;
    // Leads from the row id, which the download monitor uses, back to the cloud number, which the
    // status monitor uses.
    std::map<int64_t, int32_t> numberOfShot;
    for (int32_t shotNum = 1; shotNum <= ShotCount; ++shotNum) {
        const std::string folder = "s" + std::to_string(shotNum);
        numberOfShot[StoreDownloadedShot(Name(shotNum), {Clip(folder + "/1.MOV", false)}, {0, folder})] = shotNum;
    }
    // The order is read from the repository rather than taken from the order of storing, as the
    // check goes through the records as the repository lists them.
    std::vector<int64_t> checkOrder;
    ComPtr<IRepositoryDataList> stored;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotsAll(stored.Put()));
    Corvane::ForEachRecord<IProxyDownloadShotData>(*stored, [&](IProxyDownloadShotData& shot) {
        checkOrder.push_back(shot.GetShotID());
        return true;
    });
    ASSERT_EQ(static_cast<size_t>(ShotCount), checkOrder.size());

    UseSettings(Mp4Setting, cloud_.BaseUrl());
    FileWebService();
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    // Waits for the first update only, so that the stop falls into the check while most shots are
    // still to come.
    ASSERT_TRUE(ServeEventsUntil([&] { return !view_.DownloadedStatusChanges().empty(); }));
    {
        // During Stop this thread serves no events. A check that waited for it would never go on,
        // and Stop would never return; the watchdog puts a limit on that wait, since the stop
        // itself has none.
        Watchdog watchdog("the stop while the file check reports", std::chrono::seconds(60));
        EXPECT_TRUE(controller_->Stop(UINT32_MAX));
    }

    // The remaining updates were queued during the stop and arrive only now that events are served
    // again. Waiting for at least the expected number lets the comparison below show a surplus
    // too.
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.DownloadedStatusChanges().size() >= checkOrder.size(); }));
    std::vector<int64_t> delivered;
    for (const auto& change : view_.DownloadedStatusChanges()) {
        EXPECT_EQ(ViewStatus::Error, change.status) << change.shotID;
        delivered.push_back(change.shotID);
    }
    EXPECT_EQ(checkOrder, delivered);
    // Each shot's row in the status monitor turns Error just before its downloaded row.
    std::vector<std::string> expectedCalls;
    std::vector<std::pair<int, ViewStatus>> expectedStatuses;
    for (const int64_t shotID : checkOrder) {
        expectedCalls.insert(expectedCalls.end(), {"SetShotStatus", "SetDownloadedShotStatus"});
        expectedStatuses.emplace_back(numberOfShot.at(shotID), ViewStatus::Error);
    }
    std::vector<std::string> calls;
    // Other calls of the view are skipped, so the comparison covers just the order of these two
    // kinds: for each shot first its status row, then its downloaded row.
    for (const std::string& call : view_.Calls()) {
        if (call == "SetShotStatus" || call == "SetDownloadedShotStatus") calls.push_back(call);
    }
    EXPECT_EQ(expectedCalls, calls);
    EXPECT_EQ(expectedStatuses, view_.StatusChanges());
}

// Run once for each of the two single-file formats.
class SingleFileOutputTest : public FileCheckTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SingleFileOutputTest, CountsWhenItsFileIsThere) {
    OpenDatabase();
    const struct {
        int32_t setting;
        std::string list;
        // A set of bits, 2 for MP4 and 4 for MXF. The output counts only if the bit of the chosen
        // format is set and the file exists: "s.mxf" with type 2 does not count even though its
        // file is written.
        int32_t transcodeType;
        bool written;
        bool transcoded;
    } cases[] = {
        {Mp4Setting, "s.mp4", 2, true, true},
        {Mp4Setting, "s.mp4", 2, false, false},
        {Mp4Setting, "s.mp4", 0, true, false},  // named, but the format was never made
        {MxfSetting, "s.mxf,s.mp4", 4 | 2, true, true},
        {MxfSetting, "s.mxf", 4, false, false},
        {MxfSetting, "s.mxf", 2, true, false},
    };
    std::map<int64_t, bool> expected;
    int32_t shotNum = 1;
    for (const auto& c : cases) {
        // The setting holds for a whole run of the check, so a run takes only the cases of its own
        // format. Shot numbers are given out after this line and stay without gaps.
        if (c.setting != GetParam()) continue;
        const std::string folder = "shot" + std::to_string(shotNum);
        // The clip file is never written, so every stored case is reported and its transcoded flag
        // can be read.
        const int64_t id = StoreDownloadedShot(Name(shotNum++), {Clip(folder + "/1.MOV", false)},
                                               {0, folder, StoredStatus::None, "", c.list, c.transcodeType});
        // Writes the first name of the list: "s.mxf,s.mp4" has its comma at 5 and gives "s.mxf".
        // Without a comma find returns npos, and substr then takes the whole text.
        if (c.written) WriteFile(Downloaded(folder + "/transcode/" + c.list.substr(0, c.list.find(','))));
        expected[id] = c.transcoded;
    }
    RunCheck(GetParam());
    const std::map<int64_t, std::pair<bool, bool>> errors = DownloadMonitorErrors();
    for (const auto& [shotID, transcoded] : expected) {
        ASSERT_EQ(1u, errors.count(shotID)) << shotID;
        EXPECT_EQ(transcoded, errors.at(shotID).second) << shotID;
    }
}

INSTANTIATE_TEST_SUITE_P(Mp4AndMxf, SingleFileOutputTest, ::testing::Values(Mp4Setting, MxfSetting));

}  // namespace
