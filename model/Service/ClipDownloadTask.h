#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/AsyncTaskBase.h"
#include "model/Service/DownloadRequests.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/KeptClipFiles.h"
#include "model/Service/TrafficReporter.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

// One clip's download as far as it has come.
struct ClipDownloadProgress {
    float progress = 0.0F;  // 0.0 to 1.0
    int64_t totalBytes = 0;
    int64_t downloadedBytes = 0;
    int64_t receivedBytes = 0;  // written or not: the manager sees from it whether bytes arrive
    int64_t speed = -1;         // bytes per second; negative while unknown
    int32_t remainingSeconds = -1;
};

// The clip a task downloads.
struct ClipDownloadJob {
    int64_t shotId = -1;
    int64_t clipId = -1;
    bool resume = false;
};

// The worker the download manager gives one clip at a time: it brings the
// clip's files into the download tree and writes the clip's state into the
// repository; its result tells the manager what became of the clip (S_OK
// downloaded; see ProxyDownloadManager for the failures it acts on). A clip
// that ended with SDK::CORVANE_E_DOWNLOAD_DEFERRED is asked for again once
// DueIn() has passed.
//
// Threads: the manager sets the job before Start and reads Job() and DueIn()
// while the task is idle or has ended; the task reports its progress from its
// own thread and the manager reads it every pass.
class ClipDownloadTask : public AsyncTaskBase {
public:
    void SetJob(ClipDownloadJob job) { job_ = std::move(job); }
    const ClipDownloadJob& Job() const { return job_; }

    ClipDownloadProgress Progress() const {
        std::lock_guard<std::mutex> lock(progressMutex_);
        return progress_;
    }
    // How long the clip of a deferred job waits before it is asked for again.
    std::chrono::milliseconds DueIn() const { return std::chrono::milliseconds(dueInMs_.load()); }
    // Where the clip of a deferred job failed.
    ClipDeferral WhereDeferred() const { return deferral_.load(); }

protected:
    using AsyncTaskBase::AsyncTaskBase;

    void SetDueIn(std::chrono::milliseconds dueIn, ClipDeferral at = ClipDeferral::AtFile) {
        dueInMs_ = dueIn.count();
        deferral_ = at;
    }

    void ReportProgress(const ClipDownloadProgress& progress) {
        std::lock_guard<std::mutex> lock(progressMutex_);
        progress_ = progress;
    }

private:
    ClipDownloadJob job_;
    std::atomic<int64_t> dueInMs_{0};
    std::atomic<ClipDeferral> deferral_{ClipDeferral::AtFile};
    mutable std::mutex progressMutex_;
    ClipDownloadProgress progress_;
};

// What a clip task gets to work with when the manager's service thread makes it.
struct ClipDownloadContext {
    ProxyDownloadSettings settings;
    quenna::ComPtr<Repository::IProxyRepository> repository;
    quenna::ComPtr<SDK::IWebService> webService;
    // Sends the reports of downloaded clips; outlives every task of the context.
    TrafficReporter* trafficReporter = nullptr;
    // The side files of deferred clips, for their next attempt; outlives every task of the context.
    KeptClipFiles* keptFiles = nullptr;
};

// Makes the clip task named name (the manager names them "ProxyClipDownloader(k)").
using ClipDownloadTaskFactory =
    std::function<std::unique_ptr<ClipDownloadTask>(std::string name, const ClipDownloadContext& context)>;

}  // namespace Corvane::Model::Service
