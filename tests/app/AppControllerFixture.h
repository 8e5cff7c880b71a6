#pragma once

// The application controller as the container composes it, for the tests of
// the controller: a program folder of its own, the real log manager, file
// operation and proxy repository, a download manager whose state the test
// sets, a view that records, and (when a test connects it) a real web
// service talking to the fake cloud service.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/AppController.h"
#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyColumns.h"
#include "sdk/CorvaneSDK.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ThreadTestSupport.h"

namespace corvane::test {

using Corvane::AppController;
using Corvane::ApplicationSettings;
using Corvane::NetworkSettings;
using Corvane::StartInfo;
using Corvane::Model::Repository::IProxyDownloadShotData;
using Corvane::Model::Repository::IProxyRepository;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::ShotStatus;
using Corvane::Model::Repository::TranscodeStatus;
using quenna::ComPtr;

template <class I>
ComPtr<I> Create(HRESULT (*create)(const GUID&, const GUID&, void**), const GUID& classId) {
    ComPtr<I> object;
    EXPECT_EQ(S_OK, create(classId, I::Iid, object.PutVoid()));
    return object;
}

// A DownloadShot row as the services leave it.
struct DownloadRecord {
    DownloadRecord(int64_t shotID, std::string folder, ShotStatus combine = ShotStatus::None,
                   std::string fileName = {}, std::string transcodeFileNames = {}, int32_t transcodeType = 0)
        : shotID(shotID),
          folder(std::move(folder)),
          combine(combine),
          fileName(std::move(fileName)),
          transcodeFileNames(std::move(transcodeFileNames)),
          transcodeType(transcodeType) {}

    int64_t shotID;
    std::string folder;
    ShotStatus combine;
    std::string fileName;
    std::string transcodeFileNames;
    int32_t transcodeType;
    std::string name;
};

// A controller as the container composes it, over a program folder of its
// own: the real log manager, file operation and proxy repository, and a
// download manager whose state the test sets.
class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture() : ControllerFixture(true) {}

    // withStandInDownloadManager false: the test files a download manager of its own.
    explicit ControllerFixture(bool withStandInDownloadManager) {
        logManager_ = Create<quenna::logging::ILogManager>(Quenna_CreateInstance, quenna::CLSID_LogManager);
        log_ = std::make_unique<LogCollector>(logManager_.Get());
        ComPtr<quenna::db::IDatabase> database =
            Create<quenna::db::IDatabase>(Quenna_CreateInstance, quenna::CLSID_QtSqliteDatabase);
        repository_ = Create<IProxyRepository>(CorvaneModel_CreateInstance, Corvane::Model::CLSID_ProxyRepository);
        repository_->SetDatabase(database.Get());
        if (withStandInDownloadManager) downloadManager_ = quenna::MakeObject<FakeDownloadManager>();
        thumbnailManager_ = quenna::MakeObject<FakeThumbnailManager>();
        FileNewController();
    }

    // A new controller with the fixture's collaborators filed, as the
    // container composes it when the program starts.
    void FileNewController() {
        controller_ = std::make_unique<AppController>(&view_);
        std::vector<ComPtr<IUnknown>> collaborators = {
            ComPtr<IUnknown>(logManager_.Get()),
            ComPtr<IUnknown>(
                Create<quenna::logging::ICallbackLogSink>(Quenna_CreateInstance, quenna::CLSID_CallbackLogSink).Get()),
            ComPtr<IUnknown>(
                Create<quenna::io::IFileOperation>(Quenna_CreateInstance, quenna::CLSID_QtFileOperation).Get()),
            ComPtr<IUnknown>(repository_.Get()),
            ComPtr<IUnknown>(thumbnailManager_.Get()),
        };
        if (downloadManager_) collaborators.emplace_back(downloadManager_.Get());
        for (const ComPtr<IUnknown>& collaborator : collaborators) controller_->AddDependency(collaborator.Get());
    }

    StartInfo Directories() const {
        StartInfo info;
        info.applicationDirectory = program_.Path() + "/";
        info.tempDirectory = program_.Path() + "/temp/";
        info.thumbnailDirectory = program_.Path() + "/thumbnail";
        return info;
    }

    ApplicationSettings Downloads(const std::string& folder) {
        ApplicationSettings settings;
        settings.downloadDirectoryPath = folder;
        return settings;
    }

    void AddShot(const std::string& name, const char* folder) {
        ComPtr<IProxyShotData> shot;
        ASSERT_EQ(S_OK, repository_->CreateDataAs(Corvane::Model::Repository::ProxyShotType, IProxyShotData::Iid,
                                                  shot.PutVoid()));
        shot->SetName(name.c_str());
        shot->SetAssetPath(folder);
        ASSERT_EQ(S_OK, repository_->SaveShot(shot.Get()));
    }

    // A clip of a stored shot; its file (below the download folder) is
    // written when onDisk is set.
    struct StoredClip {
        Corvane::Model::Repository::ClipStatus status = Corvane::Model::Repository::ClipStatus::NotDownloaded;
        int64_t downloadedBytes = 0;
        std::string assetPath;
        bool onDisk = false;
    };

    // Stores a shot with its clips and an empty Metadata row; answers its id.
    int64_t StoreShot(const std::string& name, ShotStatus status, bool suspended, const std::string& downloads,
                      const std::vector<StoredClip>& clips, const std::string& folder = "") {
        ComPtr<IProxyShotData> shot;
        EXPECT_EQ(S_OK, repository_->CreateDataAs(Corvane::Model::Repository::ProxyShotType, IProxyShotData::Iid,
                                                  shot.PutVoid()));
        shot->SetName(name.c_str());
        shot->SetStatus(status);
        shot->SetSuspendFlag(suspended);
        shot->SetAssetPath(folder.c_str());
        EXPECT_EQ(S_OK, repository_->SaveShot(shot.Get()));
        ComPtr<IProxyShotData> saved;
        EXPECT_EQ(S_OK, repository_->GetShotByName(name.c_str(), saved.Put()));
        const int64_t id = saved ? saved->GetId() : -1;
        int32_t index = 0;
        for (const StoredClip& stored : clips) {
            ComPtr<Corvane::Model::Repository::IProxyClipData> clip;
            EXPECT_EQ(S_OK, repository_->CreateDataAs(Corvane::Model::Repository::ProxyClipType,
                                                      Corvane::Model::Repository::IProxyClipData::Iid,
                                                      clip.PutVoid()));
            clip->SetShotID(id);
            clip->SetName((name + "/Clips/" + std::to_string(index)).c_str());
            clip->SetcIndex(index++);
            clip->SetStatus(stored.status);
            clip->SetDownloadSize(stored.downloadedBytes);
            clip->SetAssetPath(stored.assetPath.c_str());
            EXPECT_EQ(S_OK, repository_->SaveClip(clip.Get()));
            if (stored.onDisk) WriteFile(downloads + "/" + stored.assetPath, "clip");
        }
        ComPtr<Corvane::Model::Repository::IProxyMetadata> metadata;
        EXPECT_EQ(S_OK, repository_->CreateDataAs(Corvane::Model::Repository::ProxyMetadataType,
                                                  Corvane::Model::Repository::IProxyMetadata::Iid,
                                                  metadata.PutVoid()));
        EXPECT_EQ(S_OK, repository_->SaveMetadata(id, metadata.Get()));
        return id;
    }

    // Stores the row as it stands.
    void StoreDownloadRecord(const DownloadRecord& record) {
        ComPtr<IProxyDownloadShotData> shot;
        ASSERT_EQ(S_OK, repository_->CreateDataAs(Corvane::Model::Repository::ProxyDownloadShotType,
                                                  IProxyDownloadShotData::Iid, shot.PutVoid()));
        shot->SetShotID(record.shotID);
        shot->SetName(record.name.c_str());
        shot->SetAssetPath(record.folder.c_str());
        shot->SetStatus(record.combine);
        shot->SetFileName(record.fileName.c_str());
        shot->SetTranscodeFileName(record.transcodeFileNames.c_str());
        shot->SetTranscodeType(record.transcodeType);
        ASSERT_EQ(S_OK, repository_->SaveDownloadShot(shot.Get()));
    }

    void AddDownloadShot(int64_t shotId, ShotStatus combine, TranscodeStatus transcode, const char* folder = "") {
        ComPtr<IProxyDownloadShotData> shot;
        ASSERT_EQ(S_OK, repository_->CreateDataAs(Corvane::Model::Repository::ProxyDownloadShotType,
                                                  IProxyDownloadShotData::Iid, shot.PutVoid()));
        shot->SetShotID(shotId);
        shot->SetStatus(combine);
        shot->SetTranscodeStatus(transcode);
        shot->SetAssetPath(folder);
        ASSERT_EQ(S_OK, repository_->SaveDownloadShot(shot.Get()));
    }

    // Files a real web service with its HTTP client and hands the controller
    // the fake's address and account (password: the fake's unless given).
    void ConnectTo(const FakeCloudService& cloud, const std::string& password = {}) {
        FileWebService();
        ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud, password)));
    }

    // Files a real web service with its HTTP client, both logging into the
    // log manager as the program's container has them, without an account yet.
    void FileWebService() {
        webService_ = Create<Corvane::SDK::IWebService>(CorvaneSDK_CreateInstance, Corvane::SDK::CLSID_WebService);
        const auto client = Create<quenna::net::IHttpClient>(Quenna_CreateInstance, quenna::CLSID_QtHttpClient);
        for (IUnknown* logging : {static_cast<IUnknown*>(webService_.Get()), static_cast<IUnknown*>(client.Get())}) {
            ComPtr<quenna::logging::ISetLogManager> setter;
            if (SUCCEEDED(quenna::QueryInterfaceAs(logging, setter.Put()))) setter->SetLogManager(logManager_.Get());
        }
        webService_->SetHttpClient(client.Get());
        controller_->AddDependency(webService_.Get());
    }

    static NetworkSettings Account(const FakeCloudService& cloud, const std::string& password = {}) {
        NetworkSettings settings;
        settings.veltroURL = cloud.BaseUrl();
        settings.userID = cloud.GetOptions().user;
        settings.password = password.empty() ? cloud.GetOptions().password : password;
        return settings;
    }

    // As start-up does it: Stop(100) again and again, serving events in between.
    bool StopsWithin100Ms() {
        return ServeEventsUntil([&] { return controller_->Stop(100); });
    }

    TemporaryDirectory program_;
    GuiBoundView view_;
    ComPtr<quenna::logging::ILogManager> logManager_;
    std::unique_ptr<LogCollector> log_;
    ComPtr<IProxyRepository> repository_;
    ComPtr<FakeDownloadManager> downloadManager_;
    ComPtr<FakeThumbnailManager> thumbnailManager_;
    ComPtr<Corvane::SDK::IWebService> webService_;
    std::unique_ptr<AppController> controller_;
};

}  // namespace corvane::test
