#pragma once

// Every key of the program's configuration, described once. An entry
// X(Name, "id", Type, Storage) gives:
//  - Name: the constant ConfigKey::Name holding the id;
//  - id: the property id in the configuration files;
//  - Type: the value type, Int, Bool or String;
//  - Storage: Plain, or Secret for values that are stored enciphered.
// The values themselves, defaults included, live only in the configuration
// files; the default file beside the program holds every key of this list.

#include <cstddef>
#include <cstdint>

#include "framework/config/ConfigInterfaces.h"

#define CORVANE_CONFIGURATION_KEYS(X)                                                       \
    X(LocaleId, "LocaleID", Int, Plain)                                                     \
    X(DownloadDirectoryPath, "Local.Download.DirectoryPath", String, Plain)                 \
    X(DownloadIsDirectoryPathEnabled, "Local.Download.IsDirectoryPathEnabled", Bool, Plain) \
    X(DownloadDirectoryNameLevel1, "Local.Download.DirectoryName.Level1", String, Plain)    \
    X(DownloadDirectoryNameLevel2, "Local.Download.DirectoryName.Level2", String, Plain)    \
    X(DownloadDirectoryNameLevel3, "Local.Download.DirectoryName.Level3", String, Plain)    \
    X(MemoryLowerLimit, "Local.Download.Threshold.MemoryLowerLimit", Int, Plain)            \
    X(QueueUpperLimit, "Local.Download.Threshold.QueueUpperLimit", Int, Plain)              \
    X(QueueLowerLimit, "Local.Download.Threshold.QueueLowerLimit", Int, Plain)              \
    X(AppMemoryUpperLimit, "Local.Download.Threshold.AppMemoryUpperLimit", Int, Plain)      \
    X(AppMemoryLowerLimit, "Local.Download.Threshold.AppMemoryLowerLimit", Int, Plain)      \
    X(FtpDirectoryPath, "Local.Ftp.DirectoryPath", String, Plain)                           \
    X(ClipCombineIsAutoCombine, "Local.ClipCombine.IsAutoCombine", Bool, Plain)             \
    X(ClipCombineFileNameRule, "Local.ClipCombine.FileNameRule", Int, Plain)                \
    X(ClipCombineSpecifiedName, "Local.ClipCombine.SpecifiedName", String, Plain)           \
    X(AutoDownloadIsEnabled, "Local.AutoDownload.IsEnabled", Bool, Plain)                   \
    X(AutoDownloadIsStartDateEnabled, "Local.AutoDownload.IsStartDateEnabled", Bool, Plain) \
    X(AutoDownloadIsEndDateEnabled, "Local.AutoDownload.IsEndDateEnabled", Bool, Plain)     \
    X(AutoDownloadStartDate, "Local.AutoDownload.StartDate", String, Plain)                 \
    X(AutoDownloadEndDate, "Local.AutoDownload.EndDate", String, Plain)                     \
    X(MonitoringInterval, "Local.Monitor.MonitoringInterval", Int, Plain)                   \
    X(EditorLinkIsEnabled, "Local.EditorLink.IsEnabled", Bool, Plain)                       \
    X(IsReplase4ch, "Local.Misc.IsReplase4ch", Bool, Plain)                                 \
    X(ParallelDownloadClips, "Local.Misc.ParallelDownloadClips", Int, Plain)                \
    X(ParallelCombineShots, "Local.Misc.ParallelCombineShots", Int, Plain)                  \
    X(ParallelDownloadThumbnails, "Local.Misc.ParallelDownloadThumbnails", Int, Plain)      \
    X(IsDisplayLocation, "Local.ListColumn.IsDisplayLocation", Bool, Plain)                 \
    X(TranscodeIsAutoTranscode, "Local.Transcode.IsAutoTranscode", Bool, Plain)             \
    X(TranscodeFormat, "Local.Transcode.TransFormat", String, Plain)                        \
    X(VeltroUrl, "Network.Veltro.URL", String, Plain)                                       \
    X(VeltroUserId, "Network.Veltro.UserID", String, Plain)                                 \
    X(VeltroPassword, "Network.Veltro.Password", String, Secret)                            \
    X(ProxyUse, "Network.Proxy.Use", Bool, Plain)                                           \
    X(ProxyUseSystemSetting, "Network.Proxy.UseSystemSetting", Bool, Plain)                 \
    X(ProxyHostName, "Network.Proxy.HostName", String, Plain)                               \
    X(ProxyPortNumber, "Network.Proxy.PortNumber", Int, Plain)                              \
    X(ProxyUserId, "Network.Proxy.UserID", String, Plain)                                   \
    X(ProxyPassword, "Network.Proxy.Password", String, Secret)                              \
    X(FtpUse, "Network.FTP.Use", Bool, Plain)                                               \
    X(FtpUrl, "Network.FTP.URL", String, Plain)                                             \
    X(FtpUserId, "Network.FTP.UserID", String, Plain)                                       \
    X(FtpPassword, "Network.FTP.Password", String, Secret)                                  \
    X(SupportWebSiteUrlEnglish, "Support.WebSiteURL.English", String, Plain)                \
    X(SupportWebSiteUrlJapanese, "Support.WebSiteURL.Japanese", String, Plain)

namespace Corvane {

// The ids by name: ConfigKey::DownloadDirectoryPath is "Local.Download.DirectoryPath".
namespace ConfigKey {
#define CORVANE_CONFIGURATION_KEY_ID(name, id, type, storage) inline constexpr const char name[] = id;
CORVANE_CONFIGURATION_KEYS(CORVANE_CONFIGURATION_KEY_ID)
#undef CORVANE_CONFIGURATION_KEY_ID
}  // namespace ConfigKey

struct ConfigurationKey {
    const char* id;
    quenna::config::ConfigurationValueType valueType;
    bool secret;  // stored enciphered
};

namespace detail {
inline constexpr quenna::config::ConfigurationValueType Int = quenna::config::ConfigurationValueTypeInt;
inline constexpr quenna::config::ConfigurationValueType Bool = quenna::config::ConfigurationValueTypeBool;
inline constexpr quenna::config::ConfigurationValueType String = quenna::config::ConfigurationValueTypeString;
inline constexpr bool Plain = false;
inline constexpr bool Secret = true;
}  // namespace detail

// Every key, in the order of the default file.
inline constexpr ConfigurationKey ConfigurationKeys[] = {
#define CORVANE_CONFIGURATION_KEY_ENTRY(name, id, type, storage) {id, detail::type, detail::storage},
    CORVANE_CONFIGURATION_KEYS(CORVANE_CONFIGURATION_KEY_ENTRY)
#undef CORVANE_CONFIGURATION_KEY_ENTRY
};

}  // namespace Corvane
