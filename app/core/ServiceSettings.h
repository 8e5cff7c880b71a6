#pragma once

// The settings records the controller hands the services and the web
// service, built from its stored settings.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/AppSettings.h"
#include "model/Service/IProxyDownloadManager.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane {

// The work folders of the services, below the temporary directory.
inline constexpr const char DownloadWorkFolder[] = "ProxyDownload";

// The address, account and proxy of the network settings (without the FTP fields).
SDK::WebServiceNetworkSettings WebServiceSettingsOf(const NetworkSettings& settings);

// The kind of a folder level name: exactly "date" 1, "author" 2, "device" 3, anything else 0.
int32_t DirectoryLevelKind(std::string_view name);

// The file name rule as the services take it: 1 to 3 as they are, 0 for any other.
int32_t KnownFileNameRule(int32_t rule);

// The download manager's record; its work folder lies in tempDirectory.
Model::Service::ProxyDownloadSettings DownloadSettingsOf(const ApplicationSettings& application,
                                                         const NetworkSettings& network,
                                                         const std::string& tempDirectory);

// The transcode format (1 HLS, 2 MP4, 4 MXF) of the setting
// "Local.Transcode.TransFormat" as ApplicationSettings holds it (1 HLS,
// 2 MP4, 3 MXF); HLS for any other value.
int32_t TranscodeFormatOfSetting(int32_t setting);

}  // namespace Corvane
