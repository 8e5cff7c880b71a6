#pragma once

// The controller with the real combine and transcode managers (running the
// fake ffmpeg of tests/support from the program folder) and, for the tests
// of the whole road of a shot, the real download manager with stand-in clip
// tasks against the fake cloud service. A relay between the services and
// the controller notes every event the services send.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/core/ShotStatusRules.h"
#include "model/Service/ProxyCombineManager.h"
#include "model/Service/ProxyDownloadManager.h"
#include "model/Service/ProxyTranscodeManager.h"
#include "tests/app/AppControllerFixture.h"
#include "tests/model/Service/DownloadTestSupport.h"
#include "tests/model/Service/FfmpegTestSupport.h"

namespace corvane::test {

// The object as an unknown, through its main interface.
template <class Interface, class Object>
IUnknown* Unknown(Object* object) {
    return static_cast<Interface*>(object);
}

// Hands a model service the proxy repository and the log manager, as the
// service container does.
inline void SetUpModelService(IUnknown* service, IProxyRepository* repository,
                              quenna::logging::ILogManager* logManager) {
    ComPtr<Corvane::Model::Repository::IRepositorySetter> setter;
    if (SUCCEEDED(quenna::QueryInterfaceAs(service, setter.Put()))) setter->SetRepository(repository);
    ComPtr<quenna::logging::ISetLogManager> logging;
    if (SUCCEEDED(quenna::QueryInterfaceAs(service, logging.Put()))) logging->SetLogManager(logManager);
}

// Sits between the download, combine and transcode managers and the
// controller: notes each event, then hands it on unchanged on the same thread.
class EventRelay final : public Corvane::Model::Service::IProxyDownloadEventListener,
                         public Corvane::Model::Service::IProxyCombineEventListener,
                         public Corvane::Model::Service::IProxyTranscodeEventListener {
public:
    struct Status {
        int64_t key;  // the shot number of a download event, the shot id of the others
        int32_t status;
    };

    explicit EventRelay(AppController& controller) : controller_(controller) {}

    void OnStatusChanged(int64_t shotId, int32_t shotNumber, int32_t status, bool flag) override {
        Note(downloads_, {shotNumber, status});
        controller_.OnStatusChanged(shotId, shotNumber, status, flag);
    }
    void OnProgress(int64_t shotId, int32_t shotNumber,
                    const Corvane::Model::Service::ShotDownloadProgress* progress) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++progressEvents_;
        }
        controller_.OnProgress(shotId, shotNumber, progress);
    }
    void OnError(int32_t code) override { controller_.OnError(code); }
    void OnUploadDateFilled(int64_t shotId, int32_t shotNumber) override {
        controller_.OnUploadDateFilled(shotId, shotNumber);
    }
    void OnStatusChanged(int64_t shotId, int32_t status, bool relayFlag) override {
        Note(combines_, {shotId, status});
        controller_.OnStatusChanged(shotId, status, relayFlag);
    }
    void OnStatusChanged(int64_t shotId, int32_t status) override {
        Note(transcodes_, {shotId, status});
        controller_.OnStatusChanged(shotId, status);
    }
    void OnStatusError(int64_t shotId) override { controller_.OnStatusError(shotId); }
    void OnReserved(int64_t shotId, int32_t value) override { controller_.OnReserved(shotId, value); }

    // The view's statuses the events of the shot ask for, in the order sent.
    std::vector<Corvane::ShotStatus> DownloadStatusesOf(int32_t shotNumber) const {
        return Shown(downloads_, shotNumber, Corvane::StatusOfDownloadEvent);
    }
    std::vector<Corvane::ShotStatus> CombineStatusesOf(int64_t shotId) const {
        return Shown(combines_, shotId, Corvane::StatusOfCombineEvent);
    }
    std::vector<Corvane::ShotStatus> TranscodeStatusesOf(int64_t shotId) const {
        return Shown(transcodes_, shotId, Corvane::StatusOfTranscodeEvent);
    }
    size_t ProgressEvents() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return progressEvents_;
    }

private:
    void Note(std::vector<Status>& list, Status status) {
        std::lock_guard<std::mutex> lock(mutex_);
        list.push_back(status);
    }
    std::vector<Corvane::ShotStatus> Shown(const std::vector<Status>& list, int64_t key,
                                           Corvane::ShotStatus (*map)(int32_t)) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Corvane::ShotStatus> shown;
        for (const Status& status : list) {
            if (status.key == key) shown.push_back(map(status.status));
        }
        return shown;
    }

    AppController& controller_;
    mutable std::mutex mutex_;
    std::vector<Status> downloads_;
    std::vector<Status> combines_;
    std::vector<Status> transcodes_;
    size_t progressEvents_ = 0;
};

// The controller with the real combine and transcode managers, stopped,
// and the fake ffmpeg as the program's own; started over its program folder
// with the settings of Processing().
class ProcessingFixture : public ControllerFixture {
protected:
    explicit ProcessingFixture(bool withStandInDownloadManager = true)
        : ControllerFixture(withStandInDownloadManager), ffmpeg_(program_.File("ffmpeg")) {
        FileProcessingManagers();
    }

    ~ProcessingFixture() override { StopController(); }

    // Stops the controller (and so its services) first: they use what the
    // fixture holds. Stopping again does nothing.
    void StopController() {
        Watchdog watchdog("the controller's stop");
        controller_.reset();
    }

    // The program ends (the controller stops its services) and starts again
    // over the same folders and database: a new controller with new combine
    // and transcode managers, to be started by the test. The events relay
    // stays with the controller that went.
    void RestartController() {
        StopController();
        combineManager_ = quenna::MakeObject<Corvane::Model::Service::ProxyCombineManager>();
        transcodeManager_ = quenna::MakeObject<Corvane::Model::Service::ProxyTranscodeManager>();
        FileNewController();
        FileProcessingManagers();
    }

    ApplicationSettings Processing() const {
        ApplicationSettings settings;
        settings.downloadDirectoryPath = downloads_;
        settings.directoryNameLevel1 = "date";
        settings.monitoringInterval = 60;
        settings.fileNameRule = 1;
        settings.parallelDownloadClips = 2;
        settings.parallelCombineShots = 1;
        settings.transcodeFormat = 2;  // MP4
        return settings;
    }

    void StartWith(const ApplicationSettings& settings) {
        ASSERT_EQ(S_OK, controller_->SetApplicationSettings(settings));
        ASSERT_EQ(S_OK, controller_->Start(Directories()));
    }

    // The listener between the managers and the controller; set while they are stopped.
    void RelayEvents() {
        combineManager_->SetEventListener(&relay_);
        transcodeManager_->SetEventListener(&relay_);
    }

    void FileProcessingManagers() {
        for (IUnknown* service : {Unknown<Corvane::Model::Service::IProxyCombineManager>(combineManager_.Get()),
                                  Unknown<Corvane::Model::Service::IProxyTranscodeManager>(transcodeManager_.Get())}) {
            SetUpModelService(service, repository_.Get(), logManager_.Get());
            controller_->AddDependency(service);
        }
    }

    const std::string downloads_ = program_.File("downloads");
    FakeFfmpeg ffmpeg_;
    ComPtr<Corvane::Model::Service::ProxyCombineManager> combineManager_ =
        quenna::MakeObject<Corvane::Model::Service::ProxyCombineManager>();
    ComPtr<Corvane::Model::Service::ProxyTranscodeManager> transcodeManager_ =
        quenna::MakeObject<Corvane::Model::Service::ProxyTranscodeManager>();
    EventRelay relay_{*controller_};
};

// Adds the real download manager, whose clip tasks are its own clip
// downloader or the stand-ins of its own tests, and the fake cloud service
// with its account.
class RealServicesFixture : public ProcessingFixture {
protected:
    // standInClips false: the manager's own clip downloader fetches the clips.
    explicit RealServicesFixture(bool standInClips = true) : ProcessingFixture(false), cloud_(CloudOptions()) {
        if (standInClips) {
            realDownloadManager_->SetClipTaskFactory(
                [this](std::string name, const Corvane::Model::Service::ClipDownloadContext& context) {
                    return std::make_unique<StandInClipTask>(std::move(name), context, script_);
                });
        }
        // The web service first, as the program files it: the manager shares it.
        ConnectTo(cloud_);
        IUnknown* manager = Unknown<Corvane::Model::Service::IProxyDownloadManager>(realDownloadManager_.Get());
        SetUpModelService(manager, repository_.Get(), logManager_.Get());
        controller_->AddDependency(manager);
    }
    ~RealServicesFixture() override { StopController(); }

    static FakeCloudService::Options CloudOptions() {
        FakeCloudService::Options options;
        options.data.shotCount = 3;
        options.data.clipsPerShot = 2;
        options.shotsPerPage = 5;
        return options;
    }

    void RelayEvents() {
        ProcessingFixture::RelayEvents();
        realDownloadManager_->SetEventListener(&relay_);
    }

    // Starts and waits until the status monitor's first list is in.
    void StartLoggedIn(const ApplicationSettings& settings) {
        StartWith(settings);
        ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetShotListUpdateEnable"); }));
    }

    int32_t FirstShotNumber() const { return cloud_.Data().shots.front().number; }

    // The stored shot id of the shot; -1 while it is not stored.
    int64_t ShotIdOf(int32_t shotNumber) {
        ComPtr<IProxyShotData> shot;
        const std::string name = cloud_.BaseUrl() + "/Shots/" + std::to_string(shotNumber);
        return repository_->GetShotByName(name.c_str(), shot.Put()) == S_OK && shot ? shot->GetId() : -1;
    }

    // The statuses the view was given for the shot number, in order.
    std::vector<Corvane::ShotStatus> ShownStatusesOf(int32_t shotNumber) const {
        std::vector<Corvane::ShotStatus> shown;
        for (const auto& [number, status] : view_.StatusChanges()) {
            if (number == shotNumber) shown.push_back(status);
        }
        return shown;
    }
    std::vector<Corvane::ShotStatus> ShownDownloadedStatusesOf(int64_t shotId) const {
        std::vector<Corvane::ShotStatus> shown;
        for (const auto& change : view_.DownloadedStatusChanges()) {
            if (change.shotID == shotId) shown.push_back(change.status);
        }
        return shown;
    }

    FakeCloudService cloud_;
    StandInScript script_;
    ComPtr<Corvane::Model::Service::ProxyDownloadManager> realDownloadManager_ =
        quenna::MakeObject<Corvane::Model::Service::ProxyDownloadManager>();
};

}  // namespace corvane::test
