#include "sdk/webservice/TransferWait.h"

#include <chrono>
#include <limits>
#include <thread>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorInfoHelper.h"
#include "framework/object/QuennaException.h"

namespace Corvane::SDK {
namespace {

// How often a waiting upload looks whether it has ended.
constexpr std::chrono::milliseconds UploadPoll{50};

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
    int32_t state = downloader.GetState();
    while (IsUnderWay(state)) state = downloader.WaitForEnd(std::numeric_limits<int32_t>::max());
    downloader.Stop();
    return state;
}

int32_t AwaitUpload(IFileUploader& uploader) {
    int32_t state = uploader.GetState();
    for (; state == FileUploadRunning; state = uploader.GetState()) std::this_thread::sleep_for(UploadPoll);
    uploader.Stop();
    return state;
}

void RaiseUnlessCompleted(IFileDownloader& downloader, int32_t state, const char* incomplete) {
    RaiseFailure(downloader, state, FileDownloadCompleted, FileDownloadFailed, incomplete);
}

void RaiseUnlessCompleted(IFileUploader& uploader, int32_t state, const char* incomplete) {
    RaiseFailure(uploader, state, FileUploadCompleted, FileUploadFailed, incomplete);
}

}  // namespace Corvane::SDK
