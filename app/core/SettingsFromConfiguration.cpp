#include "app/core/SettingsFromConfiguration.h"

#include <QDate>
#include <QLocale>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"

namespace Corvane {
namespace {

using quenna::config::ConfigurationHelper;
using quenna::config::IConfiguration;

std::string Text(IConfiguration* configuration, const char* id) {
    return ConfigurationHelper::GetValue<std::string>(configuration, id);
}

int32_t Number(IConfiguration* configuration, const char* id) {
    return ConfigurationHelper::GetValue<int32_t>(configuration, id);
}

bool Flag(IConfiguration* configuration, const char* id) {
    return ConfigurationHelper::GetValue<bool>(configuration, id);
}

// The day of the date key when its flag is on, else all zero.
Model::DateTimeOffset EnabledDay(IConfiguration* configuration, const char* flagKey, const char* dateKey) {
    if (!Flag(configuration, flagKey)) return {};
    return DayOfDateText(Text(configuration, dateKey));
}

}  // namespace

ApplicationSettings ReadApplicationSettings(IConfiguration* configuration) {
    ApplicationSettings settings;
    settings.downloadDirectoryPath = Text(configuration, ConfigKey::DownloadDirectoryPath);
    settings.ftpDirectoryPath = Text(configuration, ConfigKey::FtpDirectoryPath);
    settings.specifiedName = Text(configuration, ConfigKey::ClipCombineSpecifiedName);
    settings.monitoringInterval = Number(configuration, ConfigKey::MonitoringInterval);
    settings.isAutoDownloadEnabled = Flag(configuration, ConfigKey::AutoDownloadIsEnabled);
    settings.isAutoCombine = Flag(configuration, ConfigKey::ClipCombineIsAutoCombine);
    settings.isAutoTranscode = Flag(configuration, ConfigKey::TranscodeIsAutoTranscode);
    // Stored 0-based, the record's rule is 1-based.
    settings.fileNameRule = Number(configuration, ConfigKey::ClipCombineFileNameRule) + 1;
    settings.isEditorLinkEnabled = Flag(configuration, ConfigKey::EditorLinkIsEnabled);
    settings.isReplase4ch = Flag(configuration, ConfigKey::IsReplase4ch);
    settings.isDisplayLocation = Flag(configuration, ConfigKey::IsDisplayLocation);
    settings.memoryLowerLimit = Number(configuration, ConfigKey::MemoryLowerLimit);
    settings.queueUpperLimit = Number(configuration, ConfigKey::QueueUpperLimit);
    settings.queueLowerLimit = Number(configuration, ConfigKey::QueueLowerLimit);
    settings.appMemoryUpperLimit = Number(configuration, ConfigKey::AppMemoryUpperLimit);
    settings.appMemoryLowerLimit = Number(configuration, ConfigKey::AppMemoryLowerLimit);
    settings.parallelDownloadClips = Number(configuration, ConfigKey::ParallelDownloadClips);
    settings.parallelCombineShots = Number(configuration, ConfigKey::ParallelCombineShots);
    settings.startDate =
        EnabledDay(configuration, ConfigKey::AutoDownloadIsStartDateEnabled, ConfigKey::AutoDownloadStartDate);
    settings.endDate =
        EnabledDay(configuration, ConfigKey::AutoDownloadIsEndDateEnabled, ConfigKey::AutoDownloadEndDate);
    settings.transcodeFormat = TranscodeFormatOfText(Text(configuration, ConfigKey::TranscodeFormat));
    settings.directoryNameLevel1 = Text(configuration, ConfigKey::DownloadDirectoryNameLevel1);
    settings.directoryNameLevel2 = Text(configuration, ConfigKey::DownloadDirectoryNameLevel2);
    settings.directoryNameLevel3 = Text(configuration, ConfigKey::DownloadDirectoryNameLevel3);
    return settings;
}

NetworkSettings ReadNetworkSettings(IConfiguration* configuration) {
    NetworkSettings settings;
    settings.veltroURL = Text(configuration, ConfigKey::VeltroUrl);
    settings.userID = Text(configuration, ConfigKey::VeltroUserId);
    settings.password = Text(configuration, ConfigKey::VeltroPassword);
    settings.useProxy = Flag(configuration, ConfigKey::ProxyUse);
    settings.useSystemProxySetting = Flag(configuration, ConfigKey::ProxyUseSystemSetting);
    settings.proxyHostName = Text(configuration, ConfigKey::ProxyHostName);
    settings.proxyPortNumber = Number(configuration, ConfigKey::ProxyPortNumber);
    settings.proxyUserID = Text(configuration, ConfigKey::ProxyUserId);
    settings.proxyPassword = Text(configuration, ConfigKey::ProxyPassword);
    settings.useFtp = Flag(configuration, ConfigKey::FtpUse);
    settings.ftpURL = Text(configuration, ConfigKey::FtpUrl);
    settings.ftpUserID = Text(configuration, ConfigKey::FtpUserId);
    settings.ftpPassword = Text(configuration, ConfigKey::FtpPassword);
    return settings;
}

int32_t TranscodeFormatOfText(std::string_view text) {
    if (text == "MP4") return 2;
    if (text == "MXF") return 3;
    return 1;
}

Model::DateTimeOffset DayOfDateText(const std::string& text) {
    const QDate date = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid()) return {};
    Model::DateTimeOffset day;
    day.year = date.year();
    day.month = date.month();
    day.day = date.day();
    return day;
}

std::string GetLanguageCode(int32_t localeId) {
    switch (localeId) {
        case 1031: return "de";
        case 1033: return "en";
        case 1034: return "es";
        case 1036: return "fr";
        case 1040: return "it";
        case 1041: return "ja";
        case 1049: return "ru";
        case 2052: return "zh";
        default: return QLocale::system().name().left(2).toStdString();
    }
}

}  // namespace Corvane
