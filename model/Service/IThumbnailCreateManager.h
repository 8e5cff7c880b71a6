#pragma once

#include <cstdint>
#include <string>

#include "model/Service/INetworkService.h"

namespace Corvane::Model::Service {

// The settings of the thumbnail create manager.
struct ThumbnailCreateSettings {
    std::string WorkDirectory;    // made at start; must not be empty
    std::string FfmpegPath;       // the ffmpeg program; must not be empty
    int32_t ParallelCreates = 0;  // workers; below 1 means 1
};

// What the caller hears of thumbnails. No IUnknown: the manager keeps the
// plain pointer it was given while stopped and calls it on its service thread.
struct IThumbnailCreateEventListener {
    // The worker for fileId has ended and its target image exists.
    virtual void OnThumbnailCreated(int64_t fileId) = 0;

protected:
    ~IThumbnailCreateEventListener() = default;
};

// Makes 80x45 thumbnail images from local video files with ffmpeg. It uses
// no network although it answers INetworkService.
struct IThumbnailCreateManager : INetworkService {
    static constexpr GUID Iid = MakeGuid("{C897F586-6086-4820-A542-DC98F44FB577}");

    // In any state; CORVANE_E_INVALID_SETTINGS (keeping the settings before)
    // for an empty work folder or program path.
    virtual HRESULT SetSettings(const ThumbnailCreateSettings& settings) = 0;
    // In any state: queues the request unless targetPath is an existing file
    // or a request of fileId is waiting already. Always S_OK.
    virtual HRESULT CreateRequest(int64_t fileId, std::string sourcePath, std::string targetPath) = 0;
    // Only while stopped; null removes the listener.
    virtual HRESULT SetEventListener(IThumbnailCreateEventListener* listener) = 0;
    // CreateRequest, only while running; E_POINTER for a null path.
    virtual HRESULT RequestThumbnailCreate(int64_t fileId, const char* sourcePath, const char* targetPath) = 0;

protected:
    ~IThumbnailCreateManager() = default;
};

}  // namespace Corvane::Model::Service
