#include "app/core/SettingsFromConfiguration.h"

#include <QDate>
#include <QLocale>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"

namespace Corvane {
namespace {

using quenna::config::ConfigurationHelper;
using quenna::config::IConfiguration;

// The day of the date key when its flag is on, else all zero.
Model::DateTimeOffset EnabledDay(IConfiguration* configuration, const char* flagKey, const char* dateKey) {
    if (!ConfigurationHelper::GetValue<bool>(configuration, flagKey)) return {};
    return DayOfDateText(ConfigurationHelper::GetValue<std::string>(configuration, dateKey));
}

}  // namespace

ApplicationSettings ReadApplicationSettings(IConfiguration* configuration) {
    const auto text = [configuration](const char* id) {
        return ConfigurationHelper::GetValue<std::string>(configuration, id);
    };
    const auto number = [configuration](const char* id) {
        return ConfigurationHelper::GetValue<int32_t>(configuration, id);
    };
    const auto flag = [configuration](const char* id) {
        return ConfigurationHelper::GetValue<bool>(configuration, id);
    };

    ApplicationSettings settings;
    settings.downloadDirectoryPath = text(ConfigKey::DownloadDirectoryPath);
    settings.ftpDirectoryPath = text(ConfigKey::FtpDirectoryPath);
    settings.specifiedName = text(ConfigKey::ClipCombineSpecifiedName);
    settings.monitoringInterval = number(ConfigKey::MonitoringInterval);
    settings.isAutoDownloadEnabled = flag(ConfigKey::AutoDownloadIsEnabled);
    settings.isAutoCombine = flag(ConfigKey::ClipCombineIsAutoCombine);
    settings.isAutoTranscode = flag(ConfigKey::TranscodeIsAutoTranscode);
    // Stored 0-based, the record's rule is 1-based.
    settings.fileNameRule = number(ConfigKey::ClipCombineFileNameRule) + 1;
    settings.isEditorLinkEnabled = flag(ConfigKey::EditorLinkIsEnabled);
    settings.isReplase4ch = flag(ConfigKey::IsReplase4ch);
    settings.isDisplayLocation = flag(ConfigKey::IsDisplayLocation);
    settings.memoryLowerLimit = number(ConfigKey::MemoryLowerLimit);
    settings.queueUpperLimit = number(ConfigKey::QueueUpperLimit);
    settings.queueLowerLimit = number(ConfigKey::QueueLowerLimit);
    settings.appMemoryUpperLimit = number(ConfigKey::AppMemoryUpperLimit);
    settings.appMemoryLowerLimit = number(ConfigKey::AppMemoryLowerLimit);
    settings.parallelDownloadClips = number(ConfigKey::ParallelDownloadClips);
    settings.parallelCombineShots = number(ConfigKey::ParallelCombineShots);
    settings.startDate =
        EnabledDay(configuration, ConfigKey::AutoDownloadIsStartDateEnabled, ConfigKey::AutoDownloadStartDate);
    settings.endDate =
        EnabledDay(configuration, ConfigKey::AutoDownloadIsEndDateEnabled, ConfigKey::AutoDownloadEndDate);
    settings.transcodeFormat = TranscodeFormatOfText(text(ConfigKey::TranscodeFormat));
    settings.directoryNameLevel1 = text(ConfigKey::DownloadDirectoryNameLevel1);
    settings.directoryNameLevel2 = text(ConfigKey::DownloadDirectoryNameLevel2);
    settings.directoryNameLevel3 = text(ConfigKey::DownloadDirectoryNameLevel3);
    return settings;
}

NetworkSettings ReadNetworkSettings(IConfiguration* configuration) {
    const auto text = [configuration](const char* id) {
        return ConfigurationHelper::GetValue<std::string>(configuration, id);
    };
    const auto flag = [configuration](const char* id) {
        return ConfigurationHelper::GetValue<bool>(configuration, id);
    };

    NetworkSettings settings;
    settings.veltroURL = text(ConfigKey::VeltroUrl);
    settings.userID = text(ConfigKey::VeltroUserId);
    settings.password = text(ConfigKey::VeltroPassword);
    settings.useProxy = flag(ConfigKey::ProxyUse);
    settings.useSystemProxySetting = flag(ConfigKey::ProxyUseSystemSetting);
    settings.proxyHostName = text(ConfigKey::ProxyHostName);
    settings.proxyPortNumber = ConfigurationHelper::GetValue<int32_t>(configuration, ConfigKey::ProxyPortNumber);
    settings.proxyUserID = text(ConfigKey::ProxyUserId);
    settings.proxyPassword = text(ConfigKey::ProxyPassword);
    settings.useFtp = flag(ConfigKey::FtpUse);
    settings.ftpURL = text(ConfigKey::FtpUrl);
    settings.ftpUserID = text(ConfigKey::FtpUserId);
    settings.ftpPassword = text(ConfigKey::FtpPassword);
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
