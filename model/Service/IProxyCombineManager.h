#pragma once

#include <cstdint>
#include <string>

#include "model/Service/IService.h"

namespace Corvane::Model::Service {

// The settings of the combine manager.
struct ProxyCombineSettings {
    std::string ApplicationDirectory;  // must not be empty; not otherwise used
    std::string DownloadDirectory;     // root of the download tree; must not be empty
    std::string WorkDirectory;  // clip list files; must not be empty; made at start, removed with its content at stop
    std::string FfmpegPath;     // the ffmpeg program
    bool AutoCombine = false;   // carried for the application
    int32_t FileNameRule = 0;   // 1 clip name, 2 user clip name (else clip name), 3 SpecifiedName + "_" + date
    std::string SpecifiedName;  // the name before the date of rule 3
    int32_t ParallelCombineShots = 0;  // combiners; below 1 means 1
};

// The status of a combine event, and its name in the log.
enum class CombineStatus : int32_t {
    Unknown = 0,  // after a failure or a cancel
    Requesting = 1,
    Requested = 2,
    Combining = 3,
    Combined = 4,
    Canceled = 5,
    Error = 6,
};

// What the application hears of combines. No IUnknown: the manager keeps the
// plain pointer it was given while stopped and calls it on its service
// thread, and on the thread of RequestShotCombine for Requested.
struct IProxyCombineEventListener {
    // relayFlag is the request's, given back unchanged.
    virtual void OnStatusChanged(int64_t shotId, int32_t status, bool relayFlag) = 0;
    // The combine failed because ffmpeg could not open an input; sent in
    // place of the status event.
    virtual void OnStatusError(int64_t shotId) = 0;
    // Never called.
    virtual void OnReserved(int64_t shotId, int32_t value) = 0;
    // The code of a failed or canceled combine.
    virtual void OnError(int32_t code) = 0;

protected:
    ~IProxyCombineEventListener() = default;
};

// Joins the clips of downloaded shots into one file each, with ffmpeg.
struct IProxyCombineManager : IService {
    static constexpr GUID Iid = MakeGuid("{64C7FD81-EA1B-4369-B5CC-3DADEC383C76}");

    // In any state; a running service uses them from its next pass and at its
    // next combine. CORVANE_E_INVALID_SETTINGS (the settings before are kept)
    // for an empty application, download or work directory, or a rule outside 1..3.
    virtual HRESULT SetSettings(const ProxyCombineSettings& settings) = 0;
    // Only while stopped; null removes the listener.
    virtual HRESULT SetEventListener(IProxyCombineEventListener* listener) = 0;
    // Only while running. Marks the shot requested when its combine state is
    // 0 or force is set (Requested event), then queues it; a shot queued
    // already moves to the back with the flags it was queued with.
    // CORVANE_E_NOT_FOUND for a shot without a download record.
    virtual HRESULT RequestShotCombine(int64_t shotId, bool force, bool relayFlag) = 0;

protected:
    ~IProxyCombineManager() = default;
};

}  // namespace Corvane::Model::Service
