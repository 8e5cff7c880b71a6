// Pictures of the main window with each of the status monitor, download
// monitor, application settings, network settings, support and log panels,
// in English and Japanese, at the window's first size and filling screens of
// 1366 x 768 and 1920 x 1080, for a person to look at: the run writes them to
// <build>/screenshots (main_window_status_monitor_en.png, ...,
// main_window_log_en.png, the same with _ja, and each again with _1366x768
// and _1920x1080 before ".png").

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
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

// Builds one window per language, feeds it sample data and saves it for each size and panel: 2
// languages x 3 sizes x 6 panels make 36 pictures. The configuration is filled before the window
// opens, so that the header and the settings panels have values to show. Log lines and two shot
// lists then go in through the logger and the view, and the test waits for the log rows before it
// takes any picture. Each picture is preceded by a check for clipped texts, so a layout that cuts
// off a text fails the run even if nobody looks at the files.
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
    // The second member becomes part of the picture's file name and names the panel in a failure
    // message.
    const std::pair<PanelType, const char*> panels[] = {
        {PanelType::StatusMonitor, "status_monitor"},
        {PanelType::DownloadMonitor, "download_monitor"},
        {PanelType::AppSetting, "app_settings"},
        {PanelType::NetworkSetting, "network_settings"},
        {PanelType::SupportInfo, "support_info"},
        {PanelType::Log, "log"},
    };
    // Stands outside the language loop, so both languages are drawn and checked for clipping with
    // the same font.
    const ScopedProgramFont programFont;
    for (const char* code : {"en", "ja"}) {
        SCOPED_TRACE(code);
        // Declared before the harness: the language is in place when the window builds its texts,
        // and is taken away after the window has gone.
        const ScopedLanguage language(QString::fromLatin1(code));
        ASSERT_TRUE(language.IsLoaded());
        ViewHarness view;
        FillConfiguration(view.configuration);
        MainWindow& window = view.OpenWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        quenna::logging::LoggerHelper logger;
        // Bound to the harness's own log manager, which is how these lines reach the window's log
        // panel.
        ASSERT_EQ(S_OK, logger.Bind(view.log.Manager(), "AppController"));
        logger.At(__FILE__, __LINE__).Info("Success to login server.");
        logger.At(__FILE__, __LINE__).Info("Start shot download. : ShotNumber=%d", 1024);
        // The arguments follow printf rules, so the code is an unsigned literal to match %08X.
        logger.At(__FILE__, __LINE__)
            .Warning("Failed to delete work directory.(0x%08X) : Path=%s", 0x80004005u, "/srv/media/temp");
        logger.At(__FILE__, __LINE__).Error("[0x%08X] Failed to login server.", 0xA0050022u);
        std::vector<ShotInfo> downloaded(3);
        for (size_t index = 0; index < downloaded.size(); ++index) {
            ShotInfo& shot = downloaded[index];
            shot.shotID = static_cast<int64_t>(index) + 1;
            // Shots 1 and 2 are Combined and shot 3 is an Error; with combineStatus set for shot 1
            // alone, the three rows differ from one another.
            shot.status = index == 2 ? ShotStatus::Error : ShotStatus::Combined;
            shot.combineStatus = index == 0;
            shot.uploadDate = "2024-05-0" + std::to_string(index + 1) + "T10:15:00+09:00";
            shot.metadata.author = "newsroom-07";
            shot.metadata.media = "Card A";
            shot.metadata.userClipName = "Harbour " + std::to_string(index + 1);
            // 30000 / 1001 is the broadcast rate of about 29.97 frames per second.
            shot.metadata.frameRateNumerator = 30000;
            shot.metadata.frameRateDenominator = 1001;
        }
        view.View().UpdateDownloadedShotList(&downloaded);
        std::vector<ShotInfo> cloud(6);
        // One state for each cloud shot, read by the shot's index below: the array must have as
        // many entries as the cloud list, six here.
        const ShotStatus cloudStates[] = {ShotStatus::Downloading, ShotStatus::Requested, ShotStatus::Downloaded,
                                          ShotStatus::Error,       ShotStatus::Suspended, ShotStatus::None};
        for (size_t index = 0; index < cloud.size(); ++index) {
            ShotInfo& shot = cloud[index];
            // Numbered 11 to 16, apart from the downloaded shots 1 to 3.
            shot.shotID = static_cast<int64_t>(index) + 11;
            shot.shotNum = static_cast<int32_t>(index) + 11;
            shot.status = cloudStates[index];
            // Index 4, the Suspended shot with ID 15, is the one unpublished shot.
            shot.isPublished = index != 4;
            shot.uploadDate = "2024-05-0" + std::to_string(index + 1) + "T10:15:00+09:00";
            shot.metadata.author = index % 2 == 0 ? "newsroom-07" : "field-02";
            shot.metadata.media = "Card A";
            shot.metadata.userClipName = "Harbour " + std::to_string(index + 1);
            shot.metadata.programName = "Evening News";
            shot.metadata.sceneNum = static_cast<int32_t>(index) + 1;
        }
        view.View().SetTotalShotCount(static_cast<int>(cloud.size()));
        view.View().AddShots(cloud);
        // Shot 11 is index 0, the one in state Downloading. The call follows AddShots so that the
        // shot is already in the list.
        view.View().SetShotDownloadProgress(11, 4, 2, 0.5f, 3 * 1048576, 65);

        auto* table = window.findChild<QTableView*>(QStringLiteral("logView"));
        // The four logger calls above make four rows. They may arrive later than the calls return,
        // and a picture taken too early would show a half-filled log.
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() == 4; }, kPatienceMs));

        // The shot panels with their filters open, so that every control shows.
        for (QCheckBox* group : window.findChildren<QCheckBox*>(QStringLiteral("chkGroup"))) {
            // A click toggles, so this runs once per window; inside the size loop every second
            // pass would close the filters again.
            group->click();
        }
        // The window's own size is copied here, before the first resize, and so stays the size it
        // opened with.
        const std::pair<QSize, const char*> sizes[] = {
            {window.size(), ""}, {QSize(1366, 768), "_1366x768"}, {QSize(1920, 1080), "_1920x1080"}};
        for (const auto& [size, suffix] : sizes) {
            window.resize(size);
            for (const auto& [id, name] : panels) {
                window.ChangePanel(id);
                // The wait also runs the event loop, which lets the new size and panel be laid out
                // before the check and the picture.
                QTest::qWait(50);  // a frame of the hold button
                // An expectation and not an assertion: after a clipped text the remaining pictures
                // are still written.
                EXPECT_EQ(ClippedTexts(*window.FindPanel(id)), QStringList()) << name << suffix;
                // The suffix brings its own underscore: log, ja and _1920x1080 give
                // main_window_log_ja_1920x1080.png, and the empty suffix gives
                // main_window_log_ja.png.
                EXPECT_TRUE(
                    SaveScreenshot(window, QStringLiteral("main_window_%1_%2%3.png").arg(name, code, suffix)));
            }
        }
    }
}

}  // namespace
}  // namespace Corvane::test
