#include "sdk/webservice/TransferWait.h"

#include <chrono>
#include <thread>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorInfoHelper.h"
#include "framework/object/QuennaException.h"

namespace Corvane::SDK {
namespace {

// How often a waiting operation looks whether its transfer has ended.
constexpr std::chrono::milliseconds TransferPoll{50};

template <class Transfer, class InProgress>
int32_t Await(Transfer& transfer, InProgress inProgress) {
    int32_t state = transfer.GetState();
    for (; inProgress(state); state = transfer.GetState()) std::this_thread::sleep_for(TransferPoll);
    transfer.Stop();
    return state;
}

template <class Transfer>
void RaiseFailure(Transfer& transfer, int32_t state, int32_t completed, int32_t failed, const char* incomplete) {
    if (state == completed) return;
    if (state != failed) throw quenna::net::NetworkException(incomplete, E_FAIL);
    quenna::ComPtr<quenna::IErrorInfo> failure;
    transfer.GetErrorInfo(failure.Put());
    throw quenna::net::NetworkException(quenna::ErrorInfoHelper::GetDescription(failure.Get()), E_FAIL);
}

}  // namespace

int32_t AwaitDownload(IFileDownloader& downloader) {
    return Await(downloader, [](int32_t state) {
        return state == FileDownloadRunning || state == FileDownloadTransferred || state == FileDownloadSuspended;
    });
}

int32_t AwaitUpload(IFileUploader& uploader) {
    return Await(uploader, [](int32_t state) { return state == FileUploadRunning; });
}

void RaiseUnlessCompleted(IFileDownloader& downloader, int32_t state, const char* incomplete) {
    RaiseFailure(downloader, state, FileDownloadCompleted, FileDownloadFailed, incomplete);
}

void RaiseUnlessCompleted(IFileUploader& uploader, int32_t state, const char* incomplete) {
    RaiseFailure(uploader, state, FileUploadCompleted, FileUploadFailed, incomplete);
}

}  // namespace Corvane::SDK
