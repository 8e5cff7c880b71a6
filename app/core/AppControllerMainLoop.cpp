// The controller's main loop: settings for the services, the shot-list
// requests of the two monitor panels, the login and the work done while
// logged in.

#include <chrono>
#include <thread>

#include "app/core/AppController.h"
#include "app/core/AppResultCodes.h"
#include "app/core/ServiceSettings.h"
#include "framework/logging/FailureStreak.h"
#include "framework/net/NetworkFailures.h"
#include "framework/object/ComPtr.h"
#include "platform/ThreadName.h"

namespace Corvane {
namespace {

using Clock = std::chrono::steady_clock;
using Model::Service::ServiceState;

constexpr std::chrono::milliseconds MainLoopPass{100};
// A failed login is tried again only after this pause.
constexpr std::chrono::seconds LoginRetryPause{5};
constexpr int32_t WithoutLimit = -1;

bool IsFiledAndStopped(Model::Service::IService* service) {
    return service != nullptr && service->GetState() == ServiceState::Stopped;
}

void StopWithoutLimit(Model::Service::IService* service) {
    if (service != nullptr) service->Stop(WithoutLimit);
}

}  // namespace

// What the loop keeps for its whole run.
struct AppController::MainLoopState {
    SettingsHolder<NetworkSettings>::Snapshot network;
    ShotListRequest currentRequest;
    bool isLoginNeeded = false;
    bool isLoggedIn = false;
    bool isShotListDue = false;
    bool isCheckDue = true;
    std::optional<Clock::time_point> lastLoginFailure;
    quenna::logging::FailureStreak loginFailures;
    Clock::time_point lastCheck = Clock::now();
    // Last, so that it goes first: its end cancels and joins a running shot-list task.
    util::WorkerThread shotListWorker;
};

void AppController::MainLoop(util::StdCancellationToken& token) {
    platform::NameCurrentThread("AppMainLoop");
    MainLoopState state;
    state.network = networkSettings_.Get();
    while (!token.IsCancelled()) {
        TakeApplicationSettings();
        TakeNetworkSettings(state);
        if (shotListMailbox_.TakePending(state.currentRequest)) state.isShotListDue = true;
        ShotListRequest downloadedRequest;  // what it asks for is not looked at: the list holds every shot
        if (downloadedShotListMailbox_.TakePending(downloadedRequest)) UpdateDownloadedShotListNow();
        if (state.isLoginNeeded) TryLogin(state);
        if (state.isLoggedIn) KeepLoggedInWork(state);
        std::this_thread::sleep_for(MainLoopPass);
    }
}

void AppController::TakeApplicationSettings() {
    // Services take settings only while stopped: a change waits for the download to stop.
    if (IsDownloadManagerActive() || !applicationSettings_.TakeChanged()) return;
    ApplyProcessingSettings();
    // It starts again below, with the new interval.
    StopWithoutLimit(updateMonitor_.Get());
}

void AppController::TakeNetworkSettings(MainLoopState& state) {
    if (IsDownloadManagerActive()) return;
    SettingsHolder<NetworkSettings>::Snapshot network = networkSettings_.TakeChanged();
    if (!network) return;
    state.network = std::move(network);
    StopWithoutLimit(updateMonitor_.Get());
    StopWithoutLimit(thumbnailManager_.Get());
    // The running list belongs to the old account: it ends before the change.
    state.shotListWorker.Cancel();
    state.shotListWorker.Wait(WithoutLimit);
    if (webService_) {
        const SDK::WebServiceNetworkSettings web = WebServiceSettingsOf(*state.network);
        std::unique_lock<std::shared_mutex> lock(webServiceUse_);
        webService_->SetNetworkSettings(&web);
    }
    state.isLoginNeeded = true;
}

void AppController::UpdateDownloadedShotListNow() {
    logger_.At(__FILE__, __LINE__).Info("Update downloaded shot list.");
    viewUpdates_.Post([](IViewController& view) { view.DisableDownloadedShotList(); });
    if (FAILED(LoadDownloadedShotList())) logger_.At(__FILE__, __LINE__).Warning("Failed to update downloaded shot list.");
    viewUpdates_.Post([](IViewController& view) { view.SetDownloadedShotListUpdateEnable(); });
    logger_.At(__FILE__, __LINE__).Info("Downloaded shot list update finished.");
}

void AppController::TryLogin(MainLoopState& state) {
    state.isLoggedIn = false;
    if (!webService_ || state.network->veltroURL.empty() || state.network->userID.empty()) return;
    const Clock::time_point now = Clock::now();
    if (state.lastLoginFailure && now - *state.lastLoginFailure <= LoginRetryPause) return;

    quenna::ComPtr<quenna::IErrorInfo> errorInfo;
    const HRESULT result = WithWebService([&](SDK::IWebService& web) { return web.Login(errorInfo.Put()); });
    if (FAILED(result)) {
        // The first failure is logged and told, with its cause (which the
        // view reads from LastLoginFailure); the retries go on quietly. A
        // refused account is no outage: it is told on its own.
        const bool first = state.loginFailures.Fail();
        LogLoginFailure(result, errorInfo.Get(), first);
        if (first) {
            logger_.At(__FILE__, __LINE__)
                .Info("Login is tried again every %lld s, logged again when it succeeds.",
                      static_cast<long long>(LoginRetryPause.count()));
            if (quenna::net::IsOutage(result)) {
                TellServiceUnreachable();
            } else {
                viewUpdates_.Post([](IViewController& view) { view.SetPopupMessage(CORVANE_E_NETWORK_SETTINGS); });
            }
        }
        state.lastLoginFailure = Clock::now();
        return;
    }
    if (const int64_t failed = state.loginFailures.Succeed(); failed > 0) {
        logger_.At(__FILE__, __LINE__)
            .Info("Logged in to server after %lld failed attempts.", static_cast<long long>(failed));
    }
    ForgetLoginFailure();
    state.isLoggedIn = true;
    state.isShotListDue = true;
    state.isLoginNeeded = false;
    state.lastLoginFailure.reset();
}

void AppController::KeepLoggedInWork(MainLoopState& state) {
    if (IsFiledAndStopped(updateMonitor_.Get())) StartUpdateMonitor();
    if (IsFiledAndStopped(thumbnailManager_.Get())) StartThumbnailManager();

    if (state.isShotListDue) {
        // One list at a time: the newer request replaces the running one.
        state.shotListWorker.Cancel();
        state.shotListWorker.Wait(WithoutLimit);
        const ShotListRequest request = state.currentRequest;
        state.shotListWorker.Start(
            [this, request](util::StdCancellationToken& token) {
                platform::NameCurrentThread("MonitorShotList");
                UpdateShotList(request, token);
            });
        state.isShotListDue = false;
    }

    const Clock::time_point now = Clock::now();
    const std::chrono::seconds interval(applicationSettings_.Get()->monitoringInterval);
    if (!state.isCheckDue && now - state.lastCheck <= interval) return;
    RunDownloadedFileCheck();
    state.isCheckDue = false;
    state.lastCheck = Clock::now();
}

}  // namespace Corvane
