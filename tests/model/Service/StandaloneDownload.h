#pragma once

// A download manager of its own for programs that the tests and benchmarks
// start (crash safety, the clip download benchmark): a proxy repository on
// "<folder>/ProxyDB.sqlite", a web service with the fake cloud service's
// account, and the manager with its own clip downloaders into
// "<folder>/downloads". Needs a QCoreApplication.

#include <string>

#include "framework/db/QtSqliteDatabase.h"
#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Service/EntryNames.h"
#include "model/Service/ProxyDownloadManager.h"
#include "sdk/webservice/WebService.h"

namespace corvane::test {

class StandaloneDownload {
public:
    StandaloneDownload(const std::string& baseUrl, const std::string& folder, int32_t parallelClips)
        : baseUrl_(baseUrl) {
        Corvane::SDK::WebServiceNetworkSettings network;
        network.URL = baseUrl;
        network.UserID = "alice";
        network.Password = "s3cret";
        webService_->SetHttpClient(client_.Get());
        webService_->SetNetworkSettings(&network);
        settings_.ServerUrl = baseUrl + "/";
        settings_.DownloadDirectory = folder + "/downloads";
        settings_.WorkDirectory = folder + "/work";
        settings_.UpdatePeriod = 600;
        settings_.Level1Kind = 1;
        settings_.FileNameRule = 1;
        settings_.ParallelDownloadClips = parallelClips;
        if (FAILED(CorvaneModel_CreateInstance(Corvane::Model::CLSID_ProxyRepository,
                                               Corvane::Model::Repository::IProxyRepository::Iid,
                                               repository_.PutVoid()))) {
            return;
        }
        repository_->SetDatabase(database_.Get());
        opened_ = SUCCEEDED(repository_->Open(nullptr, (folder + "/ProxyDB.sqlite").c_str(), nullptr, nullptr));
    }
    ~StandaloneDownload() { manager_->Stop(-1); }

    // Sets the manager up and starts it; false when any step failed.
    bool Start() {
        return opened_ && SUCCEEDED(manager_->SetRepository(repository_.Get())) &&
               SUCCEEDED(manager_->SetWebService(webService_.Get())) &&
               SUCCEEDED(manager_->SetSettings(settings_)) && SUCCEEDED(manager_->Start());
    }

    Corvane::Model::Service::ProxyDownloadManager& Manager() { return *manager_.Get(); }

    // Whether the shot of that number is stored with its clips (and, with
    // downloaded, stored as downloaded).
    bool ShotIs(int32_t number, bool downloaded) {
        quenna::ComPtr<Corvane::Model::Repository::IProxyShotData> shot;
        const std::string name = Corvane::Model::Service::MakeShotName(baseUrl_, std::to_string(number));
        if (repository_->GetShotByName(name.c_str(), shot.Put()) != S_OK) return false;
        if (downloaded) return shot->GetStatus() == Corvane::Model::Repository::ShotStatus::Downloaded;
        quenna::ComPtr<Corvane::Model::Repository::IRepositoryDataList> clips;
        return repository_->GetClipsByShotId(shot->GetId(), clips.Put()) == S_OK && clips->GetCount() > 0;
    }

private:
    const std::string baseUrl_;
    Corvane::Model::Service::ProxyDownloadSettings settings_;
    bool opened_ = false;
    quenna::ComPtr<quenna::db::QtSqliteDatabase> database_ = quenna::MakeObject<quenna::db::QtSqliteDatabase>();
    quenna::ComPtr<Corvane::Model::Repository::IProxyRepository> repository_;
    quenna::ComPtr<quenna::net::QtHttpClient> client_ = quenna::MakeObject<quenna::net::QtHttpClient>();
    quenna::ComPtr<Corvane::SDK::WebService> webService_ = quenna::MakeObject<Corvane::SDK::WebService>();
    quenna::ComPtr<Corvane::Model::Service::ProxyDownloadManager> manager_ =
        quenna::MakeObject<Corvane::Model::Service::ProxyDownloadManager>();
};

}  // namespace corvane::test
