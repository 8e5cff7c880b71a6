#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "model/Service/IThumbnailCreateManager.h"
#include "model/Service/NetworkServiceBase.h"
#include "model/Service/RequestQueue.h"
#include "model/Service/ThumbnailCreator.h"

namespace Corvane::Model::Service {

// A thumbnail to make.
struct ThumbnailCreateRequest {
    int64_t fileId = 0;
    std::string sourcePath;
    std::string targetPath;

    bool IsSameRequest(const ThumbnailCreateRequest& other) const { return fileId == other.fileId; }
};

// The service that makes thumbnails: requests wait in a queue (which
// outlives a stop), a pool of ThumbnailCreator workers takes one per pass,
// and the listener hears of every image that exists once its worker has ended.
class ThumbnailCreateManager final : public NetworkServiceOf<IThumbnailCreateManager> {
public:
    static constexpr std::chrono::milliseconds PassInterval{1000};

    ThumbnailCreateManager();
    ~ThumbnailCreateManager() override { StopBeforeDestruction(); }

    HRESULT SetSettings(const ThumbnailCreateSettings& settings) override;
    HRESULT CreateRequest(int64_t fileId, std::string sourcePath, std::string targetPath) override;
    HRESULT SetEventListener(IThumbnailCreateEventListener* listener) override;
    HRESULT RequestThumbnailCreate(int64_t fileId, const char* sourcePath, const char* targetPath) override;

protected:
    // Makes the work folder when it is missing.
    HRESULT OnStart() override;
    void Run() override;

private:
    ThumbnailCreateSettings CurrentSettings();

    ThumbnailCreateSettings settings_;  // under the service mutex
    std::atomic<IThumbnailCreateEventListener*> listener_{nullptr};
    RequestQueue<ThumbnailCreateRequest> queue_;
};

}  // namespace Corvane::Model::Service
