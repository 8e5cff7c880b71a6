#pragma once

// The plain records that start-up and the settings panels hand to the
// application controller. They are built from the configuration keys named
// beside each field.

#include <cstdint>
#include <string>

#include "model/Repository/DateTimeOffset.h"

namespace Corvane {

// The argument of IAppController::Start.
struct StartInfo {
    std::string applicationDirectory;        // the program directory, ending in "/"
    std::string tempDirectory;               // applicationDirectory + "temp/": the services' work directory
    std::string thumbnailDirectory;          // applicationDirectory joined with "thumbnail"
    int32_t parallelDownloadThumbnails = 0;  // "Local.Misc.ParallelDownloadThumbnails"
};

struct ApplicationSettings {
    std::string downloadDirectoryPath;   // "Local.Download.DirectoryPath"
    std::string directoryNameLevel1;     // "Local.Download.DirectoryName.Level1": "date", "author", "device", else none
    std::string directoryNameLevel2;     // "Local.Download.DirectoryName.Level2"
    std::string directoryNameLevel3;     // "Local.Download.DirectoryName.Level3"
    std::string ftpDirectoryPath;        // "Local.Ftp.DirectoryPath"; carried only
    int32_t monitoringInterval = 0;      // "Local.Monitor.MonitoringInterval", seconds
    bool isAutoDownloadEnabled = false;  // "Local.AutoDownload.IsEnabled"
    // The auto-download range: year, month and day of "Local.AutoDownload.StartDate"
    // ("yyyy/MM/dd") when "Local.AutoDownload.IsStartDateEnabled" is on and the
    // text parses, else all zero; the end likewise.
    Model::DateTimeOffset startDate;
    Model::DateTimeOffset endDate;
    bool isAutoCombine = false;         // "Local.ClipCombine.IsAutoCombine"
    bool isAutoTranscode = false;       // "Local.Transcode.IsAutoTranscode"
    int32_t fileNameRule = 0;           // "Local.ClipCombine.FileNameRule" + 1, so 1 to 3
    std::string specifiedName;          // "Local.ClipCombine.SpecifiedName"
    bool isDisplayLocation = false;     // "Local.ListColumn.IsDisplayLocation"
    bool isEditorLinkEnabled = false;   // "Local.EditorLink.IsEnabled"; carried only
    bool isReplase4ch = false;          // "Local.Misc.IsReplase4ch"; carried only
    int32_t memoryLowerLimit = 0;       // "Local.Download.Threshold.MemoryLowerLimit", MB
    int32_t queueUpperLimit = 0;        // "Local.Download.Threshold.QueueUpperLimit", MB
    int32_t queueLowerLimit = 0;        // "Local.Download.Threshold.QueueLowerLimit", MB
    int32_t appMemoryUpperLimit = 0;    // "Local.Download.Threshold.AppMemoryUpperLimit", MB
    int32_t appMemoryLowerLimit = 0;    // "Local.Download.Threshold.AppMemoryLowerLimit", MB
    int32_t parallelDownloadClips = 0;  // "Local.Misc.ParallelDownloadClips"
    int32_t parallelCombineShots = 0;   // "Local.Misc.ParallelCombineShots"
    // "Local.Transcode.TransFormat": 2 for exactly "MP4", 3 for exactly "MXF", else 1 (HLS).
    int32_t transcodeFormat = 0;
};

// Holds passwords: never log or show it.
struct NetworkSettings {
    std::string veltroURL;               // "Network.Veltro.URL": base URL of the cloud service
    std::string userID;                  // "Network.Veltro.UserID"
    std::string password;                // "Network.Veltro.Password"
    bool useProxy = false;               // "Network.Proxy.Use"
    bool useSystemProxySetting = false;  // "Network.Proxy.UseSystemSetting"
    std::string proxyHostName;           // "Network.Proxy.HostName"
    int32_t proxyPortNumber = 0;         // "Network.Proxy.PortNumber"
    std::string proxyUserID;             // "Network.Proxy.UserID"
    std::string proxyPassword;           // "Network.Proxy.Password"
    bool useFtp = false;                 // "Network.FTP.Use"; carried only
    std::string ftpURL;                  // "Network.FTP.URL"; carried only
    std::string ftpUserID;               // "Network.FTP.UserID"; carried only
    std::string ftpPassword;             // "Network.FTP.Password"; carried only
};

}  // namespace Corvane
