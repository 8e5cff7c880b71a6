// One page of the status monitor filled by the application controller: the
// time from the moment the controller has the service's last page in hand
// (it then tells the view the total, before the first row) to the moment the
// view holds the page's 100 rows. The controller runs as the program runs
// it (main loop, shot-list task, real repository and web service) against
// the fake cloud service on the loopback. The repository holds, with their
// metadata and downloaded clips, every shot older than the first page and a
// third of the page's, so that the rows read their state among all the rows
// a long-used program keeps.
//
//   bench_shot_list_fill [rounds] [shots] [unindexed]
//       (default 20 rounds, 120 shots; "unindexed" drops the indexes the
//       repository makes, as files were before they gained them)

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/AppController.h"
#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "model/CorvaneModel.h"
#include "sdk/CorvaneSDK.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using Clock = std::chrono::steady_clock;
using Corvane::Model::Repository::IProxyClipData;
using Corvane::Model::Repository::IProxyRepository;
using Corvane::Model::Repository::IProxyShotData;
using quenna::ComPtr;

constexpr int RowsPerPage = 100;

template <class I>
ComPtr<I> Create(HRESULT (*create)(const GUID&, const GUID&, void**), const GUID& classId) {
    ComPtr<I> object;
    if (FAILED(create(classId, I::Iid, object.PutVoid()))) {
        std::fprintf(stderr, "cannot create an object\n");
        std::exit(1);
    }
    return object;
}

// Stamps the total (the list is in hand) and the last row of each round.
class TimingView final : public corvane::test::RecordingView {
public:
    void SetTotalShotCount(int) override {
        std::lock_guard<std::mutex> lock(mutex_);
        listInHand_ = Clock::now();
        rows_ = 0;
    }
    void AddShot(const Corvane::ShotInfo&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (++rows_ == RowsPerPage) {
            filled_.push_back(Clock::now() - listInHand_);
            changed_.notify_all();
        }
    }
    // Waits for the round's rows; the time they took. The controller hands
    // its work to this (the main) thread, whose events therefore run meanwhile.
    Clock::duration WaitForRound(size_t round) {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (changed_.wait_for(lock, std::chrono::milliseconds(1), [&] { return filled_.size() > round; }))
                    return filled_[round];
            }
            QCoreApplication::processEvents();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point listInHand_;
    int rows_ = 0;
    std::vector<Clock::duration> filled_;
};

void StoreDownloadedShot(IProxyRepository& repository, const std::string& name, const std::string& downloads) {
    ComPtr<IProxyShotData> shot;
    repository.CreateDataAs(Corvane::Model::Repository::ProxyShotType, IProxyShotData::Iid, shot.PutVoid());
    shot->SetName(name.c_str());
    shot->SetStatus(Corvane::Model::Repository::ShotStatus::Downloaded);
    shot->SetAssetPath("shots");
    repository.SaveShot(shot.Get());
    ComPtr<IProxyShotData> saved;
    repository.GetShotByName(name.c_str(), saved.Put());
    for (int index = 0; index < 3; ++index) {
        const std::string clipFile = "shots/" + std::to_string(saved->GetId()) + "-" + std::to_string(index) + ".mp4";
        ComPtr<IProxyClipData> clip;
        repository.CreateDataAs(Corvane::Model::Repository::ProxyClipType, IProxyClipData::Iid, clip.PutVoid());
        clip->SetShotID(saved->GetId());
        clip->SetName((name + "/Clips/" + std::to_string(index)).c_str());
        clip->SetcIndex(index);
        clip->SetStatus(Corvane::Model::Repository::ClipStatus::Downloaded);
        clip->SetDownloadSize(1000);
        clip->SetAssetPath(clipFile.c_str());
        repository.SaveClip(clip.Get());
        corvane::test::WriteFile(downloads + "/" + clipFile, "clip");
    }
    ComPtr<Corvane::Model::Repository::IProxyMetadata> metadata;
    repository.CreateDataAs(Corvane::Model::Repository::ProxyMetadataType,
                            Corvane::Model::Repository::IProxyMetadata::Iid, metadata.PutVoid());
    metadata->SetClipName(name.c_str());
    metadata->SetMemo("stored");
    repository.SaveMetadata(saved->GetId(), metadata.Get());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const size_t rounds = argc > 1 ? static_cast<size_t>(std::max(1, std::atoi(argv[1]))) : 20;
    const int shots = argc > 2 ? std::max(RowsPerPage, std::atoi(argv[2])) : 120;
    const bool unindexed = argc > 3 && std::string(argv[3]) == "unindexed";

    corvane::test::FakeCloudService::Options options;
    options.shotsPerPage = 20;
    options.data.shotCount = shots;
    corvane::test::FakeCloudService cloud(options);
    corvane::test::TemporaryDirectory program;
    const std::string downloads = program.File("downloads");

    TimingView view;
    ComPtr<IProxyRepository> repository =
        Create<IProxyRepository>(CorvaneModel_CreateInstance, Corvane::Model::CLSID_ProxyRepository);
    const ComPtr<quenna::db::IDatabase> database =
        Create<quenna::db::IDatabase>(Quenna_CreateInstance, quenna::CLSID_QtSqliteDatabase);
    repository->SetDatabase(database.Get());
    ComPtr<Corvane::SDK::IWebService> web =
        Create<Corvane::SDK::IWebService>(CorvaneSDK_CreateInstance, Corvane::SDK::CLSID_WebService);
    web->SetHttpClient(Create<quenna::net::IHttpClient>(Quenna_CreateInstance, quenna::CLSID_QtHttpClient).Get());
    {
        Corvane::AppController controller(&view);
        controller.AddDependency(
            Create<quenna::io::IFileOperation>(Quenna_CreateInstance, quenna::CLSID_QtFileOperation).Get());
        controller.AddDependency(repository.Get());
        controller.AddDependency(web.Get());
        Corvane::ApplicationSettings settings;
        settings.downloadDirectoryPath = downloads;
        controller.SetApplicationSettings(settings);
        Corvane::StartInfo start;
        start.applicationDirectory = program.Path() + "/";
        start.tempDirectory = program.Path() + "/temp/";
        start.thumbnailDirectory = program.Path() + "/thumbnail";
        if (FAILED(controller.Start(start))) {
            std::fprintf(stderr, "the controller does not start\n");
            return 1;
        }
        // Oldest first: the first page, newest first, is the last RowsPerPage shots.
        const corvane::test::FakeCloudData data = cloud.Data();
        const size_t newestPage = data.shots.size() - RowsPerPage;
        repository->BeginTransaction();
        for (size_t i = 0; i < data.shots.size(); ++i) {
            if (i >= newestPage && (i - newestPage) % 3 != 0) continue;
            StoreDownloadedShot(*repository, cloud.BaseUrl() + "/Shots/" + std::to_string(data.shots[i].number),
                                downloads);
        }
        repository->CommitTransaction();
        if (unindexed) {
            for (const char* index : {"ClipByShotID", "MetadataByShotID", "ClipByAssetPath"}) {
                database->Execute((std::string("DROP INDEX IF EXISTS ") + index).c_str(), nullptr);
            }
        }
        Corvane::NetworkSettings account;
        account.veltroURL = cloud.BaseUrl();
        account.userID = cloud.GetOptions().user;
        account.password = cloud.GetOptions().password;
        controller.SetNetworkSettings(account);

        Corvane::ShotListRequest firstPage;
        firstPage.page = 1;
        firstPage.sortKey = 1;
        firstPage.sortOrder = 2;
        std::vector<double> milliseconds;
        for (size_t round = 0; round < rounds; ++round) {
            if (round > 0) controller.RequestShotListUpdate(firstPage);
            milliseconds.push_back(std::chrono::duration<double, std::milli>(view.WaitForRound(round)).count());
        }
        controller.Stop(UINT32_MAX);
        std::sort(milliseconds.begin(), milliseconds.end());
        std::printf("%d shots%s, rows per page %d, rounds %zu: median %.1f ms, fastest %.1f ms, slowest %.1f ms "
                    "(goal 300 ms)\n",
                    shots, unindexed ? " (unindexed)" : "", RowsPerPage, rounds, milliseconds[milliseconds.size() / 2], milliseconds.front(),
                    milliseconds.back());
    }
    return 0;
}
