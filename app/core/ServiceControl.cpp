#include "app/core/ServiceControl.h"

#include <cstdlib>

#include "app/core/ServiceSettings.h"
#include "model/Service/PathText.h"
#include "platform/FfmpegProgram.h"

namespace Corvane {
namespace {

using Model::Service::Join;

std::string FfmpegOf(const StartInfo& start) {
    const char* searchPath = std::getenv("PATH");
    return platform::FindFfmpegProgram(start.applicationDirectory, searchPath != nullptr ? searchPath : "");
}

}  // namespace

int32_t ServiceStopTimeout(uint32_t timeoutMs) {
    return timeoutMs > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int32_t>(timeoutMs);
}

Model::Service::ServiceCredential CredentialOf(const NetworkSettings& network) {
    return {network.userID, network.password};
}

Model::Service::ServiceProxySettings ProxySettingsOf(const NetworkSettings& network) {
    Model::Service::ServiceProxySettings proxy;
    proxy.use = network.useProxy;
    proxy.useSystemSetting = network.useSystemProxySetting;
    proxy.hostName = network.proxyHostName;
    proxy.portNumber = network.proxyPortNumber;
    proxy.userId = network.proxyUserID;
    proxy.password = network.proxyPassword;
    return proxy;
}

Model::Service::ProxyCombineSettings CombineSettingsOf(const ApplicationSettings& application, const StartInfo& start,
                                                       bool downloadRunning) {
    Model::Service::ProxyCombineSettings settings;
    settings.ApplicationDirectory = start.applicationDirectory;
    settings.DownloadDirectory = application.downloadDirectoryPath;
    settings.WorkDirectory = Join(start.tempDirectory, CombineWorkFolder);
    settings.FfmpegPath = FfmpegOf(start);
    settings.AutoCombine = downloadRunning && application.isAutoCombine;
    settings.FileNameRule = KnownFileNameRule(application.fileNameRule);
    settings.SpecifiedName = application.specifiedName;
    settings.ParallelCombineShots = application.parallelCombineShots;
    return settings;
}

Model::Service::ProxyTranscodeSettings TranscodeSettingsOf(const ApplicationSettings& application,
                                                           const StartInfo& start) {
    Model::Service::ProxyTranscodeSettings settings;
    settings.ApplicationDirectory = start.applicationDirectory;
    settings.DownloadDirectory = application.downloadDirectoryPath;
    settings.WorkDirectory = Join(start.tempDirectory, TranscodeWorkFolder);
    settings.FfmpegPath = FfmpegOf(start);
    settings.FileNameRule = KnownFileNameRule(application.fileNameRule);
    settings.OutputFormat = TranscodeFormatOfSetting(application.transcodeFormat);
    settings.SpecifiedName = application.specifiedName;
    settings.ParallelCombineShots = application.parallelCombineShots;
    // Without the combine the transcode reads the clips themselves.
    settings.flag = !application.isAutoCombine;
    return settings;
}

Model::Service::ProxyUpdateMonitorSettings UpdateMonitorSettingsOf(const ApplicationSettings& application,
                                                                   const NetworkSettings& network) {
    return {network.veltroURL, application.monitoringInterval};
}

Model::Service::ThumbnailDownloadSettings ThumbnailSettingsOf(const NetworkSettings& network, const StartInfo& start) {
    return {network.veltroURL, start.thumbnailDirectory, start.parallelDownloadThumbnails};
}

}  // namespace Corvane
