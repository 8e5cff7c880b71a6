/*
 * Takes upload requests from callers, feeds them to a pool of workers on the service thread and
 * tells the listener how each file fares. RequestUpload puts work in the queue while the service
 * runs and in pendingRequests_ otherwise, which OnStart then moves over; the file id goes to
 * toAnnounce_ on both paths. A pass of Run collects cancels, announcements and at most one request
 * first, then makes the listener calls with no lock held, and ends with Collect for finished
 * workers and progress.
 */
#include "model/Service/ProxyUploadManager.h"

#include <memory>
#include <optional>
#include <utility>

#include "model/ModelResultCodes.h"
#include "model/Service/LogArguments.h"

namespace Corvane::Model::Service {

ProxyUploadStatus StatusOfEndedUpload(HRESULT workerResult) {
    return workerResult == S_OK ? ProxyUploadStatus::Uploaded : ProxyUploadStatus::Error;
}

ProxyUploadManager::ProxyUploadManager() : CloudServiceOf("ProxyUploadManager") {}

HRESULT ProxyUploadManager::SetSettings(const ProxyUploadSettings& settings) {
    if (settings.ServerUrl.empty()) return E_INVALIDARG;
    // Accepted while running too, but OnStart reads the URL and Run reads the worker count once,
    // so a change waits for the next start.
    return WithServiceLock([&] {
        settings_ = settings;
        return S_OK;
    });
}

HRESULT ProxyUploadManager::SetEventListener(IProxyUploadEventListener* listener) {
    // Only the raw pointer is kept, with no reference taken, so the listener must outlive the runs
    // that use it.
    return WhileStopped([&] {
        listener_ = listener;
        return S_OK;
    });
}

HRESULT ProxyUploadManager::RequestUpload(int64_t fileId, const char* fileName, int64_t* assignedFileId) {
    if (fileName == nullptr) return E_POINTER;
    if (*fileName == '\0') return E_INVALIDARG;
    return WithServiceLock([&] {
        // A negative id asks for an assigned one: after construction or a stop the first such
        // request gets 0, the next 1.
        const ProxyUploadRequest request{fileId >= 0 ? fileId : nextFileId_++, fileName};
        if (StateUnderLock() == ServiceState::Running) {
            // Requests are compared by file id alone, so a second one is refused while the first
            // still waits; once that has been popped, the id is accepted again. The id is noted
            // under the same service lock, so a pass cannot pop the request without also seeing
            // its announcement.
            if (!queue_.Push(request)) return E_INVALIDARG;
            toAnnounce_.push_back(request.fileId);
        } else {
            pendingRequests_.push_back(request);
        }
        if (assignedFileId != nullptr) *assignedFileId = request.fileId;
        return S_OK;
    });
}

HRESULT ProxyUploadManager::CancelUpload(int64_t fileId) {
    return WhileRunning([&] {
        queue_.Push({fileId, ""});
        return S_OK;
    });
}

HRESULT ProxyUploadManager::OnStart() {
    // A failure here leaves pendingRequests_ as it is, ready for the next start.
    const HRESULT ready = EnsureWebService(settings_.ServerUrl);
    if (FAILED(ready)) return ready;
    for (const ProxyUploadRequest& request : pendingRequests_) {
        toAnnounce_.push_back(request.fileId);
        queue_.Push(request);
    }
    pendingRequests_.clear();
    return S_OK;
}

HRESULT ProxyUploadManager::OnStop() {
    nextFileId_ = 0;
    return CloudServiceOf::OnStop();
}

void ProxyUploadManager::Run() {
    const quenna::ComPtr<SDK::IWebService> webService = CurrentWebService();
    int32_t parallel = 1;
    WithServiceLock([&] {
        parallel = settings_.ParallelUploads;
        return S_OK;
    });
    UploaderPool pool("ProxyFileUploader", parallel, LogManager().Get(), [&](std::string name) {
        return std::make_unique<ProxyFileUploader>(std::move(name), webService);
    });
    RunPasses(PassInterval, [&] {
        const std::vector<ProxyUploadRequest> cancels = queue_.TakeAll([](const ProxyUploadRequest& request) {
            return request.IsCancel();
        });
        // Taken together, so that every request popped has been announced by now.
        std::vector<int64_t> announced;
        std::optional<ProxyUploadRequest> next;
        WithServiceLock([&] {
            announced.swap(toAnnounce_);
            // Nothing is popped without an idle worker, so a request keeps its place in the queue
            // until one is free.
            if (pool.HasIdleTask()) next = queue_.PopFront();
            return S_OK;
        });
        for (const int64_t fileId : announced) SendStatus(fileId, ProxyUploadStatus::Requested);
        for (const ProxyUploadRequest& cancel : cancels) Cancel(pool, cancel.fileId);
        if (next) {
            // A cancel that came after the sweep above.
            if (next->IsCancel()) {
                Cancel(pool, next->fileId);
            } else {
                StartUpload(pool, *next);
            }
        }
        Collect(pool);
    });
    // The pool goes now: running uploads are stopped, none is reported.
}

void ProxyUploadManager::SendStatus(int64_t fileId, ProxyUploadStatus status) {
    IProxyUploadEventListener* listener = listener_.load();
    if (listener != nullptr) listener->OnStatusChanged(fileId, static_cast<int32_t>(status));
}

void ProxyUploadManager::Cancel(UploaderPool& pool, int64_t fileId) {
    // An upload whose worker has ended already is reported as it ended.
    if (pool.StopRunning([&](const ProxyFileUploader& worker) { return worker.FileId() == fileId; })) {
        SendStatus(fileId, ProxyUploadStatus::Canceled);
    }
}

void ProxyUploadManager::StartUpload(UploaderPool& pool, const ProxyUploadRequest& request) {
    const HRESULT started = pool.StartNext([&](ProxyFileUploader& worker) {
        worker.SetRequest(request.fileId, request.fileName);
        return S_OK;
    });
    // Compared with S_OK and not tested with FAILED, so that S_FALSE also ends in Error. The
    // request has left the queue by now, and no retry follows.
    if (started != S_OK) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to start proxy upload : FileID=%lld, FileName=%s", static_cast<uint32_t>(started),
                   Id(request.fileId), request.fileName.c_str());
        SendStatus(request.fileId, ProxyUploadStatus::Error);
        return;
    }
    SendStatus(request.fileId, ProxyUploadStatus::Uploading);
}

void ProxyUploadManager::Collect(UploaderPool& pool) {
    pool.CollectEnded([&](ProxyFileUploader& worker) {
        const HRESULT result = worker.Result();
        IProxyUploadEventListener* listener = listener_.load();
        const ProxyUploadStatus status = StatusOfEndedUpload(result);
        if (status == ProxyUploadStatus::Uploaded) {
            // A worker may end between two passes with its last progress unreported, so the
            // listener gets 1.0 before Uploaded.
            if (listener != nullptr) listener->OnProgress(worker.FileId(), 1.0F);
            SendStatus(worker.FileId(), status);
            return;
        }
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to upload proxy file : FileID=%lld, FileName=%s", static_cast<uint32_t>(result),
                   Id(worker.FileId()), worker.FileName().c_str());
        SendStatus(worker.FileId(), status);
    });
    IProxyUploadEventListener* listener = listener_.load();
    if (listener == nullptr) return;
    pool.ForEachRunning(
        [&](const ProxyFileUploader& worker) { listener->OnProgress(worker.FileId(), worker.Progress()); });
}

}  // namespace Corvane::Model::Service
