#pragma once

// What the controller hands the services besides the download settings
// (ServiceSettings.h): the login and proxy of the network services, the
// settings of the processing services, and the stop time-out as they take it.

#include <cstdint>
#include <string>

#include "app/core/AppSettings.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "model/Service/ServiceCredential.h"
#include "model/Service/ServiceProxySettings.h"

namespace Corvane {

inline constexpr const char CombineWorkFolder[] = "ProxyCombine";
inline constexpr const char TranscodeWorkFolder[] = "ProxyTranscode";

// A Stop time-out as the services take it: 0xFFFFFFFF, and anything beyond
// the int32 range, waits without limit.
int32_t ServiceStopTimeout(uint32_t timeoutMs);

Model::Service::ServiceCredential CredentialOf(const NetworkSettings& network);
Model::Service::ServiceProxySettings ProxySettingsOf(const NetworkSettings& network);

// The processing services' records from the held application settings and
// the start record. The combine manager combines by itself only while the
// download runs.
Model::Service::ProxyCombineSettings CombineSettingsOf(const ApplicationSettings& application, const StartInfo& start,
                                                       bool downloadRunning);
// Its output format is the settings' format as a bit, HLS for an unknown one.
Model::Service::ProxyTranscodeSettings TranscodeSettingsOf(const ApplicationSettings& application,
                                                           const StartInfo& start);
Model::Service::ProxyUpdateMonitorSettings UpdateMonitorSettingsOf(const ApplicationSettings& application,
                                                                   const NetworkSettings& network);
Model::Service::ThumbnailDownloadSettings ThumbnailSettingsOf(const NetworkSettings& network, const StartInfo& start);

}  // namespace Corvane
