#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Service/IProxyUploadManager.h"
#include "model/Service/ProxyFileUploader.h"
#include "model/Service/RequestQueue.h"
#include "model/Service/ServiceWebService.h"
#include "model/Service/TaskPool.h"

namespace Corvane::Model::Service {

// An upload to make, or (with an empty file name) a cancel of the running
// upload of fileId. One request per file id waits at a time.
struct ProxyUploadRequest {
    int64_t fileId = 0;
    std::string fileName;

    bool IsCancel() const { return fileName.empty(); }
    bool IsSameRequest(const ProxyUploadRequest& other) const { return fileId == other.fileId; }
};

// The status of an upload whose worker ended by itself (a worker stopped by
// a cancel is never collected): Uploaded only for a whole upload (0); a
// short one (1) or a failure is Error.
ProxyUploadStatus StatusOfEndedUpload(HRESULT workerResult);

// The service that uploads local proxy files: requests made while it runs
// wait in a queue, those made while it is stopped wait for the next start; a
// pool of ProxyFileUploader workers takes one upload per 100 ms pass. Every
// pass also acts on the cancels that wait, whether or not a worker is idle,
// and reports the progress of the running uploads.
//
// Threads: interface callers (the service mutex guards the setters, the
// requests made while stopped, the id counter and the requests still to be
// announced; the queue has its own lock), the service thread and the
// workers. Every listener call is made on the service thread without any
// lock held; a request is announced (Requested) by the pass after it was
// made, before that pass can start it, so each file's statuses come in order.
class ProxyUploadManager final : public CloudServiceOf<IProxyUploadManager> {
public:
    static constexpr std::chrono::milliseconds PassInterval{100};

    ProxyUploadManager();
    ~ProxyUploadManager() override { StopBeforeDestruction(); }

    HRESULT SetSettings(const ProxyUploadSettings& settings) override;
    HRESULT SetEventListener(IProxyUploadEventListener* listener) override;
    HRESULT RequestUpload(int64_t fileId, const char* fileName, int64_t* assignedFileId) override;
    HRESULT CancelUpload(int64_t fileId) override;

protected:
    // Logs in with a web service of its own when none was handed in, then
    // queues the requests made while stopped.
    HRESULT OnStart() override;
    // Lets go of a web service of its own; assigned ids start from 0 again.
    HRESULT OnStop() override;
    void Run() override;

private:
    using UploaderPool = TaskPool<ProxyFileUploader>;

    void SendStatus(int64_t fileId, ProxyUploadStatus status);
    void Cancel(UploaderPool& pool, int64_t fileId);
    void StartUpload(UploaderPool& pool, const ProxyUploadRequest& request);
    void Collect(UploaderPool& pool);

    ProxyUploadSettings settings_;  // under the service mutex
    std::atomic<IProxyUploadEventListener*> listener_{nullptr};
    RequestQueue<ProxyUploadRequest> queue_;

    // Under the service mutex.
    int64_t nextFileId_ = 0;
    std::vector<ProxyUploadRequest> pendingRequests_;
    // Requests queued by RequestUpload or OnStart that the service thread
    // has not announced yet.
    std::vector<int64_t> toAnnounce_;
};

}  // namespace Corvane::Model::Service
