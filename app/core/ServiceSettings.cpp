#include "app/core/ServiceSettings.h"

#include "model/Service/DownloadTree.h"
#include "model/Service/PathText.h"
#include "model/Service/TranscodeFormat.h"

namespace Corvane {

using Model::Service::FolderLevel;

SDK::WebServiceNetworkSettings WebServiceSettingsOf(const NetworkSettings& settings) {
    SDK::WebServiceNetworkSettings web;
    web.URL = settings.veltroURL;
    web.UserID = settings.userID;
    web.Password = settings.password;
    web.Proxy.Use = settings.useProxy;
    web.Proxy.UseSystemSetting = settings.useSystemProxySetting;
    web.Proxy.HostName = settings.proxyHostName;
    web.Proxy.PortNumber = settings.proxyPortNumber;
    web.Proxy.UserID = settings.proxyUserID;
    web.Proxy.Password = settings.proxyPassword;
    return web;
}

int32_t DirectoryLevelKind(std::string_view name) {
    if (name == "date") return static_cast<int32_t>(FolderLevel::Date);
    if (name == "author") return static_cast<int32_t>(FolderLevel::Author);
    if (name == "device") return static_cast<int32_t>(FolderLevel::Device);
    return static_cast<int32_t>(FolderLevel::None);
}

int32_t KnownFileNameRule(int32_t rule) { return rule >= 1 && rule <= 3 ? rule : 0; }

Model::Service::ProxyDownloadSettings DownloadSettingsOf(const ApplicationSettings& application,
                                                         const NetworkSettings& network,
                                                         const std::string& tempDirectory) {
    Model::Service::ProxyDownloadSettings settings;
    settings.ServerUrl = network.veltroURL;
    settings.DownloadDirectory = application.downloadDirectoryPath;
    settings.WorkDirectory = Model::Service::Join(tempDirectory, DownloadWorkFolder);
    settings.UpdatePeriod = application.monitoringInterval;
    settings.Level1Kind = DirectoryLevelKind(application.directoryNameLevel1);
    settings.Level2Kind = DirectoryLevelKind(application.directoryNameLevel2);
    settings.Level3Kind = DirectoryLevelKind(application.directoryNameLevel3);
    settings.FileNameRule = KnownFileNameRule(application.fileNameRule);
    settings.SpecifiedName = application.fileNameRule == 3 ? application.specifiedName : std::string();
    settings.AutoDownload = application.isAutoDownloadEnabled ? 1 : 0;
    settings.StartDate = application.startDate;
    settings.EndDate = application.endDate;
    settings.ParallelDownloadClips = application.parallelDownloadClips;
    settings.MemoryLowerLimit = application.memoryLowerLimit;
    settings.QueueUpperLimit = application.queueUpperLimit;
    settings.QueueLowerLimit = application.queueLowerLimit;
    settings.AppMemoryUpperLimit = application.appMemoryUpperLimit;
    settings.AppMemoryLowerLimit = application.appMemoryLowerLimit;
    return settings;
}

int32_t TranscodeFormatOfSetting(int32_t setting) {
    using Model::Service::TranscodeFormat;
    switch (setting) {
        case 2:
            return static_cast<int32_t>(TranscodeFormat::Mp4);
        case 3:
            return static_cast<int32_t>(TranscodeFormat::Mxf);
        default:
            return static_cast<int32_t>(TranscodeFormat::Hls);
    }
}

}  // namespace Corvane
