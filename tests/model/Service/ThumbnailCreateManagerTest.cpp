// The thumbnail create manager and its workers, with the fake ffmpeg and
// with the real one on a generated clip.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/ModelResultCodes.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/IThumbnailCreateManager.h"
#include "tests/model/Service/FfmpegTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using corvane::test::Eventually;
using corvane::test::FakeRun;
using quenna::ComPtr;
using Lines = std::vector<std::string>;

// Runs the thumbnail create manager from request to report, with a scripted ffmpeg for failures
// and stops and the real one for the image itself. The fixture makes a manager that is set up but
// stopped; a test may change the settings or queue requests, and then calls Start, which connects
// the listener and the log. From there a request leads to an ffmpeg run, and a successful run to a
// file ID in this listener's list. Work goes on beside the test, so the tests wait for a report, a
// log line or a recorded call before they check files.
class CreatedThumbnails final : public IThumbnailCreateEventListener {
public:
    void OnThumbnailCreated(int64_t fileId) override { happenings_.Add(std::to_string(fileId)); }
    Lines List() const { return happenings_.List(); }

private:
    corvane::test::Happenings happenings_;
};

class ThumbnailTest : public ::testing::Test {
protected:
    // The checks are EXPECT and not ASSERT, since an ASSERT returns from its function, which a
    // constructor does not allow. The fake ffmpeg is the default; the tests with the real one
    // replace the settings before Start.
    ThumbnailTest() {
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(CLSID_ThumbnailCreateManager, IThumbnailCreateManager::Iid,
                                                    manager_.PutVoid()));
        EXPECT_EQ(S_OK, manager_->SetSettings(Settings(fake_.Path())));
        corvane::test::WriteFile(source_, "video");
    }

    ThumbnailCreateSettings Settings(const std::string& ffmpeg) const {
        return {root_.File("work"), ffmpeg, 1};
    }

    // Listener and log are connected before the manager starts, because a running manager refuses
    // a listener and the first messages would be missed.
    void Start() {
        ASSERT_EQ(S_OK, manager_->SetEventListener(&created_));
        ComPtr<quenna::logging::ISetLogManager> logging;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(manager_.Get(), logging.Put()));
        logging->SetLogManager(log_.Manager());
        ASSERT_EQ(S_OK, manager_->Start());
    }

    // The order of the fields matters: the fake and the source take their paths from root_, and
    // manager_ comes last so that it is released first, while the listener and the log still
    // exist.
    corvane::test::TemporaryDirectory root_;
    corvane::test::FakeFfmpeg fake_{root_.File("bin")};
    const std::string source_ = root_.File("clip.MP4");
    corvane::test::LogWatch log_;
    CreatedThumbnails created_;
    ComPtr<IThumbnailCreateManager> manager_;
};

TEST_F(ThumbnailTest, RealFfmpegMakesAnImageOf80By45) {
    ASSERT_EQ(S_OK, manager_->SetSettings(Settings(corvane::test::RealFfmpeg())));
    Start();
    // The quote, the spaces, the percent sign and the non-ASCII letter must all reach ffmpeg
    // unchanged, as part of one argument.
    const std::string target = root_.File("it's 100% ü.jpg");
    ASSERT_EQ(S_OK,
              manager_->RequestThumbnailCreate(7, (corvane::test::GeneratedClips() + "/a.MP4").c_str(), target.c_str()));
    // The report is awaited before the image is probed: it comes only after the file is complete.
    EXPECT_EQ(Lines{"7"}, corvane::test::AwaitLines([this] { return created_.List(); }, 1));
    const corvane::test::MediaFacts image = corvane::test::ProbeMedia(target);
    EXPECT_EQ(80, image.width);
    EXPECT_EQ(45, image.height);
    EXPECT_TRUE(std::filesystem::is_directory(root_.File("work/createdThum")));
}

TEST_F(ThumbnailTest, RealFfmpegWritesTheImageWhereItsPathSaysWhateverItHolds) {
    ASSERT_EQ(S_OK, manager_->SetSettings(Settings(corvane::test::RealFfmpeg())));
    const std::string folder = root_.File("Author%d %03d %%");
    // Where the image would go if its path were read as a pattern of frame 1.
    const std::string decoy = root_.File("Author1 001 %");
    std::filesystem::create_directories(folder);
    // The decoy folder exists as well, so that an image sent there by a path read as a pattern
    // would be written and found, instead of failing for want of a folder.
    std::filesystem::create_directories(decoy);
    Start();
    const std::string target = folder + "/N%d %03d %%.jpg";
    ASSERT_EQ(S_OK,
              manager_->RequestThumbnailCreate(8, (corvane::test::GeneratedClips() + "/a.MP4").c_str(), target.c_str()));
    EXPECT_EQ(Lines{"8"}, corvane::test::AwaitLines([this] { return created_.List(); }, 1));
    const corvane::test::MediaFacts image = corvane::test::ProbeMedia(target);
    EXPECT_EQ(80, image.width);
    EXPECT_EQ(45, image.height);
    // The folder must hold this one name, with each %d, %03d and %% still in it.
    EXPECT_EQ(Lines{"N%d %03d %%.jpg"}, corvane::test::FolderNames(folder));
    EXPECT_EQ(Lines{}, corvane::test::FolderNames(decoy));
}

TEST_F(ThumbnailTest, TheListenerHearsOfAnImageOnlyWhenFfmpegSucceeded) {
    struct RunCase {
        const char* name;
        FakeRun run;
        bool made;
    };
    const RunCase cases[] = {
        {"clean run", {}, true},
        {"lines are logged, the exit code decides", {"a warning"}, true},
        // ffmpeg wrote part of the image and failed: the part goes.
        {"error exit", {"broken frame", 0, "1"}, false},
        {"crash", {"", 0, "killed"}, false},
    };
    Start();
    int64_t fileId = 1;
    for (const RunCase& c : cases) {
        // Each case waits for its own end in the log before the next one changes the fake, so no
        // run can pick up the script of another case.
        fake_.Set(c.run);
        const std::string target = root_.File(std::to_string(fileId) + ".jpg");
        ASSERT_EQ(S_OK, manager_->RequestThumbnailCreate(fileId, source_.c_str(), target.c_str())) << c.name;
        // The worker's last line: the image is there or gone by then.
        const std::string end = c.made ? "Finish to create thumbnailt : FileID=" + std::to_string(fileId)
                                       : "Failed to create thumbnailt.(0xA1010113) : FileID=" + std::to_string(fileId);
        EXPECT_TRUE(log_.Logged(end)) << c.name;
        EXPECT_EQ(c.made, std::filesystem::exists(target)) << c.name;
        if (!c.run.lines.empty()) {
            EXPECT_TRUE(log_.Logged(c.run.lines)) << c.name;
        }
        // IDs follow the order of the cases: 1 and 2 succeed, 3 and 4 fail, which is what the list
        // at the end relies on.
        ++fileId;
    }
    // Reaped a pass after its run: the last one too.
    EXPECT_TRUE(log_.Logged("Failed to create thumbnail.(0xA1010113) : FileID=4("));
    EXPECT_EQ((Lines{"1", "2"}), created_.List());
}

TEST_F(ThumbnailTest, ARequestForAnExistingImageOrAQueuedFileIsDropped) {
    const std::string existing = root_.File("existing.jpg");
    corvane::test::WriteFile(existing, "image");
    const std::string first = root_.File("first.jpg");
    // Requests are taken in any state, and wait for the start.
    EXPECT_EQ(S_OK, manager_->CreateRequest(1, source_, existing));
    // Two requests for file 2 with different targets: the second also returns S_OK, but the first
    // stays and its target is the one that is made.
    EXPECT_EQ(S_OK, manager_->CreateRequest(2, source_, first));
    EXPECT_EQ(S_OK, manager_->CreateRequest(2, source_, root_.File("second.jpg")));
    // Unlike CreateRequest, this call is refused while the manager is stopped, and file 3 is not
    // queued by it.
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->RequestThumbnailCreate(3, source_.c_str(), first.c_str()));
    Start();
    // Asked while running, so the answer is about the null pointer and not about the state.
    EXPECT_EQ(E_POINTER, manager_->RequestThumbnailCreate(3, nullptr, first.c_str()));
    EXPECT_EQ(E_POINTER, manager_->RequestThumbnailCreate(3, source_.c_str(), nullptr));

    EXPECT_EQ(Lines{"2"}, corvane::test::AwaitLines([this] { return created_.List(); }, 1));
    ASSERT_EQ(S_OK, manager_->Stop(-1));
    // The whole list of calls is compared: one run, for file 2 with its first target. File 1 never
    // reached ffmpeg, because its image was there already.
    EXPECT_EQ(std::vector<Lines>{ThumbnailArguments(source_, first)}, fake_.Calls());
    EXPECT_EQ("image", corvane::test::ReadFile(existing));
}

TEST_F(ThumbnailTest, AStopKillsFfmpegAndReportsNothing) {
    // The second value counts tenths of a second: 6000 of them are 600 seconds.
    fake_.Set({"", 6000});  // ten minutes: only a kill ends it in time
    Start();
    const std::string target = root_.File("a.jpg");
    ASSERT_EQ(S_OK, manager_->RequestThumbnailCreate(1, source_.c_str(), target.c_str()));
    // The stop must meet a running ffmpeg. Without this wait it could come while the request is
    // still queued, and no process would be killed.
    ASSERT_TRUE(Eventually([&] { return !fake_.Calls().empty(); }));
    EXPECT_EQ(S_OK, manager_->Stop(-1));
    EXPECT_EQ(Lines{}, created_.List());
    EXPECT_FALSE(std::filesystem::exists(target)) << "what ffmpeg wrote of the image goes";
}

TEST_F(ThumbnailTest, RefusesSettingsWithoutPathsAndAListenerWhileRunning) {
    EXPECT_EQ(CORVANE_E_INVALID_SETTINGS, manager_->SetSettings({"", fake_.Path(), 1}));
    EXPECT_EQ(CORVANE_E_INVALID_SETTINGS, manager_->SetSettings({root_.File("work"), "", 1}));
    ComPtr<INetworkService> network;
    EXPECT_EQ(S_OK, quenna::QueryInterfaceAs(manager_.Get(), network.Put()));
    Start();
    // New settings are accepted while the manager runs; only the listener is fixed until it stops.
    EXPECT_EQ(S_OK, manager_->SetSettings(Settings(fake_.Path())));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->SetEventListener(nullptr));
}

}  // namespace
