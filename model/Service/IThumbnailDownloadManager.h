#pragma once

#include <cstdint>
#include <string>

#include "model/Service/INetworkService.h"

namespace Corvane::SDK {
struct IShotEntryElement;
}

namespace Corvane::Model::Service {

struct ThumbnailDownloadSettings {
    std::string ServerUrl;           // "Network.Veltro.URL"; must not be empty
    std::string ThumbnailDirectory;  // where the images go; must not be empty
    int32_t ParallelDownloads = 0;   // "Local.Misc.ParallelDownloadThumbnails"; below 1 means 1
};

// What the application hears of thumbnails. No IUnknown: the manager keeps
// the plain pointer it was given while stopped.
struct IThumbnailDownloadEventListener {
    // On the manager's thread for each image downloaded whole; filePath is
    // the full local path, valid for the call only.
    virtual void OnThumbnailDownloaded(int32_t shotNumber, const char* filePath) = 0;

protected:
    ~IThumbnailDownloadEventListener() = default;
};

// Fetches the thumbnail images of shots into the thumbnail directory.
struct IThumbnailDownloadManager : INetworkService {
    static constexpr GUID Iid = MakeGuid("{0E6C78EF-5324-4F09-9D0B-5E09F4B01030}");

    // E_INVALIDARG in any state for an empty URL or directory; otherwise only while stopped.
    virtual HRESULT SetSettings(const ThumbnailDownloadSettings& settings) = 0;
    // In any state. A request for a shot that waits already adds nothing.
    virtual HRESULT RequestThumbnailDownload(int32_t shotNumber, const char* url, const char* fileName) = 0;
    // The request of a shot entry of the shot list, in any state.
    virtual HRESULT RequestThumbnailDownloads(SDK::IShotEntryElement* entry) = 0;
    // Only while stopped; null removes the listener.
    virtual HRESULT SetEventListener(IThumbnailDownloadEventListener* listener) = 0;

protected:
    ~IThumbnailDownloadManager() = default;
};

}  // namespace Corvane::Model::Service
