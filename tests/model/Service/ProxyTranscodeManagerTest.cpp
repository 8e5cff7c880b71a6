// The transcode manager and its transcoders, on a real repository, with the
// fake ffmpeg for every outcome and with the real one on generated clips.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "framework/object/TextFormat.h"
#include "model/CorvaneModel.h"
#include "model/ModelResultCodes.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/PathComponent.h"
#include "model/Service/ProxyTranscodeManager.h"
#include "platform/SystemProbe.h"
#include "tests/model/Service/FfmpegTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using Corvane::Model::Repository::DownloadShotColumn;
using Corvane::Model::Repository::EndedStep;
using Corvane::Model::Repository::IProxyDownloadShotData;
using Corvane::Model::Repository::ShotStatus;
using Corvane::Model::Repository::TranscodeStatus;
using corvane::test::Eventually;
using corvane::test::FakeRun;
using corvane::test::FolderNames;
using quenna::ComPtr;
using Lines = std::vector<std::string>;

std::string Code(HRESULT result) { return quenna::FormatText("0x%08X", static_cast<uint32_t>(result)); }

// The one transcoder's own scratch folder.
const std::string Transcoder = "ProxyShotTranscode(1)";

class TranscodeTest : public ::testing::Test, protected corvane::test::ShotWorkplace {
protected:
    TranscodeTest() {
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(CLSID_ProxyTranscodeManager, IProxyTranscodeManager::Iid,
                                                    manager_.PutVoid()));
    }

    ProxyTranscodeSettings Settings() const { return ServiceSettings<ProxyTranscodeSettings>(); }

    void Start(const ProxyTranscodeSettings& settings) {
        ASSERT_TRUE(corvane::test::StartShotService(*manager_, store, events_, settings, log_));
    }

    // A shot "shot<number>" with clips A and B, named "X" by its metadata.
    int64_t AddShot(int32_t number) {
        const int64_t shot = ShotWorkplace::AddShot(number, {{"A", "B"}, {"B", ""}}, "A");
        store.SetMetadata(shot, "X");
        return shot;
    }

    // Makes the shot's combined file "S.MP4" and records it.
    void AddCombinedFile(int32_t number, int64_t shot) {
        corvane::test::WriteFile(ShotFolder(number) + "/S.MP4", "combined");
        store.UpdateDownloadShot(
            shot,
            [](IProxyDownloadShotData& record) {
                record.SetStatus(ShotStatus::Combined);
                record.SetFileName("S.MP4");
            },
            {DownloadShotColumn::Status, DownloadShotColumn::FileName});
    }

    // The shot's transcode state, list and type once its transcode has ended.
    std::string AwaitOutcome(int64_t shotId) {
        EXPECT_TRUE(Eventually([&] {
            const TranscodeStatus status = store.DownloadShot(shotId)->GetTranscodeStatus();
            return status == TranscodeStatus::None || status == TranscodeStatus::Transcoded;
        }));
        const ComPtr<IProxyDownloadShotData> shot = store.DownloadShot(shotId);
        return quenna::FormatText("%d '%s' %d", static_cast<int32_t>(shot->GetTranscodeStatus()),
                                  shot->GetTranscodeFileName(), shot->GetTranscodeType());
    }

    // Requests format and waits for the outcome.
    std::string Transcode(int64_t shotId, int32_t format) {
        const size_t before = events_.List().size();
        EXPECT_EQ(S_OK, manager_->RequestShotTranscode(shotId, false, format));
        const std::string outcome = AwaitOutcome(shotId);
        // Requested, Transcoding and the outcome's events have all come.
        events_.Await(before + 4);
        return outcome;
    }

    corvane::test::LogWatch log_;
    corvane::test::TranscodeEvents events_;
    ComPtr<IProxyTranscodeManager> manager_;
};

TEST_F(TranscodeTest, ConvertsTheCombinedFileWithoutJoiningTheClipsAgain) {
    const int64_t shot = AddShot(1);
    AddCombinedFile(1, shot);
    Start(Settings());
    EXPECT_EQ("3 'X.mp4' 2", Transcode(shot, 2));

    const std::string id = std::to_string(shot);
    EXPECT_EQ((Lines{"status " + id + " 1", "status " + id + " 2", "status " + id + " 3", "reserved " + id + " 0"}),
              events_.List());
    // ffmpeg writes below the scratch folder; the file moves into place once whole.
    const std::string folder = ShotFolder(1) + "/transcode";
    EXPECT_EQ(std::vector<Lines>{TranscodeArguments(2, ShotFolder(1) + "/S.MP4", "X")}, fake.Calls());
    EXPECT_EQ(Lines{"X.mp4"}, FolderNames(folder));
}

TEST_F(TranscodeTest, JoinsTheClipsFirstWhenTheCombinedFileIsGoneAndRemovesTheJoinedCopy) {
    const int64_t shot = AddShot(2);
    AddCombinedFile(2, shot);
    std::filesystem::remove(ShotFolder(2) + "/S.MP4");
    Start(Settings());
    EXPECT_EQ("3 'X.m3u8' 1", Transcode(shot, 1));

    const std::string folder = ShotFolder(2) + "/transcode";
    EXPECT_EQ((std::vector<Lines>{ConcatArguments(work + "/A.txt", folder + "/temp/X.MP4"),
                                  TranscodeArguments(1, folder + "/temp/X.MP4", "X")}),
              fake.Calls());
    EXPECT_EQ((Lines{"X.m3u8", "X_0000.m2ts"}), FolderNames(folder)) << "no temporary folder";
    EXPECT_EQ(Lines{}, FolderNames(work)) << "no clip list";
}

TEST_F(TranscodeTest, ClipsOfAGlobalClipIdTooLongForAFileNameAreJoinedFromAListWithinTheLimit) {
    const std::string id(300, 'g');
    const int64_t shot = store.AddShot(3, "shot3", "MP4", id);
    std::filesystem::create_directories(ShotFolder(3));
    corvane::test::WriteFile(ShotFolder(3) + "/C.MP4", "C");
    store.AddClip(shot, 0, id, "", "shot3/C.MP4");
    store.SetMetadata(shot, "X");
    Start(Settings());
    EXPECT_EQ("3 'X.m3u8' 1", Transcode(shot, 1));

    ASSERT_EQ(2u, fake.Calls().size());
    const Lines join = fake.Calls()[0];
    const auto input = std::find(join.begin(), join.end(), "-i");
    ASSERT_NE(join.end(), input);
    const std::filesystem::path list = *std::next(input);
    EXPECT_EQ(work, list.parent_path().string());
    EXPECT_LE(list.filename().string().size(), MaxPathComponentBytes);
}

// The joined copy of the clips takes the shot's format, as the service sends
// it, for its extension: with a long name before it the whole name still fits.
TEST_F(TranscodeTest, ALongFormatStillGivesTheJoinedCopyANameThatFits) {
    const int64_t shot = AddShot(4);
    Start(Settings());
    for (const corvane::test::LongFileNameCase& c : corvane::test::LongFileNameCases()) {
        SCOPED_TRACE(c.what);
        store.SetMetadata(shot, c.clipName);
        store.SetFormat(shot, c.format);
        const size_t callsBefore = fake.Calls().size();
        EXPECT_EQ("3 ", Transcode(shot, 2).substr(0, 2));
        ASSERT_EQ(callsBefore + 2, fake.Calls().size()) << "the clips joined, then converted";
        const std::string joined = std::filesystem::path(fake.Calls()[callsBefore].back()).filename().string();
        EXPECT_LE(joined.size(), MaxPathComponentBytes);
        EXPECT_TRUE(corvane::test::IsWholeUtf8(joined));
    }
}

TEST_F(TranscodeTest, KeepsOneFilePerFormatAndAnEarlierGoodFileOutlivesAFailure) {
    struct RunCase {
        const char* name;
        int32_t format;
        FakeRun run;
        const char* outcome;  // state, list, type
    };
    const RunCase cases[] = {
        {"MP4", 2, {}, "3 'X.mp4' 2"},
        {"HLS beside it", 1, {}, "3 'X.mp4,X.m3u8' 3"},
        // The earlier file keeps its name; the new one has the next free one
        // and takes the format's place in the list.
        {"MP4 again", 2, {}, "3 'X.m3u8,X_1.mp4' 3"},
        {"a failed MXF", 4, {"x: Invalid argument"}, "0 'X.m3u8,X_1.mp4' 3"},
        {"a failed MP4 keeps the good one", 2, {"", 0, "1"}, "0 'X.m3u8,X_1.mp4' 3"},
        {"MXF", 4, {}, "3 'X.m3u8,X_1.mp4,X.mxf' 7"},
    };
    const int64_t shot = AddShot(3);
    AddCombinedFile(3, shot);
    Start(Settings());
    for (const RunCase& c : cases) {
        fake.Set(c.run);
        EXPECT_EQ(c.outcome, Transcode(shot, c.format)) << c.name;
    }
    // Failed runs left nothing; a folder named like the stem moves it on.
    const std::string folder = ShotFolder(3) + "/transcode";
    EXPECT_EQ((Lines{"X.m3u8", "X.mp4", "X.mxf", "X_0000.m2ts", "X_1.mp4"}), FolderNames(folder));
    std::filesystem::remove(folder + "/X.mxf");
    std::filesystem::create_directory(folder + "/X");
    EXPECT_EQ("3 'X.m3u8,X_1.mp4,X_1.mxf' 7", Transcode(shot, 4));
}

TEST_F(TranscodeTest, ACommaInTheNameWouldSplitTheListOfFilesAndBecomesAnUnderscore) {
    const int64_t shot = AddShot(10);
    store.SetMetadata(shot, "Scene 1, take 2");
    AddCombinedFile(10, shot);
    Start(Settings());
    EXPECT_EQ("3 'Scene 1_ take 2.mp4' 2", Transcode(shot, 2));
    EXPECT_EQ("3 'Scene 1_ take 2.mp4,Scene 1_ take 2.mxf' 6", Transcode(shot, 4));
}

TEST_F(TranscodeTest, FailuresEndWithTheirCodeAndRemoveEverythingTheRunMade) {
    struct FailureCase {
        const char* name;
        int32_t format;
        FakeRun run;
        HRESULT code;
    };
    const FailureCase cases[] = {
        // A segment of size 0 says the drive was full.
        {"empty segment", 1, {"", 0, "0", true, 0}, CORVANE_E_TRANSCODE_DISK_FULL},
        {"no space", 1, {"x: No space left on device"}, CORVANE_E_TRANSCODE_DISK_FULL},
        {"input", 2, {"Impossible to open 'x'"}, CORVANE_E_FFMPEG_INPUT_NOT_OPENED},
        {"a crash", 4, {"", 0, "killed"}, CORVANE_E_FFMPEG_FAILED},
    };
    const int64_t shot = AddShot(4);  // no combined file: each run joins the clips first
    Start(Settings());
    const std::string id = std::to_string(shot);
    for (const FailureCase& c : cases) {
        fake.Set(c.run);
        EXPECT_EQ("0 '' 0", Transcode(shot, c.format)) << c.name;
        const Lines events = events_.List();
        const std::string status =
            c.code == CORVANE_E_FFMPEG_INPUT_NOT_OPENED ? "input error " + id : "status " + id + " 0";
        EXPECT_EQ((Lines{status, "error " + Code(c.code)}), Lines(events.end() - 2, events.end())) << c.name;
        EXPECT_EQ(Lines{}, FolderNames(ShotFolder(4) + "/transcode")) << c.name;
        EXPECT_EQ(Lines{}, FolderNames(work)) << c.name;
    }
}

// A drive without room for the clips' sizes.
class FullDrive final : public platform::SystemProbe {
public:
    uint64_t AvailablePhysicalMemory() override { return 1ull << 32; }
    uint64_t PrivateMemory() override { return 1ull << 20; }
    uint64_t FreeDiskSpace(const std::string&) override { return 1; }
};

TEST_F(TranscodeTest, TooLittleFreeSpaceForTheClipsFailsBeforeFfmpegRuns) {
    FullDrive drive;
    const platform::ReplaceSystemProbe replaced(drive);
    const int64_t shot = AddShot(5);  // two clips of one byte each
    Start(Settings());
    EXPECT_EQ("0 '' 0", Transcode(shot, 2));
    EXPECT_EQ("error " + Code(CORVANE_E_TRANSCODE_DISK_FULL), events_.List().back());
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_EQ(Lines{}, FolderNames(ShotFolder(5) + "/transcode"));
    EXPECT_EQ(Lines{}, FolderNames(work));
}

TEST_F(TranscodeTest, AShotBeingCombinedIsParkedUntilItsCombineHasEnded) {
    const int64_t shot = AddShot(6);
    store.UpdateDownloadShot(shot, [](IProxyDownloadShotData& record) { record.SetStatus(ShotStatus::Combining); },
                             {DownloadShotColumn::Status});
    Start(Settings());
    EXPECT_EQ(S_OK, manager_->RequestShotTranscode(shot, true, 2));
    EXPECT_TRUE(log_.Logged("Transcode skip for shot combining.(0x00000000) : Shot=(" + std::to_string(shot) + ", 6)"));
    EXPECT_EQ(TranscodeStatus::None, store.DownloadShot(shot)->GetTranscodeStatus());

    // The waiting thread looks again every second and makes the request anew.
    AddCombinedFile(6, shot);
    const std::string id = std::to_string(shot);
    EXPECT_EQ((Lines{"status " + id + " 1", "status " + id + " 2", "status " + id + " 3", "reserved " + id + " 0"}),
              events_.Await(4));
    EXPECT_EQ("3 'X.mp4' 2", AwaitOutcome(shot));
}

TEST_F(TranscodeTest, AShotWithATranscodeUnderWayAddsNothingAndAStopCancelsIt) {
    const int64_t shot = AddShot(7);
    AddCombinedFile(7, shot);
    fake.Set({"", 6000});  // ten minutes: only a kill ends it in time
    Start(Settings());
    ASSERT_EQ(S_OK, manager_->RequestShotTranscode(shot, false, 1));
    EXPECT_EQ(S_FALSE, manager_->RequestShotTranscode(shot, false, 2)) << "requested";
    ASSERT_TRUE(Eventually([&] { return !fake.Calls().empty(); }));
    EXPECT_EQ(S_FALSE, manager_->RequestShotTranscode(shot, false, 2)) << "running";
    EXPECT_EQ(E_INVALIDARG, manager_->RequestShotTranscode(shot, false, 3));
    EXPECT_EQ(S_OK, manager_->Stop(-1));

    // A cancel is no error.
    const std::string id = std::to_string(shot);
    EXPECT_EQ((Lines{"status " + id + " 1", "status " + id + " 2", "status " + id + " 0"}), events_.List());
    EXPECT_EQ("0 '' 0", AwaitOutcome(shot));
    EXPECT_EQ(Lines{}, FolderNames(ShotFolder(7) + "/transcode"));
    EXPECT_FALSE(std::filesystem::exists(work));
}

TEST_F(TranscodeTest, ARequestDroppedAtItsTurnLeavesTheShotFreeForTheNextRequest) {
    const int64_t busy = AddShot(8);
    const int64_t shot = AddShot(9);
    const std::string gate = root.File("gate");
    fake.Set({"", 0, "0", true, 188, gate});
    Start(Settings());
    ASSERT_EQ(S_OK, manager_->RequestShotTranscode(busy, false, 2));
    ASSERT_TRUE(Eventually([&] { return !fake.Calls().empty(); }));
    // The one transcoder is busy: the shot waits its turn, and is suspended meanwhile.
    ASSERT_EQ(S_OK, manager_->RequestShotTranscode(shot, false, 2));
    store.UpdateDownloadShot(shot, [](IProxyDownloadShotData& record) { record.SetSuspendFlag(true); },
                             {DownloadShotColumn::SuspendFlag});
    corvane::test::WriteFile(gate, "");
    EXPECT_TRUE(log_.Logged("Shot transcode canceled.(0x00000000) : Shot=(" + std::to_string(shot) + ", 9)"));
    EXPECT_EQ("0 '' 0", AwaitOutcome(shot));
    const std::string id = std::to_string(shot);
    EXPECT_TRUE(Eventually([&] {
        const Lines events = events_.List();
        return std::find(events.begin(), events.end(), "status " + id + " 0") != events.end();
    }));

    EXPECT_EQ("3 'X.mp4' 2", Transcode(shot, 2));
}

// Without a format to use again, an interrupted transcode is only undone.
TEST_F(TranscodeTest, AStartResetsShotsLeftRequestedOrTranscodingAndKeepsTheirFiles) {
    const TranscodeStatus before[] = {TranscodeStatus::Requested, TranscodeStatus::Transcoding,
                                      TranscodeStatus::Transcoded};
    const TranscodeStatus after[] = {TranscodeStatus::None, TranscodeStatus::None, TranscodeStatus::Transcoded};
    std::vector<int64_t> shots;
    for (int32_t i = 0; i < 3; ++i) {
        shots.push_back(AddShot(i + 20));
        store.UpdateDownloadShot(
            shots.back(),
            [&](IProxyDownloadShotData& record) {
                record.SetTranscodeStatus(before[i]);
                record.SetTranscodeFileName("X.mp4");
                record.SetTranscodeType(2);
            },
            {DownloadShotColumn::TranscodeStatus, DownloadShotColumn::TranscodeFileName,
             DownloadShotColumn::TranscodeType});
    }
    Start(Settings());
    for (int32_t i = 0; i < 3; ++i) {
        const ComPtr<IProxyDownloadShotData> record = store.DownloadShot(shots[i]);
        EXPECT_EQ(after[i], record->GetTranscodeStatus()) << i;
        EXPECT_STREQ("X.mp4", record->GetTranscodeFileName()) << i;
        EXPECT_EQ(2, record->GetTranscodeType()) << i;
    }
}

// A run of the program killed while it transcoded left the shot requested
// or transcoding and a partial file in the scratch folder: the next start
// removes the file and, given the format to use, transcodes the shot again.
TEST_F(TranscodeTest, AStartTranscodesAgainWhatAKilledRunLeftInTheFormatOfTheSettings) {
    const TranscodeStatus interrupted[] = {TranscodeStatus::Requested, TranscodeStatus::Transcoding};
    std::vector<int64_t> shots;
    for (int32_t i = 0; i < 2; ++i) {
        shots.push_back(AddShot(i + 30));
        AddCombinedFile(i + 30, shots.back());
        store.UpdateDownloadShot(
            shots.back(), [&](IProxyDownloadShotData& record) { record.SetTranscodeStatus(interrupted[i]); },
            {DownloadShotColumn::TranscodeStatus});
        corvane::test::WriteFile(ShotFolder(i + 30) + "/transcode/temp/" + Transcoder + "/X.mp4", "cut short");
    }
    ProxyTranscodeSettings settings = Settings();
    settings.OutputFormat = 2;
    Start(settings);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Eventually(
            [&] { return store.DownloadShot(shots[i])->GetTranscodeStatus() == TranscodeStatus::Transcoded; }));
        EXPECT_EQ("3 'X.mp4' 2", AwaitOutcome(shots[i]));
        EXPECT_EQ(Lines{"X.mp4"}, FolderNames(ShotFolder(i + 30) + "/transcode"));
        EXPECT_EQ("fake media\n", corvane::test::ReadFile(ShotFolder(i + 30) + "/transcode/X.mp4"));
    }
}

// The transcode asked for takes the shot's due step (the one its combine,
// or without a combine its download, left) with its requested state, so
// that no later start tries it again, whether it ends well or not. A
// request parked while the shot is being combined leaves it.
TEST_F(TranscodeTest, ATranscodeAskedForTakesTheStepDue) {
    struct DueCase {
        const char* name;
        EndedStep ended;
        FakeRun run;
        const char* outcome;
    };
    const DueCase cases[] = {
        {"after the combine", EndedStep::Combine, {}, "3 'X.mp4' 2"},
        {"from the clips", EndedStep::Download, {}, "3 'X.mp4' 2"},
        {"failed", EndedStep::Combine, {"x: Invalid data found when processing input"}, "0 '' 0"},
    };
    Start(Settings());
    int32_t number = 40;
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t shot = AddShot(++number);
        const int32_t combineStatus[] = {DownloadShotColumn::Status};
        ComPtr<IProxyDownloadShotData> record = store.DownloadShot(shot);
        record->SetStatus(ShotStatus::Combining);
        ASSERT_EQ(S_OK, store.Repository()->UpdateDownloadShotWithDueStep(shot, record.Get(), combineStatus, 1,
                                                                          c.ended));
        ASSERT_EQ(S_OK, manager_->RequestShotTranscode(shot, false, 2));
        EXPECT_EQ(std::vector<int64_t>{shot}, store.ShotsWithDueStep(c.ended)) << "parked: not asked for yet";

        // The combine ends: the parked request is made again.
        fake.Set(c.run);
        if (c.ended == EndedStep::Combine) AddCombinedFile(number, shot);
        record->SetStatus(c.ended == EndedStep::Combine ? ShotStatus::Combined : ShotStatus::None);
        ASSERT_EQ(S_OK, store.Repository()->UpdateDownloadShot(shot, record.Get(), combineStatus, 1));
        const std::string transcoding = "status " + std::to_string(shot) + " 2";
        ASSERT_TRUE(Eventually([&] {
            const Lines events = events_.List();
            return std::find(events.begin(), events.end(), transcoding) != events.end();
        }));
        EXPECT_EQ(c.outcome, AwaitOutcome(shot));
        EXPECT_EQ(std::vector<int64_t>{}, store.ShotsWithDueStep(c.ended));
    }
}

// A transcode that failed or was cancelled, a shot combined at the user's
// request and one downloaded while nothing asked for its transcode all look
// alike from here: transcode state none, no file of the format. A start
// transcodes none of them, whether the transcode follows the combine or
// reads the clips; only what a killed run left requested or transcoding is
// transcoded again (above). A step left due is the application's to hand on.
TEST_F(TranscodeTest, AStartTranscodesNoShotWhoseTranscodeIsNotInterrupted) {
    struct StoredCase {
        const char* name;
        ShotStatus shot;
        ShotStatus combine;
        int32_t types;
        bool suspended;
    };
    const StoredCase cases[] = {
        {"combined", ShotStatus::Downloaded, ShotStatus::Combined, 0, false},
        {"downloaded, not combined", ShotStatus::Downloaded, ShotStatus::None, 0, false},
        {"with a file of another format", ShotStatus::Downloaded, ShotStatus::Combined, 1, false},
        {"suspended", ShotStatus::Downloaded, ShotStatus::Combined, 0, true},
        {"still downloading", ShotStatus::Downloading, ShotStatus::None, 0, false},
    };
    int32_t number = 10;
    size_t transcodes = 0;
    for (const bool fromClips : {false, true}) {
        SCOPED_TRACE(fromClips ? "from the clips" : "after the combine");
        std::vector<int64_t> shots;
        for (const StoredCase& c : cases) {
            shots.push_back(AddShot(++number));
            store.SetShotStatus(shots.back(), c.shot);
            if (c.combine == ShotStatus::Combined) AddCombinedFile(number, shots.back());
            store.UpdateDownloadShot(
                shots.back(),
                [&](IProxyDownloadShotData& record) {
                    record.SetTranscodeType(c.types);
                    record.SetSuspendFlag(c.suspended);
                },
                {DownloadShotColumn::TranscodeType, DownloadShotColumn::SuspendFlag});
        }
        // Left requested by a killed run, and stored last: the start parks it
        // after the others, so once it is transcoded every request of the
        // start has been made.
        const int64_t marker = AddShot(++number);
        AddCombinedFile(number, marker);
        store.UpdateDownloadShot(
            marker, [](IProxyDownloadShotData& record) { record.SetTranscodeStatus(TranscodeStatus::Requested); },
            {DownloadShotColumn::TranscodeStatus});

        ProxyTranscodeSettings settings = Settings();
        settings.OutputFormat = 2;
        settings.flag = fromClips;
        Start(settings);
        EXPECT_TRUE(Eventually(
            [&] { return store.DownloadShot(marker)->GetTranscodeStatus() == TranscodeStatus::Transcoded; }));
        EXPECT_EQ("3 'X.mp4' 2", AwaitOutcome(marker));
        ++transcodes;
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            const ComPtr<IProxyDownloadShotData> record = store.DownloadShot(shots[i]);
            EXPECT_EQ(TranscodeStatus::None, record->GetTranscodeStatus());
            EXPECT_EQ(cases[i].types, record->GetTranscodeType());
        }
        ASSERT_EQ(S_OK, manager_->Stop(-1));
        EXPECT_EQ(transcodes, fake.Calls().size()) << "the marker's only";
    }
}

TEST_F(TranscodeTest, RefusesWhatItsStateOrTheSettingsDoNotAllow) {
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->RequestShotTranscode(1, false, 2));
    EXPECT_EQ(E_INVALIDARG, manager_->RequestShotTranscode(1, false, 0));
    ProxyTranscodeSettings settings = Settings();
    settings.WorkDirectory.clear();
    EXPECT_EQ(CORVANE_E_INVALID_SETTINGS, manager_->SetSettings(settings));
    EXPECT_EQ(1, ProxyTranscodeSettings().WaitingCheckInterval);
    Start(Settings());
    EXPECT_EQ(S_OK, manager_->SetSettings(Settings()));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->SetEventListener(nullptr));
    EXPECT_EQ(CORVANE_E_NOT_FOUND, manager_->RequestShotTranscode(99, false, 2));
}

TEST_F(TranscodeTest, RealFfmpegMakesEachFormatFromTheCombinedFileAndFromTheClips) {
    // Quotes, "%", blanks and letters beyond ASCII in the shot's folder, its
    // clips' names and its own.
    const std::string folderName = "it's 100% für";
    const std::string folder = downloads + "/" + folderName;
    std::filesystem::create_directories(folder);
    const std::string& clips = corvane::test::GeneratedClips();
    std::filesystem::copy_file(clips + "/a.MP4", folder + "/a 'x'.MP4");
    std::filesystem::copy_file(clips + "/b.MP4", folder + "/b %d.MP4");
    std::filesystem::copy_file(clips + "/c.MP4", folder + "/S.MP4");  // stands for the combined file
    const int64_t shot = store.AddShot(30, folderName, "MP4", "a");
    store.AddClip(shot, 0, "a", "b", folderName + "/a 'x'.MP4");
    store.AddClip(shot, 1, "b", "", folderName + "/b %d.MP4");
    store.SetMetadata(shot, "Ein 'Clip' 5%d ü");
    ProxyTranscodeSettings settings = Settings();
    settings.FfmpegPath = corvane::test::RealFfmpeg();
    Start(settings);

    struct FormatCase {
        int32_t format;
        const char* formatName;  // as ffprobe names it
    };
    const FormatCase formats[] = {{1, "hls"}, {2, "mov,mp4,m4a,3gp,3g2,mj2"}, {4, "mxf"}};
    for (const bool fromCombinedFile : {true, false}) {
        store.UpdateDownloadShot(
            shot, [&](IProxyDownloadShotData& record) { record.SetFileName(fromCombinedFile ? "S.MP4" : ""); },
            {DownloadShotColumn::FileName});
        for (const FormatCase& c : formats) {
            const std::string name = quenna::FormatText("%d from %s", c.format, fromCombinedFile ? "file" : "clips");
            std::filesystem::remove_all(folder + "/transcode");
            ASSERT_EQ(S_OK, manager_->RequestShotTranscode(shot, true, c.format)) << name;
            AwaitOutcome(shot);
            ASSERT_EQ(TranscodeStatus::Transcoded, store.DownloadShot(shot)->GetTranscodeStatus())
                << name << ": " << ::testing::PrintToString(log_.Messages());
            const std::string output =
                folder + "/transcode/Ein 'Clip' 5%d ü" + std::string(TranscodeExtension(c.format));
            const corvane::test::MediaFacts facts = corvane::test::ProbeMedia(output);
            EXPECT_EQ(c.formatName, facts.formatName) << name;
            EXPECT_NEAR(fromCombinedFile ? 1.0 : 2.0, facts.duration, 0.15) << name;
            Lines expected{std::filesystem::path(output).filename().string()};
            // The name is no pattern: its "%d" stays (doubled), the segment number follows.
            if (c.format == 1) expected.insert(expected.begin(), "Ein 'Clip' 5%%d ü_0000.m2ts");
            EXPECT_EQ(expected, FolderNames(folder + "/transcode")) << name << ": no temporary folder";
        }
    }
}

TEST_F(TranscodeTest, RealFfmpegReadsNoPatternInTheShotsFolderOrName) {
    // Shot folders are service text. The HLS writer reads "%d" (as a number)
    // and "%v" (as the variant, making its folder) anywhere in a path.
    struct FolderCase {
        const char* folder;
        const char* decoy;  // where the segment would go if the folder were a pattern
    };
    const FolderCase cases[] = {
        {"Author%d %03d %%", "Author0 000 %%/transcode/temp/ProxyShotTranscode(1)"},
        {"Author%v", ""},
    };
    const std::string name = "N%d %03d %%";
    ProxyTranscodeSettings settings = Settings();
    settings.FfmpegPath = corvane::test::RealFfmpeg();
    Start(settings);
    int32_t number = 40;
    for (const FolderCase& c : cases) {
        const std::string folder = downloads + "/" + c.folder;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(corvane::test::GeneratedClips() + "/a.MP4", folder + "/S.MP4");
        if (*c.decoy != '\0') std::filesystem::create_directories(downloads + "/" + c.decoy);
        const int64_t shot = store.AddShot(++number, c.folder, "MP4", "a");
        store.AddClip(shot, 0, "a", "", std::string(c.folder) + "/S.MP4");
        store.SetMetadata(shot, name);
        store.UpdateDownloadShot(
            shot, [](IProxyDownloadShotData& record) { record.SetFileName("S.MP4"); }, {DownloadShotColumn::FileName});

        ASSERT_EQ(S_OK, manager_->RequestShotTranscode(shot, true, 1)) << c.folder;
        EXPECT_EQ("3 '" + name + ".m3u8' 1", AwaitOutcome(shot))
            << c.folder << ": " << ::testing::PrintToString(log_.Messages());
        // The playlist names its segments beside it, as a player looks for them.
        const std::string playlist = folder + "/transcode/" + name + ".m3u8";
        Lines segments;
        for (const std::string& line : corvane::test::SplitLines(corvane::test::ReadFile(playlist))) {
            if (!line.empty() && line.front() != '#') segments.push_back(line);
        }
        EXPECT_EQ(Lines{"N%%d %%03d %%%%_0000.m2ts"}, segments) << c.folder;
        EXPECT_EQ((Lines{"N%%d %%03d %%%%_0000.m2ts", name + ".m3u8"}), FolderNames(folder + "/transcode"))
            << c.folder;
        const corvane::test::MediaFacts facts = corvane::test::ProbeMedia(playlist);
        EXPECT_EQ("hls", facts.formatName) << c.folder;
        EXPECT_NEAR(1.0, facts.duration, 0.15) << c.folder;
        if (*c.decoy != '\0') {
            EXPECT_EQ(Lines{}, FolderNames(downloads + "/" + c.decoy)) << c.folder;
        }
    }
    // No folder made beside the shots' own.
    EXPECT_EQ((Lines{"Author%d %03d %%", "Author%v", "Author0 000 %%"}), FolderNames(downloads));
}

}  // namespace
