#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "model/Service/IThumbnailDownloadManager.h"
#include "model/Service/RequestQueue.h"
#include "model/Service/ServiceWebService.h"

namespace Corvane::Model::Service {

// A thumbnail to fetch; one per shot waits at a time.
struct ThumbnailDownloadRequest {
    int32_t shotNumber = 0;
    std::string url;
    std::string fileName;

    bool IsSameRequest(const ThumbnailDownloadRequest& other) const { return shotNumber == other.shotNumber; }
};

// The service that fetches the thumbnail images of shots: requests wait in
// a queue (which outlives a stop), a fixed pool of ThumbnailDownloader
// workers takes them every 100 ms pass, and the listener hears of every
// image downloaded whole. A file name from a request is made safe as one
// name inside the thumbnail folder.
//
// Threads: interface callers (setters under the service mutex, only while
// stopped; requests in any state through the queue's own lock), the service
// thread (dispatch, collection and listener calls, without any lock held)
// and the workers.
class ThumbnailDownloadManager final : public CloudServiceOf<IThumbnailDownloadManager> {
public:
    static constexpr std::chrono::milliseconds PassInterval{100};

    ThumbnailDownloadManager();
    ~ThumbnailDownloadManager() override { StopBeforeDestruction(); }

    HRESULT SetSettings(const ThumbnailDownloadSettings& settings) override;
    HRESULT RequestThumbnailDownload(int32_t shotNumber, const char* url, const char* fileName) override;
    HRESULT RequestThumbnailDownloads(SDK::IShotEntryElement* entry) override;
    HRESULT SetEventListener(IThumbnailDownloadEventListener* listener) override;

protected:
    // Refuses empty settings; logs in with a web service of its own when none was handed in.
    HRESULT OnStart() override;
    void Run() override;

private:
    // Set while stopped; read by the service thread without a lock.
    ThumbnailDownloadSettings settings_;
    std::atomic<IThumbnailDownloadEventListener*> listener_{nullptr};
    RequestQueue<ThumbnailDownloadRequest> queue_;
};

}  // namespace Corvane::Model::Service
