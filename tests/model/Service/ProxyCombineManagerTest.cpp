// The combine manager and its combiners, on a real repository, with the fake
// ffmpeg for every outcome and with the real one on generated clips.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"
#include "model/CorvaneModel.h"
#include "model/ModelResultCodes.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/PathComponent.h"
#include "model/Service/ProxyCombineManager.h"
#include "tests/model/Service/FfmpegTestSupport.h"
#include "tests/model/Service/RepositoryRelay.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using Corvane::Model::Repository::DownloadShotColumn;
using Corvane::Model::Repository::EndedStep;
using Corvane::Model::Repository::IProxyDownloadShotData;
using Corvane::Model::Repository::ShotStatus;
using corvane::test::ClipSpec;
using corvane::test::Eventually;
using corvane::test::FakeRun;
using corvane::test::FolderNames;
using corvane::test::ReadFile;
using quenna::ComPtr;
using Lines = std::vector<std::string>;

std::string Code(HRESULT result) { return quenna::FormatText("0x%08X", static_cast<uint32_t>(result)); }

class CombineTest : public ::testing::Test, protected corvane::test::ShotWorkplace {
protected:
    CombineTest() {
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(CLSID_ProxyCombineManager, IProxyCombineManager::Iid,
                                                    manager_.PutVoid()));
    }

    ProxyCombineSettings Settings(int32_t rule = 1, const std::string& specifiedName = "") const {
        ProxyCombineSettings settings = ServiceSettings<ProxyCombineSettings>();
        settings.FileNameRule = rule;
        settings.SpecifiedName = specifiedName;
        return settings;
    }

    void Start(const ProxyCombineSettings& settings) {
        ASSERT_TRUE(corvane::test::StartShotService(*manager_, store, events_, settings, log_));
    }

    // The shot's combine state and file name, once its combine has ended.
    std::string AwaitOutcome(int64_t shotId) {
        EXPECT_TRUE(Eventually([&] {
            const ShotStatus status = store.DownloadShot(shotId)->GetStatus();
            return status == ShotStatus::None || status == ShotStatus::Combined;
        }));
        const ComPtr<IProxyDownloadShotData> shot = store.DownloadShot(shotId);
        return std::to_string(static_cast<int32_t>(shot->GetStatus())) + " '" + shot->GetFileName() + "'";
    }

    corvane::test::LogWatch log_;
    corvane::test::CombineEvents events_;
    ComPtr<IProxyCombineManager> manager_;
};

TEST_F(CombineTest, JoinsTheClipsInChainOrderAndReportsEachStateInOrder) {
    // Stored C, A, B; the chain says A, B, C.
    const int64_t shot = AddShot(7, {{"C", ""}, {"A", "B"}, {"B", "C"}}, "A");
    store.SetMetadata(shot, "Clip 007");
    Start(Settings());
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, false, true));

    const std::string id = std::to_string(shot);
    EXPECT_EQ((Lines{"status " + id + " 2 relay", "status " + id + " 3 relay", "status " + id + " 4 relay"}),
              events_.Await(3));
    EXPECT_EQ("5 'Clip 007.MP4'", AwaitOutcome(shot));
    // The fake copies the clip list into the output.
    const std::string folder = downloads + "/shot7";
    EXPECT_EQ("file 'file:" + folder + "/A.MP4'\nfile 'file:" + folder + "/B.MP4'\nfile 'file:" + folder +
                  "/C.MP4'\n",
              ReadFile(folder + "/Clip 007.MP4"));
    ASSERT_EQ(1u, fake.Calls().size());
    // ffmpeg writes below the scratch folder; the file moves into place once whole.
    EXPECT_EQ(ConcatArguments(work + "/A.txt", folder + "/combine_temp/ProxyShotCombiner(1)/Clip 007.MP4"),
              fake.Calls()[0]);
    EXPECT_EQ((Lines{"A.MP4", "B.MP4", "C.MP4", "Clip 007.MP4"}), FolderNames(folder)) << "no scratch folder";
    EXPECT_EQ(Lines{}, FolderNames(work)) << "the clip list is removed";

    EXPECT_EQ(S_OK, manager_->Stop(-1));
    EXPECT_FALSE(std::filesystem::exists(work)) << "the work folder goes with the service";
}

TEST_F(CombineTest, ChainsAreFollowedWithoutRegardToCaseAndABrokenOneFails) {
    struct ChainCase {
        const char* name;
        std::vector<corvane::test::ClipSpec> clips;
        const char* first;
        std::string outcome;
        Lines clipOrder;  // of the combined file
    };
    const ChainCase cases[] = {
        {"two chains", {{"x1", ""}, {"b2", ""}, {"A1", "B2"}}, "a1", "5 'S.MP4'", {"A1", "b2", "x1"}},
        {"a broken link", {{"A1", "Q"}, {"B2", ""}}, "A1", "0 ''", {}},
    };
    Start(Settings());
    int32_t number = 1;
    for (const ChainCase& c : cases) {
        const int64_t shot = AddShot(number, c.clips, c.first);
        store.SetMetadata(shot, "S");
        ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, false, false)) << c.name;
        EXPECT_EQ(c.outcome, AwaitOutcome(shot)) << c.name;
        Lines order;
        for (const std::string& line : corvane::test::SplitLines(ReadFile(ShotFolder(number) + "/S.MP4"))) {
            order.push_back(std::filesystem::path(line.substr(0, line.size() - 1)).stem().string());
        }
        EXPECT_EQ(c.clipOrder, order) << c.name;
        ++number;
    }
    // Requested and Combining each, Combined, then the failure.
    const Lines events = events_.Await(7);
    EXPECT_EQ(7u, events.size());
    EXPECT_EQ("error 0xA1010100", events.back());
}

// The clip list is named by the shot's GlobalClipID, which the service may
// make longer than a file name can be.
TEST_F(CombineTest, ShotsOfGlobalClipIdsTooLongForAFileNameAreCombinedEachFromAListOfItsOwn) {
    const std::string longId(300, 'g');
    ProxyCombineSettings settings = Settings();
    settings.ParallelCombineShots = 2;
    Start(settings);
    std::vector<int64_t> shots;
    for (const int32_t number : {1, 2}) {
        // Ids that differ only after any cut.
        const std::string id = longId + std::to_string(number);
        const int64_t shot = store.AddShot(number, "shot" + std::to_string(number), "MP4", id);
        std::filesystem::create_directories(ShotFolder(number));
        corvane::test::WriteFile(ShotFolder(number) + "/C.MP4", "C");
        store.AddClip(shot, 0, id, "", "shot" + std::to_string(number) + "/C.MP4");
        store.SetMetadata(shot, "S");
        ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, false, false));
        shots.push_back(shot);
    }
    for (const int64_t shot : shots) EXPECT_EQ("5 'S.MP4'", AwaitOutcome(shot));

    std::set<std::string> lists;
    for (const Lines& call : fake.Calls()) {
        const auto input = std::find(call.begin(), call.end(), "-i");
        ASSERT_NE(call.end(), input);
        const std::filesystem::path list = *std::next(input);
        EXPECT_EQ(work, list.parent_path().string());
        EXPECT_LE(list.filename().string().size(), MaxPathComponentBytes);
        EXPECT_EQ(".txt", list.extension().string());
        lists.insert(list.string());
    }
    EXPECT_EQ(2u, lists.size()) << "a list file for each shot";
}

TEST_F(CombineTest, NamesTheFileByItsRuleAndNumbersANameThatIsTaken) {
    struct NameCase {
        const char* name;
        int32_t rule;
        const char* specifiedName;
        bool metadata;
        const char* clipName;
        const char* userClipName;
        const char* createDate;
        const char* fileName;
    };
    const NameCase cases[] = {
        {"clip name", 1, "", true, "Clip/1", "User", "", "Clip_1.MP4"},
        {"user clip name", 2, "", true, "Clip", "User", "", "User.MP4"},
        {"clip name for want of a user one", 2, "", true, "Clip", "", "", "Clip.MP4"},
        {"specified name and metadata date", 3, "News", true, "", "", "2021-02-03T04:05:06+09:00",
         "News_20210203040506.MP4"},
        // The record's own date (2024-03-05 06:07:08) when the metadata's does not read.
        {"F and the record's date", 3, "", true, "", "", "soon", "F_20240305060708.MP4"},
        // No file is named by its extension alone: the shot number stands in.
        {"no metadata", 1, "", false, "", "", "", "12.MP4"},
        {"an empty clip name", 2, "", true, "", "", "", "12.MP4"},
    };
    const int64_t shot = AddShot(12, {{"A", ""}}, "A");
    Start(Settings());
    for (const NameCase& c : cases) {
        ASSERT_EQ(S_OK, manager_->SetSettings(Settings(c.rule, c.specifiedName))) << c.name;
        if (c.metadata) {
            store.SetMetadata(shot, c.clipName, c.userClipName, c.createDate);
        } else {
            store.Repository()->DeleteShot(shot, Repository::ProxyMetadataType);
        }
        ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, true, false)) << c.name;
        EXPECT_EQ("5 '" + std::string(c.fileName) + "'", AwaitOutcome(shot)) << c.name;
        std::filesystem::remove(ShotFolder(12) + "/" + c.fileName);
    }

    // Taken names: the first free number in parentheses before the dot.
    corvane::test::WriteFile(ShotFolder(12) + "/12.MP4", "earlier");
    corvane::test::WriteFile(ShotFolder(12) + "/12(1).MP4", "earlier");
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, true, false));
    EXPECT_EQ("5 '12(2).MP4'", AwaitOutcome(shot));
    EXPECT_EQ("earlier", ReadFile(ShotFolder(12) + "/12.MP4"));

    // A clip name longer than a file name may be (as the service may send it): the combined file still lands,
    // its name cut to fit with room for a number.
    ASSERT_EQ(S_OK, manager_->SetSettings(Settings(1, "")));
    store.SetMetadata(shot, std::string(5000, 'n').c_str(), "", "");
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, true, false));
    const std::string outcome = AwaitOutcome(shot);
    ASSERT_EQ(0u, outcome.rfind("5 '", 0)) << outcome.substr(0, 80);
    const std::string longName = outcome.substr(3, outcome.size() - 4);
    EXPECT_LE((longName + "(99)").size(), Service::MaxPathComponentBytes);
    EXPECT_EQ(0u, longName.rfind(std::string(200, 'n'), 0)) << longName;
    EXPECT_EQ(".MP4", longName.substr(longName.size() - 4));
    EXPECT_TRUE(std::filesystem::exists(ShotFolder(12) + "/" + longName));
}

// The extension of a combined file is the shot's format, as the service
// sends it: with a long name before it, the whole name still fits in one
// folder entry, with no character cut in two, and a taken name still gets
// a name of its own.
TEST_F(CombineTest, ALongFormatStillGivesTheCombinedFileANameThatFits) {
    const int64_t shot = AddShot(14, {{"A", ""}}, "A");
    Start(Settings());
    for (const corvane::test::LongFileNameCase& c : corvane::test::LongFileNameCases()) {
        SCOPED_TRACE(c.what);
        store.SetMetadata(shot, c.clipName);
        store.SetFormat(shot, c.format);
        std::set<std::string> names;
        // The second time the first name is taken.
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, true, false));
            const std::string outcome = AwaitOutcome(shot);
            ASSERT_EQ(0u, outcome.rfind("5 '", 0)) << outcome.substr(0, 80);
            const std::string name = outcome.substr(3, outcome.size() - 4);
            EXPECT_LE(name.size(), MaxPathComponentBytes);
            EXPECT_TRUE(corvane::test::IsWholeUtf8(name));
            EXPECT_TRUE(std::filesystem::exists(ShotFolder(14) + "/" + name));
            names.insert(name);
        }
        EXPECT_EQ(2u, names.size());
        for (const std::string& name : names) std::filesystem::remove(ShotFolder(14) + "/" + name);
    }
}

// A kill while ffmpeg runs must leave no file that looks finished; a file
// that took the name meanwhile is someone else's and stays.
TEST_F(CombineTest, WhileFfmpegRunsNothingStandsUnderTheFinalNameAndANameTakenMeanwhileStays) {
    const int64_t shot = AddShot(13, {{"A", ""}}, "A");
    const std::string gate = root.File("gate");
    fake.Set({"", 0, "0", true, 188, gate});
    Start(Settings());
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, false, false));
    ASSERT_TRUE(Eventually([&] { return !fake.Calls().empty(); }));
    EXPECT_EQ((Lines{"A.MP4", "combine_temp"}), FolderNames(ShotFolder(13)));

    corvane::test::WriteFile(ShotFolder(13) + "/13.MP4", "earlier");
    corvane::test::WriteFile(gate, "");
    EXPECT_EQ("5 '13(1).MP4'", AwaitOutcome(shot));
    EXPECT_EQ("earlier", ReadFile(ShotFolder(13) + "/13.MP4"));
    EXPECT_EQ((Lines{"13(1).MP4", "13.MP4", "A.MP4"}), FolderNames(ShotFolder(13)));
}

TEST_F(CombineTest, AFailedRunEndsWithItsCodeResetsTheShotAndLeavesNothingBehind) {
    struct FailureCase {
        const char* name;
        FakeRun run;
        HRESULT code;
    };
    const FailureCase cases[] = {
        {"no space", {"out: No space left on device"}, CORVANE_E_COMBINE_DISK_FULL},
        {"invalid argument", {"x: Invalid argument"}, CORVANE_E_FFMPEG_INVALID_ARGUMENT},
        {"invalid data", {"x: Invalid data found when processing input"}, CORVANE_E_FFMPEG_INVALID_DATA},
        {"device", {"x: Device not configured"}, CORVANE_E_CANNOT_CREATE},
        {"input", {"Impossible to open 'file:x'"}, CORVANE_E_FFMPEG_INPUT_NOT_OPENED},
        {"permission", {"x: Permission denied"}, CORVANE_E_FFMPEG_PERMISSION_DENIED},
        {"other text, ffmpeg still running", {"Conversion failed!", 600}, CORVANE_E_FFMPEG_FAILED},
        // Silence is no success when the exit code says otherwise: the file is cut short.
        {"silence and exit 1", {"", 0, "1"}, CORVANE_E_FFMPEG_FAILED},
        {"silence and a crash", {"", 0, "killed"}, CORVANE_E_FFMPEG_FAILED},
    };
    const int64_t shot = AddShot(3, {{"A", "B"}, {"B", ""}}, "A");
    store.SetMetadata(shot, "Out");
    Start(Settings());
    const std::string id = std::to_string(shot);
    for (const FailureCase& c : cases) {
        fake.Set(c.run);
        const size_t before = events_.List().size();
        ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, true, true)) << c.name;
        EXPECT_EQ("0 ''", AwaitOutcome(shot)) << c.name;
        const Lines events = events_.Await(before + 4);
        const Lines ending(events.end() - 2, events.end());
        const std::string status =
            c.code == CORVANE_E_FFMPEG_INPUT_NOT_OPENED ? "input error " + id : "status " + id + " 0 relay";
        EXPECT_EQ((Lines{status, "error " + Code(c.code)}), ending) << c.name;
        EXPECT_EQ((Lines{"A.MP4", "B.MP4"}), FolderNames(ShotFolder(3))) << c.name;
        EXPECT_EQ(Lines{}, FolderNames(work)) << c.name;
    }
}

TEST_F(CombineTest, AStopKillsFfmpegReportsTheCancelAndCleansUp) {
    const int64_t shot = AddShot(4, {{"A", ""}}, "A");
    fake.Set({"", 6000});  // ten minutes: only a kill ends it in time
    Start(Settings());
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, false, false));
    ASSERT_TRUE(Eventually([&] { return !fake.Calls().empty(); }));
    EXPECT_EQ(S_OK, manager_->Stop(-1));

    const std::string id = std::to_string(shot);
    EXPECT_EQ((Lines{"status " + id + " 2", "status " + id + " 3", "status " + id + " 0", "error 0x00000001"}),
              events_.List());
    EXPECT_EQ("0 ''", AwaitOutcome(shot));
    EXPECT_EQ(Lines{"A.MP4"}, FolderNames(ShotFolder(4)));
    EXPECT_FALSE(std::filesystem::exists(work));
}

TEST_F(CombineTest, AClipPathWithALineBreakIsRefusedBeforeAnythingRuns) {
    const int64_t shot = store.AddShot(5, "shot5", "MP4", "A");
    store.AddClip(shot, 0, "A", "B", "shot5/A.MP4");
    store.AddClip(shot, 1, "B", "", "shot5/B.MP4\nfile 'file:/etc/passwd");
    Start(Settings());
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, false, false));
    EXPECT_EQ("0 ''", AwaitOutcome(shot));
    EXPECT_EQ("error " + Code(quenna::QUENNA_E_FILE_OPERATION), events_.Await(4).back());
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_EQ(Lines{}, FolderNames(work));
}

TEST_F(CombineTest, RequestsMarkOnlyUncombinedShotsUnlessForcedAndSkipSuspendedOnes) {
    const int64_t combined = AddShot(1, {{"A", ""}}, "A");
    const int64_t suspended = AddShot(2, {{"A", ""}}, "A");
    store.UpdateDownloadShot(combined, [](IProxyDownloadShotData& record) { record.SetStatus(ShotStatus::Combined); },
                             {DownloadShotColumn::Status});
    store.UpdateDownloadShot(
        suspended,
        [](IProxyDownloadShotData& record) {
            record.SetStatus(ShotStatus::Combined);
            record.SetSuspendFlag(true);
        },
        {DownloadShotColumn::Status, DownloadShotColumn::SuspendFlag});
    Start(Settings());

    // Queued without a Requested event, and combined again.
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(combined, false, false));
    EXPECT_TRUE(Eventually([&] { return fake.Calls().size() == 1; }));
    const std::string id = std::to_string(combined);
    EXPECT_EQ((Lines{"status " + id + " 3", "status " + id + " 4"}), events_.Await(2));

    // Its turn comes while it is suspended: dropped, its state untouched.
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(suspended, false, false));
    EXPECT_TRUE(log_.Logged("Shot combine canceled. : Shot=(" + std::to_string(suspended) + ", 2)"));
    ASSERT_EQ(S_OK, manager_->Stop(-1));
    EXPECT_EQ(1u, fake.Calls().size());
    EXPECT_EQ(2u, events_.List().size());
    EXPECT_TRUE(store.DownloadShot(suspended)->GetSuspendFlag());
    EXPECT_EQ(ShotStatus::Combined, store.DownloadShot(suspended)->GetStatus());
}

// A run of the program killed while it combined left the shot requested or
// combining and a partial file in the scratch folder: the next start removes
// the file and combines the shot again, as if nothing had happened.
TEST_F(CombineTest, AStartCombinesAgainWhatAKilledRunLeftRequestedOrCombining) {
    struct StartCase {
        ShotStatus before;
        ShotStatus after;
        const char* fileName;
    };
    const StartCase cases[] = {
        {ShotStatus::Requested, ShotStatus::Combined, "1.MP4"},
        {ShotStatus::Combining, ShotStatus::Combined, "2.MP4"},
        {ShotStatus::Combined, ShotStatus::Combined, "kept.MP4"},
        {ShotStatus::Downloaded, ShotStatus::None, "kept.MP4"},
    };
    std::vector<int64_t> shots;
    for (int32_t i = 0; i < 4; ++i) {
        shots.push_back(AddShot(i + 1, {{"A", ""}}, "A"));
        store.UpdateDownloadShot(
            shots.back(),
            [&](IProxyDownloadShotData& record) {
                record.SetStatus(cases[i].before);
                record.SetFileName("kept.MP4");
            },
            {DownloadShotColumn::Status, DownloadShotColumn::FileName});
        corvane::test::WriteFile(ShotFolder(i + 1) + "/combine_temp/ProxyShotCombiner(1)/" + std::to_string(i + 1) +
                                     ".MP4",
                                 "cut short");
    }
    Start(Settings());
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Eventually([&] { return store.DownloadShot(shots[i])->GetStatus() == cases[i].after; }));
        EXPECT_STREQ(cases[i].fileName, store.DownloadShot(shots[i])->GetFileName());
        if (cases[i].after == ShotStatus::Combined && std::string(cases[i].fileName) != "kept.MP4") {
            EXPECT_EQ((Lines{cases[i].fileName, "A.MP4"}), FolderNames(ShotFolder(i + 1)));
            EXPECT_EQ("file 'file:" + ShotFolder(i + 1) + "/A.MP4'\n", ReadFile(ShotFolder(i + 1) + "/" + cases[i].fileName));
        }
    }
    EXPECT_EQ(2u, fake.Calls().size()) << "only the interrupted shots";
}

// A run killed while the combines it was asked for were under way or
// waiting writes nothing more. The next start combines them again as they
// were asked for: one asked for by hand (the relay flag set) comes back with
// the flag, so no automatic transcode follows it, and leaves that step due.
TEST_F(CombineTest, AKilledRunsCombinesAreAskedForAgainWithTheirRelayFlag) {
    struct KilledCase {
        const char* name;
        bool relayFlag;
        ShotStatus atTheKill;
    };
    // With two combiners, the first two run and the others wait.
    const KilledCase cases[] = {
        {"combining, asked for by hand", true, ShotStatus::Combining},
        {"combining, asked for by itself", false, ShotStatus::Combining},
        {"requested by hand", true, ShotStatus::Requested},
        {"requested by itself", false, ShotStatus::Requested},
    };
    std::vector<int64_t> shots;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        shots.push_back(AddShot(i + 1, {{"A", ""}}, "A"));
    }

    const auto dead = std::make_shared<std::atomic<bool>>(false);
    const auto relay = quenna::MakeObject<corvane::test::RepositoryRelay>(
        ComPtr<Repository::IProxyRepository>(store.Repository()),
        [dead](const corvane::test::RepositoryRelay::Write&) { return !dead->load(); });
    ComPtr<IProxyCombineManager> killed;
    ASSERT_EQ(S_OK,
              CorvaneModel_CreateInstance(CLSID_ProxyCombineManager, IProxyCombineManager::Iid, killed.PutVoid()));
    corvane::test::CombineEvents killedEvents;
    ProxyCombineSettings settings = Settings();
    settings.ParallelCombineShots = 2;
    fake.Set({"", 0, "0", true, 188, root.File("never")});
    ASSERT_TRUE(corvane::test::StartShotService(*killed, relay.Get(), killedEvents, settings, log_));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(S_OK, killed->RequestShotCombine(shots[i], true, cases[i].relayFlag));
        ASSERT_TRUE(Eventually([&] { return store.DownloadShot(shots[i])->GetStatus() == cases[i].atTheKill; }))
            << cases[i].name;
    }
    dead->store(true);
    ASSERT_EQ(S_OK, killed->Stop(-1));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].atTheKill, store.DownloadShot(shots[i])->GetStatus())
            << cases[i].name << ", as the kill left it";
    }
    EXPECT_EQ((std::vector<int64_t>{shots[0], shots[2]}), store.ShotsWithDueStep(EndedStep::RelayedCombineAsked));

    fake.Set({});
    Start(Settings());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string combined = "status " + std::to_string(shots[i]) + " 4" + (cases[i].relayFlag ? " relay" : "");
        EXPECT_TRUE(Eventually([&] {
            const Lines heard = events_.List();
            return std::find(heard.begin(), heard.end(), combined) != heard.end();
        }));
        EXPECT_EQ(ShotStatus::Combined, store.DownloadShot(shots[i])->GetStatus());
    }
    ASSERT_EQ(S_OK, manager_->Stop(-1));
    EXPECT_EQ((std::vector<int64_t>{shots[0], shots[2]}), store.ShotsWithDueStep(EndedStep::RelayedCombine));
    EXPECT_EQ((std::vector<int64_t>{shots[1], shots[3]}), store.ShotsWithDueStep(EndedStep::Combine));
    EXPECT_EQ(std::vector<int64_t>{}, store.ShotsWithDueStep(EndedStep::RelayedCombineAsked));
}

// The combine asked for takes the shot's due step (the one its download
// left) with its requested state; a combine that ends well leaves the step
// after it due with its combined state, with the relay flag its events
// carry. One that fails or is cancelled leaves nothing due, so no later
// start tries it again.
TEST_F(CombineTest, ACombineTakesTheStepDueAndLeavesTheNextDueOnlyWhenItEndsWell) {
    struct DueCase {
        const char* name;
        FakeRun run;
        bool relayFlag;
        bool stopped;  // the service stops while ffmpeg runs
        EndedStep left;
    };
    const DueCase cases[] = {
        {"combined", {}, false, false, EndedStep::Combine},
        {"combined at the user's request", {}, true, false, EndedStep::RelayedCombine},
        {"failed", {"x: Invalid data found when processing input"}, false, false, EndedStep::None},
        {"cancelled", {"", 6000}, false, true, EndedStep::None},
        {"cancelled at the user's request", {"", 6000}, true, true, EndedStep::None},
    };
    const int32_t shotStatus[] = {Corvane::Model::Repository::ShotColumn::Status};
    int32_t number = 20;
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t shot = AddShot(++number, {{"A", ""}}, "A");
        ComPtr<Corvane::Model::Repository::IProxyShotData> downloaded;
        ASSERT_EQ(S_OK, store.Repository()->GetShotById(shot, downloaded.Put()));
        downloaded->SetStatus(ShotStatus::Downloaded);
        ASSERT_EQ(S_OK, store.Repository()->UpdateShotWithDueStep(shot, downloaded.Get(), shotStatus, 1,
                                                                  EndedStep::Download));
        const auto due = [&](EndedStep ended) {
            const std::vector<int64_t> shots = store.ShotsWithDueStep(ended);
            return std::find(shots.begin(), shots.end(), shot) != shots.end();
        };
        fake.Set(c.run);
        Start(Settings());
        const size_t callsBefore = fake.Calls().size();
        ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, true, c.relayFlag));
        EXPECT_FALSE(due(EndedStep::Download)) << "taken when asked for";
        if (c.stopped) {
            ASSERT_TRUE(Eventually([&] { return fake.Calls().size() > callsBefore; }));
        } else {
            AwaitOutcome(shot);
        }
        ASSERT_EQ(S_OK, manager_->Stop(-1));
        EXPECT_EQ(callsBefore + 1, fake.Calls().size());
        for (const EndedStep ended : {EndedStep::Download, EndedStep::Combine, EndedStep::RelayedCombine,
                                      EndedStep::RelayedCombineAsked}) {
            EXPECT_EQ(ended == c.left, due(ended)) << static_cast<int32_t>(ended);
        }
    }
}

// A combine that failed or was cancelled, and a shot downloaded while
// nothing asked for its combine, all leave the shot downloaded with its
// combine state none. A start combines none of them, whatever AutoCombine
// says; only what a killed run left requested or combining is combined
// again (above). A step left due is the application's to hand on.
TEST_F(CombineTest, AStartCombinesNoShotWhoseCombineIsNotInterrupted) {
    struct StoredCase {
        const char* name;
        ShotStatus shot;
        ShotStatus record;
        bool suspended;
    };
    const StoredCase cases[] = {
        {"downloaded", ShotStatus::Downloaded, ShotStatus::None, false},
        {"still downloading", ShotStatus::Downloading, ShotStatus::None, false},
        {"suspended", ShotStatus::Downloaded, ShotStatus::None, true},
        {"combined", ShotStatus::Downloaded, ShotStatus::Combined, false},
    };
    std::vector<int64_t> shots;
    for (const StoredCase& c : cases) {
        shots.push_back(AddShot(static_cast<int32_t>(shots.size()) + 1, {{"A", ""}}, "A"));
        store.SetShotStatus(shots.back(), c.shot);
        store.UpdateDownloadShot(
            shots.back(),
            [&](IProxyDownloadShotData& record) {
                record.SetStatus(c.record);
                record.SetSuspendFlag(c.suspended);
                record.SetFileName(c.record == ShotStatus::Combined ? "kept.MP4" : "");
            },
            {DownloadShotColumn::Status, DownloadShotColumn::SuspendFlag, DownloadShotColumn::FileName});
    }
    // Asked for by the test after the start: once it is combined, the
    // start's own requests (made before any combiner runs) have all been made.
    const int64_t marker = AddShot(9, {{"A", ""}}, "A");
    size_t combines = 0;
    for (const bool autoCombine : {false, true}) {
        SCOPED_TRACE(autoCombine ? "auto combine" : "no auto combine");
        ProxyCombineSettings settings = Settings();
        settings.AutoCombine = autoCombine;
        Start(settings);
        ASSERT_EQ(S_OK, manager_->RequestShotCombine(marker, true, false));
        EXPECT_EQ("5 ", AwaitOutcome(marker).substr(0, 2));
        ++combines;
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(cases[i].record, store.DownloadShot(shots[i])->GetStatus());
        }
        ASSERT_EQ(S_OK, manager_->Stop(-1));
        EXPECT_EQ(combines, fake.Calls().size()) << "the marker's only";
    }
}

TEST_F(CombineTest, AFailedCombiningWriteStillHasItsCombineFinished) {
    // The repository refuses to mark a shot combining.
    ASSERT_EQ(S_OK, store.Database()->Execute("CREATE TRIGGER NoCombining BEFORE UPDATE OF Status ON DownloadShot "
                                              "WHEN NEW.Status = 4 BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                              nullptr));
    const int64_t first = AddShot(1, {{"A", ""}}, "A");
    const int64_t second = AddShot(2, {{"A", ""}}, "A");
    Start(Settings());
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(first, false, false));
    EXPECT_EQ("5 '1.MP4'", AwaitOutcome(first));
    // The one combiner is free again for the next shot.
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(second, false, false));
    EXPECT_EQ("5 '2.MP4'", AwaitOutcome(second));
    // No Combining event, as nothing was written; the outcome is reported.
    const std::string id = std::to_string(first);
    Lines firstEvents;
    for (const std::string& line : events_.Await(4)) {
        if (line.rfind("status " + id + " ", 0) == 0) firstEvents.push_back(line);
    }
    EXPECT_EQ((Lines{"status " + id + " 2", "status " + id + " 4"}), firstEvents);
}

TEST_F(CombineTest, RefusesWhatItsStateOrTheSettingsDoNotAllow) {
    ComPtr<Repository::IRepositorySetter> setter;
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(manager_.Get(), setter.Put()));
    ComPtr<INetworkService> network;
    EXPECT_EQ(S_OK, quenna::QueryInterfaceAs(manager_.Get(), network.Put()));

    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->RequestShotCombine(1, false, false));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->Start()) << "no repository";
    const auto with = [this](auto change) {
        ProxyCombineSettings settings = Settings();
        change(settings);
        return settings;
    };
    const ProxyCombineSettings refused[] = {
        with([](ProxyCombineSettings& s) { s.ApplicationDirectory.clear(); }),
        with([](ProxyCombineSettings& s) { s.DownloadDirectory.clear(); }),
        with([](ProxyCombineSettings& s) { s.WorkDirectory.clear(); }),
        with([](ProxyCombineSettings& s) { s.FileNameRule = 0; }),
        with([](ProxyCombineSettings& s) { s.FileNameRule = 4; }),
    };
    for (const ProxyCombineSettings& settings : refused) {
        EXPECT_EQ(CORVANE_E_INVALID_SETTINGS, manager_->SetSettings(settings));
    }

    Start(Settings());
    EXPECT_EQ(S_OK, manager_->SetSettings(Settings(2))) << "settings change while running";
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->SetEventListener(nullptr));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, setter->SetRepository(nullptr));
    EXPECT_EQ(CORVANE_E_NOT_FOUND, manager_->RequestShotCombine(99, false, false));
    EXPECT_EQ(E_NOTIMPL, manager_->Pause());
}

TEST_F(CombineTest, RealFfmpegJoinsClipsIntoAFileAsLongAsAllOfThem) {
    // Quotes, "%", blanks and letters beyond ASCII in every path and name.
    const std::string folder = "it's 100% für";
    std::filesystem::create_directories(downloads + "/" + folder);
    const int64_t shot = store.AddShot(8, folder, "MP4", "a");
    const ClipSpec clips[] = {{"c", ""}, {"a", "b"}, {"b", "c"}};
    int32_t index = 0;
    for (const ClipSpec& clip : clips) {
        const std::string file = "clip '" + clip.id + "' 5%d ü.MP4";
        std::filesystem::copy_file(corvane::test::GeneratedClips() + "/" + clip.id + ".MP4",
                                   downloads + "/" + folder + "/" + file);
        store.AddClip(shot, index++, clip.id, clip.next, folder + "/" + file);
    }
    store.SetMetadata(shot, "Ein 'Clip' 100%");
    ProxyCombineSettings settings = Settings();
    settings.FfmpegPath = corvane::test::RealFfmpeg();
    Start(settings);
    ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot, false, false));
    ASSERT_EQ("5 'Ein 'Clip' 100%.MP4'", AwaitOutcome(shot));

    const corvane::test::MediaFacts combined =
        corvane::test::ProbeMedia(downloads + "/" + folder + "/Ein 'Clip' 100%.MP4");
    EXPECT_NE(std::string::npos, combined.formatName.find("mp4")) << combined.formatName;
    double sum = 0;
    for (const char* clip : {"a", "b", "c"}) {
        sum += corvane::test::ProbeMedia(corvane::test::GeneratedClips() + "/" + clip + ".MP4").duration;
    }
    EXPECT_NEAR(sum, combined.duration, 0.1);
}

}  // namespace
