/*
 * Checks the translation of stored configuration values into the settings structures the program
 * works with. Four tests start from the shipped configuration, overwrite chosen keys and read the
 * whole structure back. The other two need no configuration: one maps locale ids to language
 * codes, the other fills settings by hand and derives the download settings from them.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <string>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/core/ServiceSettings.h"
#include "app/core/SettingsFromConfiguration.h"
#include "framework/object/ComPtr.h"
#include "tests/app/ShippedConfiguration.h"

namespace {

using Corvane::ApplicationSettings;
using Corvane::ReadApplicationSettings;
using Corvane::ReadNetworkSettings;
using Corvane::Model::DateTimeOffset;
using corvane::test::ShippedConfiguration;
using quenna::ComPtr;
using quenna::config::ConfigurationHelper;
using quenna::config::IConfiguration;
namespace ConfigKey = Corvane::ConfigKey;

// Looks at all seven fields, time and offset included, so an unset date matches only when nothing
// at all was filled in.
bool SameDay(const DateTimeOffset& a, const DateTimeOffset& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.offsetMinutes == b.offsetMinutes;
}

TEST(ApplicationSettingsFromConfiguration, DatesCountOnlyWhenEnabledAndWrittenYearSlashMonthSlashDay) {
    // The text must have the exact form and name a real day: 2024/3/5 fails for its missing zeros,
    // 2024/02/30 because February has no such day. A rejected or disabled date gives the empty
    // value and no error.
    const struct {
        bool enabled;
        const char* text;
        DateTimeOffset day;
    } cases[] = {
        {true, "2024/03/05", {2024, 3, 5, 0, 0, 0, 0}},
        {true, "2024-03-05", {}},
        {true, "2024/3/5", {}},
        {true, "2024/02/30", {}},
        {true, "05/03/2024", {}},
        {true, "", {}},
        {false, "2024/03/05", {}},
    };
    // One configuration serves every row; each round rewrites all four keys, so nothing of the row
    // before is left.
    ComPtr<IConfiguration> configuration = ShippedConfiguration();
    for (const auto& c : cases) {
        ConfigurationHelper::SetValue(configuration.Get(), ConfigKey::AutoDownloadIsStartDateEnabled, c.enabled);
        ConfigurationHelper::SetValue(configuration.Get(), ConfigKey::AutoDownloadStartDate, c.text);
        ConfigurationHelper::SetValue(configuration.Get(), ConfigKey::AutoDownloadIsEndDateEnabled, c.enabled);
        ConfigurationHelper::SetValue(configuration.Get(), ConfigKey::AutoDownloadEndDate, c.text);
        const ApplicationSettings settings = ReadApplicationSettings(configuration.Get());
        EXPECT_TRUE(SameDay(c.day, settings.startDate)) << c.text << (c.enabled ? " enabled" : " disabled");
        EXPECT_TRUE(SameDay(c.day, settings.endDate)) << c.text << (c.enabled ? " enabled" : " disabled");
    }
}

TEST(ApplicationSettingsFromConfiguration, TheTranscodeFormatAndTheFileNameRuleAreTranslated) {
    // The match is exact, in case and spaces. Of the texts here "MP4" and "MXF" have a number of
    // their own; "mp4", "MP4 " and the empty text fall to 1, the same as "HLS".
    const struct {
        const char* text;
        int32_t format;
    } formats[] = {{"MP4", 2}, {"MXF", 3}, {"HLS", 1}, {"", 1}, {"mp4", 1}, {" MP4", 1}, {"MP4 ", 1}, {"Mxf", 1}};
    ComPtr<IConfiguration> configuration = ShippedConfiguration();
    for (const auto& c : formats) {
        ConfigurationHelper::SetValue(configuration.Get(), ConfigKey::TranscodeFormat, c.text);
        EXPECT_EQ(c.format, ReadApplicationSettings(configuration.Get()).transcodeFormat) << '"' << c.text << '"';
    }
    // Stored from 0, handed on from 1.
    for (const int32_t stored : {0, 1, 2}) {
        ConfigurationHelper::SetValue(configuration.Get(), ConfigKey::ClipCombineFileNameRule, stored);
        // A stored 0 becomes 1 and a stored 2 becomes 3, the range in which DownloadSettingsOf
        // below keeps the rule.
        EXPECT_EQ(stored + 1, ReadApplicationSettings(configuration.Get()).fileNameRule);
    }
}

TEST(ApplicationSettingsFromConfiguration, EveryFieldComesFromItsKey) {
    ComPtr<IConfiguration> configuration = ShippedConfiguration();
    IConfiguration* c = configuration.Get();
    ConfigurationHelper::SetValue(c, ConfigKey::DownloadDirectoryPath, "/media/downloads");
    ConfigurationHelper::SetValue(c, ConfigKey::DownloadDirectoryNameLevel2, "author");
    ConfigurationHelper::SetValue(c, ConfigKey::ClipCombineSpecifiedName, "News");
    ConfigurationHelper::SetValue(c, ConfigKey::MonitoringInterval, 45);
    ConfigurationHelper::SetValue(c, ConfigKey::ParallelDownloadClips, 3);
    ConfigurationHelper::SetValue(c, ConfigKey::AutoDownloadIsEnabled, true);
    ConfigurationHelper::SetValue(c, ConfigKey::TranscodeIsAutoTranscode, true);
    const ApplicationSettings settings = ReadApplicationSettings(c);
    EXPECT_EQ("/media/downloads", settings.downloadDirectoryPath);
    EXPECT_EQ("author", settings.directoryNameLevel2);
    EXPECT_EQ("News", settings.specifiedName);
    EXPECT_EQ(45, settings.monitoringInterval);
    EXPECT_EQ(3, settings.parallelDownloadClips);
    EXPECT_TRUE(settings.isAutoDownloadEnabled);
    EXPECT_TRUE(settings.isAutoTranscode);
    // These two keys are not written above, so the expected values are read from the shipped
    // configuration through the helper instead of being repeated here.
    EXPECT_EQ(ConfigurationHelper::GetValue<int32_t>(c, ConfigKey::MemoryLowerLimit), settings.memoryLowerLimit);
    EXPECT_EQ(ConfigurationHelper::GetValue<int32_t>(c, ConfigKey::AppMemoryLowerLimit), settings.appMemoryLowerLimit);
}

TEST(NetworkSettingsFromConfiguration, EveryFieldComesFromItsKey) {
    ComPtr<IConfiguration> configuration = ShippedConfiguration();
    IConfiguration* c = configuration.Get();
    // Each text is different, the three passwords and two user names above all, so a field filled
    // from a neighbour's key shows up.
    ConfigurationHelper::SetValue(c, ConfigKey::VeltroUrl, "https://cloud.example/api");
    ConfigurationHelper::SetValue(c, ConfigKey::VeltroUserId, "alice");
    ConfigurationHelper::SetValue(c, ConfigKey::VeltroPassword, "secret-1");
    ConfigurationHelper::SetValue(c, ConfigKey::ProxyUse, true);
    ConfigurationHelper::SetValue(c, ConfigKey::ProxyHostName, "proxy.example");
    ConfigurationHelper::SetValue(c, ConfigKey::ProxyPortNumber, 3128);
    ConfigurationHelper::SetValue(c, ConfigKey::ProxyUserId, "bob");
    ConfigurationHelper::SetValue(c, ConfigKey::ProxyPassword, "secret-2");
    ConfigurationHelper::SetValue(c, ConfigKey::FtpPassword, "secret-3");
    const Corvane::NetworkSettings settings = ReadNetworkSettings(c);
    EXPECT_EQ("https://cloud.example/api", settings.veltroURL);
    EXPECT_EQ("alice", settings.userID);
    EXPECT_EQ("secret-1", settings.password);
    EXPECT_TRUE(settings.useProxy);
    EXPECT_EQ("proxy.example", settings.proxyHostName);
    EXPECT_EQ(3128, settings.proxyPortNumber);
    EXPECT_EQ("bob", settings.proxyUserID);
    EXPECT_EQ("secret-2", settings.proxyPassword);
    EXPECT_EQ("secret-3", settings.ftpPassword);

    // Compared with the settings just read, not with literals, so this part checks only the copy
    // into the web service's structure.
    const Corvane::SDK::WebServiceNetworkSettings web = Corvane::WebServiceSettingsOf(settings);
    EXPECT_EQ(settings.veltroURL, web.URL);
    EXPECT_EQ(settings.password, web.Password);
    EXPECT_EQ(settings.proxyPortNumber, web.Proxy.PortNumber);
    EXPECT_EQ(settings.proxyPassword, web.Proxy.Password);
}

TEST(LanguageCode, KnownLocaleIdsHaveTheirLanguageAndOthersTheSystems) {
    // The last two ids, 0 and 2057, have no language of their own. They take the first two
    // characters of the system locale's name, so "de_DE" would give "de", and the expected value
    // is computed at run time because it depends on the machine.
    const struct {
        int32_t localeId;
        std::string code;
    } cases[] = {
        {1031, "de"},
        {1033, "en"},
        {1034, "es"},
        {1036, "fr"},
        {1040, "it"},
        {1041, "ja"},
        {1049, "ru"},
        {2052, "zh"},
        {0, QLocale::system().name().left(2).toStdString()},
        {2057, QLocale::system().name().left(2).toStdString()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, Corvane::GetLanguageCode(c.localeId)) << c.localeId;
}

TEST(DownloadSettings, FollowTheStoredSettings) {
    // Level names are matched with their case: "date" gives 1, while "Date" gives 0, as do unknown
    // and empty names.
    const struct {
        const char* level;
        int32_t kind;
    } levels[] = {{"date", 1}, {"author", 2}, {"device", 3}, {"Date", 0}, {"none", 0}, {"", 0}};
    for (const auto& c : levels) EXPECT_EQ(c.kind, Corvane::DirectoryLevelKind(c.level)) << c.level;

    ApplicationSettings application;
    application.specifiedName = "News";
    application.directoryNameLevel1 = "device";
    Corvane::NetworkSettings network;
    network.veltroURL = "https://cloud.example/api";
    // Rules 1 to 3 pass through; 0 and 4 lie outside and become 0.
    for (const int32_t rule : {0, 1, 2, 3, 4}) {
        application.fileNameRule = rule;
        const auto settings = Corvane::DownloadSettingsOf(application, network, "/opt/corvane/temp/");
        EXPECT_EQ(rule >= 1 && rule <= 3 ? rule : 0, settings.FileNameRule);
        // The specified name is handed on with rule 3 alone. For the others it is empty although
        // the application settings hold "News".
        EXPECT_EQ(rule == 3 ? "News" : "", settings.SpecifiedName) << rule;
        EXPECT_EQ("/opt/corvane/temp/ProxyDownload", settings.WorkDirectory);
        EXPECT_EQ(3, settings.Level1Kind);
        EXPECT_EQ("https://cloud.example/api", settings.ServerUrl);
    }
}

}  // namespace
