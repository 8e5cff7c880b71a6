#include "model/Service/ThumbnailDownloader.h"

#include <chrono>
#include <utility>

#include "framework/object/ErrorInfoHelper.h"
#include "model/ModelResultCodes.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/SystemUtilities.h"
#include "sdk/webservice/ServiceRoutes.h"
#include "sdk/transfer/IFileDownloader.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;

namespace {

constexpr std::chrono::milliseconds PollInterval{100};
constexpr int32_t RequestTimeoutMs = 10000;

}  // namespace

ThumbnailDownloader::ThumbnailDownloader(std::string name, ComPtr<SDK::IWebService> webService, std::string folder)
    : AsyncTaskBase(std::move(name)), webService_(std::move(webService)), folder_(std::move(folder)) {}

void ThumbnailDownloader::SetRequest(int32_t shotNumber, std::string url, std::string filePath) {
    shotNumber_ = shotNumber;
    url_ = std::move(url);
    filePath_ = std::move(filePath);
}

HRESULT ThumbnailDownloader::OnStart() {
    files_ = GetModelService<quenna::io::IFileOperation>(LogManager().Get());
    if (files_->DirectoryExists(folder_.c_str()) == S_OK) return S_OK;
    const HRESULT created = files_->CreateDirectory(folder_.c_str());
    if (FAILED(created)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to create thumbnail download directory. : Path=%s", static_cast<uint32_t>(created),
                   folder_.c_str());
        return created;
    }
    return S_OK;
}

HRESULT ThumbnailDownloader::Run() {
    Logger().At(__FILE__, __LINE__).Info("Start thumbnail download. : ShotNumber=%d", shotNumber_);
    const HRESULT result = Download();
    // Gone before the line that reports the end.
    if (result != S_OK && IsExistingFile(filePath_)) files_->DeleteFile(filePath_.c_str());
    if (FAILED(result)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to download thumbnail. : ShotNumber=%d", static_cast<uint32_t>(result),
                   shotNumber_);
    } else if (result == S_FALSE) {
        Logger().At(__FILE__, __LINE__).Info("Cancel to thumbnail download : ShotNumber=%d", shotNumber_);
    } else {
        Logger().At(__FILE__, __LINE__).Info("Finish to thumbnail download : ShotNumber=%d", shotNumber_);
    }
    return result;
}

HRESULT ThumbnailDownloader::Download() {
    // Only when the web service was taken away between the start and the first pass.
    if (!webService_) return CORVANE_E_WRONG_STATE;
    ComPtr<SDK::IFileDownloader> downloader;
    HRESULT result = webService_->CreateFileDownloader(downloader.Put());
    if (FAILED(result)) return result;
    downloader->SetLogManager(LogManager().Get());
    // The downloader's own retry rule, without deferral: a failed thumbnail
    // is never asked for again by the manager, so one deferred in an outage
    // of the file store would be lost. It waits the outage out on this
    // worker (clips have workers of their own) and is given up, as the rule
    // bounds it, when it keeps failing while other thumbnails come.
    SDK::FileRetryRule retryRule;
    retryRule.route = SDK::Route::Thumbnails;
    downloader->SetRetryRule(retryRule);
    result = downloader->StartDownload(url_.c_str(), true, filePath_.c_str(), true, 0, RequestTimeoutMs);
    if (FAILED(result)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to start download. : FileName=%s, URL=%s", static_cast<uint32_t>(result),
                   filePath_.c_str(), url_.c_str());
        return result;
    }
    result = S_OK;
    bool stopped = false;
    int32_t state = SDK::FileDownloadNone;
    for (;;) {
        state = downloader->GetState();
        if (!SDK::IsUnderWay(state)) {
            if (state == SDK::FileDownloadFailed) {
                ComPtr<quenna::IErrorInfo> error;
                downloader->GetErrorInfo(error.Put());
                Logger()
                    .At(__FILE__, __LINE__)
                    .Error("Download error.(%s) : FileName=%s, URL=%s",
                           quenna::ErrorInfoHelper::GetDescriptionOrEmpty(error.Get()).c_str(), filePath_.c_str(),
                           url_.c_str());
                result = E_FAIL;
            }
            break;
        }
        if (SleepUnlessStopped(PollInterval)) {
            stopped = true;
            break;
        }
    }
    downloader->Stop();
    if (FAILED(result)) return result;
    // A stop counts as the end of the image only once the whole file had
    // arrived; before that the downloader takes what it has for the total.
    const SDK::FileDownloadProgress progress = downloader->GetProgress();
    const bool arrived = !stopped || state == SDK::FileDownloadTransferred;
    const bool whole = arrived && progress.receivedBytes >= progress.totalBytes &&
                       progress.writtenBytes >= progress.totalBytes;
    return whole ? S_OK : S_FALSE;
}

}  // namespace Corvane::Model::Service
