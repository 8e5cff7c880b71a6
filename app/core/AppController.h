#pragma once

#include <atomic>
#include <mutex>
#include <chrono>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/CallGate.h"
#include "app/core/HandOver.h"
#include "app/core/IAppController.h"
#include "app/core/IViewController.h"
#include "app/core/ViewPost.h"
#include "framework/io/IFileOperation.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/RetryBook.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "sdk/webservice/IWebService.h"
#include "sdk/webservice/LoginRetry.h"
#include "util/SeenTexts.h"
#include "util/StdCancellationToken.h"
#include "util/WorkerThread.h"

namespace Corvane {

// The program's application controller: it holds the settings that start-up
// and the settings panels hand it, opens the proxy database, runs its main
// loop on a worker thread, drives the services and hears their events.
//
// Threads: the IAppController operations are called on the GUI thread; the
// listener operations on the services' threads; OnLogRecord on any thread
// that logs; the main loop and its shot-list task on workers of their own.
// The settings and shot-list requests cross between them only
// through the holders and mailboxes of HandOver.h; the flags read across
// threads are atomic.
class AppController final : public IAppController,
                            public Model::Service::IProxyDownloadEventListener,
                            public Model::Service::IProxyCombineEventListener,
                            public Model::Service::IProxyTranscodeEventListener,
                            public Model::Service::IProxyUpdateMonitorEventListener,
                            public Model::Service::IThumbnailDownloadEventListener {
public:
    // view: not owned; it must outlive the controller.
    explicit AppController(IViewController* view);
    // Stops without a time limit, detaches from the services and the log
    // manager and waits for log lines in flight.
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Files one collaborator under every interface it answers that the
    // controller needs and has not filed yet: the log manager (which names
    // the controller's logger), a callback log sink (which then carries log
    // lines to the view; the log manager must be filed first), the file
    // operation, the web service, the proxy repository and the services,
    // which get the controller as their listener. A service that can share
    // the controller's web service gets it.
    void AddDependency(IUnknown* object);
    // Before Start: how the main loop asks again for a login that fails (a
    // first delay of 5 s, growing up to the monitoring interval, unless set).
    void SetLoginPace(const quenna::net::RetryPace& pace) { loginPace_ = pace; }

    HRESULT SetApplicationSettings(const ApplicationSettings& settings) override;
    HRESULT SetNetworkSettings(const NetworkSettings& settings) override;
    HRESULT Login(bool loginOnly) override;
    HRESULT Start(const StartInfo& startInfo) override;
    // When it answers false for several seconds, it logs every few seconds
    // what still runs.
    bool Stop(uint32_t timeoutMs) override;

    HRESULT RequestShotListUpdate(const ShotListRequest& request) override;
    bool IsShotListUpdating() override;
    HRESULT RequestDownloadedShotListUpdate(const ShotListRequest& request) override;

    HRESULT StartDownload() override;
    HRESULT StopDownload(uint32_t timeoutMs) override;
    bool IsDownloadRunning() override;
    HRESULT StartShotDownload(int32_t shotNum, bool resume) override;
    HRESULT SuspendShotDownload(int32_t shotNum) override;

    HRESULT StartCombineManager() override;
    HRESULT StopCombineManager(uint32_t timeoutMs) override;
    bool IsCombineInProgress() override;
    HRESULT CombineShot(int64_t shotID, bool force) override;

    HRESULT StartTranscodeManager() override;
    HRESULT StopTranscodeManager(uint32_t timeoutMs) override;
    bool IsTranscodeInProgress() override;
    HRESULT TranscodeShot(int64_t shotID, int32_t format) override;

    HRESULT ClearDatabase(const Model::DateTimeOffset* from, const Model::DateTimeOffset* to) override;
    HRESULT DeleteDownloadedShots(std::vector<ShotInfo> shots) override;
    HRESULT DeleteWorkDirectory() override;
    HRESULT RequestAllDataDelete() override;

    HRESULT SetShotMetadata(int32_t shotNum, const ShotMetadataUpdateInfo& updateInfo) override;
    HRESULT GetShotMetadata(int32_t shotNum, ShotMetadata* metadata) override;

    HRESULT GetShotClipFilePaths(int32_t shotNum, std::vector<std::string>& paths) override;
    HRESULT GetShotDirectoryPath(int32_t shotNum, std::string& path) override;
    HRESULT GetShotFolderPath(int64_t shotID, std::string& path) override;
    HRESULT GetCombinedFilePath(int64_t shotID, std::string& path) override;
    HRESULT GetTranscodeFolderPath(int64_t shotID, std::string& path) override;
    HRESULT GetTranscodedFilePath(int64_t shotID, std::string& path) override;
    HRESULT GetLogDirectoryPath(std::string& path) override;
    std::string LastLoginFailure() override;

    // Service events. OnStatusError, OnReserved and OnError serve the
    // listeners that declare them alike.
    void OnStatusChanged(int64_t shotId, int32_t shotNumber, int32_t status, bool flag) override;
    void OnProgress(int64_t shotId, int32_t shotNumber, const Model::Service::ShotDownloadProgress* progress) override;
    void OnError(int32_t code) override;
    void OnUploadDateFilled(int64_t shotId, int32_t shotNumber) override;
    void OnStatusChanged(int64_t shotId, int32_t status, bool relayFlag) override;
    void OnStatusChanged(int64_t shotId, int32_t status) override;
    void OnStatusError(int64_t shotId) override;
    void OnReserved(int64_t shotId, int32_t value) override;
    void OnShotListUpdated(int32_t shotNumber, bool published) override;
    void OnThumbnailDownloaded(int32_t shotNumber, const char* filePath) override;

    // After the download manager stopped (StopDownload calls it, on the GUI
    // thread): the shots of the status monitor's page that were only queued
    // go back to None. False when the service could not be read.
    bool ResetShotStatusesAfterStop();

private:
    // A service with the name it is logged under; null when none is filed.
    struct ServiceEntry {
        const char* name;
        Model::Service::IService* service;
    };

    // The callback of the callback log sink; userData is the controller.
    static void OnLogRecord(uint32_t level, const quenna::logging::LogTime* time, const char* category,
                            const char* message, void* userData);

    // The main loop and the shot lists (AppControllerMainLoop.cpp, AppControllerShotLists.cpp).
    struct MainLoopState;
    void MainLoop(util::StdCancellationToken& token);
    void TakeApplicationSettings();
    void TakeNetworkSettings(MainLoopState& state);
    void UpdateDownloadedShotListNow();
    void TryLogin(MainLoopState& state);
    quenna::net::RetryPace LoginPace() const;
    void KeepLoggedInWork(MainLoopState& state);
    // The shot-list task: lists one page of cloud shots into the status monitor.
    void UpdateShotList(const ShotListRequest& request, util::StdCancellationToken& token);
    // False when nothing more is to come (the list ended or was empty, or the
    // load was cancelled before the list came); true when cancelled while
    // rows were added.
    bool LoadCloudShotList(const ShotListRequest& request, util::StdCancellationToken& token);
    HRESULT LoadDownloadedShotList();
    // One status-monitor row from a shot entry; fails only when the
    // repository cannot make its records.
    HRESULT FillCloudShotInfo(SDK::IShotEntryElement& entry, ShotInfo& info);
    // The row's status and paths from the repository's record of the shot.
    HRESULT CompleteCloudShotStatus(ShotInfo& info);
    // The place and location of the shot's first clip, as the service has them now.
    void ReadLocationFromService(ShotInfo& info);
    // Requests the entry's thumbnail unless the row has one with data.
    void RequestThumbnailOf(SDK::IShotEntryElement& entry, const ShotInfo& info);
    // justDownloaded: the row added when a download completes, whose clips
    // and transcode state are not looked at.
    ShotInfo DownloadedShotInfo(Model::Repository::IProxyDownloadShotData& shot, bool justDownloaded = false);
    // Whether the download manager has the shot in its queue; false on failure, which goes to result.
    bool IsQueued(int32_t shotNum, HRESULT& result);
    // The repository name of a cloud shot under the held service URL.
    std::string ShotNameOf(int32_t shotNum);

    // Clip metadata (AppControllerClipMetadata.cpp): the shot's clip numbers
    // on the service, in list order; CORVANE_E_SHOT_NOT_FOUND for none.
    HRESULT GetClipNumbers(int32_t shotNum, std::vector<int32_t>& clipNumbers);
    void SaveMetadataToRepository(int32_t shotNum, const ShotMetadataUpdateInfo& updateInfo);

    // Requests of the web service hold this shared; its settings change only
    // under it exclusively, never in the middle of one of our requests.
    template <class Call>
    auto WithWebService(Call&& call) {
        std::shared_lock<std::shared_mutex> lock(webServiceUse_);
        return call(*webService_);
    }

    // What follows a shot's download or combine (AppControllerListeners.cpp):
    // the combine or the transcode the settings ask for, whose request takes
    // the shot's due step with its own state, or nothing; either way the
    // shot has that step due no longer.
    void HandOnDownloadedShot(int64_t shotId);
    void HandOnCombinedShot(int64_t shotId, bool relayFlag);
    void TakeDueStep(int64_t shotId, Model::Repository::EndedStep ended);
    // At start: hands on the steps that a run of the program which ended
    // before it heard their events left due, as those events would have.
    void HandOnDueSteps();

    // Provided with the service control and the shot paths; the main loop calls them.
    HRESULT StartUpdateMonitor();
    HRESULT StartThumbnailManager();
    void ApplyProcessingSettings();
    // The credential and proxy of the held network settings for a network service.
    HRESULT SetNetworkServiceAccount(Model::Service::INetworkService& service);
    void RunDownloadedFileCheck();
    // Whether the download manager is filed and not stopped.
    bool IsDownloadManagerActive();
    // The services in the order Stop ends them.
    std::vector<ServiceEntry> Services() const;
    // Notes that `part` has not ended yet and logs it every few seconds.
    void ReportStillRunning(const char* part);
    // After every service has ended and before the database is closed.
    std::vector<std::string> ReadShotFoldersToDelete();
    void DeleteAllData(const std::vector<std::string>& shotFolders);
    void DeleteProgramFolder(const std::string& path, const char* what);
    // The web service's description of a failed call, then "[0x%08X] Failed
    // to login server."; kept for LastLoginFailure. Logged only when log is set.
    void LogLoginFailure(HRESULT result, quenna::IErrorInfo* errorInfo, bool log = true);
    // After a login that succeeded: a later message names no old cause.
    void ForgetLoginFailure();
    // The user hears once of each outage and each refusal of the account,
    // whichever path of the program meets it first, as the web service's
    // record of answers decides them: an outage of the route met by what
    // began at the record's send number since; the retries go on quietly.
    void TellServiceUnreachable(const char* route, uint64_t since);
    void TellAccountRefused();
    // A failed login (result; since: the record's send number as it began)
    // as its kind of failure is told.
    void TellLoginFailure(SDK::LoginFailure failure, HRESULT result, uint64_t since);
    // The record's last send number now (0 without a record).
    uint64_t SentSoFar() const;
    // Whether a stored download shot matches; false when the repository cannot be read.
    template <class Matches>
    bool AnyStoredDownloadShot(Matches&& matches);

    IViewController* const view_;
    // The view updates of the threads other than the GUI thread (listeners, main
    // loop, shot-list task), which never wait for it: it may be waiting for them.
    ViewPost viewUpdates_{view_};
    quenna::ComPtr<quenna::logging::ILogManager> logManager_;
    quenna::logging::LoggerHelper logger_;
    // Log lines reach the view through this sink until the controller goes.
    quenna::ComPtr<quenna::logging::ICallbackLogSink> logSink_;
    CallGate logCallbacks_;
    quenna::ComPtr<quenna::io::IFileOperation> fileOperation_;
    quenna::ComPtr<SDK::IWebService> webService_;
    // The web service's record of answers, which every service shares with
    // it; null for a web service without one.
    quenna::ComPtr<quenna::net::IHttpAnswerRecord> answerRecord_;
    std::shared_mutex webServiceUse_;
    quenna::ComPtr<Model::Repository::IProxyRepository> repository_;
    quenna::ComPtr<Model::Service::IProxyDownloadManager> downloadManager_;
    quenna::ComPtr<Model::Service::IProxyCombineManager> combineManager_;
    quenna::ComPtr<Model::Service::IProxyTranscodeManager> transcodeManager_;
    quenna::ComPtr<Model::Service::IProxyUpdateMonitor> updateMonitor_;
    quenna::ComPtr<Model::Service::IThumbnailDownloadManager> thumbnailManager_;

    // Written by Start before the main loop starts, read-only afterwards.
    StartInfo startInfo_;
    std::optional<quenna::net::RetryPace> loginPace_;
    SettingsHolder<ApplicationSettings> applicationSettings_;
    SettingsHolder<NetworkSettings> networkSettings_;
    RequestMailbox shotListMailbox_;
    RequestMailbox downloadedShotListMailbox_;
    std::atomic<bool> isShotListUpdating_{false};
    std::atomic<bool> isAllDataDeleteRequested_{false};
    // Titles of the cloud's shot entries that are no shot number, each logged once.
    util::SeenTexts refusedShotTitles_;
    std::mutex loginFailureMutex_;
    std::string loginFailure_;  // under loginFailureMutex_

    // Stop's report of what still runs (GUI thread only).
    std::optional<std::chrono::steady_clock::time_point> lastStillRunningReport_;

    // Last, so that it goes first.
    util::WorkerThread mainLoopThread_;
};

}  // namespace Corvane
