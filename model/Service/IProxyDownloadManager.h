#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "model/Repository/DateTimeOffset.h"
#include "model/Service/INetworkService.h"

namespace Corvane::Model::Service {

// The settings of the download manager, filled by the application from its
// configuration.
struct ProxyDownloadSettings {
    std::string ServerUrl;              // "Network.Veltro.URL"; must not be empty
    std::string DownloadDirectory;      // "Local.Download.DirectoryPath": root of the download tree; must not be empty
    std::string WorkDirectory;          // the manager's temporary folder; removed at stop
    int32_t UpdatePeriod = 0;           // "Local.Monitor.MonitoringInterval", seconds; below 1 means 1
    int32_t Level1Kind = 0;             // FolderLevel of "Local.Download.DirectoryName.Level1"
    int32_t Level2Kind = 0;             // likewise Level2
    int32_t Level3Kind = 0;             // likewise Level3
    int32_t FileNameRule = 0;           // "Local.ClipCombine.FileNameRule" + 1 (1 to 3); must not be 0
    std::string SpecifiedName;          // "Local.ClipCombine.SpecifiedName" when the rule is 3, else empty
    int32_t AutoDownload = 0;           // "Local.AutoDownload.IsEnabled" (0 or 1)
    DateTimeOffset StartDate;           // start of the auto-download range; all zero is open
    DateTimeOffset EndDate;             // end of the range
    int32_t ParallelDownloadClips = 0;  // clip workers; below 1 means 1
    int32_t MemoryLowerLimit = 0;       // MB of free memory below which clips wait
    int32_t QueueUpperLimit = 0;        // MB of the file downloader's write queue
    int32_t QueueLowerLimit = 0;
    int32_t AppMemoryUpperLimit = 0;  // MB of the program's own memory
    int32_t AppMemoryLowerLimit = 0;

    // The update period as the program paces by it.
    std::chrono::seconds Period() const { return std::chrono::seconds(std::max(UpdatePeriod, 1)); }
};

// The status of a download event.
enum class DownloadStatus : int32_t {
    Unknown = 0,
    Requesting = 1,  // the shot is not in the repository yet
    Requested = 2,
    Downloading = 3,
    Downloaded = 4,
    Canceled = 5,
    Error = 6,
};

// The progress of one shot's download.
struct ShotDownloadProgress {
    int32_t ClipTotal = 0;
    int32_t DownloadedClips = 0;
    float Progress = 0.0F;  // 0.0 to 1.0; -1.0 when there is no figure
    int64_t Speed = 0;      // the clips' average, bytes per second times 8
    int32_t RemainingSeconds = 0;
};

// What the application hears of downloads. No IUnknown: the manager keeps
// the plain pointer it was given while stopped and calls it on its threads.
struct IProxyDownloadEventListener {
    // shotId is -1 for a shot not in the repository yet; flag is true except
    // for Downloaded, where it is the resume flag of the finishing request.
    virtual void OnStatusChanged(int64_t shotId, int32_t shotNumber, int32_t status, bool flag) = 0;
    virtual void OnProgress(int64_t shotId, int32_t shotNumber, const ShotDownloadProgress* progress) = 0;
    // A clip ended with a failure the user must hear of (download folder
    // missing, disk full, too little free memory).
    virtual void OnError(int32_t code) = 0;
    // The download record of a shot downloaded before got its upload time,
    // which could not be looked up when the shot was finished. On the
    // shot-list thread.
    virtual void OnUploadDateFilled(int64_t shotId, int32_t shotNumber) = 0;

protected:
    ~IProxyDownloadEventListener() = default;
};

// Brings the proxy files of shots from the cloud service into the download tree.
struct IProxyDownloadManager : INetworkService {
    static constexpr GUID Iid = MakeGuid("{783102A1-8C21-4572-AA6B-39685EF9A3C1}");

    // Only while stopped. 0xA1010108 for an empty server URL; 0xA1010109 for
    // an empty download directory, a rule of 0 or a download directory that
    // cannot be made.
    virtual HRESULT SetSettings(const ProxyDownloadSettings& settings) = 0;
    // Only while stopped; null removes the listener.
    virtual HRESULT SetEventListener(IProxyDownloadEventListener* listener) = 0;
    // Only while running. resume false downloads the shot's clips anew.
    virtual HRESULT RequestShotDownload(int32_t shotNumber, bool resume, bool priority) = 0;
    // In any state: marks the shot suspended.
    virtual HRESULT SuspendShotDownload(int32_t shotNumber) = 0;
    // Whether the shot waits in the request queue; always S_OK.
    virtual HRESULT IsShotRequested(int32_t shotNumber, bool* found) = 0;

protected:
    ~IProxyDownloadManager() = default;
};

}  // namespace Corvane::Model::Service
