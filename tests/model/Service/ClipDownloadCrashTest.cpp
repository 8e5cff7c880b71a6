// A download killed with SIGKILL in the middle of a shot of several clips,
// at points chosen by the progress the database shows, and started again on
// the same folder and database: the shot ends downloaded, every file whole,
// the database intact.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/db/QueryResultHelper.h"
#include "model/Service/EntryNames.h"
#include "model/Service/PathText.h"
#include "tests/model/Service/FfmpegTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ThreadTestSupport.h"

namespace {

using Corvane::Model::Repository::ClipStatus;
using Corvane::Model::Repository::IProxyClipData;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::ShotStatus;
using Corvane::Model::Service::Join;
using Corvane::Model::Service::MakeClipName;
using Corvane::Model::Service::MakeShotName;
using corvane::test::ChildProcess;
using corvane::test::FakeClip;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeFault;
using corvane::test::FakeFaultPlace;
using corvane::test::FakeRoute;
using corvane::test::FakeShot;
using corvane::test::HttpFault;
using corvane::test::HttpTestServer;
using quenna::ComPtr;

// Three clips give the kill points a first and a last clip with another between them; they use the
// indexes 0 and 2.
FakeCloudService::Options CrashOptions() {
    FakeCloudService::Options options;
    options.data.shotCount = 1;
    options.data.clipsPerShot = 3;
    return options;
}

// Holds the fake cloud service, the folder the children share and the test's own view of their
// database. The fake lives in the test's process, so a killed child does not take the service with
// it.
class ClipDownloadCrashTest : public ::testing::Test {
protected:
    ClipDownloadCrashTest() {
        reader();  // the database and its tables are there before the first child opens them
        fake.ChangeData([](FakeCloudData& data) {
            for (FakeShot& shot : data.shots) shot.published = shot.uploaded.Plus(120);
        });
        // Taken after ChangeData, so that this copy carries the changed dates.
        shot = fake.Data().shots.front();
        // Each main file takes a second or two, so that a kill finds it half there.
        FakeFault slow;
        // At 8192 bytes for each 50 ms a file comes at no more than about 160 KiB a second, while
        // the test looks at the database every 5 ms.
        slow.transfer = HttpFault::Throttle;
        slow.throttleChunk = 8192;
        slow.delay = std::chrono::milliseconds(50);
        for (const FakeClip& clip : shot.clips) fake.SetFault(FakeFaultPlace(FakeRoute::File, 0, clip.MainMedia()->name), slow);
    }

    // Each call gives the child the same service, folder and shot, so a later child finds the
    // files and the database as the killed one left them.
    std::unique_ptr<ChildProcess> StartChild() {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{CORVANE_CLIP_DOWNLOAD_CHILD, fake.BaseUrl(), root.Path(),
                                     std::to_string(shot.number)},
            root.File("child.log"));
    }

    // Empty while the clip is not in the database yet, which is usual early in a child's life, so
    // the polling callers test the pointer first.
    ComPtr<IProxyClipData> Clip(const FakeClip& clip) const {
        ComPtr<IProxyClipData> stored;
        reader().Repository()->GetClipByName(MakeClipName(fake.BaseUrl(), std::to_string(clip.number)).c_str(),
                                             stored.Put());
        return stored;
    }

    // Opened on first use and then kept, so the test reads through one store of its own while the
    // children come and go.
    corvane::test::ShotStore& reader() const {
        if (!store_) store_ = std::make_unique<corvane::test::ShotStore>(root.Path());
        return *store_;
    }

    corvane::test::TemporaryDirectory root;
    FakeCloudService fake{CrashOptions()};
    FakeShot shot;

private:
    // Declared last and so destroyed first: the database is closed before the object that owns its
    // folder goes.
    mutable std::unique_ptr<corvane::test::ShotStore> store_;
};

TEST_F(ClipDownloadCrashTest, AKilledDownloadStartedAgainEndsWithEveryFileWhole) {
    ASSERT_EQ(3u, shot.clips.size());
    struct KillPoint {
        const char* name;
        std::function<bool()> reached;
    };
    // Bytes are recorded but the clip is not done. The index is captured by value, because the
    // returned function outlives this call.
    const auto partly = [this](size_t index) {
        return [this, index] {
            const ComPtr<IProxyClipData> clip = Clip(shot.clips[index]);
            return clip && clip->GetDownloadSize() > 0 && clip->GetStatus() != ClipStatus::Downloaded;
        };
    };
    // The order matters, as each child goes on from the state the one before it left. The first is
    // killed inside clip 0, the second once it has completed that clip, the third inside clip 2.
    const KillPoint points[] = {
        {"the first clip's media half there", partly(0)},
        {"the first clip downloaded", [this] {
             const ComPtr<IProxyClipData> clip = Clip(shot.clips[0]);
             return clip && clip->GetStatus() == ClipStatus::Downloaded;
         }},
        {"the last clip's media half there", partly(2)},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        const std::unique_ptr<ChildProcess> child = StartChild();
        // Also ends when the child does, so a child that fails early is reported by the next line
        // at once and not after a minute.
        ASSERT_TRUE(corvane::test::Eventually([&] { return point.reached() || !child->Running(); },
                                              std::chrono::minutes(1), std::chrono::milliseconds(5)));
        ASSERT_TRUE(child->Running()) << "ended before the kill point";
        // SIGKILL cannot be caught, so the child gets no chance to close its files or its
        // database.
        child->Stop(SIGKILL, std::chrono::seconds(10));
    }
    const std::unique_ptr<ChildProcess> last = StartChild();
    // The child exits with 0 once the shot is stored as downloaded; otherwise its log explains the
    // failure.
    ASSERT_EQ(0, last->Wait()) << corvane::test::ReadFile(root.File("child.log"));

    ComPtr<IProxyShotData> stored;
    ASSERT_EQ(S_OK, reader().Repository()->GetShotByName(MakeShotName(fake.BaseUrl(), std::to_string(shot.number)).c_str(),
                                                         stored.Put()));
    EXPECT_EQ(ShotStatus::Downloaded, stored->GetStatus());
    for (const FakeClip& clip : shot.clips) {
        const ComPtr<IProxyClipData> record = Clip(clip);
        EXPECT_EQ(ClipStatus::Downloaded, record->GetStatus());
        // The record holds a path relative to the download folder.
        const std::string content = corvane::test::ReadFile(Join(root.File("downloads"), record->GetAssetPath()));
        EXPECT_EQ(clip.MainMedia()->generatedSize, content.size()) << clip.number;
        // The size alone would miss a resumed file with bytes in the wrong place. EXPECT_TRUE
        // keeps a mismatch from printing the whole media file.
        EXPECT_TRUE(content == HttpTestServer::GeneratedBytes(0, clip.MainMedia()->generatedSize)) << clip.number;
    }
    ComPtr<quenna::db::IQueryResult> result;
    ASSERT_EQ(S_OK, reader().Database()->Query("SELECT integrity_check AS Text FROM pragma_integrity_check",
                                               result.Put()));
    const quenna::db::QueryResultHelper row(result.Get());
    std::vector<std::string> answers;
    while (result->MoveNext() == S_OK) answers.push_back(row.GetString("Text"));
    EXPECT_EQ(std::vector<std::string>{"ok"}, answers);
}

}  // namespace
