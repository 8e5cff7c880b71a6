/*
 * Runs the application's life cycle: collaborators are filed through AddDependency, Start opens
 * the database and launches the main loop, and Stop ends the loop, then the services, then closes
 * the database. Settings setters and page requests don't act on the loop directly; they leave
 * values in holders and mailboxes. Login and its failure messages go through one shared web
 * service, whose settings change under an exclusive lock. Deleting all data is only requested
 * while the program runs; the Stop that gets every part to end carries it out. The destructor
 * stops everything before it detaches listeners and the log sink.
 */
#include "app/core/AppController.h"

#include <utility>

#include "app/core/AppResultCodes.h"
#include "app/core/DownloadFolderCleanup.h"
#include "app/core/ProgramFiles.h"
#include "app/core/RecordLists.h"
#include "app/core/ServiceControl.h"
#include "app/core/ServiceSettings.h"
#include "framework/net/TroubleTelling.h"
#include "framework/object/ErrorInfoHelper.h"
#include "framework/object/TextFormat.h"
#include "model/ModelResultCodes.h"
#include "model/Service/IVeltroWebServiceSetter.h"
#include "model/Service/PathText.h"
#include "sdk/webservice/ServiceRoutes.h"

namespace Corvane {
namespace {

using Model::Repository::IProxyDownloadShotData;
using Model::Repository::IRepositoryDataList;
using Model::Service::Join;
using Model::Service::ServiceState;
using quenna::ComPtr;
using quenna::QueryInterfaceAs;

// How often Stop says what still runs while it keeps answering false.
constexpr std::chrono::seconds StillRunningReportInterval{5};

// QueryInterface into member unless it is filed already; true when it was filed now.
template <class I>
bool FileOnce(IUnknown* object, ComPtr<I>& member) {
    // The first object filed wins; a later one with the same interface is ignored. The false
    // answer also keeps callers from registering the listener a second time.
    if (member) return false;
    return SUCCEEDED(QueryInterfaceAs(object, member.Put()));
}

// A service that was not filed counts as stopped, so callers need no null check of their own.
bool IsStopped(Model::Service::IService* service) {
    return service == nullptr || service->GetState() == ServiceState::Stopped;
}

}  // namespace

AppController::AppController(IViewController* view) : view_(view) {}

// The order matters: Stop comes first because the main loop and the services use the members and
// listeners that are taken away after it.
AppController::~AppController() {
    Stop(UINT32_MAX);
    if (downloadManager_) downloadManager_->SetEventListener(nullptr);
    if (combineManager_) combineManager_->SetEventListener(nullptr);
    if (transcodeManager_) transcodeManager_->SetEventListener(nullptr);
    if (updateMonitor_) updateMonitor_->SetEventListener(nullptr);
    if (thumbnailManager_) thumbnailManager_->SetEventListener(nullptr);
    // No log line may reach the view through this controller once it is gone.
    if (logSink_) {
        // Clearing the callback comes first, so that the sink no longer points to this controller
        // even when there is no log manager to remove it from.
        logSink_->SetCallback(nullptr, nullptr);
        if (logManager_) logManager_->RemoveSink(logSink_.Get(), 0);
    }
    // Closed last: a log call that had already entered the gate may still be using view_, and the
    // members must stay until it has left.
    logCallbacks_.Close();
}

// One object may answer several of these interfaces and is then filed under each of them. The
// order of calls counts: a log sink offered before the log manager is not kept, and a service that
// takes the web service gets whatever is filed at that moment.
void AppController::AddDependency(IUnknown* object) {
    if (object == nullptr) return;
    if (FileOnce(object, logManager_)) {
        ComPtr<quenna::logging::ILogger> logger;
        if (SUCCEEDED(logManager_->CreateLogger("AppController", logger.Put(), 0))) logger_.SetLogger(logger.Get());
    }
    ComPtr<quenna::logging::ICallbackLogSink> sink;
    if (!logSink_ && logManager_ && SUCCEEDED(QueryInterfaceAs(object, sink.Put()))) {
        // The callback is set before the sink joins the log manager, so that the first record
        // passed to it already finds its receiver.
        sink->SetCallback(&AppController::OnLogRecord, this);
        logManager_->AddSink(sink.Get(), 0);
        logSink_ = std::move(sink);
    }
    FileOnce(object, fileOperation_);
    // The record of answers is optional. If the web service has none, answerRecord_ stays null and
    // SentSoFar answers 0.
    if (FileOnce(object, webService_)) QueryInterfaceAs(object, answerRecord_.Put());
    FileOnce(object, repository_);
    if (FileOnce(object, downloadManager_)) {
        downloadManager_->SetEventListener(static_cast<Model::Service::IProxyDownloadEventListener*>(this));
    }
    if (FileOnce(object, combineManager_)) {
        combineManager_->SetEventListener(static_cast<Model::Service::IProxyCombineEventListener*>(this));
    }
    if (FileOnce(object, transcodeManager_)) {
        transcodeManager_->SetEventListener(static_cast<Model::Service::IProxyTranscodeEventListener*>(this));
    }
    if (FileOnce(object, updateMonitor_)) {
        updateMonitor_->SetEventListener(static_cast<Model::Service::IProxyUpdateMonitorEventListener*>(this));
    }
    if (FileOnce(object, thumbnailManager_)) {
        thumbnailManager_->SetEventListener(static_cast<Model::Service::IThumbnailDownloadEventListener*>(this));
    }
    ComPtr<Model::Service::IVeltroWebServiceSetter> webServiceSetter;
    if (SUCCEEDED(QueryInterfaceAs(object, webServiceSetter.Put()))) webServiceSetter->SetWebService(webService_.Get());
}

// Any state other than Stopped counts as active, so a manager that is still on its way down also
// blocks the settings changes and the delete request.
bool AppController::IsDownloadManagerActive() { return !IsStopped(downloadManager_.Get()); }

// Refused while the download manager is active. The new settings go into the holder, and the view
// learns of the download path at once.
HRESULT AppController::SetApplicationSettings(const ApplicationSettings& settings) {
    if (IsDownloadManagerActive()) return CORVANE_E_WRONG_STATE;
    applicationSettings_.Set(settings);
    view_->SetDriveStoragePath(settings.downloadDirectoryPath);
    return S_OK;
}

HRESULT AppController::SetNetworkSettings(const NetworkSettings& settings) {
    if (IsDownloadManagerActive()) return CORVANE_E_WRONG_STATE;
    networkSettings_.Set(settings);
    // Before Start the work folder is not known: the manager gets its
    // settings when it is started.
    if (downloadManager_ && !startInfo_.tempDirectory.empty()) {
        downloadManager_->SetSettings(
            DownloadSettingsOf(*applicationSettings_.Get(), *networkSettings_.Get(), startInfo_.tempDirectory));
    }
    return S_OK;
}

// Keeps one text for LastLoginFailure: the service's description or, without one, the code. E_FAIL
// with no description is kept as "[0x80004005]". The text is kept even when log is false; only the
// log lines are left out.
void AppController::LogLoginFailure(HRESULT result, quenna::IErrorInfo* errorInfo, bool log) {
    const std::string description = quenna::ErrorInfoHelper::GetDescriptionOrEmpty(errorInfo);
    {
        // The lock covers just the assignment; logging happens after it is released, so that
        // LastLoginFailure does not wait for the log.
        std::lock_guard<std::mutex> lock(loginFailureMutex_);
        loginFailure_ = description.empty() ? quenna::FormatText("[0x%08X]", static_cast<unsigned>(result)) : description;
    }
    if (!log) return;
    if (!description.empty()) logger_.At(__FILE__, __LINE__).Error("%s", description.c_str());
    logger_.At(__FILE__, __LINE__).Error("[0x%08X] Failed to login server.", static_cast<unsigned>(result));
}

std::string AppController::LastLoginFailure() {
    std::lock_guard<std::mutex> lock(loginFailureMutex_);
    return loginFailure_;
}

void AppController::ForgetLoginFailure() {
    std::lock_guard<std::mutex> lock(loginFailureMutex_);
    loginFailure_.clear();
}

// ClaimOutageMet decides whether this caller is the one to tell the user; when it answers false,
// no message is posted.
void AppController::TellServiceUnreachable(const char* route, uint64_t since) {
    if (!quenna::net::ClaimOutageMet(answerRecord_.Get(), route, since)) return;
    viewUpdates_.Post([](IViewController& view) { view.SetPopupMessage(Model::CORVANE_E_SERVICE_UNREACHABLE); });
}

void AppController::TellAccountRefused() {
    if (!quenna::net::ClaimRefusalMet(answerRecord_.Get())) return;
    viewUpdates_.Post([](IViewController& view) { view.SetPopupMessage(CORVANE_E_NETWORK_SETTINGS); });
}

// Outages and account refusals go through a claim on the answer record and may stay silent. The
// remaining failures claim nothing, so each call posts the network settings message.
void AppController::TellLoginFailure(SDK::LoginFailure failure, HRESULT result, uint64_t since) {
    switch (failure) {
        case SDK::LoginFailure::Outage:
            TellServiceUnreachable(SDK::Route::Login, since);
            return;
        case SDK::LoginFailure::Refused:
            if (SDK::IsAccountRefusal(result)) {
                TellAccountRefused();
                return;
            }
            // A login refused for good (its address): the settings are to be looked at.
            viewUpdates_.Post([](IViewController& view) { view.SetPopupMessage(CORVANE_E_NETWORK_SETTINGS); });
            return;
        case SDK::LoginFailure::Other:
        case SDK::LoginFailure::None:
            viewUpdates_.Post([](IViewController& view) { view.SetPopupMessage(CORVANE_E_NETWORK_SETTINGS); });
            return;
    }
}

uint64_t AppController::SentSoFar() const { return answerRecord_ ? answerRecord_->GetLastSendNumber() : 0; }

// With loginOnly the web service keeps the settings it has and the shot list stays on screen.
// Otherwise the held network settings are applied first, and if that fails the method returns
// before it tries to log in or touches the view.
HRESULT AppController::Login(bool loginOnly) {
    if (!webService_) return CORVANE_E_WRONG_STATE;
    if (!loginOnly) {
        const SDK::WebServiceNetworkSettings web = WebServiceSettingsOf(*networkSettings_.Get());
        HRESULT result = S_OK;
        {
            // The exclusive lock waits until requests made through WithWebService have ended. It
            // has to be released before the login below, which takes the same mutex shared;
            // std::shared_mutex must not be locked again by the thread that owns it.
            std::unique_lock<std::shared_mutex> lock(webServiceUse_);
            result = webService_->SetNetworkSettings(&web);
        }
        if (FAILED(result)) {
            logger_.At(__FILE__, __LINE__)
                .Error("[0x%08X] Failed to set Veltro web service network settings.", static_cast<unsigned>(result));
            return result;
        }
    }
    ComPtr<quenna::IErrorInfo> errorInfo;
    HRESULT result = WithWebService([&](SDK::IWebService& web) { return web.Login(errorInfo.Put()); });
    if (FAILED(result)) {
        LogLoginFailure(result, errorInfo.Get());
    } else {
        // Other success codes, such as S_FALSE, are turned into S_OK for the caller.
        result = S_OK;
        ForgetLoginFailure();
        logger_.At(__FILE__, __LINE__).Info("Success to login server.");
    }
    // This also happens after a failed login, so the view starts from an empty first page either
    // way.
    if (!loginOnly) {
        view_->ClearShotList();
        view_->SetTotalShotCount(0);
        view_->ResetShotListPage();
    }
    return result;
}

// Each step relies on the one before: the folders are stored, the database is opened, the view is
// initialized, due steps are handed on, the first requests are posted, and only then does the main
// loop start. A failure to open the database or initialize the view ends Start before the thread
// exists.
HRESULT AppController::Start(const StartInfo& info) {
    if (info.applicationDirectory.empty() || info.tempDirectory.empty() || info.thumbnailDirectory.empty()) {
        return E_INVALIDARG;
    }
    // Stored before the thread starts, since code that runs on it reads these folders without a
    // lock.
    startInfo_ = info;
    const std::string downloadDirectory = applicationSettings_.Get()->downloadDirectoryPath;
    if (!downloadDirectory.empty() && fileOperation_) {
        // A failure here is only logged, and Start goes on without the folder.
        const HRESULT result = fileOperation_->CreateDirectory(downloadDirectory.c_str());
        if (FAILED(result)) {
            logger_.At(__FILE__, __LINE__)
                .Error("Failed to create download directory.(0x%08X) : Path=%s", static_cast<unsigned>(result),
                       downloadDirectory.c_str());
        }
    }

    const std::string databasePath = Join(info.applicationDirectory, DatabaseFileName);
    // A repository that was not filed takes the same error path as one that fails to open, with
    // CORVANE_E_WRONG_STATE as the code.
    const HRESULT opened =
        repository_ ? repository_->Open(nullptr, databasePath.c_str(), nullptr, nullptr) : CORVANE_E_WRONG_STATE;
    if (FAILED(opened)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to open database.(0x%08X) : File=%s", static_cast<unsigned>(opened), databasePath.c_str());
        logger_.At(__FILE__, __LINE__).Error("Failed to initialize repository.(0x%08X)", static_cast<unsigned>(opened));
        return opened;
    }

    if (!view_->Initialize()) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to initialize view controller.(0x%08X)", static_cast<unsigned>(E_FAIL));
        return E_FAIL;
    }
    // Before anything else runs, so that no event of this run is on its way
    // and the settings are those of the run that ended.
    HandOnDueSteps();

    ShotListRequest firstPage;
    firstPage.page = 1;
    firstPage.sortKey = 1;    // upload date
    firstPage.sortOrder = 2;  // descending
    // Both mailboxes are filled before the loop starts, so its first look finds page 1 of each
    // list requested.
    shotListMailbox_.Post(firstPage);
    downloadedShotListMailbox_.Post(firstPage);
    view_->SetDriveStoragePath(downloadDirectory);
    mainLoopThread_.Start([this](util::StdCancellationToken& token) { MainLoop(token); });
    return S_OK;
}

std::vector<AppController::ServiceEntry> AppController::Services() const {
    return {
        {"ProxyDownloadManager", downloadManager_.Get()},      {"ProxyCombineManager", combineManager_.Get()},
        {"ProxyTranscodeManager", transcodeManager_.Get()},    {"ProxyUpdateMonitor", updateMonitor_.Get()},
        {"ThumbnailDownloadManager", thumbnailManager_.Get()},
    };
}

// The first call only notes the time. With Stop called again and again from second 0, nothing is
// logged at second 3, a warning comes at second 5, and the next one at second 10 at the earliest.
void AppController::ReportStillRunning(const char* part) {
    const auto now = std::chrono::steady_clock::now();
    if (!lastStillRunningReport_) {
        lastStillRunningReport_ = now;  // the first few seconds are an ordinary stop
        return;
    }
    if (now - *lastStillRunningReport_ < StillRunningReportInterval) return;
    lastStillRunningReport_ = now;
    logger_.At(__FILE__, __LINE__).Warning("Waiting for %s to stop.", part);
}

// Answers false as soon as one part has not ended in time; the caller calls again, and the walk
// starts over from the main loop. The timeout is given to each wait separately, so a whole call
// can take several times as long.
bool AppController::Stop(uint32_t timeoutMs) {
    const int32_t timeout = ServiceStopTimeout(timeoutMs);
    // The main loop goes first because it drives the services and could otherwise start one that
    // has just been stopped.
    mainLoopThread_.Cancel();
    if (!mainLoopThread_.Wait(timeout)) {
        ReportStillRunning("the main loop");
        return false;
    }
    for (const ServiceEntry& entry : Services()) {
        // Only a timeout holds Stop back; any other result of a service's Stop lets the walk go
        // on.
        if (entry.service != nullptr && entry.service->Stop(timeout) == CORVANE_E_STOP_TIMEOUT) {
            ReportStillRunning(entry.name);
            return false;
        }
    }
    // Everything has ended, so the next stop begins with a fresh first note of the time.
    lastStillRunningReport_.reset();

    // The request is taken only here, after all parts have ended: a Stop that timed out leaves it
    // set for the next call, and exchange makes sure it is carried out once.
    const bool deleteAllData = isAllDataDeleteRequested_.exchange(false);
    // The folder list comes from the database, so it must be read before Close, while the database
    // files can be deleted only after it.
    const std::vector<std::string> shotFolders = deleteAllData ? ReadShotFoldersToDelete() : std::vector<std::string>();
    if (repository_) repository_->Close();
    if (deleteAllData) DeleteAllData(shotFolders);
    return true;
}

std::vector<std::string> AppController::ReadShotFoldersToDelete() {
    std::vector<std::string> folders;
    const HRESULT result = repository_ ? ReadStoredShotFolders(*repository_, folders) : CORVANE_E_WRONG_STATE;
    if (FAILED(result)) {
        // Without the list nothing of the download folder is deleted.
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to read the shot folders to delete.", static_cast<unsigned>(result));
    }
    return folders;
}

// Each deletion is tried on its own: a failure is logged as a warning and the rest still goes on.
// The database files are skipped when no application directory is known, that is, before Start has
// stored one.
void AppController::DeleteAllData(const std::vector<std::string>& shotFolders) {
    const std::string databasePath = Join(startInfo_.applicationDirectory, DatabaseFileName);
    if (fileOperation_ && !startInfo_.applicationDirectory.empty()) {
        // The journal files beside it would otherwise be applied to a new database of that name.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            // The empty suffix gives the database file itself, the others its companions, such as
            // the same path with "-wal" at the end.
            const std::string path = databasePath + suffix;
            const HRESULT result = fileOperation_->DeleteFile(path.c_str());
            if (FAILED(result)) {
                logger_.At(__FILE__, __LINE__)
                    .Warning("Failed to delete database file.(0x%08X) : File=%s", static_cast<unsigned>(result),
                             path.c_str());
            }
        }
    }
    DeleteShotFolders(applicationSettings_.Get()->downloadDirectoryPath, shotFolders, startInfo_.applicationDirectory,
                      logger_);
    DeleteProgramFolder(startInfo_.thumbnailDirectory, "thumbnail");
    DeleteProgramFolder(startInfo_.tempDirectory, "work");
}

void AppController::DeleteProgramFolder(const std::string& path, const char* what) {
    // Only S_OK means that the folder is there; S_FALSE or an error code skips the deletion
    // without a warning.
    if (!fileOperation_ || path.empty() || fileOperation_->DirectoryExists(path.c_str()) != S_OK) return;
    const HRESULT result = fileOperation_->DeleteDirectory(path.c_str());
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Warning("Failed to delete %s directory.(0x%08X) : Path=%s", what, static_cast<unsigned>(result),
                     path.c_str());
    }
}

// Deletes nothing itself; it sets the flag that Stop takes once the loop and the services have
// ended.
HRESULT AppController::RequestAllDataDelete() {
    if (IsDownloadManagerActive()) return CORVANE_E_WRONG_STATE;
    isAllDataDeleteRequested_ = true;
    return S_OK;
}

// Only posts the request and returns; S_OK says nothing about whether the list could be loaded.
HRESULT AppController::RequestShotListUpdate(const ShotListRequest& request) {
    shotListMailbox_.Post(request);
    return S_OK;
}

bool AppController::IsShotListUpdating() { return isShotListUpdating_; }

HRESULT AppController::RequestDownloadedShotListUpdate(const ShotListRequest& request) {
    downloadedShotListMailbox_.Post(request);
    return S_OK;
}

// Narrower than IsDownloadManagerActive: only the Running state counts here, not one in between.
bool AppController::IsDownloadRunning() {
    return downloadManager_ && downloadManager_->GetState() == ServiceState::Running;
}

template <class Matches>
bool AppController::AnyStoredDownloadShot(Matches&& matches) {
    // The template is defined in this source file, so only callers in it can use it, as the two
    // methods below do.
    ComPtr<IRepositoryDataList> shots;
    if (!repository_ || FAILED(repository_->GetDownloadShotsAll(shots.Put()))) return false;
    bool found = false;
    ForEachRecord<IProxyDownloadShotData>(*shots, [&](IProxyDownloadShotData& shot) {
        // found holds the answer for the latest shot, so the walk has to end at the first match;
        // returning false asks for that. If it went on, a later shot would overwrite the match.
        found = matches(shot);
        return !found;
    });
    return found;
}

// Reads the stored shots, not the combine manager, so a request that is still waiting counts as
// well as a combine under way.
bool AppController::IsCombineInProgress() {
    return AnyStoredDownloadShot([](IProxyDownloadShotData& shot) {
        const auto status = shot.GetStatus();
        return status == Model::Repository::ShotStatus::Requested || status == Model::Repository::ShotStatus::Combining;
    });
}

bool AppController::IsTranscodeInProgress() {
    return AnyStoredDownloadShot([](IProxyDownloadShotData& shot) {
        const auto status = shot.GetTranscodeStatus();
        return status == Model::Repository::TranscodeStatus::Requested ||
               status == Model::Repository::TranscodeStatus::Transcoding;
    });
}

// userData is the controller that AddDependency registered with the sink.
void AppController::OnLogRecord(uint32_t level, const quenna::logging::LogTime* time, const char* category,
                                const char* message, void* userData) {
    auto* controller = static_cast<AppController*>(userData);
    // The pass is held until the method returns, which is what the destructor waits for when it
    // closes the gate. Without a pass the controller is going away, and view_ is left alone.
    const CallGate::Pass pass = controller->logCallbacks_.Enter();
    if (!pass || time == nullptr) return;
    const int dateTime[6] = {time->year, time->month, time->day, time->hour, time->minute, time->second};
    controller->view_->AddLog(static_cast<int>(level), dateTime, category, message);
}


}  // namespace Corvane
