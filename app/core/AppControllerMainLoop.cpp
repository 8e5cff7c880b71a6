// The controller's main loop: settings for the services, the shot-list
// requests of the two monitor panels, the login and the work done while
// logged in.

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "app/core/AppController.h"
#include "app/core/AppResultCodes.h"
#include "app/core/ServiceSettings.h"
#include "framework/net/IRetryBook.h"
#include "framework/object/ComPtr.h"
#include "platform/ThreadName.h"
#include "sdk/webservice/LoginRetry.h"

namespace Corvane {
namespace {

using Clock = std::chrono::steady_clock;
using Model::Service::ServiceState;

constexpr std::chrono::milliseconds MainLoopPass{100};
// A failed login is asked again after this pause at first, after longer
// ones (up to the monitoring interval) while it keeps failing.
constexpr std::chrono::seconds FirstLoginDelay{5};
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
    // The login of the account that the network settings name; made anew when they change.
    std::optional<SDK::LoginRetry> login;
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
    state.login.reset();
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
    if (!state.login) {
        quenna::ComPtr<quenna::net::IRetryBook> book;
        quenna::QueryInterfaceAs(webService_.Get(), book.Put());
        state.login.emplace(std::move(book), SDK::LoginResource(state.network->veltroURL, state.network->userID),
                            LoginPace());
    }
    if (state.login->DueIn() > std::chrono::milliseconds::zero()) return;

    quenna::ComPtr<quenna::IErrorInfo> errorInfo;
    const uint64_t since = SentSoFar();
    const HRESULT result = WithWebService([&](SDK::IWebService& web) { return web.Login(errorInfo.Put()); });
    if (FAILED(result)) {
        // Logged when the streak begins and when a refusal begins within it,
        // with its cause (which the view reads from LastLoginFailure); the
        // retries go on quietly at the rule's pace.
        const SDK::LoginRetry::Step step = state.login->Failed(result);
        LogLoginFailure(result, errorInfo.Get(), step.log);
        if (step.log) {
            logger_.At(__FILE__, __LINE__)
                .Info("Login is tried again in %lld s, then less often while it fails (every %lld s at most), "
                      "logged again when it succeeds.",
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(step.delay).count()),
                      static_cast<long long>(
                          std::chrono::duration_cast<std::chrono::seconds>(state.login->Pace().longest).count()));
        }
        if (step.tell) TellLoginFailure(step.failure, result, since);
        return;
    }
    if (const int32_t failed = state.login->Served(); failed > 0) {
        logger_.At(__FILE__, __LINE__)
            .Info("Logged in to server after %lld failed attempts.", static_cast<long long>(failed));
    }
    ForgetLoginFailure();
    state.isLoggedIn = true;
    state.isShotListDue = true;
    state.isLoginNeeded = false;
}

quenna::net::RetryPace AppController::LoginPace() const {
    if (loginPace_) return *loginPace_;
    const std::chrono::seconds longest(std::max(applicationSettings_.Get()->monitoringInterval, 1));
    return {FirstLoginDelay, std::max<std::chrono::milliseconds>(longest, FirstLoginDelay)};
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
