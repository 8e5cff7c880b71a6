// The controller's control of the services: starting and stopping them with
// the settings they need, and the single-shot requests of the windows.

#include "app/core/AppController.h"
#include "app/core/AppResultCodes.h"
#include "app/core/DirectoryProbe.h"
#include "app/core/ServiceControl.h"
#include "app/core/ServiceSettings.h"
#include "framework/object/ComPtr.h"
#include "model/Service/IVeltroWebServiceSetter.h"

namespace Corvane {
namespace {

using Model::Service::IService;
using Model::Service::ServiceState;
using quenna::ComPtr;

bool IsFiledAndStopped(IService* service) {
    return service != nullptr && service->GetState() == ServiceState::Stopped;
}

// Hands a service that can share it the controller's web service.
void ShareWebService(IUnknown* service, SDK::IWebService* webService) {
    ComPtr<Model::Service::IVeltroWebServiceSetter> setter;
    if (SUCCEEDED(quenna::QueryInterfaceAs(service, setter.Put()))) setter->SetWebService(webService);
}

// A stopped processing manager gets fresh settings and starts: S_FALSE when
// it was not stopped; a refused setting's code as it is; a failed start is
// handed to logFailure too.
template <class Manager, class MakeSettings, class LogFailure>
HRESULT StartIfStopped(Manager* manager, MakeSettings&& settings, LogFailure&& logFailure) {
    if (manager == nullptr) return CORVANE_E_WRONG_STATE;
    if (manager->GetState() != ServiceState::Stopped) return S_FALSE;
    HRESULT result = manager->SetSettings(settings());
    if (FAILED(result)) return result;
    result = manager->Start();
    if (FAILED(result)) {
        logFailure(result);
        return result;
    }
    return S_OK;
}

// S_OK when the service has stopped now, S_FALSE when it was not running,
// otherwise Stop's answer (CORVANE_E_STOP_TIMEOUT: not yet).
HRESULT StopIfRunning(IService* service, uint32_t timeoutMs) {
    if (service == nullptr || service->GetState() != ServiceState::Running) return S_FALSE;
    return service->Stop(ServiceStopTimeout(timeoutMs));
}

}  // namespace

HRESULT AppController::SetNetworkServiceAccount(Model::Service::INetworkService& service) {
    const SettingsHolder<NetworkSettings>::Snapshot network = networkSettings_.Get();
    HRESULT result = service.SetCredential(CredentialOf(*network));
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__).Error("[0x%08X] Failed to set credential.", static_cast<unsigned>(result));
        return result;
    }
    result = service.SetProxySettings(ProxySettingsOf(*network));
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__).Error("[0x%08X] Failed to set proxy settings.", static_cast<unsigned>(result));
    }
    return result;
}

HRESULT AppController::StartDownload() {
    if (!downloadManager_) return CORVANE_E_WRONG_STATE;
    if (downloadManager_->GetState() != ServiceState::Stopped) return S_FALSE;

    const SettingsHolder<NetworkSettings>::Snapshot network = networkSettings_.Get();
    if (network->userID.empty() || network->password.empty()) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to set credential.", static_cast<unsigned>(CORVANE_E_NETWORK_SETTINGS));
        return CORVANE_E_NETWORK_SETTINGS;
    }
    if (FAILED(SetNetworkServiceAccount(*downloadManager_))) return CORVANE_E_NETWORK_SETTINGS;

    const Model::Service::ProxyDownloadSettings settings =
        DownloadSettingsOf(*applicationSettings_.Get(), *network, startInfo_.tempDirectory);
    if (!CanCreateFolderIn(settings.DownloadDirectory)) return CORVANE_E_DIRECTORY_NOT_WRITABLE;
    HRESULT result = downloadManager_->SetSettings(settings);
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to set download settings.", static_cast<unsigned>(result));
        return result;
    }
    ShareWebService(downloadManager_.Get(), webService_.Get());
    result = downloadManager_->Start();
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to start download manager.", static_cast<unsigned>(result));
        return result;
    }
    view_->UpdateDownloadButtonState();

    // A running download always has both processing services running.
    result = StartCombineManager();
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to start combine manager.", static_cast<unsigned>(result));
        return result;
    }
    result = StartTranscodeManager();
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to start transcode manager.", static_cast<unsigned>(result));
        return result;
    }
    return S_OK;
}

HRESULT AppController::StopDownload(uint32_t timeoutMs) {
    if (!downloadManager_) return S_FALSE;
    const HRESULT result = downloadManager_->Stop(ServiceStopTimeout(timeoutMs));
    if (result != S_OK) return result;
    view_->UpdateDownloadButtonState();
    ResetShotStatusesAfterStop();
    logger_.At(__FILE__, __LINE__).Info("Stop shot download.");
    return S_OK;
}

HRESULT AppController::StartShotDownload(int32_t shotNum, bool resume) {
    HRESULT result = StartDownload();
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to start download manager.(0x%08X) : ShotNumber=%d", static_cast<unsigned>(result), shotNum);
        return result;
    }
    result = downloadManager_->RequestShotDownload(shotNum, resume, true);
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to start download shot.(0x%08X) : ShotNumber=%d", static_cast<unsigned>(result), shotNum);
        return result;
    }
    logger_.At(__FILE__, __LINE__).Info("Start shot download. : ShotNumber=%d", shotNum);
    return S_OK;
}

HRESULT AppController::SuspendShotDownload(int32_t shotNum) {
    const HRESULT result = downloadManager_ ? downloadManager_->SuspendShotDownload(shotNum) : CORVANE_E_WRONG_STATE;
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to suspend shot download.(0x%08X) : ShotNumber=%d", static_cast<unsigned>(result),
                   shotNum);
        return result;
    }
    logger_.At(__FILE__, __LINE__).Info("Suspend to shot download. : ShotNumber=%d", shotNum);
    return S_OK;
}

HRESULT AppController::StartCombineManager() {
    return StartIfStopped(
        combineManager_.Get(),
        [&] { return CombineSettingsOf(*applicationSettings_.Get(), startInfo_, IsDownloadRunning()); },
        [&](HRESULT result) {
            logger_.At(__FILE__, __LINE__)
                .Error("Failed to start proxy combine manager. (0x%08X)", static_cast<unsigned>(result));
        });
}

HRESULT AppController::StopCombineManager(uint32_t timeoutMs) {
    const HRESULT result = StopIfRunning(combineManager_.Get(), timeoutMs);
    if (result == S_OK) logger_.At(__FILE__, __LINE__).Info("Stop shot download.");
    return result == S_FALSE ? S_OK : result;
}

HRESULT AppController::CombineShot(int64_t shotID, bool force) {
    StartCombineManager();
    // Requested again even when it was combined before; the caller's flag comes back with the events.
    const HRESULT result =
        combineManager_ ? combineManager_->RequestShotCombine(shotID, true, force) : CORVANE_E_WRONG_STATE;
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to shot combine. : ShotID=%lld", static_cast<unsigned>(result),
                   static_cast<long long>(shotID));
        return result;
    }
    logger_.At(__FILE__, __LINE__).Info("Start shot combine. : ShotID=%lld", static_cast<long long>(shotID));
    return S_OK;
}

HRESULT AppController::StartTranscodeManager() {
    return StartIfStopped(
        transcodeManager_.Get(), [&] { return TranscodeSettingsOf(*applicationSettings_.Get(), startInfo_); },
        [&](HRESULT result) {
            logger_.At(__FILE__, __LINE__)
                .Error("Failed to start proxy transcode manager.(0x%08X)", static_cast<unsigned>(result));
        });
}

HRESULT AppController::StopTranscodeManager(uint32_t timeoutMs) {
    const HRESULT result = StopIfRunning(transcodeManager_.Get(), timeoutMs);
    if (result == S_OK) logger_.At(__FILE__, __LINE__).Info("Stop shot download.");
    return result == S_FALSE ? S_OK : result;
}

HRESULT AppController::TranscodeShot(int64_t shotID, int32_t format) {
    // 1 HLS, 2 MP4, 3 MXF, as the settings hold them.
    if (format < 1 || format > 3) return S_FALSE;
    const int32_t formatBit = TranscodeFormatOfSetting(format);
    StartTranscodeManager();
    const HRESULT result =
        transcodeManager_ ? transcodeManager_->RequestShotTranscode(shotID, false, formatBit) : CORVANE_E_WRONG_STATE;
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to shot transcode. : ShotID=%lld", static_cast<unsigned>(result),
                   static_cast<long long>(shotID));
        return result;
    }
    logger_.At(__FILE__, __LINE__).Info("Start shot transcode. : ShotID=%lldd", static_cast<long long>(shotID));
    return S_OK;
}

HRESULT AppController::StartUpdateMonitor() {
    if (!IsFiledAndStopped(updateMonitor_.Get())) return S_FALSE;
    HRESULT result = SetNetworkServiceAccount(*updateMonitor_);
    if (FAILED(result)) return result;
    result = updateMonitor_->SetSettings(UpdateMonitorSettingsOf(*applicationSettings_.Get(), *networkSettings_.Get()));
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to set proxy update monitor settings.", static_cast<unsigned>(result));
        return result;
    }
    ShareWebService(updateMonitor_.Get(), webService_.Get());
    result = updateMonitor_->Start();
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to start proxy update monitor.", static_cast<unsigned>(result));
        return result;
    }
    return S_OK;
}

HRESULT AppController::StartThumbnailManager() {
    if (!IsFiledAndStopped(thumbnailManager_.Get())) return S_FALSE;
    HRESULT result = SetNetworkServiceAccount(*thumbnailManager_);
    if (FAILED(result)) return result;
    result = thumbnailManager_->SetSettings(ThumbnailSettingsOf(*networkSettings_.Get(), startInfo_));
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to set thumbnail download manager settings.", static_cast<unsigned>(result));
        return result;
    }
    ShareWebService(thumbnailManager_.Get(), webService_.Get());
    result = thumbnailManager_->Start();
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to start thumbnail download manager.", static_cast<unsigned>(result));
        return result;
    }
    return S_OK;
}

void AppController::ApplyProcessingSettings() {
    const SettingsHolder<ApplicationSettings>::Snapshot application = applicationSettings_.Get();
    if (combineManager_) combineManager_->SetSettings(CombineSettingsOf(*application, startInfo_, IsDownloadRunning()));
    if (transcodeManager_) transcodeManager_->SetSettings(TranscodeSettingsOf(*application, startInfo_));
}

}  // namespace Corvane
