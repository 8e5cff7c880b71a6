/*
 * Sends one file through an uploader that the web service creates, and waits for it by polling.
 * Run logs the request and its outcome, while Upload owns the uploader, drives the transfer and
 * turns its end into a result code. SetRequest has to come before the start, because the run reads
 * the file id and name without a lock; the progress is atomic and can be read meanwhile.
 */
#include "model/Service/ProxyFileUploader.h"

#include <chrono>
#include <utility>

#include "framework/object/ErrorInfoHelper.h"
#include "model/ModelResultCodes.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;

namespace {

constexpr std::chrono::milliseconds PollInterval{500};
constexpr const char* UploadPath = "/rest/upload/proxy";

// A total of zero gives 0 instead of a division by zero; 512 of 2048 bytes gives 0.25.
float FractionSent(const SDK::FileUploadProgress& progress) {
    return progress.totalBytes > 0
               ? static_cast<float>(static_cast<double>(progress.sentBytes) / static_cast<double>(progress.totalBytes))
               : 0.0F;
}

}  // namespace

HRESULT ResultOfEndedUpload(int32_t state, const SDK::FileUploadProgress& progress) {
    // Completion alone is not enough: 900 of 1000 bytes in the completed state still gives
    // S_FALSE, while an empty transfer, 0 of 0, counts as whole.
    return state == SDK::FileUploadCompleted && progress.sentBytes >= progress.totalBytes ? S_OK : S_FALSE;
}

ProxyFileUploader::ProxyFileUploader(std::string name, ComPtr<SDK::IWebService> webService)
    : AsyncTaskBase(std::move(name)), webService_(std::move(webService)) {}

void ProxyFileUploader::SetRequest(int64_t fileId, std::string fileName) {
    fileId_ = fileId;
    fileName_ = std::move(fileName);
}

HRESULT ProxyFileUploader::OnStart() {
    // The worker is reused, so the fraction of the previous request would show until the first
    // poll.
    progress_ = 0;
    return S_OK;
}

HRESULT ProxyFileUploader::Run() {
    const long long fileId = fileId_;
    Logger()
        .At(__FILE__, __LINE__)
        .Info("Start proxy file upload. : FileID=%lld, FileName=%s", fileId, fileName_.c_str());
    const HRESULT result = Upload();
    // S_FALSE is a success code, so FAILED does not catch it. It stands for both a stop and a
    // short transfer, and only the stop flag tells them apart.
    if (FAILED(result)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to upload proxy file : FileID=%lld, FileName=%s", static_cast<uint32_t>(result),
                   fileId, fileName_.c_str());
    } else if (result == S_FALSE && IsStopRequested()) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Cancel to upload proxy file : FileID=%lld, FileName=%s", fileId, fileName_.c_str());
    } else if (result == S_FALSE) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("The upload ended before the whole file was sent : FileID=%lld, FileName=%s", fileId,
                   fileName_.c_str());
    } else {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Finish to upload proxy file : FileID=%lld, FileName=%s", fileId, fileName_.c_str());
    }
    return result;
}

HRESULT ProxyFileUploader::Upload() {
    // Only when the web service was taken away between the start and the first pass.
    if (!webService_) return CORVANE_E_WRONG_STATE;
    ComPtr<SDK::IFileUploader> uploader;
    HRESULT result = webService_->CreateFileUploader(uploader.Put());
    if (FAILED(result)) return result;
    result = uploader->StartUpload(UploadPath, false, fileName_.c_str());
    if (FAILED(result)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to start upload : FileName=%s", static_cast<uint32_t>(result), fileName_.c_str());
        return result;
    }
    result = S_OK;
    for (;;) {
        if (uploader->GetState() != SDK::FileUploadRunning) {
            if (uploader->GetState() == SDK::FileUploadFailed) {
                ComPtr<quenna::IErrorInfo> error;
                uploader->GetErrorInfo(error.Put());
                Logger()
                    .At(__FILE__, __LINE__)
                    .Error("Upload error.(%s) : FileName=%s",
                           quenna::ErrorInfoHelper::GetDescriptionOrEmpty(error.Get()).c_str(), fileName_.c_str());
                // The uploader's own error text goes to the log only; the caller gets E_FAIL.
                result = E_FAIL;
            }
            break;
        }
        progress_ = FractionSent(uploader->GetProgress());
        // A stop request ends the wait early and leaves result at S_OK, so the uploader's state
        // below decides the outcome.
        if (SleepUnlessStopped(PollInterval)) break;
    }
    uploader->Stop();
    if (FAILED(result)) return result;
    // Read again after the loop, as the last polled value can be a whole interval old.
    const SDK::FileUploadProgress progress = uploader->GetProgress();
    progress_ = FractionSent(progress);
    return ResultOfEndedUpload(uploader->GetState(), progress);
}

}  // namespace Corvane::Model::Service
