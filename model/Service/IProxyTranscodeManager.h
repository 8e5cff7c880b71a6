#pragma once

#include <cstdint>
#include <string>

#include "model/Service/IService.h"

namespace Corvane::Model::Service {

// The settings of the transcode manager.
struct ProxyTranscodeSettings {
    std::string ApplicationDirectory;  // must not be empty; not otherwise used
    std::string DownloadDirectory;     // root of the download tree; must not be empty
    std::string WorkDirectory;  // clip list files; must not be empty; made at start, removed with its content at stop
    std::string FfmpegPath;     // the ffmpeg program
    int32_t FileNameRule = 0;   // as ProxyCombineSettings::FileNameRule
    int32_t OutputFormat = 0;   // carried for the application; each request brings its own format
    std::string SpecifiedName;  // the name before the date of rule 3
    int32_t ParallelCombineShots = 0;  // transcoders; below 1 means 1
    int32_t WaitingCheckInterval = 1;  // seconds between looks at the shots parked while combining; below 1 means 1
    bool flag = false;                 // carried for the application
};

// What the application hears of transcodes. No IUnknown: the manager keeps
// the plain pointer it was given while stopped and calls it on its threads
// and on the thread of RequestShotTranscode.
struct IProxyTranscodeEventListener {
    // status: the shot's new TranscodeStatus (1 requested, 2 transcoding,
    // 3 transcoded, 0 after a failure, a cancel or a dropped request).
    virtual void OnStatusChanged(int64_t shotId, int32_t status) = 0;
    // The transcode failed because ffmpeg could not open its input; sent in
    // place of the status event 0.
    virtual void OnStatusError(int64_t shotId) = 0;
    // Called with (shotId, 0) right after the event of a finished transcode.
    virtual void OnReserved(int64_t shotId, int32_t value) = 0;
    // The code of a failed transcode (never for a cancel).
    virtual void OnError(int32_t code) = 0;

protected:
    ~IProxyTranscodeEventListener() = default;
};

// Converts downloaded shots (their combined file, else their clips) into
// HLS, MP4 or MXF with ffmpeg.
struct IProxyTranscodeManager : IService {
    static constexpr GUID Iid = MakeGuid("{ABDFBECD-D23F-41FE-AE60-B43312B6C536}");

    // In any state; CORVANE_E_INVALID_SETTINGS as for the combine manager.
    virtual HRESULT SetSettings(const ProxyTranscodeSettings& settings) = 0;
    // Only while stopped; null removes the listener.
    virtual HRESULT SetEventListener(IProxyTranscodeEventListener* listener) = 0;
    // Only while running. format: 1 HLS, 2 MP4, 4 MXF (else E_INVALIDARG).
    // S_OK when the shot is marked requested and queued, or parked while it
    // is being combined; S_FALSE when a transcode of the shot is requested or
    // running already (nothing is queued); CORVANE_E_NOT_FOUND for a shot
    // without a download record.
    virtual HRESULT RequestShotTranscode(int64_t shotId, bool force, int32_t format) = 0;

protected:
    ~IProxyTranscodeManager() = default;
};

}  // namespace Corvane::Model::Service
