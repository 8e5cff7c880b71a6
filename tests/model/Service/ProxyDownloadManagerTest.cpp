// The download manager against the fake cloud service and a real SQLite
// file, with stand-ins for its clip downloaders: the events of a requested
// shot, shots the repository does not know yet, shots still being recorded,
// auto download, the shots requested again at start, a listener that calls
// back, the clip results it acts on, the registration of service entries,
// and outages that its listings meet.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "framework/logging/LoggerHelper.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/object/TextFormat.h"
#include "model/ModelResultCodes.h"
#include "model/Service/EntryNames.h"
#include "model/Service/ServiceEntryRegistrar.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/LoginRetry.h"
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
using Corvane::Model::Repository::IProxyMetadata;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::ShotColumn;
using Corvane::Model::Repository::ShotStatus;
using corvane::test::DownloadWorkplace;
using corvane::test::Eventually;
using corvane::test::FakeCloudData;
using corvane::test::FakeFault;
using corvane::test::FakeFaultPlace;
using corvane::test::FakeRoute;
using corvane::test::FakeShot;
using corvane::test::HttpTestServer;
using corvane::test::RecordedRequest;
using corvane::test::ScoutsSince;
using quenna::ComPtr;
using Lines = std::vector<std::string>;

void PublishAll(FakeCloudData& data) {
    for (FakeShot& shot : data.shots) shot.published = shot.uploaded.Plus(120);
}

class DownloadTest : public ::testing::Test, protected DownloadWorkplace {
protected:
    explicit DownloadTest(int shotCount = 3) : DownloadTest(FakeOptions(shotCount)) {}
    explicit DownloadTest(const corvane::test::FakeCloudService::Options& options) : DownloadWorkplace(options) {
        fake.ChangeData(PublishAll);
    }
    ~DownloadTest() override { manager->Stop(-1); }

    // The events of one shot, in order.
    Lines EventsOf(int32_t number) const {
        const std::string text = std::to_string(number);
        Lines lines;
        for (const std::string& line : events.List()) {
            if (line.rfind(text + " ", 0) == 0 || line.rfind("progress " + text + " ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    // A shot record of that name written straight into the repository.
    int64_t StoreShot(const std::string& name, ShotStatus status, bool suspended, int32_t year = 2024) {
        ComPtr<IProxyShotData> shot;
        EXPECT_EQ(S_OK,
                  store.Repository()->CreateDataAs(Repository::ProxyShotType, IProxyShotData::Iid, shot.PutVoid()));
        const DateTimeOffset created{year, year == 0 ? 0 : 5, year == 0 ? 0 : 1, 0, 0, 0, 0};
        shot->SetName(name.c_str());
        shot->SetCreateDateAndTime(&created);
        shot->SetStatus(status);
        shot->SetSuspendFlag(suspended);
        shot->SetAssetPath("kept");
        EXPECT_EQ(S_OK, store.Repository()->SaveShot(shot.Get()));
        return shot->GetId();
    }

    void WriteShot(int64_t shotId, ShotStatus status) {
        ComPtr<IProxyShotData> shot;
        ASSERT_EQ(S_OK, store.Repository()->GetShotById(shotId, shot.Put()));
        shot->SetStatus(status);
        ASSERT_EQ(S_OK, store.Repository()->UpdateShotFields(shotId, shot.Get(), ShotColumn::Status));
    }

    void WriteClip(IProxyClipData& clip, ClipStatus status, int64_t downloaded) {
        clip.SetStatus(status);
        clip.SetDownloadSize(downloaded);
        const int32_t written[] = {ClipColumn::Status, ClipColumn::DownloadSize};
        ASSERT_EQ(S_OK, store.Repository()->UpdateClip(clip.GetId(), &clip, written, 2));
    }
};

TEST_F(DownloadTest, ARequestedShotGoesThroughItsStatesInOrderAndIsDownloadedOnce) {
    ASSERT_EQ(S_OK, Start(Settings()));
    const int32_t number = ShotNumbers().front();
    ASSERT_TRUE(AwaitRegistered(number));
    const ComPtr<IProxyShotData> registered = Shot(number);
    const size_t clipCount = Clips(registered->GetId()).size();

    ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
    const std::string text = std::to_string(number);
    ASSERT_TRUE(events.Heard(text + " Downloaded flag-off")) << "the flag is the request's resume flag";
    const Lines lines = EventsOf(number);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ((Lines{text + " Requesting", text + " Requested", "progress " + text + " 0/" + std::to_string(clipCount),
                     text + " Downloading"}),
              Lines(lines.begin(), lines.begin() + 4));
    EXPECT_EQ(text + " Downloaded flag-off", lines.back());
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), text + " Downloading"));

    const ComPtr<IProxyShotData> shot = Shot(number);
    EXPECT_EQ(ShotStatus::Downloaded, shot->GetStatus());
    EXPECT_EQ(clipCount, script.Started().size()) << "each clip once";
    ComPtr<IProxyDownloadShotData> download;
    ASSERT_EQ(S_OK, store.Repository()->GetDownloadShotByShotId(shot->GetId(), download.Put()));
    EXPECT_STREQ(shot->GetName(), download->GetName());
    EXPECT_STREQ(shot->GetAssetPath(), download->GetAssetPath());
    EXPECT_STRNE("", download->GetUploadDate()) << "the upload time from the service";
    EXPECT_EQ(shot->GetDuration(), download->GetDuration());

    EXPECT_EQ(S_FALSE, manager->RequestShotDownload(number, true, false)) << "a resume of a downloaded shot";
    bool requested = true;
    EXPECT_EQ(S_OK, manager->IsShotRequested(number, &requested));
    EXPECT_FALSE(requested);
    EXPECT_EQ(E_POINTER, manager->IsShotRequested(number, nullptr));
    EXPECT_EQ(S_OK, manager->Stop(-1));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager->RequestShotDownload(number, false, false));
}

TEST_F(DownloadTest, ClipsThatEndTogetherFinishTheirShotOnce) {
    Corvane::Model::Service::ProxyDownloadSettings settings = Settings();
    settings.ParallelDownloadClips = 8;
    ASSERT_EQ(S_OK, Start(settings));
    int32_t number = 0;
    for (const auto& shot : fake.Data().shots) {
        if (shot.clips.size() >= 2) number = shot.number;
    }
    ASSERT_NE(0, number) << "a shot of several clips";
    ASSERT_TRUE(AwaitRegistered(number));
    const size_t clipCount = Clips(Shot(number)->GetId()).size();

    script.Hold(true);
    ASSERT_EQ(S_OK, manager->RequestShotDownload(number, true, false));
    ASSERT_TRUE(Eventually([&] { return script.Started().size() == clipCount; }));
    script.Hold(false);  // every clip ends at once, mostly within one pass
    const std::string text = std::to_string(number);
    ASSERT_TRUE(events.Heard(text + " Downloaded"));
    EXPECT_EQ(S_OK, manager->Stop(-1)) << "what is still due goes out";
    const Lines lines = EventsOf(number);
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), text + " Downloaded"));
}

TEST_F(DownloadTest, AShotNumberNotStoredYetIsRegisteredAndDownloaded) {
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 3600;  // the first update alone
    ASSERT_EQ(S_OK, Start(settings));
    ASSERT_TRUE(log.Logged("Finish update shot list."));
    // The service lists a shot after the update.
    fake.ChangeData([](FakeCloudData& data) {
        FakeShot& added = data.AddShot(data.shots.back().uploaded.Plus(60));
        added.published = added.uploaded.Plus(60);
    });
    const int32_t unknown = ShotNumbers().back();
    ASSERT_FALSE(Shot(unknown));

    ASSERT_EQ(S_OK, manager->RequestShotDownload(unknown, true, false));
    ASSERT_EQ(S_OK, manager->RequestShotDownload(unknown, true, false)) << "asked again at once";
    bool requested = true;
    const std::string text = std::to_string(unknown);
    ASSERT_TRUE(events.Heard(text + " Downloaded"));
    const Lines lines = EventsOf(unknown);
    EXPECT_EQ((Lines{text + " Requesting unstored", text + " Requesting", text + " Requested"}),
              Lines(lines.begin(), lines.begin() + 3))
        << "announced once while it waited";
    EXPECT_EQ(S_OK, manager->IsShotRequested(unknown, &requested));
    EXPECT_FALSE(requested);
    EXPECT_EQ(ShotStatus::Downloaded, Shot(unknown)->GetStatus());
}

TEST_F(DownloadTest, AShotStillBeingRecordedWaitsAndIsFinishedOncePublished) {
    fake.ChangeData([](FakeCloudData& data) { data.shots.front().published.reset(); });
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 0;  // counts as a second
    ASSERT_EQ(S_OK, Start(settings));
    const int32_t number = ShotNumbers().front();
    ASSERT_TRUE(AwaitRegistered(number));
    EXPECT_FALSE(Shot(number)->GetPublished());
    ASSERT_EQ(S_OK, manager->RequestShotDownload(number, true, false));

    const int64_t shotId = Shot(number)->GetId();
    ASSERT_TRUE(Eventually([&] {
        for (const auto& clip : Clips(shotId)) {
            if (clip->GetStatus() != ClipStatus::Downloaded) return false;
        }
        return true;
    }));
    // Every clip is on disk, but the shot may still grow: a whole update later it still waits.
    const size_t feeds = ShotFeedQueries().size();
    ASSERT_TRUE(Eventually([&] { return ShotFeedQueries().size() > feeds + 1; }));
    EXPECT_EQ(ShotStatus::Downloading, Shot(number)->GetStatus());

    fake.ChangeData([](FakeCloudData& data) { data.shots.front().published = data.shots.front().uploaded.Plus(60); });
    ASSERT_TRUE(events.Heard(std::to_string(number) + " Downloaded"));
    EXPECT_TRUE(Shot(number)->GetPublished());
    EXPECT_EQ(ShotStatus::Downloaded, Shot(number)->GetStatus());
}

// A shot of several clips still being recorded, with every clip it has so
// far downloaded, is downloading; a restart leaves it downloading too (not
// merely requested) until the service publishes it.
TEST_F(DownloadTest, AShotStillBeingRecordedIsDownloadingAgainAfterARestart) {
    int32_t number = 0;
    fake.ChangeData([&](FakeCloudData& data) {
        for (FakeShot& shot : data.shots) {
            if (shot.clips.size() >= 2 && number == 0) {
                number = shot.number;
                shot.published.reset();
            }
        }
    });
    ASSERT_NE(0, number) << "a shot of several clips";
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 0;  // counts as a second
    ASSERT_EQ(S_OK, Start(settings));
    ASSERT_TRUE(AwaitRegistered(number));
    ASSERT_EQ(S_OK, manager->RequestShotDownload(number, true, false));
    const int64_t shotId = Shot(number)->GetId();
    ASSERT_TRUE(Eventually([&] {
        for (const auto& clip : Clips(shotId)) {
            if (clip->GetStatus() != ClipStatus::Downloaded) return false;
        }
        return Shot(number)->GetStatus() == ShotStatus::Downloading;
    }));
    ASSERT_EQ(S_OK, manager->Stop(-1));
    const std::string downloading = std::to_string(number) + " Downloading";
    const size_t heardBefore = events.LinesOf(downloading).size();

    ASSERT_EQ(S_OK, Start(settings));
    ASSERT_TRUE(Eventually([&] { return events.LinesOf(downloading).size() > heardBefore; }));
    EXPECT_EQ(ShotStatus::Downloading, Shot(number)->GetStatus());

    fake.ChangeData([&](FakeCloudData& data) {
        FakeShot* shot = data.FindShot(number);
        shot->published = shot->uploaded.Plus(60);
    });
    ASSERT_TRUE(events.Heard(std::to_string(number) + " Downloaded"));
    EXPECT_EQ(ShotStatus::Downloaded, Shot(number)->GetStatus());
}

// A run that dies at either write of a shot's end (its download record, its
// downloaded state) writes nothing more; the next start finishes the shot
// as a run never interrupted does: downloaded, with its record, announced.
TEST_F(DownloadTest, ARunThatDiesWhileFinishingAShotHasItFinishedByTheNextStart) {
    using corvane::test::RepositoryRelay;
    struct DeathCase {
        const char* at;
        RepositoryRelay::Table table;
    };
    const DeathCase cases[] = {
        {"at the download record", RepositoryRelay::Table::DownloadShot},
        {"at the shot's downloaded state", RepositoryRelay::Table::Shot},
    };
    const std::vector<int32_t> numbers = ShotNumbers();
    ASSERT_GE(numbers.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].at);
        const RepositoryRelay::Table table = cases[i].table;
        const auto dead = std::make_shared<std::atomic<bool>>(false);
        const auto relay = quenna::MakeObject<RepositoryRelay>(
            ComPtr<Corvane::Model::Repository::IProxyRepository>(store.Repository()),
            [dead, table](const RepositoryRelay::Write& write) {
                if (*dead) return false;
                ComPtr<IProxyShotData> shot;
                const bool finishing =
                    write.table == table &&
                    (table == RepositoryRelay::Table::DownloadShot ||
                     (write.Writes(ShotColumn::Status) && write.record != nullptr &&
                      SUCCEEDED(quenna::QueryInterfaceAs(write.record, shot.Put())) &&
                      shot->GetStatus() == ShotStatus::Downloaded));
                if (finishing) *dead = true;
                return !finishing;
            });
        ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::StandIns, relay.Get()));
        const int32_t number = numbers[i];
        ASSERT_TRUE(AwaitRegistered(number));
        ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
        ASSERT_TRUE(Eventually([&] { return dead->load(); }));
        ASSERT_EQ(S_OK, manager->Stop(-1));

        ASSERT_EQ(S_OK, Start(Settings()));
        ASSERT_TRUE(events.Heard(std::to_string(number) + " Downloaded")) << "the resume's";
        const ComPtr<IProxyShotData> shot = Shot(number);
        EXPECT_EQ(ShotStatus::Downloaded, shot->GetStatus());
        ComPtr<IProxyDownloadShotData> download;
        ASSERT_EQ(S_OK, store.Repository()->GetDownloadShotByShotId(shot->GetId(), download.Put()));
        EXPECT_STREQ(shot->GetAssetPath(), download->GetAssetPath());
        EXPECT_EQ(ShotStatus::None, download->GetStatus()) << "to be combined";
        const std::vector<int64_t> due = store.ShotsWithDueStep(Corvane::Model::Repository::EndedStep::Download);
        EXPECT_NE(due.end(), std::find(due.begin(), due.end(), shot->GetId())) << "due with its downloaded state";
        ASSERT_EQ(S_OK, manager->Stop(-1));
    }
}

// A registration cut short between a shot's clips (a stop, a write that
// fails) leaves the shot stored with some of them. Asked for then, the shot
// waits until it is registered whole: downloaded at once, it was marked
// downloaded without the clips still to come, which were never downloaded.
TEST_F(DownloadTest, AShotStoredWithoutAllItsClipsIsRegisteredWholeBeforeItIsDownloaded) {
    using corvane::test::RepositoryRelay;
    const FakeCloudData data = fake.Data();
    const auto several = std::find_if(data.shots.begin(), data.shots.end(),
                                      [](const FakeShot& shot) { return shot.clips.size() >= 2; });
    ASSERT_NE(data.shots.end(), several) << "a shot of several clips";
    const int32_t number = several->number;
    const std::string lastClip = std::to_string(several->clips.back().number);
    const auto refusing = std::make_shared<std::atomic<bool>>(true);
    const auto refused = std::make_shared<std::atomic<int>>(0);
    const auto relay = quenna::MakeObject<RepositoryRelay>(
        ComPtr<Corvane::Model::Repository::IProxyRepository>(store.Repository()),
        [=](const RepositoryRelay::Write& write) {
            ComPtr<IProxyClipData> clip;
            const bool last = write.table == RepositoryRelay::Table::Clip && write.key < 0 &&
                              write.record != nullptr &&
                              SUCCEEDED(quenna::QueryInterfaceAs(write.record, clip.Put())) &&
                              Corvane::Model::Service::ClipNumberFromName(clip->GetName()) == std::stoi(lastClip);
            if (!last || !*refusing) return true;
            ++*refused;
            return false;
        });
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 1;  // the update registers the shot again at each
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::StandIns, relay.Get()));
    ASSERT_TRUE(
        Eventually([&] { return refused->load() >= 1 && Shot(number) && !Clips(Shot(number)->GetId()).empty(); }));

    ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
    ASSERT_TRUE(Eventually([&] { return refused->load() >= 2; })) << "registered again by the next update";
    *refusing = false;
    ASSERT_TRUE(events.Heard(std::to_string(number) + " Downloaded flag-off"));
    const std::vector<ComPtr<IProxyClipData>> clips = Clips(Shot(number)->GetId());
    EXPECT_EQ(several->clips.size(), clips.size());
    for (const ComPtr<IProxyClipData>& clip : clips) {
        EXPECT_EQ(ClipStatus::Downloaded, clip->GetStatus()) << clip->GetName();
    }
}

class AutoDownloadTest : public DownloadTest {
protected:
    AutoDownloadTest() : DownloadTest(8) {}
};

TEST_F(AutoDownloadTest, TheDateRangeIsAskedForAndExactlyItsShotsThatAreNotRequestedYetAreRequested) {
    // The fake's shots span 2024-05-07 to 2024-05-10 (+09:00); the range takes the last two days.
    std::set<int32_t> inRange;
    for (const FakeShot& shot : fake.Data().shots) {
        if (shot.uploaded.DayText() >= "20240509") inRange.insert(shot.number);
    }
    ASSERT_GE(inRange.size(), 3u);
    const int32_t downloaded = *inRange.begin();
    const int32_t suspended = *std::next(inRange.begin());
    StoreShot(MakeShotName(fake.BaseUrl(), std::to_string(downloaded)), ShotStatus::Downloaded, false);
    StoreShot(MakeShotName(fake.BaseUrl(), std::to_string(suspended)), ShotStatus::None, true);

    ProxyDownloadSettings settings = Settings();
    settings.AutoDownload = 1;
    settings.StartDate = {2024, 5, 9, 0, 0, 0, 540};
    settings.EndDate = {2024, 5, 10, 8, 0, 0, 540};
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::None));

    std::set<int32_t> expected = inRange;
    expected.erase(downloaded);
    expected.erase(suspended);
    for (const int32_t number : expected) {
        EXPECT_TRUE(events.Heard(std::to_string(number) + " Requested")) << number;
    }
    // Another few cycles ask again and change nothing.
    const size_t feedsBefore = ShotFeedQueries().size();
    ASSERT_TRUE(Eventually([&] { return ShotFeedQueries().size() >= feedsBefore + 2; }));
    std::set<int32_t> requested;
    for (const std::string& line : events.List()) {
        const size_t blank = line.find(' ');
        if (line.substr(blank + 1) == "Requested") {
            requested.insert(std::stoi(line.substr(0, blank)));
            EXPECT_EQ(1u, events.LinesOf(line).size()) << line << " once";
        }
    }
    EXPECT_EQ(expected, requested);
    EXPECT_EQ(ShotStatus::Downloaded, Shot(downloaded)->GetStatus());
    EXPECT_TRUE(Shot(suspended)->GetSuspendFlag());

    bool askedForTheRange = false;
    for (const auto& query : ShotFeedQueries()) {
        const auto has = [&](const std::string& name, const std::string& value) {
            return std::find(query.begin(), query.end(), std::make_pair(name, value)) != query.end();
        };
        askedForTheRange = askedForTheRange || (has("fromdate", "20240509") && has("todate", "20240510"));
    }
    EXPECT_TRUE(askedForTheRange);
}

TEST_F(AutoDownloadTest, AnInvalidDateLeavesItsEndOfTheRangeOpen) {
    struct RangeCase {
        const char* name;
        DateTimeOffset start;
        DateTimeOffset end;
        const char* present;  // the one date item the auto download sends
        const char* absent;
    };
    const RangeCase cases[] = {
        {"no end", {2024, 5, 1, 0, 0, 0, 0}, {}, "fromdate", "todate"},
        {"a start in month 13", {2024, 13, 1, 0, 0, 0, 0}, {2024, 5, 31, 0, 0, 0, 0}, "todate", "fromdate"},
        {"a start west of UTC", {2024, 5, 1, 0, 0, 0, -300}, {2024, 5, 31, 0, 0, 0, 0}, "todate", "fromdate"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake.ClearRequests();
        ProxyDownloadSettings settings = Settings();
        settings.AutoDownload = 1;
        settings.StartDate = c.start;
        settings.EndDate = c.end;
        ASSERT_EQ(S_OK, Start(settings, ClipTasks::None));
        const auto named = [](const std::vector<std::pair<std::string, std::string>>& query, const char* name) {
            return std::any_of(query.begin(), query.end(), [&](const auto& item) { return item.first == name; });
        };
        ASSERT_TRUE(Eventually([&] {
            for (const auto& query : ShotFeedQueries()) {
                if (named(query, c.present)) return true;
            }
            return false;
        }));
        for (const auto& query : ShotFeedQueries()) EXPECT_FALSE(named(query, c.absent));
        ASSERT_EQ(S_OK, manager->Stop(-1));
    }
}

TEST_F(DownloadTest, AtStartShotsWithDownloadedBytesAreRequestedAgainAndOthersReset) {
    // A first run registers the service's shots.
    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::None));
    const std::vector<int32_t> numbers = ShotNumbers();
    for (const int32_t number : numbers) ASSERT_TRUE(AwaitRegistered(number));
    ASSERT_EQ(S_OK, manager->Stop(-1));

    const int64_t partly = Shot(numbers[0])->GetId();
    const int64_t nothing = Shot(numbers[1])->GetId();
    const int64_t suspended = Shot(numbers[2])->GetId();
    WriteShot(partly, ShotStatus::Downloading);
    WriteClip(*Clips(partly).front(), ClipStatus::Downloading, 10);
    WriteShot(nothing, ShotStatus::Downloading);
    WriteShot(suspended, ShotStatus::Downloading);
    WriteClip(*Clips(suspended).front(), ClipStatus::Downloaded, 5);
    ComPtr<IProxyShotData> shot;
    ASSERT_EQ(S_OK, store.Repository()->GetShotById(suspended, shot.Put()));
    shot->SetSuspendFlag(true);
    ASSERT_EQ(S_OK, store.Repository()->UpdateShotFields(suspended, shot.Get(), ShotColumn::SuspendFlag));
    // A server whose URL begins with this server's URL.
    const int64_t otherServer =
        StoreShot(MakeShotName(fake.BaseUrl() + "0", std::to_string(numbers[0])), ShotStatus::Downloading, false);

    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::None));
    const std::string text = std::to_string(numbers[0]);
    ASSERT_TRUE(events.Heard(text + " Requested"));
    const Lines lines = EventsOf(numbers[0]);
    EXPECT_EQ((Lines{text + " Requesting", text + " Requested"}), Lines(lines.begin(), lines.begin() + 2));
    EXPECT_EQ(ShotStatus::Requested, Shot(numbers[0])->GetStatus());
    EXPECT_EQ(ClipStatus::NotDownloaded, Clips(partly).front()->GetStatus());
    EXPECT_EQ(10, Clips(partly).front()->GetDownloadSize()) << "the bytes stay for the resume";
    EXPECT_EQ(ShotStatus::None, Shot(numbers[1])->GetStatus());
    EXPECT_EQ(Lines{}, EventsOf(numbers[1]));
    EXPECT_EQ(ShotStatus::Downloading, Shot(numbers[2])->GetStatus()) << "a suspended shot is left alone";
    ComPtr<IProxyShotData> other;
    ASSERT_EQ(S_OK, store.Repository()->GetShotById(otherServer, other.Put()));
    EXPECT_EQ(ShotStatus::Downloading, other->GetStatus()) << "another server's shot is left alone";
}

TEST_F(DownloadTest, AListenerMayCallBackIntoTheManagerFromInsideAnEvent) {
    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::None));
    const std::vector<int32_t> numbers = ShotNumbers();
    ASSERT_TRUE(AwaitRegistered(numbers[0]));
    ASSERT_TRUE(AwaitRegistered(numbers[1]));
    // Shared with the listener, which may still be called while the fixture goes.
    const auto calls = std::make_shared<std::atomic<int>>(0);
    events.onStatus = [this, numbers, calls](int32_t shotNumber, int32_t status) {
        if (shotNumber != numbers[0] || status != static_cast<int32_t>(DownloadStatus::Requested)) return;
        bool requested = false;
        manager->IsShotRequested(shotNumber, &requested);
        manager->SuspendShotDownload(shotNumber);
        manager->RequestShotDownload(numbers[1], true, true);
        ++*calls;
    };
    ASSERT_EQ(S_OK, manager->RequestShotDownload(numbers[0], false, false));
    EXPECT_EQ(1, calls->load());
    EXPECT_TRUE(events.Heard(std::to_string(numbers[0]) + " Canceled"));
    EXPECT_TRUE(events.Heard(std::to_string(numbers[1]) + " Requested"));
    EXPECT_TRUE(Shot(numbers[0])->GetSuspendFlag());
}

// The pass that finishes a shot reports its progress first: "Downloaded"
// must go out after that, not overtake it on the way to the listener.
TEST_F(DownloadTest, DownloadedComesAfterTheShotsLastProgress) {
    ASSERT_EQ(S_OK, Start(Settings()));
    const std::vector<int32_t> numbers = ShotNumbers();
    for (const int32_t number : numbers) {
        ASSERT_TRUE(AwaitRegistered(number));
        ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
    }
    for (const int32_t number : numbers) ASSERT_TRUE(events.Heard(std::to_string(number) + " Downloaded flag-off"));
    // The stop sends what was still to go: each shot's events are complete now.
    ASSERT_EQ(S_OK, manager->Stop(-1));
    for (const int32_t number : numbers) {
        const std::string text = std::to_string(number);
        SCOPED_TRACE(text);
        const Lines lines = EventsOf(number);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(text + " Downloaded flag-off", lines.back());
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), text + " Downloaded flag-off"));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end() - 1,
                                [&](const std::string& line) { return line.rfind("progress " + text + " ", 0) == 0; }));
    }
}

class ClipResultTest : public DownloadTest {
protected:
    ClipResultTest() : DownloadTest(6) {}
};

TEST_F(ClipResultTest, EachClipResultIsActedOnAndNoFailureLeavesTheShotSilent) {
    struct ResultCase {
        const char* name;
        HRESULT result;
        Lines heard;    // after the shot's Downloading
        bool canceled;  // a Canceled event follows
    };
    const ResultCase cases[] = {
        {"suspended meanwhile", CORVANE_E_SHOT_SUSPENDED, {}, false},
        {"too little memory", CORVANE_E_MEMORY_LOW, {"error 0xA1010003"}, false},
        {"no download directory", CORVANE_E_NO_DOWNLOAD_DIRECTORY, {"error 0xA101010A"}, false},
        {"a full disk", CORVANE_E_DOWNLOAD_DISK_FULL, {"error 0xA101010B"}, true},
        {"a network failure", static_cast<HRESULT>(0xA0050003u), {"error 0xA0050003"}, true},
        {"a failure nobody expected", E_FAIL, {"error 0x80004005"}, true},
    };
    ProxyDownloadSettings settings = Settings();
    settings.ParallelDownloadClips = 0;  // counts as one
    ASSERT_EQ(S_OK, Start(settings));
    const std::vector<int32_t> numbers = ShotNumbers();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ResultCase& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AwaitRegistered(numbers[i]));
        const int64_t shotId = Shot(numbers[i])->GetId();
        for (const auto& clip : Clips(shotId)) script.SetResult(clip->GetId(), c.result);
        const size_t started = script.Started().size();
        ASSERT_EQ(S_OK, manager->RequestShotDownload(numbers[i], false, false));
        for (const std::string& line : c.heard) EXPECT_TRUE(events.Heard(line));
        const std::string canceled = std::to_string(numbers[i]) + " Canceled";
        if (c.canceled) {
            EXPECT_TRUE(events.Heard(canceled));
        }
        ASSERT_TRUE(Eventually([&] { return script.Started().size() >= started + Clips(shotId).size(); }));
        if (!c.canceled) {
            // The next case's events come after this one's.
            EXPECT_EQ(Lines{}, events.LinesOf(canceled));
        }
        EXPECT_NE(ShotStatus::Downloaded, Shot(numbers[i])->GetStatus());
    }
}

// A clip whose download was deferred waits in the clip queue until it is
// due while the clip task takes the others, and is taken again then, as its
// shot was asked for (to resume or not: the Downloaded event tells which);
// its shot stays downloading, hears of no failure, and at stop says what is
// on disk.
TEST_F(ClipResultTest, ADeferredClipWaitsUntilDueWhileTheOthersAreTaken) {
    ProxyDownloadSettings settings = Settings();
    settings.ParallelDownloadClips = 1;
    ASSERT_EQ(S_OK, Start(settings));
    std::vector<int32_t> numbers;  // shots of two clips or more
    for (const FakeShot& shot : fake.Data().shots) {
        if (shot.clips.size() >= 2) numbers.push_back(shot.number);
    }
    ASSERT_GE(numbers.size(), 3u);
    const int32_t waiting = numbers[0];  // a clip of it is due again only long after the test
    // A clip of each is due again at once: one shot asked to resume, one not.
    const int32_t retried = numbers[1];
    const int32_t anew = numbers[2];
    for (const int32_t number : {waiting, retried, anew}) ASSERT_TRUE(AwaitRegistered(number));
    const int64_t late = Clips(Shot(waiting)->GetId()).front()->GetId();
    const int64_t soon = Clips(Shot(retried)->GetId()).front()->GetId();
    const int64_t soonAnew = Clips(Shot(anew)->GetId()).front()->GetId();
    script.SetDeferral(late, std::chrono::hours(1));
    script.SetDeferral(soon, std::chrono::milliseconds(0));
    script.SetDeferral(soonAnew, std::chrono::milliseconds(0));
    const auto startsOf = [&](int64_t clipId) {
        const std::vector<int64_t> started = script.Started();
        return std::count(started.begin(), started.end(), clipId);
    };

    ASSERT_EQ(S_OK, manager->RequestShotDownload(waiting, false, false));
    ASSERT_EQ(S_OK, manager->RequestShotDownload(retried, true, false));
    ASSERT_EQ(S_OK, manager->RequestShotDownload(anew, false, false));
    ASSERT_TRUE(Eventually([&] { return startsOf(soon) >= 2 && startsOf(soonAnew) >= 2; })) << "taken again once due";
    script.SetResult(soon, S_OK);
    script.SetResult(soonAnew, S_OK);
    ASSERT_TRUE(events.Heard(std::to_string(retried) + " Downloaded")) << "resumed, as it was asked for";
    ASSERT_TRUE(events.Heard(std::to_string(anew) + " Downloaded flag-off")) << "anew, as it was asked for";
    // Every other clip of the waiting shot was taken meanwhile; its deferred one once.
    for (const auto& clip : Clips(Shot(waiting)->GetId())) {
        EXPECT_EQ(1, startsOf(clip->GetId())) << clip->GetId();
        if (clip->GetId() != late) {
            EXPECT_EQ(ClipStatus::Downloaded, clip->GetStatus());
        }
    }
    EXPECT_EQ(ShotStatus::Downloading, Shot(waiting)->GetStatus());
    for (const int32_t number : {waiting, retried, anew}) {
        for (const char* status : {" Error", " Canceled"}) {
            EXPECT_EQ(Lines{}, events.LinesOf(std::to_string(number) + status)) << number;
        }
    }
    EXPECT_EQ(Lines{}, events.LinesOf("error ")) << "no failure for the window to show";

    ASSERT_EQ(S_OK, manager->Stop(-1));
    EXPECT_EQ(ShotStatus::Downloading, Shot(waiting)->GetStatus()) << "its other clips are on disk";
    EXPECT_EQ(std::to_string(waiting) + " Downloading", EventsOf(waiting).back());
}

TEST_F(ClipResultTest, AtStopUnfinishedShotsGoBackToWhatIsOnDisk) {
    const FakeCloudData data = fake.Data();
    std::vector<int32_t> numbers;  // shots of two clips or more first
    for (const FakeShot& shot : data.shots) {
        if (shot.clips.size() >= 2)
            numbers.insert(numbers.begin(), shot.number);
        else
            numbers.push_back(shot.number);
    }
    ASSERT_GE(data.shots.front().clips.size() + data.shots.back().clips.size(), 2u);
    script.Hold(true);
    ProxyDownloadSettings settings = Settings();
    settings.ParallelDownloadClips = 8;
    ASSERT_EQ(S_OK, Start(settings));
    for (const int32_t number : numbers) ASSERT_TRUE(AwaitRegistered(number));
    const int32_t partly = numbers[0];  // one clip on disk, the others under way
    const int32_t nothing = numbers[1];
    const int32_t lost = numbers[2];  // a clip said to be downloaded whose file is gone
    const auto partlyClips = Clips(Shot(partly)->GetId());
    ASSERT_GE(partlyClips.size(), 2u);
    corvane::test::WriteFile(downloads + "/first.MP4", "clip");
    partlyClips.front()->SetAssetPath("first.MP4");
    ASSERT_EQ(S_OK, store.Repository()->UpdateClipFields(partlyClips.front()->GetId(), partlyClips.front().Get(),
                                                         ClipColumn::AssetPath));
    WriteClip(*partlyClips.front(), ClipStatus::Downloaded, 4);
    const int64_t lostId = Shot(lost)->GetId();
    WriteShot(lostId, ShotStatus::Downloading);
    const ComPtr<IProxyClipData> lostClip = Clips(lostId).front();
    lostClip->SetAssetPath("gone.MP4");
    ASSERT_EQ(S_OK, store.Repository()->UpdateClipFields(lostClip->GetId(), lostClip.Get(), ClipColumn::AssetPath));
    WriteClip(*lostClip, ClipStatus::Downloaded, 4);

    ASSERT_EQ(S_OK, manager->RequestShotDownload(partly, true, false));
    ASSERT_EQ(S_OK, manager->RequestShotDownload(nothing, false, false));
    ASSERT_TRUE(events.Heard(std::to_string(partly) + " Downloading"));
    ASSERT_TRUE(events.Heard(std::to_string(nothing) + " Downloading"));
    ASSERT_EQ(S_OK, manager->Stop(-1));

    EXPECT_EQ(ShotStatus::Downloading, Shot(partly)->GetStatus());
    EXPECT_EQ(std::to_string(partly) + " Downloading", EventsOf(partly).back());
    EXPECT_EQ(ShotStatus::None, Shot(nothing)->GetStatus());
    const Lines nothingEvents = EventsOf(nothing);
    EXPECT_EQ(
        (Lines{"progress " + std::to_string(nothing) + " 0/" + std::to_string(Clips(Shot(nothing)->GetId()).size()),
               std::to_string(nothing) + " Unknown"}),
        Lines(nothingEvents.end() - 2, nothingEvents.end()));
    EXPECT_EQ(ShotStatus::Error, Shot(lost)->GetStatus());
    EXPECT_EQ(std::to_string(lost) + " Error", EventsOf(lost).back());
}

// Shots left partly downloaded are asked for again at the next start once
// the service still lists their clips. With every clip list failing as the
// program starts, they wait for the rule's next ask and are downloaded
// once the lists answer again, and the failure takes a few lines: each was
// dropped for the whole run, with an error line each. Once the lists fail
// as a whole, the others wait for a scout an update period: each was asked
// as it came due, a request a shot every period.
class ResumeTest : public DownloadTest {
protected:
    ResumeTest() : DownloadTest(8) {}
};

TEST_F(ResumeTest, ShotsLeftPartlyDownloadedWaitForTheClipListsToAnswerAgain) {
    ProxyDownloadSettings settings = Settings();
    settings.AutoDownload = 0;  // only the resume downloads
    settings.UpdatePeriod = 5;
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::Real));
    for (const int32_t number : ShotNumbers()) ASSERT_TRUE(AwaitRegistered(number));
    ASSERT_EQ(S_OK, manager->Stop(-1));
    for (const int32_t number : ShotNumbers()) {
        const int64_t shotId = Shot(number)->GetId();
        WriteShot(shotId, ShotStatus::Downloading);
        WriteClip(*Clips(shotId).front(), ClipStatus::NotDownloaded, 4);
    }

    const FakeFaultPlace clipLists(FakeRoute::ClipFeed);
    fake.SetFault(clipLists, FakeFault{503});
    const size_t complaintsBefore = log.MessagesFrom(quenna::logging::LogLevelWarn).size();
    const size_t requestsBefore = fake.Requests().size();
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::Real));
    ASSERT_TRUE(Eventually([&] { return fake.FaultMet(clipLists) >= 3; }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::set<std::string> asked;
    const std::vector<corvane::test::RecordedRequest> requests = fake.Requests();
    for (size_t i = requestsBefore; i < requests.size(); ++i) {
        const std::string& path = requests[i].path;
        if (path.rfind("/rest/shots/", 0) == 0 && path != "/rest/shots/atom") asked.insert(path);
    }
    fake.ClearFault(clipLists);
    // Three to tell the outage, and one on its way as it was told.
    EXPECT_LE(asked.size(), 4u) << "shots whose clip list was asked while the clip lists failed as a whole";
    EXPECT_LE(log.MessagesFrom(quenna::logging::LogLevelWarn).size() - complaintsBefore, 4u)
        << "a few lines for the clip lists, not one a shot";

    for (const int32_t number : ShotNumbers()) {
        EXPECT_TRUE(Eventually([&] { return Shot(number)->GetStatus() == ShotStatus::Downloaded; },
                               std::chrono::minutes(2)))
            << number << " is downloaded once the clip lists answer";
    }
}

// The clip lists of the three newest shots keep failing, and the program
// starts on an empty database of a quiet feed: the first update meets them
// first, and to the record of answers the clip lists fail as a whole. The
// shots after them must still be registered, as later updates come.
TEST(ClipListsThatFailOnTheirOwn, DoNotHoldTheRegistrationOfTheShotsAfterThem) {
    DownloadWorkplace place(20);
    const std::vector<int32_t> numbers = place.ShotNumbers();  // oldest first
    const std::vector<int32_t> failing(numbers.end() - 3, numbers.end());
    for (const int32_t number : failing) {
        place.fake.SetFault({corvane::test::FakeRoute::ClipFeed, 0, std::to_string(number)}, FakeFault{503});
    }
    ProxyDownloadSettings settings = place.Settings();
    settings.UpdatePeriod = 2;
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::None));
    for (auto number = numbers.begin(); number != numbers.end() - 3; ++number) {
        ASSERT_TRUE(place.AwaitRegistered(*number)) << *number;
    }
}

// A stop while the shot-list thread reads the feed of a slow service (the
// clip lists of the shots it registers answered a second late): during the
// update's read, during auto download's read, and during a batch of the
// registration of shots asked for. Once the request under way is answered
// nothing more is asked, so the stop ends well within its time-out, and an
// ordinary stop says nothing of a failure. Auto download asked the service
// about every shot of its page after the stop, and the thread logged its
// stop as a failed update.
TEST(DownloadStop, AStopDuringAReadOfTheFeedEndsWithinItsTimeOutAndLogsNoFailure) {
    const struct {
        const char* name;
        bool autoDownload;
        bool askForTheOldest;  // five on the last page, slow to register; else every shot is
    } cases[] = {
        {"the update's read", false, false},
        {"auto download's read", true, false},
        {"a registration batch of shots asked for", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corvane::test::FakeCloudService::Options options = DownloadWorkplace::FakeOptions(40);
        options.shotsPerPage = 20;
        DownloadWorkplace place(options);
        place.fake.ChangeData(PublishAll);
        const std::vector<int32_t> numbers = place.ShotNumbers();  // oldest first
        const std::vector<int32_t> slow(numbers.begin(), c.askForTheOldest ? numbers.begin() + 5 : numbers.end());
        corvane::test::FakeFault late;
        late.delay = std::chrono::seconds(1);
        for (const int32_t number : slow) {
            place.fake.SetFault({corvane::test::FakeRoute::ClipFeed, 0, std::to_string(number)}, late);
        }
        ProxyDownloadSettings settings = place.Settings();
        settings.AutoDownload = c.autoDownload ? 1 : 0;
        settings.UpdatePeriod = 3600;
        ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
        if (c.askForTheOldest) {
            for (const int32_t number : slow) ASSERT_EQ(S_OK, place.manager->RequestShotDownload(number, true, false));
        }
        // The newest of the slow ones, which its read registers first.
        ASSERT_TRUE(place.AwaitRegistered(slow.back()));

        // One answer of a second may be under way: eight leave room for a busy machine.
        EXPECT_EQ(S_OK, place.manager->Stop(8000));
        EXPECT_EQ(Lines{}, place.log.MessagesFrom(quenna::logging::LogLevelWarn));
        place.manager->Stop(-1);
    }
}

TEST_F(DownloadTest, StartReturnsWhileItsLoginWaitsForTheServiceAndTheServiceThreadLogsInLater) {
    webService.Reset();  // the manager logs in with one of its own
    ASSERT_EQ(S_OK, manager->SetCredential({fake.GetOptions().user, fake.GetOptions().password}));
    corvane::test::FakeFault held;
    held.transfer = corvane::test::HttpFault::Stall;  // the login's answer waits until released
    held.times = 1;
    fake.SetFault({corvane::test::FakeRoute::Services}, held);

    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::None));
    // Start has returned, and the login it began is still waiting for its answer.
    ASSERT_TRUE(Eventually([&] { return fake.Server().StalledAnswerCount() == 1; }));
    EXPECT_EQ(ServiceState::Running, manager->GetState());
    EXPECT_TRUE(ShotFeedQueries().empty()) << "nothing is listed before the login";

    // The broken login is told once; the next attempt logs in and the listing follows.
    fake.Server().DropStalledConnections();
    ASSERT_TRUE(AwaitRegistered(ShotNumbers().front()));
    EXPECT_EQ((Lines{"error 0xA1010120"}), events.LinesOf("error "));
    EXPECT_TRUE(log.Logged("Logged in to Veltro server after 1 failed attempts."));
}

TEST_F(DownloadTest, AListingThatFailsForSomeCyclesIsLoggedOnceAndOnceWhenItSucceedsAgain) {
    corvane::test::FakeFault failing;
    failing.status = 500;
    // The first update asks for pages until the calls fail as a whole, the
    // next ones for one page each: the first six pages asked for fail several updates.
    failing.times = 6;
    fake.SetFault({corvane::test::FakeRoute::ShotFeed}, failing);
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 1;
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::None));
    ASSERT_TRUE(AwaitRegistered(ShotNumbers().front()));
    ASSERT_TRUE(log.Logged("Veltro server answers again after "));

    const Lines messages = log.Messages();
    const auto count = [&](const std::string& part) {
        return std::count_if(messages.begin(), messages.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_EQ(1, count("Failed to get shot list from Veltro server.")) << "several cycles failed";
    EXPECT_EQ(1, count("answers again after"));
    // Failures on pages not failing before, with nothing served between, are
    // an outage of the calls whatever their status: told once at most.
    EXPECT_LE(events.LinesOf("error ").size(), 1u);
}

// Auto download reads the feed every second: its first read that is
// answered ends the streak, not the next whole update an hour later (with
// nothing new to download, nothing calls for one sooner).
TEST_F(DownloadTest, AnAutoDownloadReadThatIsAnsweredEndsTheStreakOfFailedListings) {
    fake.ChangeData([](corvane::test::FakeCloudData& data) { data.shots.clear(); });
    corvane::test::FakeFault failing;
    failing.status = 500;
    failing.times = 3;
    fake.SetFault({corvane::test::FakeRoute::ShotFeed}, failing);
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 3600;
    settings.AutoDownload = 1;
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::None));
    EXPECT_TRUE(log.Logged("Failed to get shot list"));
    EXPECT_TRUE(log.Logged("Veltro server answers again after"));
}

// A request that gets no usable answer: the service in maintenance, or a
// connection closed before the answer's body.
struct NoUsableAnswer {
    const char* name;
    corvane::test::FakeFault fault;
};

void PrintTo(const NoUsableAnswer& c, std::ostream* out) { *out << c.name; }

corvane::test::FakeFault DroppedConnection() {
    corvane::test::FakeFault fault;
    fault.transfer = corvane::test::HttpFault::DropConnection;
    fault.afterBytes = 0;
    return fault;
}

const NoUsableAnswer kNoUsableAnswers[] = {
    {"Status503", corvane::test::FakeFault{503}},
    {"DroppedConnection", DroppedConnection()},
};

class ListingOutageTest : public DownloadTest, public ::testing::WithParamInterface<NoUsableAnswer> {};

// Auto download off and no download: an idle feed of one page, listed once
// an update period, is all that is asked for. A listing answered, then one
// that gets no usable answer, then the service answers again: the outage
// met that one listing alone, and the user is told of it once.
TEST_P(ListingOutageTest, AnOutageThatOnlyOneListingOfAFeedOfOnePageMeetsIsToldOnce) {
    ASSERT_LE(ShotNumbers().size(), static_cast<size_t>(fake.GetOptions().shotsPerPage)) << "a feed of one page";
    ProxyDownloadSettings settings = Settings();
    // Time for the test to end the fault before the next listing (two
    // listings that fail are one outage as well, told once).
    settings.UpdatePeriod = 2;
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::None));
    for (const int32_t number : ShotNumbers()) ASSERT_TRUE(AwaitRegistered(number)) << "the first listing";

    // The page alone: the first listing's look-ups of single shots may still be under way.
    fake.SetFault({corvane::test::FakeRoute::ShotFeed, 1}, GetParam().fault);
    ASSERT_TRUE(log.Logged("Failed to get shot list from Veltro server."));
    fake.ClearFaults();
    // A listing answered again, and the next one has begun.
    const size_t reads = ShotFeedQueries().size();
    ASSERT_TRUE(Eventually([&] { return ShotFeedQueries().size() >= reads + 2; }));
    const std::string unreachable =
        quenna::FormatText("error 0x%08X", static_cast<uint32_t>(CORVANE_E_SERVICE_UNREACHABLE));
    ASSERT_TRUE(events.Heard(unreachable));
    EXPECT_EQ(Lines{unreachable}, events.LinesOf("error "));
}

INSTANTIATE_TEST_SUITE_P(NoUsableAnswers, ListingOutageTest, ::testing::ValuesIn(kNoUsableAnswers),
                         [](const ::testing::TestParamInfo<NoUsableAnswer>& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, AWebServiceOfItsOwnIsLetGoWhenTheLoginFailsSoACorrectedPasswordCounts) {
    webService.Reset();  // the manager makes and logs in one of its own
    ASSERT_EQ(S_OK, manager->SetCredential({fake.GetOptions().user, "wrong"}));
    // The start returns at once; the refused login is told once and tried again quietly.
    EXPECT_EQ(S_OK, Start(Settings(), ClipTasks::None));
    ASSERT_TRUE(events.Heard("error 0xA1010108"));
    EXPECT_EQ(ServiceState::Running, manager->GetState());
    ASSERT_EQ(S_OK, manager->Stop(-1));
    ASSERT_EQ(S_OK, manager->SetCredential({fake.GetOptions().user, fake.GetOptions().password}));
    EXPECT_EQ(S_OK, manager->Start());
    ASSERT_TRUE(AwaitRegistered(ShotNumbers().front()));
}

// The service refuses the account (its password changed there), with the
// controller's web service handed in, as the program does.
class AccountRefusalTest : public DownloadTest {
protected:
    static constexpr std::chrono::milliseconds First{300};

    explicit AccountRefusalTest(int shotCount = 3) : DownloadTest(shotCount) { fake.SetPassword("changed"); }

    size_t LoginRequests() const {
        return RequestsWhere([](const std::string& path) { return path == "/rest/services"; });
    }
    size_t FeedReads() const {
        return RequestsWhere([](const std::string& path) { return path == "/rest/shots/atom"; });
    }
    size_t OtherRequests() const {
        return RequestsWhere([](const std::string& path) { return path != "/rest/services"; });
    }
    // The logins the service refused: each one's answer to the challenge, with the account, answered 401.
    size_t RefusedLogins() const {
        const std::vector<RecordedRequest> requests = fake.Requests();
        const std::vector<corvane::test::RecordedAnswer> answers = fake.Server().Answers();
        size_t refused = 0;
        for (size_t i = 0; i < std::min(requests.size(), answers.size()); ++i) {
            if (requests[i].path != "/rest/services" || requests[i].Header("Authorization").empty()) continue;
            if (answers[i].status == 401) ++refused;
        }
        return refused;
    }
    ProxyDownloadSettings EveryCycle() const {
        ProxyDownloadSettings settings = Settings();
        settings.UpdatePeriod = 1;
        return settings;
    }

private:
    template <class Matches>
    size_t RequestsWhere(Matches&& matches) const {
        const std::vector<corvane::test::RecordedRequest> requests = fake.Requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                                 [&](const auto& request) { return matches(request.path); }));
    }
};

// Refused from the start, started twice: nothing is read, registered or
// downloaded; the login is asked again at its pace. The refusal is told
// once (the web service's record of answers, which the controller shares,
// says it goes on: no call was served since) and logged at each run. Once
// the password is back the shot asked for comes, in the same run.
TEST_F(AccountRefusalTest, NothingIsReadWhileTheAccountIsRefusedAndTheRunGoesOnOnceItIsLetIn) {
    ASSERT_EQ(S_OK, manager->SetLoginPace({First, 2 * First}));
    const int32_t number = ShotNumbers().front();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 1) {
            ASSERT_EQ(S_OK, manager->Stop(-1));
        }
        const size_t logins = LoginRequests();
        ASSERT_EQ(S_OK, Start(EveryCycle()));
        ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
        const auto from = std::chrono::steady_clock::now();
        // A refused login is two requests: the challenge, then the account's answer to it.
        ASSERT_TRUE(Eventually([&] { return LoginRequests() >= logins + 8; }));
        EXPECT_GE(std::chrono::steady_clock::now() - from, 3 * First) << "four logins, at least three delays apart";
        EXPECT_EQ(0u, OtherRequests()) << "no read, registration or download";
        EXPECT_EQ(nullptr, Shot(number).Get());
        EXPECT_EQ(1u, events.LinesOf("error ").size()) << "once";
        EXPECT_EQ(static_cast<size_t>(run), log.MessagesFrom(quenna::logging::LogLevelError).size())
            << "logged at each run";
    }
    EXPECT_EQ((Lines{"error 0xA1010108"}), events.LinesOf("error "));

    fake.SetPassword(fake.GetOptions().password);
    ASSERT_TRUE(events.Heard(std::to_string(number) + " Downloaded flag-off"));
    EXPECT_EQ(1u, events.LinesOf("error ").size());
    EXPECT_TRUE(log.Logged("Logged in to Veltro server after"));
}

TEST_F(AccountRefusalTest, AStopEndsTheWaitForTheNextLoginAtOnce) {
    ASSERT_EQ(S_OK, manager->SetLoginPace({std::chrono::minutes(1), std::chrono::minutes(1)}));
    ASSERT_EQ(S_OK, Start(EveryCycle()));
    ASSERT_TRUE(events.Heard("error 0xA1010108"));
    EXPECT_EQ(S_OK, manager->Stop(10000)) << "a minute's wait for the next login";
}

// Refused while it runs, with auto download reading every cycle: its reads
// stop, the refusal is told once, the login is asked again at its pace; a
// shot published meanwhile comes once the password is back, without a restart.
TEST_F(AccountRefusalTest, ReadsRefusedWhileItRunsStopAndGoOnOnceTheAccountIsLetInAgain) {
    fake.SetPassword(fake.GetOptions().password);
    ASSERT_EQ(S_OK, manager->SetLoginPace({First, 2 * First}));
    ProxyDownloadSettings settings = EveryCycle();
    settings.AutoDownload = 1;
    ASSERT_EQ(S_OK, Start(settings));
    const int32_t first = ShotNumbers().front();
    ASSERT_TRUE(events.Heard(std::to_string(first) + " Downloaded"));

    fake.SetPassword("changed");
    ASSERT_TRUE(events.Heard("error 0xA1010108"));
    // The reads of the cycle that met the refusal have ended by its next login.
    const size_t logins = LoginRequests();
    ASSERT_TRUE(Eventually([&] { return LoginRequests() > logins; }));
    const size_t reads = FeedReads();
    ASSERT_TRUE(Eventually([&] { return LoginRequests() >= logins + 6; }));
    EXPECT_EQ(reads, FeedReads()) << "nothing read while the account is refused";
    int32_t published = 0;
    fake.ChangeData([&](FakeCloudData& data) {
        FakeShot& shot = data.AddShot(data.shots.back().uploaded.Plus(60));
        shot.published = shot.uploaded.Plus(120);
        published = shot.number;
    });

    fake.SetPassword(fake.GetOptions().password);
    ASSERT_TRUE(events.Heard(std::to_string(published) + " Downloaded"));
    EXPECT_EQ((Lines{"error 0xA1010108"}), events.LinesOf("error ")) << "told once, then quiet";
    EXPECT_TRUE(log.Logged("lets the account in again"));
}

// Refused while clips download, the shot-list thread idle (its next update
// far off): a refusal that a clip meets is the manager's as one the reads
// meet would be, and the login is asked again at its pace, not at the next
// update; once the password is back, every shot asked for comes.
TEST_F(AccountRefusalTest, ARefusalMetByAClipBringsTheLoginWithoutWaitingForTheNextUpdate) {
    fake.SetPassword(fake.GetOptions().password);
    ASSERT_EQ(S_OK, manager->SetLoginPace({First, 2 * First}));
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 600;
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::Real));
    for (const int32_t number : ShotNumbers()) ASSERT_TRUE(AwaitRegistered(number)) << number;

    fake.SetPassword("changed");
    const size_t logins = LoginRequests();
    for (const int32_t number : ShotNumbers()) ASSERT_EQ(S_OK, manager->RequestShotDownload(number, false, false));
    ASSERT_TRUE(events.Heard("error 0xA1010108"));
    ASSERT_TRUE(Eventually([&] { return LoginRequests() >= logins + 4; })) << "two logins, each a challenge and an answer";

    fake.SetPassword(fake.GetOptions().password);
    for (const int32_t number : ShotNumbers()) {
        EXPECT_TRUE(events.Heard(std::to_string(number) + " Downloaded flag-off")) << number;
    }
    EXPECT_EQ((Lines{"error 0xA1010108"}), events.LinesOf("error "));
}

// The controller's reads met an outage of the feed before the manager
// started, and the manager's first login is refused: both troubles are new
// at its first look at the record they share, and both are told, once.
TEST_F(AccountRefusalTest, AnOutageAndARefusalNewAtOneLookAreBothTold) {
    fake.SetPassword(fake.GetOptions().password);
    FakeFault unavailable;
    unavailable.status = 503;
    fake.SetFault(FakeFaultPlace(FakeRoute::ShotFeed), unavailable);
    for (int32_t page = 1; page <= 3; ++page) {
        ComPtr<Corvane::SDK::IDataElementList> list;
        EXPECT_TRUE(FAILED(webService->GetShotList(page, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr,
                                                   nullptr, list.Put(), nullptr)));
    }
    fake.SetPassword("changed");
    ASSERT_EQ(S_OK, manager->SetLoginPace({First, 2 * First}));
    ASSERT_EQ(S_OK, Start(EveryCycle()));
    ASSERT_TRUE(events.Heard("error 0xA1010108"));
    ASSERT_TRUE(events.Heard("error 0xA1010120"));
    const size_t logins = LoginRequests();
    ASSERT_TRUE(Eventually([&] { return LoginRequests() >= logins + 4; }));
    Lines told = events.LinesOf("error ");
    std::sort(told.begin(), told.end());
    EXPECT_EQ((Lines{"error 0xA1010108", "error 0xA1010120"}), told);
}

// The account is refused to the registration of shots, on a feed of four
// pages, the account let in at start.
class RefusedRegistrationTest : public AccountRefusalTest {
protected:
    RefusedRegistrationTest() : AccountRefusalTest(40) { fake.SetPassword(fake.GetOptions().password); }
};

// The account is refused to the registration of a shot asked for, which
// runs between two batches of entries of a long first update: no read of
// the feed follows (auto download's, due once a cycle, either) before a
// login. The last page, the shot's, answers 401; the shots' clip lists answer a
// little slowly, so that a batch of entries takes longer than a cycle; auto
// download's range holds no shot, so that its reads end at page 1.
TEST_F(RefusedRegistrationTest, NoReadOfTheFeedFollowsBeforeALogin) {
    FakeFault slow;
    slow.delay = std::chrono::milliseconds(60);
    fake.SetFault(FakeFaultPlace(FakeRoute::ClipFeed), slow);
    FakeFault refused;
    refused.status = 401;
    fake.SetFault(FakeFaultPlace(FakeRoute::ShotFeed, 8), refused);
    ProxyDownloadSettings settings = EveryCycle();
    settings.AutoDownload = 1;
    settings.StartDate = {2099, 1, 1, 0, 0, 0, 0};
    ASSERT_EQ(S_OK, Start(settings));
    // The oldest shot, on page 8, asked for while the update reads page 1.
    const std::vector<int32_t> numbers = ShotNumbers();
    ASSERT_EQ(S_OK, manager->RequestShotDownload(*std::min_element(numbers.begin(), numbers.end()), false, false));
    ASSERT_TRUE(events.Heard("error 0xA1010108"));
    const size_t logins = LoginRequests();
    ASSERT_TRUE(Eventually([&] { return LoginRequests() > logins; }));

    // After the first refused read, the next read of the feed comes after a
    // login (or is the same read sent again as the client's one more try).
    const std::vector<RecordedRequest> requests = fake.Requests();
    const std::vector<corvane::test::RecordedAnswer> answers = fake.Server().Answers();
    const auto isRead = [&](size_t i) { return requests[i].path == "/rest/shots/atom"; };
    size_t first = 0;
    while (first < requests.size() && !(isRead(first) && answers[first].status == 401)) ++first;
    ASSERT_LT(first, requests.size()) << "a read was refused";
    for (size_t next = first + 1; next < requests.size() && requests[next].path != "/rest/services"; ++next) {
        if (isRead(next) && requests[next].target != requests[first].target) {
            ADD_FAILURE() << requests[next].target << " read after " << requests[first].target
                          << " was refused, before a login";
        }
    }
}

// Auto download's first read waits for page 2 as the password changes; the
// controller's own call (it shares the web service, as in the program)
// meets the refusal first, and it is told. Then the registration of page 2's
// first shot meets it too. A refusal noted already is not noted again: the
// login's streak counts the logins refused, not also the read (each note
// would push the next login further off), and the refusal is told once and
// logged once.
TEST_F(RefusedRegistrationTest, AReadThatMeetsARefusalNotedAlreadyDoesNotCountInTheLoginsStreak) {
    // Answered seconds late: the controller meets the refusal, and it is told, while the read waits for it.
    FakeFault late;
    late.delay = std::chrono::seconds(15);
    fake.SetFault(FakeFaultPlace(FakeRoute::ShotFeed, 2), late);
    ASSERT_EQ(S_OK, manager->SetLoginPace({First, 2 * First}));
    ProxyDownloadSettings settings = EveryCycle();
    settings.AutoDownload = 1;
    ASSERT_EQ(S_OK, Start(settings));
    // The read's ask of page 2, let in with the account and held back (a
    // client new to the service is first challenged for it, answered at
    // once; the password changed before the server checked it would have
    // it refused at once too).
    const auto pageTwo = [&]() -> std::optional<size_t> {
        const std::vector<RecordedRequest> requests = fake.Requests();
        const std::vector<corvane::test::RecordedAnswer> answers = fake.Server().Answers();
        for (size_t i = 0; i < std::min(requests.size(), answers.size()); ++i) {
            const auto query = HttpTestServer::QueryItems(requests[i].target);
            if (requests[i].path == "/rest/shots/atom" && answers[i].held &&
                std::find(query.begin(), query.end(), std::make_pair(std::string("page"), std::string("2"))) !=
                    query.end()) {
                return i;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(Eventually([&] { return pageTwo().has_value(); }));
    const size_t errorsBefore = log.MessagesFrom(quenna::logging::LogLevelError).size();

    fake.SetPassword("changed");
    ComPtr<Corvane::SDK::IDataElementList> list;
    EXPECT_TRUE(Corvane::SDK::IsAccountRefusal(webService->GetShotList(
        1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, list.Put(), nullptr)));
    ASSERT_TRUE(events.Heard("error 0xA1010108"));
    ASSERT_FALSE(fake.Server().Answers().at(*pageTwo()).finished) << "page 2 answered before the refusal was told";
    // The read has met the refusal by the first login, which comes after it on the same thread.
    ASSERT_TRUE(Eventually([&] { return RefusedLogins() >= 2; }));
    fake.SetPassword(fake.GetOptions().password);
    ASSERT_TRUE(log.Logged("lets the account in again"));

    const std::string loggedIn = "Logged in to Veltro server after ";
    std::string failedAttempts = "no line";
    for (const std::string& message : log.Messages()) {
        if (message.rfind(loggedIn, 0) == 0) failedAttempts = message.substr(loggedIn.size());
    }
    EXPECT_EQ(std::to_string(RefusedLogins()) + " failed attempts.", failedAttempts);
    EXPECT_EQ((Lines{"error 0xA1010108"}), events.LinesOf("error "));
    EXPECT_EQ(errorsBefore + 1, log.MessagesFrom(quenna::logging::LogLevelError).size());
}

// The upload times of downloaded shots whose look-up on the service fails.
// A shot of several clips looks its time up on the shot feed by its global
// shot id, a shot of one clip on its clip's file list; either is made to
// answer 503 while the rest of the service answers.
class UploadDateTest : public DownloadTest {
protected:
    using FakeFault = corvane::test::FakeFault;
    using FakeFaultPlace = corvane::test::FakeFaultPlace;
    using FakeRoute = corvane::test::FakeRoute;

    UploadDateTest() : DownloadTest(16) {}

    // The first `count` shots of several clips, in the order the
    // repository numbers them (registered before this is asked).
    std::vector<FakeShot> ShotsOfSeveralClips(size_t count) const {
        std::vector<FakeShot> shots;
        for (const FakeShot& shot : fake.Data().shots) {
            if (shot.clips.size() >= 2) shots.push_back(shot);
        }
        EXPECT_GE(shots.size(), count) << "the fake has too few shots of several clips";
        std::sort(shots.begin(), shots.end(), [this](const FakeShot& a, const FakeShot& b) {
            return Shot(a.number)->GetId() < Shot(b.number)->GetId();
        });
        shots.resize(std::min(count, shots.size()));
        return shots;
    }
    FakeShot ShotOfOneClip() const {
        for (const FakeShot& shot : fake.Data().shots) {
            if (shot.clips.size() == 1) return shot;
        }
        ADD_FAILURE() << "the fake has no shot of one clip";
        return {};
    }
    bool AwaitAllRegistered() {
        for (const int32_t number : ShotNumbers()) {
            if (!AwaitRegistered(number)) return false;
        }
        return true;
    }

    static FakeFaultPlace LookUpPlace(const FakeShot& shot) {
        return shot.clips.size() == 1 ? FakeFaultPlace(FakeRoute::FileFeed, 0, std::to_string(shot.clips[0].number))
                                      : FakeFaultPlace(FakeRoute::ShotFeed, 0, shot.globalShotId);
    }
    void FailLookUp(const FakeShot& shot) {
        FakeFault unavailable;
        unavailable.status = 503;
        fake.SetFault(LookUpPlace(shot), unavailable);
    }
    void AnswerLookUp(const FakeShot& shot) { fake.ClearFault(LookUpPlace(shot)); }
    // The look-ups of the shot that reached the fake with the account.
    size_t LookUps(const FakeShot& shot) const {
        const std::vector<corvane::test::RecordedRequest> requests = fake.Requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                                 [&](const auto& request) { return LooksUp(request, shot); }));
    }
    // Whether the request is a look-up of the shot's upload time, with the account.
    static bool LooksUp(const corvane::test::RecordedRequest& request, const FakeShot& shot) {
        if (request.Header("Authorization").empty()) return false;
        if (shot.clips.size() == 1) {
            return request.path == "/rest/clips/" + std::to_string(shot.clips[0].number) + "/atom";
        }
        const auto query = corvane::test::HttpTestServer::QueryItems(request.target);
        const std::pair<std::string, std::string> byId{"global_shot_id", shot.globalShotId};
        return request.path == "/rest/shots/atom" && std::find(query.begin(), query.end(), byId) != query.end();
    }
    // The time the service gives for the shot, as a download record holds it.
    static std::string ServiceDate(const FakeShot& shot) {
        corvane::test::FakeTime time = shot.EntryUpdated();
        if (shot.clips.size() == 1) {
            for (const corvane::test::FakeFile& file : shot.clips[0].files) {
                if (file.kind == "CLIP") time = file.updated;
            }
        }
        std::string text = time.AtomText();  // "2024-05-01T10:20:30+09:00"
        text[10] = ' ';
        return text;
    }
    // The date of the shot's download record; "<no record>" without one.
    std::string StoredDate(const FakeShot& shot) const {
        ComPtr<IProxyDownloadShotData> download;
        const ComPtr<IProxyShotData> stored = Shot(shot.number);
        if (!stored || store.Repository()->GetDownloadShotByShotId(stored->GetId(), download.Put()) != S_OK) {
            return "<no record>";
        }
        return download->GetUploadDate();
    }
    bool HasDates(const std::vector<FakeShot>& shots) const {
        return std::all_of(shots.begin(), shots.end(),
                           [this](const FakeShot& shot) { return StoredDate(shot) == ServiceDate(shot); });
    }
    // Whether the record's time is still to be looked up.
    bool IsUnknown(const FakeShot& shot) const {
        ComPtr<Corvane::Model::Repository::IRepositoryDataList> list;
        EXPECT_EQ(S_OK, store.Repository()->GetDownloadShotsWithUnknownUploadDate(list.Put()));
        const int64_t shotId = Shot(shot.number)->GetId();
        for (int32_t i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<IProxyDownloadShotData> record;
            if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetAt(i), record.Put())) && record->GetShotID() == shotId) {
                return true;
            }
        }
        return false;
    }
    // Asks for the shots and waits until each is downloaded, which no look-up holds up.
    void Download(const std::vector<FakeShot>& shots) {
        for (const FakeShot& shot : shots) ASSERT_EQ(S_OK, manager->RequestShotDownload(shot.number, false, false));
        for (const FakeShot& shot : shots) {
            ASSERT_TRUE(events.Heard(std::to_string(shot.number) + " Downloaded flag-off"));
            EXPECT_EQ(ShotStatus::Downloaded, Shot(shot.number)->GetStatus());
            const auto due = store.ShotsWithDueStep(Corvane::Model::Repository::EndedStep::Download);
            EXPECT_NE(due.end(), std::find(due.begin(), due.end(), Shot(shot.number)->GetId())) << "handed on";
        }
    }
};

// Downloaded while their look-ups fail, the shots are downloaded and handed
// on as ever, their records without a date. Once a look-up is answered, its
// record gets the time the service gives, and the listener hears of it; one
// answered without the shot leaves it without a date and is not asked again,
// while another one is still asked until it is answered. Nor is one refused
// for good.
TEST_F(UploadDateTest, AnUploadTimeWhoseLookUpFailedIsFilledInOnceItIsAnswered) {
    ASSERT_EQ(S_OK, Start(Settings()));
    ASSERT_TRUE(AwaitAllRegistered());
    const std::vector<FakeShot> several = ShotsOfSeveralClips(3);
    // The later one is answered last: were the unlisted one still asked, it would be asked before it.
    const FakeShot& unlisted = several[0];
    const FakeShot& late = several[1];
    const FakeShot& refused = several[2];
    const FakeShot single = ShotOfOneClip();
    for (const FakeShot* shot : {&unlisted, &late, &single}) FailLookUp(*shot);
    FakeFault notFound;
    notFound.status = 404;
    fake.SetFault(LookUpPlace(refused), notFound);
    Download({unlisted, late, single, refused});
    for (const FakeShot* shot : {&unlisted, &late, &single, &refused}) {
        EXPECT_EQ("", StoredDate(*shot)) << shot->number;
    }

    fake.ChangeData([&](FakeCloudData& data) { data.FindShot(unlisted.number)->globalShotId += "-gone"; });
    AnswerLookUp(unlisted);
    AnswerLookUp(single);
    ASSERT_TRUE(Eventually([&] { return HasDates({single}); })) << StoredDate(single);
    ASSERT_TRUE(Eventually([&] { return !IsUnknown(unlisted); })) << "its look-up was answered";
    const size_t answered = LookUps(unlisted);
    ASSERT_TRUE(Eventually([&] { return !IsUnknown(refused) && LookUps(refused) > 0; }));
    const size_t refusals = LookUps(refused);  // the client may send an answer that closed its connection twice
    EXPECT_EQ("", StoredDate(late)) << "still failing";

    AnswerLookUp(late);
    ASSERT_TRUE(Eventually([&] { return HasDates({late}); })) << StoredDate(late);
    EXPECT_EQ("", StoredDate(unlisted));
    EXPECT_EQ(answered, LookUps(unlisted)) << "not asked again";
    for (const FakeShot* shot : {&late, &single}) {
        EXPECT_TRUE(events.Heard("upload date " + std::to_string(shot->number)));
    }
    EXPECT_TRUE(events.LinesOf("upload date " + std::to_string(unlisted.number)).empty());
    EXPECT_EQ(refusals, LookUps(refused)) << "refused: not asked again";
    EXPECT_EQ("", StoredDate(refused));
}

// A record left without its time by a run is looked up again by the next
// one, from what is stored, for as long as the look-up fails.
TEST_F(UploadDateTest, AnUploadTimeNotKnownAtAStopIsLookedUpByTheNextRunUntilItIsAnswered) {
    ASSERT_EQ(S_OK, Start(Settings()));
    ASSERT_TRUE(AwaitAllRegistered());
    const std::vector<FakeShot> shots = ShotsOfSeveralClips(2);
    for (const FakeShot& shot : shots) FailLookUp(shot);
    Download(shots);
    ASSERT_EQ(S_OK, manager->Stop(-1));
    std::vector<size_t> before;
    for (const FakeShot& shot : shots) before.push_back(LookUps(shot));

    ASSERT_EQ(S_OK, Start(Settings()));
    ASSERT_TRUE(Eventually([&] {
        for (size_t i = 0; i < shots.size(); ++i) {
            if (LookUps(shots[i]) <= before[i]) return false;
        }
        return true;
    })) << "asked again by the new run";
    for (const FakeShot& shot : shots) EXPECT_EQ("", StoredDate(shot)) << shot.number;

    for (const FakeShot& shot : shots) AnswerLookUp(shot);
    ASSERT_TRUE(Eventually([&] { return HasDates(shots); }));
    for (const FakeShot& shot : shots) EXPECT_TRUE(events.Heard("upload date " + std::to_string(shot.number)));
}

// Look-ups that fail as a whole are logged when they begin failing and when
// they are answered, not once a shot, by the manager and by the HTTP client:
// the look-ups of three shots tell that they fail, those of the others wait
// until one is answered.
TEST_F(UploadDateTest, LookUpsThatFailAsAWholeAreLoggedWhenTheyBeginAndWhenTheyEndNotOnceAShot) {
    ASSERT_EQ(S_OK, client->SetLogManager(log.Manager()));
    ASSERT_EQ(S_OK, Start(Settings()));
    ASSERT_TRUE(AwaitAllRegistered());
    const std::vector<FakeShot> shots = ShotsOfSeveralClips(6);
    for (const FakeShot& shot : shots) FailLookUp(shot);
    Download(shots);
    const auto failed = [&] {
        int met = 0;
        for (const FakeShot& shot : shots) met += fake.FaultMet(LookUpPlace(shot));
        return met;
    };
    ASSERT_TRUE(Eventually([&] { return failed() >= 6; })) << "asked again while they fail";
    const auto asked = std::count_if(shots.begin(), shots.end(),
                                     [&](const FakeShot& shot) { return fake.FaultMet(LookUpPlace(shot)) > 0; });
    EXPECT_LE(asked, 3) << "the others wait";

    for (const FakeShot& shot : shots) AnswerLookUp(shot);
    ASSERT_TRUE(Eventually([&] { return HasDates(shots); }));
    const Lines messages = log.Messages();
    const auto count = [&](const std::string& part) {
        return std::count_if(messages.begin(), messages.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_EQ(1, count("Failed to look up the upload time of shot"));
    EXPECT_EQ(1, count("looked up on Veltro server again after"));
    EXPECT_LE(count("HTTP request failed"), 3) << "one for each look-up that failed";
    EXPECT_EQ(0, count("Failed to get shot list.")) << "no line for each shot";
}

// The look-ups of the first three shots downloaded keep failing, and nothing
// else looks a shot up meanwhile (every shot is published: none is watched):
// to the record of answers, the look-ups fail as a whole. The shots
// downloaded after that must still get their times, which those three,
// never answered, cannot bring.
TEST_F(UploadDateTest, LookUpsThatFailOnTheirOwnAloneAskedDoNotHoldTheOthers) {
    fake.ChangeData([](FakeCloudData& data) {
        for (FakeShot& shot : data.shots) shot.published = shot.uploaded.Plus(120);
    });
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 2;  // the look-ups' longest delay, and how often one not failing yet may ask
    ASSERT_EQ(S_OK, Start(settings));
    ASSERT_TRUE(AwaitAllRegistered());
    const std::vector<FakeShot> shots = ShotsOfSeveralClips(5);
    const std::vector<FakeShot> failing(shots.begin(), shots.begin() + 3);
    const std::vector<FakeShot> after(shots.begin() + 3, shots.end());
    for (const FakeShot& shot : failing) FailLookUp(shot);
    Download(failing);
    ASSERT_TRUE(Eventually([&] {
        return quenna::net::ReadRouteAnswers(webService.Get(), Corvane::SDK::Route::ShotLookUp).outageSince != 0;
    }));

    Download(after);
    EXPECT_TRUE(Eventually([&] { return HasDates(after); }))
        << StoredDate(after[0]) << ", " << StoredDate(after[1]);
    for (const FakeShot& shot : failing) EXPECT_EQ("", StoredDate(shot)) << shot.number;
}

// The look-ups of three shots fail and make their route fail as a whole to
// the record; the other shots' look-ups get no answer (the client gives up
// on each after its limit). A look-up not failing yet scouts once an update
// period, counted from the end of the last scout's ask, which waited out the
// limit: the scouts' asks begin a limit and a period apart, not one after
// another as each gives up. The failing ones probe meanwhile, one a fill:
// answered or not, they do not keep the scouts out.
struct NoAnswerScoutCase {
    const char* name;
    int probesStatus;  // 0: the probes get no answer either
};

void PrintTo(const NoAnswerScoutCase& c, std::ostream* out) { *out << c.name; }

class NoAnswerScoutTest : public UploadDateTest, public ::testing::WithParamInterface<NoAnswerScoutCase> {};

TEST_P(NoAnswerScoutTest, ScoutsBeginAPeriodAfterTheLastOneEnded) {
    fake.ChangeData([](FakeCloudData& data) {
        for (FakeShot& shot : data.shots) shot.published = shot.uploaded.Plus(120);
    });
    constexpr std::chrono::seconds limit{1};
    client->SetDefaultLimits(limit, std::chrono::seconds(60));
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 2;
    const std::chrono::seconds period{settings.UpdatePeriod};
    ASSERT_EQ(S_OK, Start(settings));
    ASSERT_TRUE(AwaitAllRegistered());
    const std::vector<FakeShot> shots = ShotsOfSeveralClips(7);
    const std::vector<FakeShot> failing(shots.begin(), shots.begin() + 3);
    const std::vector<FakeShot> after(shots.begin() + 3, shots.end());
    FakeFault silent;
    silent.delay = 4 * limit;
    const FakeFault probes = GetParam().probesStatus != 0 ? FakeFault{GetParam().probesStatus} : silent;
    for (const FakeShot& shot : failing) fake.SetFault(LookUpPlace(shot), probes);
    for (const FakeShot& shot : after) fake.SetFault(LookUpPlace(shot), silent);
    const size_t from = fake.Requests().size();  // the registrations looked them up already
    Download(failing);
    ASSERT_TRUE(Eventually([&] {
        return quenna::net::ReadRouteAnswers(webService.Get(), Corvane::SDK::Route::ShotLookUp).outageSince != 0;
    }));

    // When each of the shots after them was first looked up.
    const auto firstAsks = [&] {
        const std::vector<corvane::test::RecordedRequest> requests = fake.Requests();
        const std::vector<corvane::test::RecordedAnswer> answers = fake.Server().Answers();
        std::vector<std::chrono::steady_clock::time_point> first;
        for (const FakeShot& shot : after) {
            for (size_t i = from; i < std::min(requests.size(), answers.size()); ++i) {
                if (LooksUp(requests[i], shot)) {
                    first.push_back(answers[i].received);
                    break;
                }
            }
        }
        std::sort(first.begin(), first.end());
        return first;
    };
    Download(after);
    ASSERT_TRUE(Eventually([&] { return firstAsks().size() == after.size(); }))
        << firstAsks().size() << " of " << after.size() << " shots after them looked up";
    const std::vector<std::chrono::steady_clock::time_point> first = firstAsks();
    for (size_t i = 1; i < first.size(); ++i) {
        EXPECT_GE(first[i] - first[i - 1], limit + period - std::chrono::milliseconds(300))
            << "scout " << i + 1 << " began "
            << std::chrono::duration_cast<std::chrono::milliseconds>(first[i] - first[i - 1]).count()
            << " ms after the one before";
    }
}

INSTANTIATE_TEST_SUITE_P(ProbesAnsweredOrNot, NoAnswerScoutTest,
                         ::testing::Values(NoAnswerScoutCase{"ProbesAnswer503", 503},
                                           NoAnswerScoutCase{"ProbesGetNoAnswer", 0}),
                         [](const ::testing::TestParamInfo<NoAnswerScoutCase>& info) { return info.param.name; });

// The look-ups of the registrations put their route out before any shot is
// downloaded: the dates' look-ups have none of their own failing to probe
// for the route's end, and nothing else asks it again. One of them probes,
// and the dates are filled in once the service answers.
TEST_F(UploadDateTest, DatesWaitingOnALookUpRouteThatOthersPutOutAreFilledInOnceItAnswers) {
    std::vector<FakeShot> several;
    FakeFault unavailable;
    unavailable.status = 503;
    for (const FakeShot& shot : fake.Data().shots) {
        fake.SetFault(FakeFaultPlace(FakeRoute::ShotFeed, 0, shot.globalShotId), unavailable);
        if (shot.clips.size() >= 2 && several.size() < 2) several.push_back(shot);
    }
    ASSERT_EQ(2u, several.size());
    ASSERT_EQ(S_OK, Start(Settings()));
    ASSERT_TRUE(AwaitAllRegistered());
    Download(several);
    for (const FakeShot& shot : fake.Data().shots) {
        fake.ClearFault(FakeFaultPlace(FakeRoute::ShotFeed, 0, shot.globalShotId));
    }
    ASSERT_TRUE(Eventually([&] { return HasDates(several); })) << StoredDate(several[0]);
}

TEST_F(DownloadTest, SettingsAreCheckedAndTakenOnlyWhileStopped) {
    struct SettingsCase {
        const char* name;
        std::function<void(ProxyDownloadSettings&)> change;
        HRESULT result;
    };
    const SettingsCase cases[] = {
        {"no server", [](ProxyDownloadSettings& s) { s.ServerUrl.clear(); }, CORVANE_E_LOGIN_FAILED},
        {"no download directory", [](ProxyDownloadSettings& s) { s.DownloadDirectory.clear(); },
         CORVANE_E_INVALID_SETTINGS},
        {"no file name rule", [](ProxyDownloadSettings& s) { s.FileNameRule = 0; }, CORVANE_E_INVALID_SETTINGS},
        {"a directory below a file", [this](ProxyDownloadSettings& s) { s.DownloadDirectory = root.File("file/x"); },
         CORVANE_E_INVALID_SETTINGS},
        {"all there", [](ProxyDownloadSettings&) {}, S_OK},
    };
    corvane::test::WriteFile(root.File("file"), "");
    for (const SettingsCase& c : cases) {
        ProxyDownloadSettings settings = Settings();
        c.change(settings);
        EXPECT_EQ(c.result, manager->SetSettings(settings)) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(downloads));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager->Start()) << "no repository";
    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::None));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager->SetSettings(Settings()));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager->SetEventListener(nullptr));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager->SetRepository(nullptr));
}

// The shot's entry as the first page of the feed lists it; null when it does not.
ComPtr<Corvane::SDK::IShotEntryElement> ListedEntry(Corvane::SDK::IWebService& webService, int32_t number) {
    ComPtr<Corvane::SDK::IDataElementList> list;
    if (FAILED(webService.GetShotList(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                      list.Put(), nullptr))) {
        return {};
    }
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        ComPtr<Corvane::SDK::IShotEntryElement> candidate;
        if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetItem(i), candidate.Put())) &&
            candidate->GetTitle() == std::to_string(number)) {
            return candidate;
        }
    }
    return {};
}

// A shot's look-up by global shot id that failed waits for its delay
// whoever asks: registrations of the shot right after it do not ask again,
// and one once the delay has passed does.
TEST_F(DownloadTest, ALookUpThatFailedIsNotAskedAgainBeforeItsDelay) {
    const FakeShot shot = fake.Data().shots.front();
    const FakeFaultPlace lookUp(FakeRoute::ShotFeed, 0, shot.globalShotId);
    fake.SetFault(lookUp, FakeFault{500});
    quenna::logging::LoggerHelper logger;
    const quenna::net::RetryPace pace{std::chrono::seconds(5), std::chrono::seconds(5)};
    ServiceEntryRegistrar registrar(*store.Repository(), *webService, fake.BaseUrl() + "/", logger, pace);
    const ComPtr<Corvane::SDK::IShotEntryElement> entry = ListedEntry(*webService, shot.number);
    ASSERT_TRUE(entry);
    const auto never = [] { return false; };

    for (int registrations = 0; registrations < 3; ++registrations) registrar.Register(*entry, shot.number, never);
    EXPECT_EQ(1, fake.FaultMet(lookUp)) << "asked once before its delay";
    EXPECT_TRUE(Eventually([&] {
        registrar.Register(*entry, shot.number, never);
        return fake.FaultMet(lookUp) == 2;
    })) << "asked again once it is due";
}

TEST_F(DownloadTest, RegistrationWritesClipsOnceAndRefreshesAnIncompleteShotInPlace) {
    const std::vector<int32_t> numbers = ShotNumbers();
    const std::string name = MakeShotName(fake.BaseUrl(), std::to_string(numbers[0]));
    // Stored before the service described it: no creation date, a download under way.
    const int64_t stored = StoreShot(name, ShotStatus::Downloading, true, 0);

    quenna::logging::LoggerHelper logger;
    ServiceEntryRegistrar registrar(*store.Repository(), *webService, fake.BaseUrl() + "/", logger);
    const ComPtr<Corvane::SDK::IShotEntryElement> entry = ListedEntry(*webService, numbers[0]);
    ASSERT_TRUE(entry);
    const auto never = [] { return false; };

    EXPECT_EQ(ServiceEntryRegistrar::Step::Registered, registrar.Register(*entry, numbers[0], never).step);
    ComPtr<IProxyShotData> shot = Shot(numbers[0]);
    EXPECT_EQ(stored, shot->GetId());
    EXPECT_EQ(ShotStatus::Downloading, shot->GetStatus());
    EXPECT_STREQ("kept", shot->GetAssetPath());
    EXPECT_TRUE(shot->GetSuspendFlag());
    EXPECT_EQ(2024, shot->GetCreateDateAndTime().year) << "the description is filled in";
    EXPECT_GT(shot->GetWidth(), 0);
    const auto clips = Clips(stored);
    ASSERT_EQ(fake.Data().FindShot(numbers[0])->clips.size(), clips.size());
    for (size_t i = 0; i < clips.size(); ++i) EXPECT_EQ(static_cast<int32_t>(i), clips[i]->GetcIndex());

    // What the download wrote stays; the metadata follows the service.
    clips.front()->SetAssetPath("mine.MP4");
    ASSERT_EQ(S_OK,
              store.Repository()->UpdateClipFields(clips.front()->GetId(), clips.front().Get(), ClipColumn::AssetPath));
    ComPtr<IProxyMetadata> metadata;
    ASSERT_EQ(S_OK, store.Repository()->GetMetadataByShotId(stored, metadata.Put()));
    const std::string serial = metadata->GetDeviceSerialNumber();
    metadata->SetDeviceSerialNumber("edited");
    ASSERT_EQ(S_OK, store.Repository()->SaveMetadata(stored, metadata.Get()));

    EXPECT_EQ(ServiceEntryRegistrar::Step::Registered, registrar.Register(*entry, numbers[0], never).step);
    EXPECT_STREQ("mine.MP4", Clips(stored).front()->GetAssetPath());
    EXPECT_EQ(clips.front()->GetId(), Clips(stored).front()->GetId());
    ASSERT_EQ(S_OK, store.Repository()->GetMetadataByShotId(stored, metadata.Put()));
    EXPECT_EQ(serial, metadata->GetDeviceSerialNumber());
    ComPtr<IProxyShotData> unchanged;
    EXPECT_EQ(S_FALSE, registrar.RegisterShotEntry(*entry, name, unchanged)) << "complete now";
}

// The service's trouble met in the middle of the registration of a page (its
// shots registered one after another, each with its clip list): every call
// answering 503, every clip list answering 503 or nothing (for longer than
// the client waits, which is an update period) while the feed answers, or
// the account refused. The work in hand stops at the first shot that meets
// it, so that the log holds a few lines for the trouble, not two for each
// shot, and the window one box; once it is over every shot is registered.
struct WorkInHandCase {
    const char* name;
    enum Trouble { EveryCall, EveryClipList, EveryClipListUnanswered, Account } trouble;
    const char* box;
};

void PrintTo(const WorkInHandCase& c, std::ostream* out) { *out << c.name; }

class WorkInHandTest : public DownloadTest, public ::testing::WithParamInterface<WorkInHandCase> {
protected:
    static constexpr int Shots = 30;
    static constexpr std::chrono::seconds ClientLimit{1};

    // Pages of twenty: the trouble finds many shots of the page in hand left.
    static corvane::test::FakeCloudService::Options TwentyAPage() {
        corvane::test::FakeCloudService::Options options = FakeOptions(Shots);
        options.shotsPerPage = 20;
        return options;
    }

    WorkInHandTest() : DownloadTest(TwentyAPage()) {}

    size_t StoredShots() const {
        size_t stored = 0;
        for (const int32_t number : ShotNumbers()) stored += Shot(number) ? 1 : 0;
        return stored;
    }
    size_t ClipListRequests() const {
        size_t asked = 0;
        for (const corvane::test::RecordedRequest& request : fake.Requests()) {
            const std::string& path = request.path;
            asked += path.rfind("/rest/shots/", 0) == 0 && path != "/rest/shots/atom" ? 1 : 0;
        }
        return asked;
    }
    size_t Complaints() { return log.MessagesFrom(quenna::logging::LogLevelWarn).size(); }
    size_t LoginRequests() const {
        const std::vector<corvane::test::RecordedRequest> requests = fake.Requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                                 [](const auto& request) { return request.path == "/rest/services"; }));
    }

    void Begin(WorkInHandCase::Trouble trouble) {
        switch (trouble) {
            case WorkInHandCase::EveryCall:
                fake.BeginOutage(FakeFault{503}, corvane::test::FakeOutageScope::Calls);
                return;
            case WorkInHandCase::EveryClipList:
                fake.SetFault(FakeFaultPlace(FakeRoute::ClipFeed), FakeFault{503});
                return;
            case WorkInHandCase::EveryClipListUnanswered: {
                FakeFault silent;
                silent.status = 0;
                silent.delay = 4 * ClientLimit;
                fake.SetFault(FakeFaultPlace(FakeRoute::ClipFeed), silent);
                return;
            }
            case WorkInHandCase::Account:
                fake.SetPassword("changed");
                return;
        }
    }
    void End(WorkInHandCase::Trouble trouble) {
        fake.EndOutage();
        fake.ClearFaults();
        if (trouble == WorkInHandCase::Account) fake.SetPassword(fake.GetOptions().password);
    }
};

TEST_P(WorkInHandTest, StopsAtTheFirstShotThatMeetsTheServicesTrouble) {
    const WorkInHandCase& c = GetParam();
    client->SetDefaultLimits(ClientLimit, std::chrono::seconds(60));
    // The shots of the first update are registered one by one while the trouble begins.
    FakeFault paced;
    paced.delay = std::chrono::milliseconds(150);
    fake.SetFault(FakeFaultPlace(FakeRoute::ClipFeed), paced);
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 1;
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::None));
    ASSERT_TRUE(Eventually([&] { return StoredShots() >= 3; }));
    const size_t complaintsBefore = Complaints();
    const size_t askedBefore = ClipListRequests();
    const auto begun = std::chrono::steady_clock::now();
    Begin(c.trouble);
    ASSERT_LT(StoredShots(), static_cast<size_t>(Shots)) << "the trouble came in the middle of the registration";

    ASSERT_TRUE(events.Heard(c.box));
    // Cycles of the update meet it: enough for a cost that grows from one
    // period to the next to show. A cycle whose clip lists get no answer
    // takes seconds.
    const size_t reads = ShotFeedQueries().size();
    const size_t logins = LoginRequests();
    ASSERT_TRUE(Eventually(
        [&] {
            return c.trouble == WorkInHandCase::Account ? LoginRequests() >= logins + 4
                                                         : ShotFeedQueries().size() >= reads + 12;
        },
        std::chrono::minutes(4)));
    EXPECT_LE(Complaints() - complaintsBefore, 6u) << "a few lines for the trouble, not two a shot";
    // Three shots that fail afresh tell the record that the clip lists fail
    // as a whole; after that a cycle asks for one, and a shot whose clip
    // list has not failed yet scouts once an update period.
    EXPECT_LE(ClipListRequests() - askedBefore,
              3u + 2u * (ShotFeedQueries().size() - reads + 1) + ScoutsSince(begun, settings.UpdatePeriod));

    End(c.trouble);
    for (const int32_t number : ShotNumbers()) EXPECT_TRUE(AwaitRegistered(number)) << number;
    EXPECT_EQ((Lines{c.box}), events.LinesOf("error ")) << "one box";
}

INSTANTIATE_TEST_SUITE_P(Troubles, WorkInHandTest,
                         ::testing::Values(WorkInHandCase{"EveryCall", WorkInHandCase::EveryCall, "error 0xA1010120"},
                                           WorkInHandCase{"EveryClipList", WorkInHandCase::EveryClipList,
                                                          "error 0xA1010120"},
                                           WorkInHandCase{"EveryClipListUnanswered",
                                                          WorkInHandCase::EveryClipListUnanswered, "error 0xA1010120"},
                                           WorkInHandCase{"Account", WorkInHandCase::Account, "error 0xA1010108"}),
                         [](const ::testing::TestParamInfo<WorkInHandCase>& info) { return info.param.name; });

// Thirty shots: a trouble that comes in the middle of their registration
// finds many of them left.
class RouteOutageTest : public DownloadTest {
protected:
    RouteOutageTest() : DownloadTest(FakeOptions(30)) {}
};

// Every clip list failing for ever (500) while the feed answers and new
// shots wait to be registered, their clip lists waiting longer than an
// update period: the update goes on reading the feed cycle after cycle (a
// registration that waits for its clip list stops the work in hand, not
// the shot-list thread), and the feed is not logged as failing, since it
// answers.
TEST_F(RouteOutageTest, ClipListsFailingForEverHoldNeitherTheUpdateNorItsLog) {
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 2;
    settings.AutoDownload = 0;  // every read of the first page is the update's
    fake.SetFault(FakeFaultPlace(FakeRoute::ClipFeed), FakeFault{500});
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::None));
    const auto updateReads = [&] {
        const auto queries = ShotFeedQueries();
        return std::count_if(queries.begin(), queries.end(), [](const auto& query) {
            return std::find(query.begin(), query.end(), std::make_pair(std::string("page"), std::string("1"))) !=
                   query.end();
        });
    };
    const auto readsBefore = updateReads();
    ASSERT_TRUE(Eventually([&] { return updateReads() >= readsBefore + 12; }, std::chrono::seconds(120)))
        << "the feed is read on";
    const Lines messages = log.Messages();
    EXPECT_EQ(0, std::count_if(messages.begin(), messages.end(), [](const std::string& line) {
                  return line.find("Shot list update stopped") != std::string::npos ||
                         line.find("Failed to get shot list from") != std::string::npos;
              }));
}

// Every look-up by global shot id failing (a failed answer of each shot's
// own, or no answer at all) while the rest answers, in the middle of a
// registration: the registration goes on (a shot's published state waits
// for its next look), the look-ups that failed probe for the outage's end
// and the rest are not asked (each would wait out the client's limit), the
// outage takes a few lines, not two for each shot, and once the look-ups
// answer again every shot is published.
struct LookUpOutageCase {
    const char* name;
    bool answers;  // a 500; else no answer within the client's limit
};

void PrintTo(const LookUpOutageCase& c, std::ostream* out) { *out << c.name; }

class LookUpOutageTest : public RouteOutageTest, public ::testing::WithParamInterface<LookUpOutageCase> {
protected:
    std::vector<std::string> LookUpsOf(const std::set<std::string>& globalShotIds) const {
        std::vector<std::string> asked;
        for (const RecordedRequest& request : fake.Requests()) {
            if (request.path != "/rest/shots/atom") continue;
            for (const auto& [key, value] : HttpTestServer::QueryItems(request.target)) {
                if (key == "global_shot_id" && globalShotIds.count(value) != 0) asked.push_back(value);
            }
        }
        return asked;
    }
    // Reads of a page of the feed, not look-ups.
    size_t PageReads() const {
        const auto queries = ShotFeedQueries();
        return std::count_if(queries.begin(), queries.end(), [](const auto& query) {
            return std::none_of(query.begin(), query.end(),
                                [](const auto& item) { return item.first == "global_shot_id"; });
        });
    }
};

TEST_P(LookUpOutageTest, ARegistrationGoesOnWithAFewProbesAndFewLines) {
    const std::chrono::seconds clientLimit(1);
    client->SetDefaultLimits(clientLimit, std::chrono::seconds(60));
    // The shots are registered one by one while the look-ups begin failing.
    FakeFault paced;
    paced.delay = std::chrono::milliseconds(150);
    fake.SetFault(FakeFaultPlace(FakeRoute::ClipFeed), paced);
    ASSERT_EQ(S_OK, Start(Settings(), ClipTasks::None));
    ASSERT_TRUE(Eventually([&] {
        const std::vector<int32_t> numbers = ShotNumbers();
        return std::count_if(numbers.begin(), numbers.end(),
                             [&](int32_t number) { return Shot(number) != nullptr; }) >= 3;
    }));
    const size_t complaintsBefore = log.MessagesFrom(quenna::logging::LogLevelWarn).size();
    FakeFault lookUpFault{500};
    if (!GetParam().answers) {
        lookUpFault.status = 0;
        lookUpFault.delay = 4 * clientLimit;
    }
    std::set<std::string> failing;
    for (const FakeShot& shot : fake.Data().shots) {
        if (Shot(shot.number)) continue;
        failing.insert(shot.globalShotId);
        fake.SetFault(FakeFaultPlace(FakeRoute::ShotLookUp, 0, shot.globalShotId), lookUpFault);
    }
    ASSERT_GE(failing.size(), 10u) << "the look-ups failed in the middle of the registration";
    const size_t readsBefore = PageReads();

    for (const int32_t number : ShotNumbers()) EXPECT_TRUE(AwaitRegistered(number)) << number;
    // Three that fail afresh put the route out; then a look of the update probes with one or two.
    const std::vector<std::string> asked = LookUpsOf(failing);
    EXPECT_LE(asked.size(), 3u + 2u * (PageReads() - readsBefore + 1))
        << "every shot registered during the outage asked its own look-up";
    EXPECT_LE(log.MessagesFrom(quenna::logging::LogLevelWarn).size() - complaintsBefore, 6u);

    for (const std::string& globalShotId : failing) {
        fake.ClearFault(FakeFaultPlace(FakeRoute::ShotLookUp, 0, globalShotId));
    }
    for (const FakeShot& shot : fake.Data().shots) {
        if (!shot.published) continue;
        EXPECT_TRUE(Eventually([&] { return Shot(shot.number) && Shot(shot.number)->GetPublished(); },
                               std::chrono::minutes(2)))
            << shot.number << " published once its look-up answers";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, LookUpOutageTest,
                         ::testing::Values(LookUpOutageCase{"ServerError", true}, LookUpOutageCase{"NoAnswer", false}),
                         [](const ::testing::TestParamInfo<LookUpOutageCase>& info) { return info.param.name; });

// Every clip's user-edited metadata failing (a failed answer, or no answer
// at all) while the rest answers: each shot registered asked for its own
// and, without an answer, held the registration for the client's limit. Now
// the registration goes on with a probe an update period once the record
// says the metadata fail as a whole; every shot is registered.
class MetadataOutageTest : public LookUpOutageTest {
protected:
    size_t MetadataAsks() const {
        const std::vector<RecordedRequest> requests = fake.Requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const RecordedRequest& request) {
            return !request.Header("Authorization").empty() && request.path.rfind("/rest/clips_metadata/", 0) == 0;
        }));
    }
};

TEST_P(MetadataOutageTest, ARegistrationGoesOnWithAProbeAnUpdatePeriod) {
    // Longer than the update period: a probe that waits for no answer
    // counts from its end, or every registration would be one.
    const std::chrono::seconds clientLimit(2);
    ProxyDownloadSettings settings = Settings();
    settings.UpdatePeriod = 1;
    client->SetDefaultLimits(clientLimit, std::chrono::seconds(60));
    FakeFault metadataFault{500};
    if (!GetParam().answers) {
        metadataFault.status = 0;
        metadataFault.delay = 4 * clientLimit;
    }
    fake.SetFault(FakeFaultPlace(FakeRoute::ClipMetadata), metadataFault);
    const size_t readsBefore = PageReads();
    ASSERT_EQ(S_OK, Start(settings, ClipTasks::None));

    for (const int32_t number : ShotNumbers()) EXPECT_TRUE(AwaitRegistered(number)) << number;
    // Three that fail afresh put the route out; then one probe an update.
    EXPECT_LE(MetadataAsks(), 3u + (PageReads() - readsBefore + 1))
        << "every shot registered during the outage asked for its own metadata (" << ShotNumbers().size()
        << " shots)";
}

INSTANTIATE_TEST_SUITE_P(Answers, MetadataOutageTest,
                         ::testing::Values(LookUpOutageCase{"ServerError", true}, LookUpOutageCase{"NoAnswer", false}),
                         [](const ::testing::TestParamInfo<LookUpOutageCase>& info) { return info.param.name; });

}  // namespace
