// Pictures of the main window with each of the download monitor, application
// settings, network settings, support and log panels, in English and
// Japanese, for a person to look at: the run writes them to
// <build>/screenshots (main_window_download_monitor_en.png,
// main_window_app_settings_en.png, main_window_network_settings_en.png,
// main_window_support_info_en.png, main_window_log_en.png, and the same
// with _ja).

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "app/core/ConfigurationKeys.h"
#include "framework/logging/LoggerHelper.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

void FillConfiguration(TestConfiguration& configuration) {
    configuration.Set(ConfigKey::VeltroUrl, "https://cloud.example.test/api/v1");
    configuration.Set(ConfigKey::VeltroUserId, "newsroom-07");
    configuration.Set(ConfigKey::VeltroPassword, "not shown");
    configuration.Set(ConfigKey::DownloadDirectoryPath, "/srv/media/proxies");
    configuration.Set(ConfigKey::AutoDownloadIsEnabled, true);
    configuration.Set(ConfigKey::AutoDownloadIsStartDateEnabled, true);
    configuration.Set(ConfigKey::AutoDownloadStartDate, "2024/05/01");
    configuration.Set(ConfigKey::ProxyUse, true);
    configuration.Set(ConfigKey::ProxyHostName, "proxy.example.test");
    configuration.Set(ConfigKey::ProxyUserId, "relay");
    configuration.Set(ConfigKey::ProxyPassword, "hidden");
    configuration.Set(ConfigKey::SupportWebSiteUrlEnglish, "https://support.example.test/en/");
    configuration.Set(ConfigKey::SupportWebSiteUrlJapanese, "https://support.example.test/ja/");
}

TEST(Screenshots, MainWindowWithEachPanelInBothLanguages) {
    const std::pair<PanelType, const char*> panels[] = {
        {PanelType::DownloadMonitor, "download_monitor"},
        {PanelType::AppSetting, "app_settings"},
        {PanelType::NetworkSetting, "network_settings"},
        {PanelType::SupportInfo, "support_info"},
        {PanelType::Log, "log"},
    };
    // The program's font size, which start-up sets.
    const QFont font = QApplication::font();
    QFont programFont = font;
    programFont.setPointSize(9);
    QApplication::setFont(programFont);
    for (const char* code : {"en", "ja"}) {
        SCOPED_TRACE(code);
        const ScopedLanguage language(QString::fromLatin1(code));
        ASSERT_TRUE(language.IsLoaded());
        ViewHarness view;
        FillConfiguration(view.configuration);
        MainWindow& window = view.OpenWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        quenna::logging::LoggerHelper logger;
        ASSERT_EQ(S_OK, logger.Bind(view.log.Manager(), "AppController"));
        logger.At(__FILE__, __LINE__).Info("Success to login server.");
        logger.At(__FILE__, __LINE__).Info("Start shot download. : ShotNumber=%d", 1024);
        logger.At(__FILE__, __LINE__)
            .Warning("Failed to delete work directory.(0x%08X) : Path=%s", 0x80004005u, "/srv/media/temp");
        logger.At(__FILE__, __LINE__).Error("[0x%08X] Failed to login server.", 0xA0050022u);
        std::vector<ShotInfo> downloaded(3);
        for (size_t index = 0; index < downloaded.size(); ++index) {
            ShotInfo& shot = downloaded[index];
            shot.shotID = static_cast<int64_t>(index) + 1;
            shot.status = index == 2 ? ShotStatus::Error : ShotStatus::Combined;
            shot.combineStatus = index == 0;
            shot.uploadDate = "2024-05-0" + std::to_string(index + 1) + "T10:15:00+09:00";
            shot.metadata.author = "newsroom-07";
            shot.metadata.media = "Card A";
            shot.metadata.userClipName = "Harbour " + std::to_string(index + 1);
            shot.metadata.frameRateNumerator = 30000;
            shot.metadata.frameRateDenominator = 1001;
        }
        view.View().UpdateDownloadedShotList(&downloaded);

        auto* table = window.findChild<QTableView*>(QStringLiteral("logView"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() == 4; }, kPatienceMs));

        for (const auto& [id, name] : panels) {
            window.ChangePanel(id);
            QTest::qWait(50);  // a frame of the hold button
            EXPECT_TRUE(SaveScreenshot(window, QStringLiteral("main_window_%1_%2.png").arg(name, code)));
        }
    }
    QApplication::setFont(font);
}

}  // namespace
}  // namespace Corvane::test
