// The clip downloader inside the download manager, with the real HTTP
// client, the fake cloud service and a real SQLite file: whole shots into
// the download tree, transfer faults, restarts over partial files, suspend
// and stop while a file downloads, clips the service refuses or lists
// without media, clips of one name, hostile names and files of another origin.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/ModelResultCodes.h"
#include "model/Service/DownloadTree.h"
#include "model/Service/EntryNames.h"
#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/RetryBook.h"
#include "model/Service/ProxyClipDownloader.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/ServiceRoutes.h"
#include "tests/model/Service/DownloadTestSupport.h"
#include "tests/model/Service/RepositoryRelay.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using Corvane::Model::Repository::ClipColumn;
using Corvane::Model::Repository::ClipStatus;
using Corvane::Model::Repository::IProxyClipData;
using Corvane::Model::Repository::IProxyDownloadShotData;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::ShotColumn;
using Corvane::Model::Repository::ShotStatus;
using corvane::test::DownloadWorkplace;
using corvane::test::Eventually;
using corvane::test::FakeClip;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeFault;
using corvane::test::FakeFaultPlace;
using corvane::test::FakeFile;
using corvane::test::FakeRoute;
using corvane::test::FakeShot;
using corvane::test::HttpFault;
using corvane::test::HttpTestServer;
using corvane::test::RecordedRequest;
using corvane::test::ScoutsSince;
using quenna::ComPtr;
namespace fs = std::filesystem;

// Polls a condition that reads the repository, at a pace that leaves the database alone.
template <class Condition>
bool Soon(Condition&& condition) {
    return Eventually([&] {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
    });
}

// The shot in the proxy form (a "PROXY" main file) or the essence form (a "VIDEO" one).
void SetForm(FakeShot& shot, bool proxy) {
    shot.proxyForm = proxy;
    for (FakeClip& clip : shot.clips) {
        FakeFile* media = clip.MainMedia();
        media->kind = proxy ? "PROXY" : "VIDEO";
        media->name = clip.clipName + (proxy ? "S01.MP4" : ".MP4");
    }
}

FakeFile* FileOfKind(FakeClip& clip, const std::string& kind) {
    for (FakeFile& file : clip.files) {
        if (file.kind == kind) return &file;
    }
    return nullptr;
}

class ClipDownloadTest : public ::testing::Test, protected DownloadWorkplace {
protected:
    static FakeCloudService::Options Options(int shotCount) {
        FakeCloudService::Options options = FakeOptions(shotCount);
        options.data.clipsPerShot = 3;
        return options;
    }

    explicit ClipDownloadTest(int shotCount = 4) : ClipDownloadTest(Options(shotCount)) {}
    explicit ClipDownloadTest(const FakeCloudService::Options& options) : DownloadWorkplace(options) {
        fake.ChangeData([](FakeCloudData& data) {
            for (size_t i = 0; i < data.shots.size(); ++i) {
                FakeShot& shot = data.shots[i];
                shot.published = shot.uploaded.Plus(120);
                SetForm(shot, i % 2 == 0);
            }
        });
    }
    ~ClipDownloadTest() override { manager->Stop(-1); }

    ProxyDownloadSettings Settings() const {
        ProxyDownloadSettings settings = DownloadWorkplace::Settings();
        settings.ParallelDownloadClips = 3;
        return settings;
    }

    // Starts the manager with its own clip downloaders and waits until every shot is stored.
    void StartAndRegister(const ProxyDownloadSettings& settings) {
        ASSERT_EQ(S_OK, Start(settings, ClipTasks::Real));
        for (const int32_t number : ShotNumbers()) ASSERT_TRUE(AwaitRegistered(number)) << number;
    }

    FakeShot FakeShotAt(size_t index) const { return fake.Data().shots.at(index); }
    // Auto download off: the clips of the shots asked for, as many at a time as the tasks.
    ProxyDownloadSettings ClipsAsAskedFor(int32_t updatePeriod, int32_t clipTasks) const {
        ProxyDownloadSettings settings = Settings();
        settings.AutoDownload = 0;
        settings.UpdatePeriod = updatePeriod;
        settings.ParallelDownloadClips = clipTasks;
        return settings;
    }
    ProxyDownloadSettings OneClipAtATimeAsAskedFor(int32_t updatePeriod) const { return ClipsAsAskedFor(updatePeriod, 1); }

    // No side file (all but the main media) below the path came whole from
    // the service more than once, as its own record says.
    static void ExpectSideFilesWholeOnce(FakeCloudService& service, const std::string& below) {
        const std::vector<RecordedRequest> requests = service.Requests();
        const std::vector<corvane::test::RecordedAnswer> answers = service.Server().Answers();
        std::map<std::string, int> whole;
        for (size_t i = 0; i < std::min(requests.size(), answers.size()); ++i) {
            const std::string& path = requests[i].path;
            if (path.rfind(below, 0) != 0 || path.find(".MP4") != std::string::npos) continue;
            if (answers[i].complete && answers[i].status / 100 == 2) {
                EXPECT_EQ(1, ++whole[path]) << path << " came whole again";
            }
        }
    }

    // Requests the shot and waits for its "Downloaded".
    void Download(int32_t number, bool resume = false) {
        ASSERT_EQ(S_OK, manager->RequestShotDownload(number, resume, false));
        ASSERT_TRUE(HeardDownloaded(number)) << number;
    }

    // Waits for the shot's times-th "Downloaded" (of a request or a resume).
    bool HeardDownloaded(int32_t number, size_t times = 1) const {
        return Eventually([&] { return events.LinesOf(std::to_string(number) + " Downloaded").size() >= times; });
    }

    ComPtr<IProxyClipData> StoredClip(int32_t clipNumber) const {
        ComPtr<IProxyClipData> clip;
        store.Repository()->GetClipByName(MakeClipName(fake.BaseUrl(), std::to_string(clipNumber)).c_str(),
                                          clip.Put());
        return clip;
    }

    ClipStatus StatusOf(int32_t clipNumber) const {
        const ComPtr<IProxyClipData> clip = StoredClip(clipNumber);
        return clip ? clip->GetStatus() : ClipStatus::Downloading;
    }

    std::string MainFileOf(int32_t clipNumber) const {
        return Join(downloads, StoredClip(clipNumber)->GetAssetPath());
    }

    // The requests for one of the fake's files, by its name.
    std::vector<RecordedRequest> FileRequests(int32_t clipNumber, const std::string& name) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : fake.Requests()) {
            if (request.path == "/files/" + std::to_string(clipNumber) + "/" + name) found.push_back(request);
        }
        return found;
    }

    size_t FileListRequests(int32_t clipNumber) const {
        size_t count = 0;
        for (const RecordedRequest& request : fake.Requests())
            count += request.path == "/rest/clips/" + std::to_string(clipNumber) + "/atom" ? 1 : 0;
        return count;
    }

    // The main media of the clip is on disk, whole and byte for byte.
    void ExpectWholeMedia(const FakeClip& clip) const {
        const FakeFile* media = clip.MainMedia();
        const std::string content = corvane::test::ReadFile(MainFileOf(clip.number));
        EXPECT_EQ(media->generatedSize, content.size()) << clip.number;
        EXPECT_TRUE(content == HttpTestServer::GeneratedBytes(0, media->generatedSize)) << clip.number;
    }

    void SetFileFault(const FakeClip& clip, const std::string& kind, const FakeFault& fault) {
        FakeClip copy = clip;
        fake.SetFault(FakeFaultPlace(FakeRoute::File, 0, FileOfKind(copy, kind)->name), fault);
    }

    // A main file that takes several seconds: the test acts while it downloads.
    static FakeFault Slow() {
        FakeFault fault;
        fault.transfer = HttpFault::Throttle;
        fault.throttleChunk = 4096;
        fault.delay = std::chrono::milliseconds(100);
        return fault;
    }

    // Waits until some bytes of the clip's main media are in the repository.
    bool AwaitBytes(int32_t clipNumber) const {
        return Soon([&] {
            const ComPtr<IProxyClipData> clip = StoredClip(clipNumber);
            return clip && clip->GetDownloadSize() > 0;
        });
    }
};

TEST_F(ClipDownloadTest, AShotOfChainedClipsIsDownloadedIntoItsTreeByteForByte) {
    StartAndRegister(Settings());
    for (const size_t index : {size_t{0}, size_t{1}}) {
        const FakeShot shot = FakeShotAt(index);
        SCOPED_TRACE(shot.proxyForm ? "proxy form" : "essence form");
        const ComPtr<IProxyShotData> registered = Shot(shot.number);
        const int64_t shotId = registered->GetId();
        // What the clip file brings is wiped first, to be seen coming back.
        registered->SetGlobalShotID("");
        registered->SetDuration(0);
        registered->SetVideoCodec("");
        const int32_t wiped[] = {ShotColumn::GlobalShotID, ShotColumn::Duration, ShotColumn::VideoCodec};
        ASSERT_EQ(S_OK, store.Repository()->UpdateShot(shotId, registered.Get(), wiped, 3));
        const size_t reportsBefore = fake.TrafficReports().size();

        Download(shot.number);

        const ComPtr<IProxyShotData> downloaded = Shot(shot.number);
        EXPECT_EQ(ShotStatus::Downloaded, downloaded->GetStatus());
        EXPECT_EQ(shot.globalShotId, downloaded->GetGlobalShotID());
        EXPECT_EQ(shot.clips.front().durationFrames, downloaded->GetDuration()) << "from the top clip's file";
        EXPECT_STREQ("AVC", downloaded->GetVideoCodec());
        if (!shot.proxyForm) {
            EXPECT_EQ(1536000, downloaded->GetAudioBitrate());
        }
        ComPtr<IProxyDownloadShotData> row;
        ASSERT_EQ(S_OK, store.Repository()->GetDownloadShotByShotId(shotId, row.Put()));
        EXPECT_EQ(shot.globalShotId, row->GetGlobalShotID());
        EXPECT_STREQ(downloaded->GetAssetPath(), row->GetAssetPath());

        const std::string root = Join(Join(downloads, downloaded->GetAssetPath()), "original");
        for (size_t k = 0; k < shot.clips.size(); ++k) {
            const FakeClip& clip = shot.clips[k];
            const ComPtr<IProxyClipData> stored = StoredClip(clip.number);
            EXPECT_EQ(ClipStatus::Downloaded, stored->GetStatus());
            EXPECT_EQ(clip.offsetInShot, stored->GetOffsetInShot());
            EXPECT_EQ(k + 1 < shot.clips.size() ? shot.clips[k + 1].globalClipId : "",
                      std::string(stored->GetNextGlobalClipID()));
            EXPECT_EQ(static_cast<int64_t>(clip.MainMedia()->generatedSize), stored->GetContentSize());
            EXPECT_EQ(stored->GetContentSize(), stored->GetDownloadSize());
            const std::string media = shot.proxyForm ? ProxyVideoPath(root, clip.clipName, "MP4")
                                                     : AvClipVideoPath(root, clip.clipName, "MP4");
            EXPECT_EQ(media, MainFileOf(clip.number));
            ExpectWholeMedia(clip);
            const std::string icon = corvane::test::ReadFile(IconPath(root, clip.clipName, "image/jpeg"));
            EXPECT_TRUE(icon == HttpTestServer::GeneratedBytes(0, 2048));
            EXPECT_EQ(0u, corvane::test::ReadFile(ClipXmlPath(root, clip.clipName)).find("<?xml"));
            EXPECT_EQ(shot.proxyForm, fs::exists(ProxyBinPath(root, clip.clipName))) << "a side file of proxies only";
        }
        // The reports go out beside the downloads, so they may trail the shot's end.
        ASSERT_TRUE(Soon([&] { return fake.TrafficReports().size() >= reportsBefore + shot.clips.size(); }));
        const auto reports = fake.TrafficReports();
        ASSERT_EQ(reportsBefore + shot.clips.size(), reports.size()) << "one traffic report per clip";
        std::set<std::string> reported;
        for (size_t r = reportsBefore; r < reports.size(); ++r) {
            for (const auto& [name, value] : reports[r]) reported.insert(name + "=" + value);
        }
        for (const FakeClip& clip : shot.clips) {
            EXPECT_EQ(1u, reported.count("size=" + std::to_string(clip.MainMedia()->generatedSize))) << clip.number;
            EXPECT_EQ(1u, reported.count("resourcename=" + clip.MainMedia()->name)) << clip.number;
        }
    }
}

// A traffic report is bookkeeping for the service: the clips do not wait for
// its answer. Here no report is answered while the shot downloads (each
// would time out after 10 s and be tried three times), yet the shot ends
// with one report per clip sent and none tried again.
TEST_F(ClipDownloadTest, ClipsDoNotWaitForTheAnswersToTheirTrafficReports) {
    FakeFault unanswered;
    unanswered.transfer = HttpFault::SlowHeaders;
    fake.SetFault(FakeFaultPlace(FakeRoute::TrafficReport), unanswered);
    ProxyDownloadSettings settings = Settings();
    settings.ParallelDownloadClips = 1;
    StartAndRegister(settings);
    const FakeShot shot = FakeShotAt(0);

    Download(shot.number);

    EXPECT_LE(fake.TrafficReports().size(), shot.clips.size()) << "no report was tried again meanwhile";
    EXPECT_TRUE(Soon([&] { return fake.TrafficReports().size() == shot.clips.size(); }));
    for (const FakeClip& clip : shot.clips) EXPECT_EQ(ClipStatus::Downloaded, StatusOf(clip.number));
    fake.ClearFaults();
    fake.Server().DropStalledConnections();
}

// Finishing a shot asks the service for its upload time. The next clip
// does not wait for that answer: here it is held (until the request would
// time out) while the worker takes the next shot's first clip.
TEST_F(ClipDownloadTest, TheNextClipDoesNotWaitForTheFinishedShotsUploadTime) {
    ProxyDownloadSettings settings = Settings();
    settings.ParallelDownloadClips = 1;
    StartAndRegister(settings);
    const FakeShot first = FakeShotAt(0);
    const FakeShot next = FakeShotAt(1);
    FakeFault unanswered;
    unanswered.transfer = HttpFault::SlowHeaders;
    fake.SetFault(FakeFaultPlace(FakeRoute::ShotFeed), unanswered);
    ASSERT_EQ(S_OK, manager->RequestShotDownload(first.number, false, false));
    ASSERT_EQ(S_OK, manager->RequestShotDownload(next.number, false, false));

    EXPECT_TRUE(Soon([&] { return StatusOf(next.clips.front().number) == ClipStatus::Downloaded; }));
    const std::string askedFor = "GlobalShotID=" + first.globalShotId;
    for (const std::string& message : log.Messages()) {
        EXPECT_EQ(std::string::npos, message.find(askedFor)) << "the next clip waited for the answer: " << message;
    }
    fake.ClearFaults();
    fake.Server().DropStalledConnections();
    EXPECT_TRUE(HeardDownloaded(first.number));
    EXPECT_TRUE(HeardDownloaded(next.number));
}

// The top clip's file brings the shot's global shot id. Its clip task is
// held between its writes for as long as the program lets the shot be
// finished meanwhile, with the other clips ending last: the shot's download
// record is made from the shot all the same with what the file brought.
TEST_F(ClipDownloadTest, TheDownloadRecordHasWhatTheTopClipsFileBringsWhicheverClipEndsLast) {
    const FakeShot shot = FakeShotAt(0);
    ASSERT_GE(shot.clips.size(), 2u);
    // Shared with the relay, which the manager keeps until the fixture stops it.
    struct Order {
        std::atomic<int64_t> shotId{0};
        std::atomic<int64_t> topClipId{0};
        std::atomic<bool> heldShotWrite{false};
    };
    const auto order = std::make_shared<Order>();
    const auto topClipDownloaded = [this, order] {
        ComPtr<IProxyClipData> top;
        return store.Repository()->GetClipById(order->topClipId, top.Put()) == S_OK &&
               top->GetStatus() == ClipStatus::Downloaded;
    };
    const auto recordMade = [this, order] {
        ComPtr<IProxyDownloadShotData> row;
        return store.Repository()->GetDownloadShotByShotId(order->shotId, row.Put()) == S_OK;
    };
    using corvane::test::RepositoryRelay;
    const auto relay = quenna::MakeObject<RepositoryRelay>(
        ComPtr<Corvane::Model::Repository::IProxyRepository>(store.Repository()),
        [order, topClipDownloaded, recordMade](const RepositoryRelay::Write& write) {
            if (write.table == RepositoryRelay::Table::Shot && write.key == order->shotId &&
                write.Writes(ShotColumn::GlobalShotID) && topClipDownloaded()) {
                // The top clip counts as downloaded while its file's columns
                // are not in the shot yet: the others may finish the shot now.
                order->heldShotWrite = true;
                Eventually(recordMade);
            }
            ComPtr<IProxyClipData> clip;
            if (write.table == RepositoryRelay::Table::Clip && write.key != order->topClipId &&
                write.record != nullptr && SUCCEEDED(quenna::QueryInterfaceAs(write.record, clip.Put())) &&
                write.Writes(ClipColumn::Status) && clip->GetStatus() == ClipStatus::Downloaded &&
                clip->GetShotID() == order->shotId) {
                Eventually(topClipDownloaded);  // the top clip ends first
            }
            return true;
        });
    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::Real, relay.Get()));
    ASSERT_TRUE(AwaitRegistered(shot.number));
    const ComPtr<IProxyShotData> registered = Shot(shot.number);
    registered->SetGlobalShotID("");
    ASSERT_EQ(S_OK,
              store.Repository()->UpdateShotFields(registered->GetId(), registered.Get(), ShotColumn::GlobalShotID));
    order->topClipId = StoredClip(shot.clips.front().number)->GetId();
    order->shotId = registered->GetId();

    Download(shot.number);

    EXPECT_EQ(shot.globalShotId, Shot(shot.number)->GetGlobalShotID());
    ComPtr<IProxyDownloadShotData> row;
    ASSERT_EQ(S_OK, store.Repository()->GetDownloadShotByShotId(order->shotId, row.Put()));
    EXPECT_EQ(shot.globalShotId, row->GetGlobalShotID())
        << (order->heldShotWrite ? "the shot was finished while its top clip's file was not in it" : "");
}

TEST_F(ClipDownloadTest, TransferFaultsOfAFileEndInTheWholeFile) {
    struct FaultCase {
        const char* name;
        FakeFault first;     // the file's first answers
        FakeFault everyone;  // the answers of every file afterwards (route-wide)
        bool resumedWithRange;
    };
    FakeFault drop;
    drop.transfer = HttpFault::DropConnection;
    drop.afterBytes = 50000;
    drop.times = 2;  // a drop may lose what was in flight: the second one leaves bytes to resume from
    FakeFault ignoreRange;
    ignoreRange.transfer = HttpFault::IgnoreRange;
    FakeFault unavailable;
    unavailable.status = 503;
    unavailable.times = 2;
    const FaultCase cases[] = {
        {"dropped mid-file", drop, {}, true},
        {"dropped, then Range ignored", drop, ignoreRange, true},
        {"503 twice", unavailable, {}, false},
    };
    StartAndRegister(Settings());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FaultCase& c = cases[i];
        SCOPED_TRACE(c.name);
        fake.ClearFaults();
        const FakeShot shot = FakeShotAt(i);
        const FakeClip& clip = shot.clips[1];
        const std::string media = clip.MainMedia()->name;
        SetFileFault(clip, clip.MainMedia()->kind, c.first);
        if (c.everyone.transfer != HttpFault::None) fake.SetFault(FakeFaultPlace(FakeRoute::File), c.everyone);

        Download(shot.number);

        for (const FakeClip& each : shot.clips) ExpectWholeMedia(each);
        const std::vector<RecordedRequest> requests = FileRequests(clip.number, media);
        ASSERT_GE(requests.size(), 2u) << "asked again";
        bool resumed = false;
        for (size_t r = 1; r < requests.size(); ++r) {
            const std::string range = requests[r].Header("Range");
            resumed = resumed || (range.rfind("bytes=", 0) == 0 && range != "bytes=0-");
        }
        EXPECT_EQ(c.resumedWithRange, resumed);
    }
}

TEST_F(ClipDownloadTest, ARestartResumesAPartialFileAndStartsAgainFromAShorterOne) {
    StartAndRegister(Settings());
    const FakeShot shot = FakeShotAt(0);
    Download(shot.number);
    ASSERT_EQ(S_OK, manager->Stop(-1));

    struct RestartCase {
        const char* name;
        int64_t stored;  // DownloadSize in the repository
        int64_t onDisk;  // bytes of the file
        std::string logged;
    };
    const RestartCase cases[] = {
        {"as stored", 60000, 60000, "Resume download : Start=60000, Total="},
        {"shorter than stored", 60000, 25000, "File size mismatch. : Storage=25000, DB=60000, "},
    };
    // The state a killed program leaves: the shot downloading, its clips partly there.
    const int64_t shotId = Shot(shot.number)->GetId();
    ComPtr<IProxyShotData> record = Shot(shot.number);
    record->SetStatus(ShotStatus::Downloading);
    ASSERT_EQ(S_OK, store.Repository()->UpdateShotFields(shotId, record.Get(), ShotColumn::Status));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FakeClip& clip = shot.clips[i];
        const ComPtr<IProxyClipData> stored = StoredClip(clip.number);
        stored->SetStatus(ClipStatus::Downloading);
        stored->SetDownloadSize(cases[i].stored);
        const int32_t columns[] = {ClipColumn::Status, ClipColumn::DownloadSize};
        ASSERT_EQ(S_OK, store.Repository()->UpdateClip(stored->GetId(), stored.Get(), columns, 2));
        fs::resize_file(MainFileOf(clip.number), static_cast<uintmax_t>(cases[i].onDisk));
    }
    fake.ClearRequests();

    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::Real));
    ASSERT_TRUE(HeardDownloaded(shot.number, 2));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const FakeClip& clip = shot.clips[i];
        EXPECT_TRUE(log.Logged(cases[i].logged));
        ExpectWholeMedia(clip);
        const std::vector<RecordedRequest> requests = FileRequests(clip.number, clip.MainMedia()->name);
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("bytes=" + std::to_string(cases[i].onDisk) + "-", requests[0].Header("Range"));
        EXPECT_EQ(ClipStatus::Downloaded, StatusOf(clip.number));
    }
    EXPECT_EQ(ShotStatus::Downloaded, Shot(shot.number)->GetStatus());
}

TEST_F(ClipDownloadTest, SuspendWhileAFileDownloadsEndsTheClipAndKeepsOnlyItsMedia) {
    const FakeShot shot = FakeShotAt(0);
    for (const FakeClip& clip : shot.clips) SetFileFault(clip, "PROXY", Slow());
    StartAndRegister(Settings());
    ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
    const FakeClip& clip = shot.clips[0];
    ASSERT_TRUE(AwaitBytes(clip.number));

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, manager->SuspendShotDownload(shot.number));
    ASSERT_TRUE(Eventually([&] {
        for (const std::string& message : log.Messages()) {
            if (message.find("Canceled to clip download. Run clean up.") != std::string::npos) return true;
        }
        return false;
    }));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::cout << "[ measure  ] suspend to the clip's clean-up: " << ms.count() << " ms" << std::endl;
    RecordProperty("SuspendMs", static_cast<int>(ms.count()));

    ASSERT_TRUE(Soon([&] { return StatusOf(clip.number) == ClipStatus::NotDownloaded; }));
    const std::string media = MainFileOf(clip.number);
    const std::string root = fs::path(media).parent_path().parent_path().parent_path().string();
    EXPECT_TRUE(fs::exists(media)) << "the media stays for a resume";
    EXPECT_GT(fs::file_size(media), 0u);
    EXPECT_FALSE(fs::exists(ClipXmlPath(root, clip.clipName)));
    EXPECT_FALSE(fs::exists(IconPath(root, clip.clipName, "image/jpeg")));
    EXPECT_FALSE(fs::exists(ProxyBinPath(root, clip.clipName)));
    EXPECT_TRUE(Shot(shot.number)->GetSuspendFlag());
    EXPECT_TRUE(events.Heard(std::to_string(shot.number) + " Canceled"));
}

TEST_F(ClipDownloadTest, StopWhileAFileDownloadsLeavesNoClipDownloadingAndTheShotSayingWhatIsOnDisk) {
    const FakeShot shot = FakeShotAt(0);
    for (const FakeClip& clip : shot.clips) SetFileFault(clip, "PROXY", Slow());
    StartAndRegister(Settings());
    ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
    ASSERT_TRUE(AwaitBytes(shot.clips[0].number));

    ASSERT_EQ(S_OK, manager->Stop(-1));

    const ShotStatus status = Shot(shot.number)->GetStatus();
    EXPECT_TRUE(status == ShotStatus::Downloading || status == ShotStatus::None || status == ShotStatus::Error)
        << static_cast<int>(status);
    for (const FakeClip& clip : shot.clips) EXPECT_EQ(ClipStatus::NotDownloaded, StatusOf(clip.number));
    EXPECT_TRUE(fake.TrafficReports().empty());
}

// A clip whose media or file list the service refuses for good: its shot is
// in error at once, and the queue goes on. (One that keeps failing is given
// up only while other files of its route come: OneFailingFileTest.)
TEST_F(ClipDownloadTest, AClipThatCannotBeHadPutsItsShotInErrorAndTheQueueGoesOn) {
    struct GiveUpCase {
        const char* name;
        size_t clip;  // the clip of the first shot that cannot be had
        bool fileList;
        FakeFault fault;
        size_t attempts;  // at that clip's media (or its file list), at least
        size_t most;      // and at most
    };
    const FakeShot shot = FakeShotAt(1);
    const FakeShot next = FakeShotAt(2);
    const auto status = [](int code) {
        FakeFault fault;
        fault.status = code;
        return fault;
    };
    // Answered once: asked again, the list would come.
    const auto listRefused = [&](int code) {
        FakeFault fault = status(code);
        fault.times = 1;
        return fault;
    };
    const GiveUpCase cases[] = {
        {"its media is gone", 1, false, status(404), 1, 1},
        {"its media is forbidden", 1, false, status(403), 1, 1},
        {"its media is gone for good", 1, false, status(410), 1, 1},
        {"its file list is gone", 0, true, listRefused(404), 1, 1},
        // Refused as a file would be, though the HTTP client names these statuses as it names 408 and 429.
        {"its file list is a bad request", 0, true, listRefused(400), 1, 1},
        {"its file list cannot be processed", 0, true, listRefused(422), 1, 1},
    };
    ProxyDownloadSettings settings = Settings();
    settings.ParallelDownloadClips = 1;  // the next shot waits for this one's clips
    settings.UpdatePeriod = 1;           // the retry rule's longest delay
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeClip& lost = shot.clips[c.clip];
        fake.ClearFaults();
        fake.ClearRequests();
        if (c.fileList) {
            fake.SetFault(FakeFaultPlace(FakeRoute::FileFeed), c.fault);
        } else {
            fake.SetFault(FakeFaultPlace(FakeRoute::File, 0, lost.MainMedia()->name), c.fault);
        }
        StartAndRegister(settings);
        const std::string error = std::to_string(shot.number) + " Error";
        const std::string canceled = std::to_string(shot.number) + " Canceled";
        const size_t errorsBefore = events.LinesOf(error).size();
        const size_t downloadedBefore = events.LinesOf(std::to_string(next.number) + " Downloaded").size();
        const size_t failuresBefore = events.LinesOf("error ").size();
        const size_t canceledBefore = events.LinesOf(canceled).size();
        // A log line names the shot, the clip and the answer.
        const std::string answer = c.fileList ? " : " + std::to_string(c.fault.status) + " " : "0xA102";
        const auto namedLines = [&] {
            size_t named = 0;
            for (const std::string& message : log.Messages()) {
                named += message.find("Shot=") != std::string::npos && message.find("Clip=") != std::string::npos &&
                                 message.find(c.fileList ? "refuses the clip's file list" : "cannot be downloaded") !=
                                     std::string::npos &&
                                 message.find(answer) != std::string::npos
                             ? 1
                             : 0;
            }
            return named;
        };
        const size_t namedBefore = namedLines();
        const size_t warningsBefore = log.MessagesFrom(quenna::logging::LogLevelWarn).size();
        ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
        ASSERT_EQ(S_OK, manager->RequestShotDownload(next.number, false, false));

        ASSERT_TRUE(Eventually([&] { return events.LinesOf(error).size() > errorsBefore; }));
        ASSERT_TRUE(HeardDownloaded(next.number, downloadedBefore + 1)) << "the queue goes on";
        EXPECT_EQ(ServiceState::Running, manager->GetState()) << "nothing stops the download";
        EXPECT_EQ(failuresBefore, events.LinesOf("error ").size()) << "no failure for the window to show";
        EXPECT_EQ(canceledBefore, events.LinesOf(canceled).size());
        EXPECT_EQ(ShotStatus::Error, Shot(shot.number)->GetStatus());
        EXPECT_FALSE(Shot(shot.number)->GetSuspendFlag());
        EXPECT_NE(ClipStatus::Downloaded, StatusOf(lost.number));
        for (const FakeClip& clip : next.clips) ExpectWholeMedia(clip);
        // Within the bound (an answer lost on a busy machine is one failure more), not one a second until Stop.
        // The HTTP client may send a file's attempt twice when a connection closes before the body.
        if (c.fileList) {
            size_t listed = 0;
            for (const FakeClip& clip : shot.clips) listed += FileListRequests(clip.number);
            EXPECT_GE(listed, c.attempts);
            EXPECT_LE(listed, c.most + 2);
        } else {
            const size_t asked = FileRequests(lost.number, lost.MainMedia()->name).size();
            EXPECT_GE(asked, c.attempts);
            EXPECT_LE(asked, 2 * c.most);
        }
        EXPECT_EQ(1u, namedLines() - namedBefore) << "once, saying why";
        // The first failure and the end, not a line per attempt.
        EXPECT_LE(log.MessagesFrom(quenna::logging::LogLevelWarn).size() - warningsBefore, 12u);

        // The shot in error can be asked for again; without the fault it is downloaded.
        fake.ClearFaults();
        const size_t shotDownloaded = events.LinesOf(std::to_string(shot.number) + " Downloaded").size();
        ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
        ASSERT_TRUE(HeardDownloaded(shot.number, shotDownloaded + 1));
        for (const FakeClip& clip : shot.clips) ExpectWholeMedia(clip);
        ASSERT_EQ(S_OK, manager->Stop(-1));
        // The next case downloads both shots anew, from nothing on disk.
        for (const FakeShot* again : {&shot, &next}) {
            ComPtr<IProxyShotData> record = Shot(again->number);
            record->SetStatus(ShotStatus::None);
            ASSERT_EQ(S_OK, store.Repository()->UpdateShotFields(record->GetId(), record.Get(), ShotColumn::Status));
            for (const FakeClip& clip : again->clips) {
                const ComPtr<IProxyClipData> stored = StoredClip(clip.number);
                stored->SetStatus(ClipStatus::NotDownloaded);
                stored->SetDownloadSize(0);
                stored->SetContentSize(0);
                const int32_t cleared[] = {ClipColumn::Status, ClipColumn::DownloadSize, ClipColumn::ContentSize};
                ASSERT_EQ(S_OK, store.Repository()->UpdateClip(stored->GetId(), stored.Get(), cleared, 3));
            }
        }
    }
}

// Shots with auto download on (its feed reads go on meanwhile), three clips
// at a time, and one file of one clip, or that clip's file list, that the
// service answers 5xx for ever while it serves the rest of its route (other
// files, other file lists): that shot ends in error after the retry rule's
// bound, once, and the others are downloaded whole. One that fails for
// fewer times than the bound is downloaded with the rest. (A file that fails
// once nothing else of its route is left to download cannot be told from a
// file store that is down: it is waited for. So the one that fails for ever
// is the newest shot's, asked for first, while the others' come one by one.)
struct FailingFileCase {
    const char* name;
    const char* kind;  // of the clip's file that fails; "": its main media; nullptr: its file list
    int status;        // 0: a media that breaks off at its half, however it is asked (a failure like a 503)
    int times;         // 0: for ever
};

void PrintTo(const FailingFileCase& c, std::ostream* out) { *out << c.name; }

class OneFailingFileTest : public ClipDownloadTest, public ::testing::WithParamInterface<FailingFileCase> {
protected:
    // A file or file list counts its failures only while others of its
    // route are served: twelve shots keep them coming while it fails for ever.
    OneFailingFileTest() : ClipDownloadTest(GetParam().times == 0 ? 12 : 6) {}
};

TEST_P(OneFailingFileTest, EndsItsShotInErrorAfterTheBoundAndTheOtherShotsAreDownloaded) {
    const FailingFileCase& c = GetParam();
    const bool fileList = c.kind == nullptr;
    const bool forEver = c.times == 0;
    // The newest shot's file or file list, asked for first, fails while the
    // clips of the others come one by one (their files paced).
    const FakeShot failing = FakeShotAt(forEver ? fake.Data().shots.size() - 1 : 2);
    if (forEver) {
        FakeFault paced;
        paced.transfer = HttpFault::Throttle;
        paced.throttleChunk = 65536;
        paced.delay = std::chrono::milliseconds(100);
        fake.SetFault(FakeFaultPlace(FakeRoute::File), paced);
    }
    FakeClip lost = failing.clips[1];
    const FakeFile& file = *(fileList || *c.kind == '\0' ? lost.MainMedia() : FileOfKind(lost, c.kind));
    FakeFault fault{c.status};
    if (c.status == 0) {
        fault.transfer = HttpFault::BreakAtByte;
        fault.afterBytes = file.generatedSize / 2;
    }
    fault.times = c.times;
    if (fileList) {
        fake.SetFault(FakeFaultPlace(FakeRoute::FileFeed, 0, std::to_string(lost.number)), fault);
    } else {
        fake.SetFault(FakeFaultPlace(FakeRoute::File, 0, file.name), fault);
    }
    ProxyDownloadSettings settings = Settings();
    settings.AutoDownload = 1;
    settings.UpdatePeriod = 1;  // the retry rule's longest delay
    StartAndRegister(settings);

    const std::string error = std::to_string(failing.number) + " Error";
    if (forEver) {
        ASSERT_TRUE(events.Heard(error));
    }
    for (const FakeShot& shot : fake.Data().shots) {
        if (forEver && shot.number == failing.number) continue;
        ASSERT_TRUE(HeardDownloaded(shot.number)) << shot.number << ": the queue goes on";
        for (const FakeClip& clip : shot.clips) ExpectWholeMedia(clip);
    }
    EXPECT_TRUE(events.LinesOf("error ").empty()) << "no failure for the window to show";
    EXPECT_EQ(ServiceState::Running, manager->GetState());
    const auto linesWith = [&](const std::string& part) {
        const std::vector<std::string> messages = log.Messages();
        return std::count_if(messages.begin(), messages.end(),
                             [&](const std::string& message) { return message.find(part) != std::string::npos; });
    };
    const size_t asked = fileList ? FileListRequests(lost.number) : FileRequests(lost.number, file.name).size();
    if (!forEver) {
        EXPECT_TRUE(events.LinesOf(error).empty());
        // Each failure and the answer; a busy machine may see an attempt
        // more (a retry that was due as the answer came), never a streak.
        EXPECT_GE(asked, static_cast<size_t>(c.times) + 1);
        EXPECT_LE(asked, 2 * (static_cast<size_t>(c.times) + 1));
        EXPECT_EQ(1, linesWith(fileList ? "Got clip files from Veltro server after" : "Download goes on after"));
        return;
    }
    EXPECT_EQ(ShotStatus::Error, Shot(failing.number)->GetStatus());
    EXPECT_FALSE(Shot(failing.number)->GetSuspendFlag()) << "not a network failure that waits for the user";
    EXPECT_NE(ClipStatus::Downloaded, StatusOf(lost.number));
    EXPECT_EQ(1u, events.LinesOf(error).size());
    // Status answers, each asked once on the wire: the first of the streak,
    // then those the rule counts while the rest is served, and at most as
    // many that found nothing else served since the one before (a busy
    // machine), each of which made way for other clips.
    const size_t bound = 1 + static_cast<size_t>(quenna::net::RetryBook::GiveUpAfter);
    EXPECT_GE(asked, bound);
    // A file list is deferred whenever no other list came since its last
    // failure, which its sparser route meets more often.
    EXPECT_LE(asked, (fileList ? 3 : 2) * bound);
    if (fileList) {
        EXPECT_EQ(1, linesWith("Failed to get clip files from Veltro server.")) << "the first attempt, not each";
        EXPECT_EQ(1, linesWith("The service answers, yet the clip's file list failed")) << "the end, once";
    } else {
        const int answered = c.status == 0 ? 200 : c.status;
        EXPECT_EQ(1, linesWith("Response Status Code=" + std::to_string(answered))) << "the first attempt, not each";
        EXPECT_EQ(1, linesWith("The clip's file cannot be downloaded.([0xA1020002]")) << "the end, once";
    }
    // The clip is asked for again while its file fails: the side files it
    // had whole stay for its next attempt.
    ExpectSideFilesWholeOnce(fake, "/files/" + std::to_string(lost.number) + "/");
}

INSTANTIATE_TEST_SUITE_P(MediaSideFileOrFileList, OneFailingFileTest,
                         ::testing::Values(FailingFileCase{"Media", "", 503, 0},
                                           FailingFileCase{"MediaBreaksAtTheSameByte", "", 0, 0},
                                           FailingFileCase{"Icon", "ICON", 503, 0},
                                           FailingFileCase{"FileList503", nullptr, 503, 0},
                                           FailingFileCase{"FileList500", nullptr, 500, 0},
                                           FailingFileCase{"MediaForAWhile", "", 500, 4},
                                           FailingFileCase{"FileList503ForAWhile", nullptr, 503, 4}),
                         [](const ::testing::TestParamInfo<FailingFileCase>& info) { return info.param.name; });

// Every file fails for a while in the middle of the downloads (the file
// store answers 500 or 503, or does not answer at all) while the service's
// calls answer: an outage of the files, waited out whatever the status. No
// shot ends in error; once the files come again every shot is downloaded,
// without a restart. Meanwhile the clips that failed probe and the others
// wait, so that few files are asked for, and the log holds a few lines.
struct FileStoreOutageCase {
    const char* name;
    int status;  // of every file; 0: the file store does not answer
    int32_t clipTasks;
};

void PrintTo(const FileStoreOutageCase& c, std::ostream* out) { *out << c.name; }

class FileStoreOutageTest : public ClipDownloadTest, public ::testing::WithParamInterface<FileStoreOutageCase> {
protected:
    static FakeCloudService::Options SmallMedia() {
        FakeCloudService::Options options = Options(6);
        options.data.mediaSize = 40000;
        return options;
    }

    FileStoreOutageTest() : ClipDownloadTest(SmallMedia()), store(SmallMedia()) {
        // Every file lives on a file store of its own, which serves the same files.
        fake.ChangeData([&](FakeCloudData& data) {
            for (FakeShot& shot : data.shots) {
                for (FakeClip& clip : shot.clips) {
                    for (FakeFile& file : clip.files) file.urlBase = store.BaseUrl();
                }
            }
        });
        const FakeCloudData data = fake.Data();
        store.ChangeData([&](FakeCloudData& served) { served = data; });
    }
    // The manager goes before the file store it downloads from.
    ~FileStoreOutageTest() override { manager->Stop(-1); }

    size_t DownloadedShots() const {
        size_t downloaded = 0;
        for (const int32_t number : ShotNumbers())
            downloaded += events.LinesOf(std::to_string(number) + " Downloaded").empty() ? 0 : 1;
        return downloaded;
    }
    quenna::net::RouteAnswers Files() const {
        return quenna::net::ReadRouteAnswers(webService.Get(), Corvane::SDK::Route::Files);
    }
    // The requests that reached the file store, by the clip whose file they asked for ("/files/<clip>/<name>").
    std::map<int32_t, size_t> StoreRequestsByClip() const {
        std::map<int32_t, size_t> byClip;
        const std::string files = "/files/";
        for (const RecordedRequest& request : store.Requests()) {
            if (request.path.rfind(files, 0) == 0) ++byClip[std::stoi(request.path.substr(files.size()))];
        }
        return byClip;
    }

    FakeCloudService store;
};

TEST_P(FileStoreOutageTest, EndsNoShotInErrorAndEveryShotIsDownloadedWhenTheFilesComeAgain) {
    const FileStoreOutageCase& c = GetParam();
    // Files that take a while, so that the outage finds downloads under way.
    FakeFault slow;
    slow.transfer = HttpFault::Throttle;
    slow.throttleChunk = 8192;
    slow.delay = std::chrono::milliseconds(30);
    store.SetFault(FakeFaultPlace(FakeRoute::File), slow);
    ProxyDownloadSettings settings = Settings();
    settings.AutoDownload = 1;
    // The retry rule's longest delay: longer than a clip takes to fail
    // twice, so that the clips queued would be asked for between the
    // probes, were they not held back.
    settings.UpdatePeriod = 4;
    settings.ParallelDownloadClips = c.clipTasks;
    StartAndRegister(settings);
    ASSERT_TRUE(Eventually([&] { return DownloadedShots() > 0; }));

    const size_t askedBefore = store.Requests().size();
    const size_t warningsBefore = log.MessagesFrom(quenna::logging::LogLevelWarn).size();
    if (c.status == 0) {
        store.Server().StopAnswering();
    } else {
        store.SetFault(FakeFaultPlace(FakeRoute::File), FakeFault{c.status});
    }
    ASSERT_LT(DownloadedShots(), ShotNumbers().size()) << "the outage came after the downloads";
    // It lasts until the record of answers sees the files fail as a whole,
    // and the update has read the feed a few times since, answered; where
    // the file store answers, until it was asked many times in all.
    ASSERT_TRUE(Eventually([&] { return Files().outageSince != 0; }));
    const auto outageSeen = std::chrono::steady_clock::now();
    const size_t feedReads = ShotFeedQueries().size();
    ASSERT_TRUE(Soon([&] { return ShotFeedQueries().size() >= feedReads + 5; }));
    if (c.status != 0) {
        ASSERT_TRUE(Soon([&] { return store.Requests().size() >= askedBefore + 20; }));
        std::set<std::string> asked;
        const std::vector<RecordedRequest> requests = store.Requests();
        for (size_t i = askedBefore; i < requests.size(); ++i) asked.insert(requests[i].path);
        // A clip not tried yet scouts once an update period.
        EXPECT_LE(asked.size(),
                  3u + 2u * static_cast<size_t>(c.clipTasks) + ScoutsSince(outageSeen, settings.UpdatePeriod))
            << "the clips that failed are asked again; the others wait for the end of the outage";
    }
    if (c.status == 0) {
        store.Server().AnswerAgain();
    } else {
        store.ClearFaults();
    }

    for (const FakeShot& shot : fake.Data().shots) {
        ASSERT_TRUE(HeardDownloaded(shot.number)) << shot.number;
        EXPECT_EQ(ShotStatus::Downloaded, Shot(shot.number)->GetStatus());
        EXPECT_TRUE(events.LinesOf(std::to_string(shot.number) + " Error").empty()) << shot.number;
        for (const FakeClip& clip : shot.clips) ExpectWholeMedia(clip);
    }
    const std::string outage = quenna::FormatText("error 0x%08X", static_cast<uint32_t>(CORVANE_E_SERVICE_UNREACHABLE));
    EXPECT_EQ(std::vector<std::string>{outage}, events.LinesOf("error ")) << "the outage for the window to show, once; no failure";
    const std::vector<std::string> warnings = log.MessagesFrom(quenna::logging::LogLevelWarn);
    EXPECT_LE(warnings.size() - warningsBefore, 4u + 2u * static_cast<size_t>(c.clipTasks))
        << "a line as each file's failures begin, not one for each attempt: " << warnings.back();
    EXPECT_TRUE(log.MessagesFrom(quenna::logging::LogLevelError).empty()) << "nothing was given up";
    EXPECT_EQ(ServiceState::Running, manager->GetState());
    // A clip deferred in the outage takes up the side files it had whole (its media resumes).
    ExpectSideFilesWholeOnce(store, "/files/");
}

INSTANTIATE_TEST_SUITE_P(StatusOrNoAnswerWithOneOrTwoClipTasks, FileStoreOutageTest,
                         ::testing::Values(FileStoreOutageCase{"Answer500OneTask", 500, 1},
                                           FileStoreOutageCase{"Answer500TwoTasks", 500, 2},
                                           FileStoreOutageCase{"Answer503OneTask", 503, 1},
                                           FileStoreOutageCase{"Answer503TwoTasks", 503, 2},
                                           FileStoreOutageCase{"NoAnswerOneTask", 0, 1},
                                           FileStoreOutageCase{"NoAnswerTwoTasks", 0, 2}),
                         [](const ::testing::TestParamInfo<FileStoreOutageCase>& info) { return info.param.name; });

// The manager stops while the file store is out and starts again once it
// is back, with the web service's record of answers, which still has the
// files failing as a whole. The first clip it takes fails at its file list,
// which keeps failing, and makes way: the files' outage must not hold every
// other clip behind it, as it asks for no file that could end it.
TEST_F(FileStoreOutageTest, AClipWhoseFileListFailsDoesNotHoldTheOthersInAnOutageOfTheFiles) {
    const ProxyDownloadSettings settings = OneClipAtATimeAsAskedFor(4);
    StartAndRegister(settings);
    const std::vector<int32_t> numbers = ShotNumbers();
    store.SetFault(FakeFaultPlace(FakeRoute::File), FakeFault{503});
    for (size_t i = 0; i < 3; ++i) ASSERT_EQ(S_OK, manager->RequestShotDownload(numbers[i], false, false));
    ASSERT_TRUE(Eventually([&] { return Files().outageSince != 0; }));
    ASSERT_EQ(S_OK, manager->Stop(-1));

    store.ClearFaults();
    const FakeShot failing = *fake.Data().FindShot(numbers[3]);
    const FakeFaultPlace fileList(FakeRoute::FileFeed, 0, std::to_string(failing.clips.front().number));
    fake.SetFault(fileList, FakeFault{503});
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::Real));
    ASSERT_NE(0u, Files().outageSince) << "the record still has the files failing";
    ASSERT_EQ(S_OK, manager->RequestShotDownload(failing.number, false, false));
    ASSERT_TRUE(Eventually([&] { return fake.FaultMet(fileList) >= 2; }));
    for (const int32_t number : {numbers[4], numbers[5]}) {
        ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
        EXPECT_TRUE(HeardDownloaded(number)) << number;
    }
}

// More clip tasks than the three clips whose failures make the record see
// the file store out: every file answers 503, seconds late, while the
// service's calls answer. The three probe, each under way for seconds at a
// time; a clip under way probes as much as one waiting for its turn, so
// the clips asked for since wait in the queue beside it, free tasks or not,
// but for a scout once an update period. Once the files answer, every shot
// comes.
TEST_F(FileStoreOutageTest, AClipUnderWayInTheOutageHoldsTheClipsNotTriedYetOutOfTheFreeTasks) {
    // The update period: the retry rule's longest delay, and the scouts' pace.
    const ProxyDownloadSettings settings = ClipsAsAskedFor(6, 10);
    StartAndRegister(settings);
    FakeFault late{503};
    late.delay = std::chrono::seconds(2);
    store.SetFault(FakeFaultPlace(FakeRoute::File), late);
    const std::vector<int32_t> numbers = ShotNumbers();
    const FakeShot probing = *fake.Data().FindShot(numbers[0]);
    ASSERT_EQ(3u, probing.clips.size()) << "clips enough for the record to see the outage";
    ASSERT_EQ(S_OK, manager->RequestShotDownload(probing.number, false, false));
    ASSERT_TRUE(Eventually([&] { return Files().outageSince != 0; }));
    const auto outageSeen = std::chrono::steady_clock::now();
    for (size_t i = 1; i < numbers.size(); ++i) ASSERT_EQ(S_OK, manager->RequestShotDownload(numbers[i], false, false));

    // Until each of the three has asked again twice after it made way: by
    // turns under way and waiting in the queue.
    ASSERT_TRUE(Soon([&] {
        const std::map<int32_t, size_t> asked = StoreRequestsByClip();
        return std::all_of(probing.clips.begin(), probing.clips.end(), [&](const FakeClip& clip) {
            const auto found = asked.find(clip.number);
            return found != asked.end() && found->second >= 4;
        });
    }));
    const std::map<int32_t, size_t> asked = StoreRequestsByClip();
    EXPECT_LE(asked.size(), 3u + ScoutsSince(outageSeen, settings.UpdatePeriod))
        << "the clips that failed probe, and a scout an update period; the others wait for the end of the outage";

    store.ClearFaults();
    for (const int32_t number : numbers) {
        EXPECT_TRUE(HeardDownloaded(number)) << number;
        EXPECT_TRUE(events.LinesOf(std::to_string(number) + " Error").empty()) << number;
    }
}

// A long outage of the files, every file answering 503 at once, with
// every shot asked for: the clips under way as it began probe, each at
// most once the rule's longest delay (the update period), and a clip not
// tried yet scouts once a period. A scout that fails must not join the
// probes, or each period would cost one request more than the last, until
// every clip queued were asked once a period.
TEST_F(FileStoreOutageTest, TheRequestsOfALongOutageDoNotGrowWithEachScout) {
    const ProxyDownloadSettings settings = ClipsAsAskedFor(2, 3);
    StartAndRegister(settings);
    store.SetFault(FakeFaultPlace(FakeRoute::File), FakeFault{503});
    const std::vector<int32_t> numbers = ShotNumbers();
    for (const int32_t number : numbers) ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
    ASSERT_TRUE(Eventually([&] { return Files().outageSince != 0; }));
    const auto clipsAsked = [&] { return StoreRequestsByClip().size(); };
    // Scouts enough that, had they joined the probes, they would outnumber them.
    ASSERT_TRUE(Eventually([&] { return clipsAsked() >= 3u + 5u; }, std::chrono::minutes(2)));
    const size_t from = store.Requests().size();
    const auto windowBegins = std::chrono::steady_clock::now();
    const size_t clipsBefore = clipsAsked();
    ASSERT_TRUE(Eventually([&] { return clipsAsked() >= clipsBefore + 4u; }, std::chrono::minutes(2)));
    const std::vector<RecordedRequest> requests = store.Requests();
    const auto window = std::chrono::steady_clock::now() - windowBegins;
    const size_t asked = requests.size() - from;
    std::string byClip;
    for (size_t i = from; i < requests.size(); ++i) {
        byClip += " " + requests[i].path.substr(0, requests[i].path.rfind('/'));
    }
    const size_t periods = 1 + static_cast<size_t>(window / std::chrono::seconds(settings.UpdatePeriod));
    // A scout asks for its first file twice before it makes way: its first
    // failure is a streak's first, which shows nothing of the others.
    EXPECT_LE(asked, 3u * periods + 2u * ScoutsSince(windowBegins, settings.UpdatePeriod))
        << "files asked for in " << std::chrono::duration_cast<std::chrono::milliseconds>(window).count()
        << " ms: the three probes, once a period each, and a scout a period:" << byClip;

    store.ClearFaults();
    for (const int32_t number : numbers) {
        EXPECT_TRUE(HeardDownloaded(number)) << number;
        EXPECT_TRUE(events.LinesOf(std::to_string(number) + " Error").empty()) << number;
    }
}

// Every clip's file list answers 503 for a while in the middle of the
// downloads while the feed and the files answer (the service lost that one
// route): an outage of the file lists, waited out and told once. No shot
// ends in error, however often the feed was read meanwhile; once the lists
// answer again every shot is downloaded, without a restart.
class FileListOutageTest : public ClipDownloadTest {
protected:
    // Clips enough to be started while the file lists fail.
    FileListOutageTest() : ClipDownloadTest(8) {}
};

TEST_F(FileListOutageTest, EveryFileListFailingWhileTheRestAnswersIsAnOutageOfItsOwnRoute) {
    FakeFault paced;
    paced.transfer = HttpFault::Throttle;
    paced.throttleChunk = 8192;
    paced.delay = std::chrono::milliseconds(40);
    fake.SetFault(FakeFaultPlace(FakeRoute::File), paced);
    ProxyDownloadSettings settings = Settings();
    settings.AutoDownload = 1;
    settings.UpdatePeriod = 2;  // the retry rule's longest delay: the feed is read many times meanwhile
    StartAndRegister(settings);
    const auto heard = [&](const char* what) {
        size_t shots = 0;
        for (const int32_t number : ShotNumbers()) shots += events.LinesOf(std::to_string(number) + what).empty() ? 0 : 1;
        return shots;
    };
    ASSERT_TRUE(Eventually([&] { return heard(" Downloaded") > 0; }));

    fake.SetFault(FakeFaultPlace(FakeRoute::FileFeed), FakeFault{503});
    ASSERT_LT(heard(" Downloaded"), ShotNumbers().size()) << "the outage came during the downloads";
    ASSERT_TRUE(Eventually([&] {
        return quenna::net::ReadRouteAnswers(webService.Get(), Corvane::SDK::Route::FileList).outageSince != 0;
    }));
    const size_t feedReads = ShotFeedQueries().size();
    // Longer than the rule's bound of counted failures at its longest delay.
    ASSERT_TRUE(Eventually([&] { return ShotFeedQueries().size() >= feedReads + 20; }));
    EXPECT_EQ(0u, heard(" Error")) << "no shot in error for the service's outage";

    fake.ClearFault(FakeFaultPlace(FakeRoute::FileFeed));
    for (const int32_t number : ShotNumbers()) {
        ASSERT_TRUE(HeardDownloaded(number)) << number;
        EXPECT_EQ(ShotStatus::Downloaded, Shot(number)->GetStatus());
    }
    EXPECT_EQ(0u, heard(" Error"));
    const std::string outage = quenna::FormatText("error 0x%08X", static_cast<uint32_t>(CORVANE_E_SERVICE_UNREACHABLE));
    EXPECT_EQ(std::vector<std::string>{outage}, events.LinesOf("error ")) << "the outage, once";
}

// The file lists of the clips of the first shot asked for keep failing, and
// nothing else is asked for meanwhile: to the record of answers, the file
// lists fail as a whole. The shots asked for after that must not wait for
// those lists, which will never answer.
TEST_F(FileListOutageTest, FileListsThatFailOnTheirOwnAloneAskedDoNotHoldTheClipsAfterThem) {
    const ProxyDownloadSettings settings = OneClipAtATimeAsAskedFor(2);
    StartAndRegister(settings);
    const FakeShot failing = FakeShotAt(0);
    ASSERT_GE(failing.clips.size(), 3u) << "clips enough for the record to take their failures for an outage";
    for (const FakeClip& clip : failing.clips) {
        fake.SetFault(FakeFaultPlace(FakeRoute::FileFeed, 0, std::to_string(clip.number)), FakeFault{503});
    }
    ASSERT_EQ(S_OK, manager->RequestShotDownload(failing.number, false, false));
    ASSERT_TRUE(Eventually([&] {
        return quenna::net::ReadRouteAnswers(webService.Get(), Corvane::SDK::Route::FileList).outageSince != 0;
    }));
    for (const size_t index : {1u, 2u}) {
        const int32_t number = FakeShotAt(index).number;
        ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
        EXPECT_TRUE(HeardDownloaded(number)) << number;
    }
}

// A clip's file list asked for through an outage of the service (every
// request answers 503): however often it fails meanwhile, nothing else is
// answered either, so none of its failures counts against it; the shot is
// downloaded once the service answers again.
TEST_F(ClipDownloadTest, AFileListAskedForThroughAnOutageIsNotGivenUp) {
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 1;  // the retry rule's longest delay: a failure about every second
    StartAndRegister(settings);
    const FakeShot shot = FakeShotAt(0);
    FakeFault unavailable;
    unavailable.status = 503;
    fake.BeginOutage(unavailable);
    ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
    // More failures than one that fails while others are answered may have.
    const size_t bound = 1 + static_cast<size_t>(quenna::net::RetryBook::GiveUpAfter);
    const std::string error = std::to_string(shot.number) + " Error";
    ASSERT_TRUE(Soon([&] { return FileListRequests(shot.clips[0].number) > bound || !events.LinesOf(error).empty(); }));
    fake.EndOutage();

    const std::string downloaded = std::to_string(shot.number) + " Downloaded";
    ASSERT_TRUE(Eventually([&] { return !events.LinesOf(downloaded).empty() || !events.LinesOf(error).empty(); }));
    ASSERT_EQ(std::vector<std::string>{}, events.LinesOf(error)) << "given up in the outage";
    ASSERT_TRUE(HeardDownloaded(shot.number));
    for (const FakeClip& clip : shot.clips) ExpectWholeMedia(clip);
}

TEST_F(ClipDownloadTest, AShotStoredAheadOfItsClipsIsDownloadedWhenAskedForInBetween) {
    // The shot-list thread stores a shot's row before its clips; a request
    // that comes in between must wait for the clips, not be dropped for want of them.
    StartAndRegister(Settings());
    const FakeShot shot = FakeShotAt(0);
    const int64_t shotId = Shot(shot.number)->GetId();
    ASSERT_EQ(S_OK, store.Repository()->DeleteShot(shotId, 3));

    Download(shot.number);

    for (const FakeClip& clip : shot.clips) {
        EXPECT_EQ(ClipStatus::Downloaded, StatusOf(clip.number)) << clip.number;
        ExpectWholeMedia(clip);
    }
    EXPECT_EQ(ShotStatus::Downloaded, Shot(shot.number)->GetStatus());
}

TEST_F(ClipDownloadTest, StopWhileTheFileListIsAskedForCancelsTheClip) {
    FakeFault unavailable;
    unavailable.status = 503;
    fake.SetFault(FakeFaultPlace(FakeRoute::FileFeed), unavailable);
    StartAndRegister(Settings());
    const FakeShot shot = FakeShotAt(0);
    ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
    ASSERT_TRUE(Soon([&] { return FileListRequests(shot.clips[0].number) >= 2; })) << "the service's failures are waited out";

    ASSERT_EQ(S_OK, manager->Stop(-1));

    for (const FakeClip& clip : shot.clips) EXPECT_EQ(ClipStatus::NotDownloaded, StatusOf(clip.number));
    EXPECT_NE(ShotStatus::Downloaded, Shot(shot.number)->GetStatus());
    EXPECT_TRUE(fake.TrafficReports().empty());
    // Canceled while asking, or (nothing else answered either) deferred and waiting its turn.
    bool ended = false;
    for (const std::string& message : log.Messages()) {
        EXPECT_EQ(std::string::npos, message.find("Completed to clip download.")) << message;
        ended = ended || message.find("Cancel to clip download") != std::string::npos ||
                message.find("Defer clip download") != std::string::npos;
    }
    EXPECT_TRUE(ended);
}

TEST_F(ClipDownloadTest, AClipListedWithoutItsMediaOrItsDocumentIsNotDownloaded) {
    const char* const missing[] = {"PROXY", "CLIP"};
    fake.ChangeData([&](FakeCloudData& data) {
        for (size_t i = 0; i < std::size(missing); ++i) {
            FakeClip& clip = data.shots[i * 2].clips[0];
            clip.files.erase(std::remove_if(clip.files.begin(), clip.files.end(),
                                            [&](const FakeFile& file) { return file.kind == missing[i]; }),
                             clip.files.end());
        }
    });
    StartAndRegister(Settings());
    for (size_t i = 0; i < std::size(missing); ++i) {
        SCOPED_TRACE(missing[i]);
        const FakeShot shot = FakeShotAt(i * 2);
        const size_t heardBefore = events.LinesOf("error 0xA1010100").size();
        ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
        ASSERT_TRUE(Eventually([&] { return events.LinesOf("error 0xA1010100").size() > heardBefore; }));
        ASSERT_TRUE(Soon([&] { return StatusOf(shot.clips[1].number) == ClipStatus::Downloaded; }));
        ASSERT_TRUE(Soon([&] { return StatusOf(shot.clips[2].number) == ClipStatus::Downloaded; }));
        EXPECT_EQ(ClipStatus::NotDownloaded, StatusOf(shot.clips[0].number));
        EXPECT_NE(ShotStatus::Downloaded, Shot(shot.number)->GetStatus());
    }
    ASSERT_TRUE(Soon([&] { return fake.TrafficReports().size() >= 4; }));
    EXPECT_EQ(4u, fake.TrafficReports().size()) << "only the clips with their media";
}

// Every shot in one folder; clip names as cards repeat them, and one without
// a name. The two shots download side by side (the names are chosen at the
// same time) or one after the other (the names are already stored).
class ClipsOfOneNameTest : public ClipDownloadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClipsOfOneNameTest, InOneFolderStayApart) {
    const bool together = GetParam();
    fake.ChangeData([](FakeCloudData& data) {
        data.shots[0].clips[0].clipName = "C0001";
        data.shots[0].clips[1].clipName = "C0001";
        data.shots[0].clips[2].clipName = "";
        data.shots[1].clips[0].clipName = "C0001";
        for (FakeShot& shot : data.shots) {
            for (size_t k = 0; k < shot.clips.size(); ++k) {
                shot.clips[k].MainMedia()->generatedSize += 1000 * k;
                SetForm(shot, true);
            }
        }
    });
    ProxyDownloadSettings settings = Settings();
    settings.Level1Kind = 0;
    StartAndRegister(settings);
    const FakeShot first = FakeShotAt(0);
    const FakeShot second = FakeShotAt(1);
    if (together) {
        ASSERT_EQ(S_OK, manager->RequestShotDownload(first.number, false, false));
        Download(second.number);
        ASSERT_TRUE(HeardDownloaded(first.number));
    } else {
        Download(first.number);
        Download(second.number);
    }

    std::set<std::string> files;
    for (const FakeShot* shot : {&first, &second}) {
        for (const FakeClip& clip : shot->clips) {
            files.insert(MainFileOf(clip.number));
            ExpectWholeMedia(clip);
        }
    }
    EXPECT_EQ(first.clips.size() + second.clips.size(), files.size());
    const std::string usual = ProxyVideoPath(Join(downloads, "original"), "C0001", "MP4");
    EXPECT_EQ(1u, files.count(usual)) << "the first of a name keeps the usual name";
}

INSTANTIATE_TEST_SUITE_P(SideBySideOrOneAfterTheOther, ClipsOfOneNameTest, ::testing::Bool());

// Clips of one name that choose their files at the same moment: each clip's
// choice is stored only once another has chosen too, so the second chooses
// while the first has taken the usual name without having stored it yet.
TEST_F(ClipDownloadTest, ClipsOfOneNameChoosingAtOnceTakeAFileEach) {
    fake.ChangeData([](FakeCloudData& data) {
        SetForm(data.shots[0], true);
        for (FakeClip& clip : data.shots[0].clips) clip.clipName = "C0001";
    });
    struct Choices {
        std::mutex mutex;
        std::condition_variable made;
        int count = 0;
    };
    const auto choices = std::make_shared<Choices>();
    const auto relay = quenna::MakeObject<corvane::test::RepositoryRelay>(
        ComPtr<Corvane::Model::Repository::IProxyRepository>(store.Repository()),
        [choices](const corvane::test::RepositoryRelay::Write& write) {
            if (write.table != corvane::test::RepositoryRelay::Table::Clip ||
                write.columns != std::vector<int32_t>{ClipColumn::AssetPath}) {
                return true;
            }
            std::unique_lock<std::mutex> lock(choices->mutex);
            ++choices->count;
            choices->made.notify_all();
            // Without a second clip the first goes on after a while; the files then tell.
            choices->made.wait_for(lock, std::chrono::minutes(1), [&] { return choices->count >= 2; });
            return true;
        });
    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::Real, relay.Get()));
    const FakeShot shot = FakeShotAt(0);
    ASSERT_TRUE(AwaitRegistered(shot.number));
    Download(shot.number);

    std::set<std::string> files;
    for (const FakeClip& clip : shot.clips) {
        files.insert(MainFileOf(clip.number));
        ExpectWholeMedia(clip);
    }
    EXPECT_EQ(shot.clips.size(), files.size()) << "a file for each clip";
    const std::string root = Join(Join(downloads, Shot(shot.number)->GetAssetPath()), "original");
    EXPECT_EQ(1u, files.count(ProxyVideoPath(root, "C0001", "MP4"))) << "the first to choose keeps the usual name";
}

// Each outage of a listing is logged once as it begins and once as it ends,
// the second of a run as the first: the shot list's and a clip's file list's.
TEST_F(ClipDownloadTest, EachOutageOfAListingIsLoggedAsItBeginsAndAsItEnds) {
    constexpr int FailedAsks = 3;
    struct ListingCase {
        const char* name;
        FakeRoute route;
        const char* began;
        const char* ended;
    };
    // The ends are found without their counts: on a busy machine a request past
    // the client's patience is one failure more.
    const ListingCase cases[] = {
        {"the shot list", FakeRoute::ShotFeed, "Failed to get shot list from Veltro server.",
         "Veltro server answers again after"},
        {"a clip's file list", FakeRoute::FileFeed, "Failed to get clip files from Veltro server.",
         "Got clip files from Veltro server after"},
    };
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 1;
    settings.ParallelDownloadClips = 1;  // one clip meets each outage of the file lists
    StartAndRegister(settings);
    const auto count = [&](const char* part) {
        const std::vector<std::string> messages = log.Messages();
        return std::count_if(messages.begin(), messages.end(),
                             [&](const std::string& message) { return message.find(part) != std::string::npos; });
    };
    for (int outage = 1; outage <= 2; ++outage) {
        FakeFault failing;
        failing.status = 503;
        failing.times = FailedAsks;
        for (const ListingCase& c : cases) fake.SetFault(FakeFaultPlace(c.route), failing);
        Download(FakeShotAt(static_cast<size_t>(outage)).number);
        for (const ListingCase& c : cases) {
            ASSERT_TRUE(Eventually([&] { return count(c.ended) >= outage; })) << c.name << ", outage " << outage;
        }
    }
    // A busy machine may add an outage of its own (a request past the
    // client's patience), logged the same way; it may not have ended yet.
    for (const ListingCase& c : cases) {
        const auto began = count(c.began);
        const auto ended = count(c.ended);
        EXPECT_GE(began, 2) << c.name << ": the second outage is logged too";
        EXPECT_LE(ended, began) << c.name << ": its end once";
        EXPECT_LE(began, ended + 1) << c.name << ": its start once, not with every failure";
    }
}

TEST_F(ClipDownloadTest, HostileClipNamesAndAuthorsWriteNothingOutsideTheDownloadFolder) {
    fake.ChangeData([](FakeCloudData& data) {
        data.shots[0].author = "../../x";
        data.shots[0].clips[0].clipName = "../../x";
        data.shots[0].clips[1].clipName = "a/b";
        data.shots[0].clips[2].clipName = "..";
        data.shots[1].author = "a/b";
        data.shots[1].clips[0].clipName = "/";
    });
    ProxyDownloadSettings settings = Settings();
    settings.Level1Kind = 2;  // the author
    // The test's folder outside the download folder (and the database), and
    // where the names would lead above the test's folder.
    const auto outside = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
            const std::string path = entry.path().string();
            if (path.rfind(downloads, 0) != 0 && path.find("ProxyDB.sqlite") == std::string::npos)
                names.insert(path);
        }
        const fs::path above = fs::path(root.Path()).parent_path();
        for (const char* escaped : {"x", "a", "original"}) {
            if (fs::exists(above / escaped)) names.insert((above / escaped).string());
        }
        return names;
    };
    const std::set<std::string> before = outside();
    StartAndRegister(settings);
    for (const size_t index : {size_t{0}, size_t{1}}) {
        const FakeShot shot = FakeShotAt(index);
        Download(shot.number);
        for (const FakeClip& clip : shot.clips) {
            ExpectWholeMedia(clip);
            const std::string canonical = fs::weakly_canonical(MainFileOf(clip.number)).string();
            EXPECT_EQ(0u, canonical.rfind(fs::weakly_canonical(downloads).string() + "/", 0)) << canonical;
        }
    }
    ASSERT_EQ(S_OK, manager->Stop(-1));
    std::set<std::string> after = outside();
    after.erase(work);
    EXPECT_EQ(before, after);
}

TEST_F(ClipDownloadTest, NamesTooLongForTheFileSystemOrWithBidiControlsLandShortenedAndApart) {
    std::string wide;  // 5,000 characters of three bytes
    for (int i = 0; i < 5000; ++i) wide += "\xE6\x92\xAE";
    std::string author;  // 5,000 characters of two bytes
    for (int i = 0; i < 5000; ++i) author += "\xC3\xA4";
    const std::string bidi = "clip\xE2\x80\xAEvom.exe\xE2\x81\xA6";
    fake.ChangeData([&](FakeCloudData& data) {
        data.shots[0].author = author;
        data.shots[0].clips[0].clipName = wide;
        data.shots[0].clips[1].clipName = wide + "x";  // differs only after the cut
        data.shots[0].clips[2].clipName = bidi;
    });
    ProxyDownloadSettings settings = Settings();
    settings.Level1Kind = 2;  // the author
    StartAndRegister(settings);
    const FakeShot shot = FakeShotAt(0);
    Download(shot.number);

    const std::string inside = fs::weakly_canonical(downloads).string() + "/";
    std::set<std::string> media;
    for (const FakeClip& clip : shot.clips) {
        ExpectWholeMedia(clip);
        const std::string path = MainFileOf(clip.number);
        media.insert(path);
        EXPECT_EQ(0u, fs::weakly_canonical(path).string().rfind(inside, 0)) << path;
    }
    EXPECT_EQ(shot.clips.size(), media.size()) << "each clip has a file of its own";
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(downloads)) {
        const std::string name = entry.path().filename().string();
        EXPECT_LE(name.size(), MaxPathComponentBytes) << name;
        EXPECT_EQ(std::string::npos, name.find("\xE2\x80\xAE")) << name;
        EXPECT_EQ(std::string::npos, name.find("\xE2\x81\xA6")) << name;
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_GE(files, 2 * shot.clips.size()) << "each clip's document and media";
    EXPECT_TRUE(fs::exists(ProxyVideoPath(Join(Join(downloads, SafePathComponent(author)), "original"), "clip_vom.exe_",
                                          "MP4")) ||
                fs::exists(AvClipVideoPath(Join(Join(downloads, SafePathComponent(author)), "original"),
                                           "clip_vom.exe_", "MP4")))
        << "the bidirectional controls are plain underscores";
}

TEST_F(ClipDownloadTest, FilesOfAnotherOriginNeverGetTheAccountsCredential) {
    // The same data, served by a file server on another port that asks for the account.
    FakeCloudService::Options options = Options(4);
    options.filesNeedAuthentication = true;
    FakeCloudService other(options);
    const FakeShot shot = FakeShotAt(0);
    fake.ChangeData([&](FakeCloudData& data) {
        for (FakeClip& clip : data.FindShot(shot.number)->clips) clip.MainMedia()->urlBase = other.BaseUrl();
    });
    StartAndRegister(Settings());
    ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
    // Refused without the credential: the account is a matter of the
    // settings, asked again later and never given up for; other clips go on meanwhile.
    const auto askedAgain = [&] {
        std::set<std::string> asked;
        for (const RecordedRequest& request : other.Requests()) {
            if (!asked.insert(request.path).second) return true;
        }
        return false;
    };
    ASSERT_TRUE(Soon(askedAgain));
    EXPECT_NE(ShotStatus::Error, Shot(shot.number)->GetStatus());
    ASSERT_EQ(S_OK, manager->Stop(-1));

    ASSERT_FALSE(other.Requests().empty());
    for (const RecordedRequest& request : other.Requests()) {
        EXPECT_EQ("", request.Header("Authorization")) << request.path;
    }
    bool ownSentIt = false;
    for (const RecordedRequest& request : fake.Requests()) ownSentIt = ownSentIt || !request.Header("Authorization").empty();
    EXPECT_TRUE(ownSentIt) << "the service's own origin gets it";
}

}  // namespace
