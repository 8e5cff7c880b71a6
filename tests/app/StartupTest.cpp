/*
 * Runs the program's start-up against a temporary program folder and checks its exit code, its
 * log, the files it leaves and what it shows. The fixture fills the folder, builds the services
 * over it and collects the log; a test then changes the files and calls Run with a lambda in place
 * of the event loop. What holds only while the program runs is checked inside that lambda, the
 * rest after Run has returned. The last test needs no folder: it drives StopController with
 * controllers that stop late or not in time.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/startup/Application.h"
#include "app/startup/ProgramView.h"
#include "app/startup/ServiceContainer.h"
#include "app/view/MainWindow.h"
#include "app/startup/Startup.h"
#include "framework/Quenna.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using Corvane::ProgramDirectories;
using Corvane::ServiceContainer;
using Corvane::Startup;
using corvane::test::LogCollector;
using corvane::test::ReadFile;
using corvane::test::RecordingView;
using quenna::ComPtr;
using quenna::config::ConfigurationHelper;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;

// The fixture writes this key to the key file and Save gives it to its loader, so start-up can
// read the user files that the tests write.
constexpr const char* Key = "key-of-this-test";

// A configuration loaded from path with its own loader.
ComPtr<IConfiguration> LoadWithKey(const fs::path& path, const char* key, HRESULT expected = S_OK) {
    ComPtr<IConfiguration> configuration;
    ComPtr<IConfigurationLoader> loader;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_Configuration, IConfiguration::Iid, configuration.PutVoid()));
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_JsonConfigurationLoader, IConfigurationLoader::Iid,
                                          loader.PutVoid()));
    loader->SetEncryptionKey(key);
    // A test that expects a failure passes its code. The configuration is returned either way, so
    // after a failed load it must not be taken as filled.
    EXPECT_EQ(expected, loader->Load(path.c_str(), configuration.Get(), nullptr)) << path;
    return configuration;
}

// A failing ASSERT_EQ returns from this helper only: the test is marked as failed, but the caller
// goes on.
void Save(IConfiguration* configuration, const fs::path& path) {
    ComPtr<IConfigurationLoader> loader;
    Quenna_CreateInstance(quenna::CLSID_JsonConfigurationLoader, IConfigurationLoader::Iid, loader.PutVoid());
    loader->SetEncryptionKey(Key);
    ASSERT_EQ(S_OK, loader->Save(path.c_str(), configuration, nullptr));
}

// A program folder as the build leaves it (the shipped default file and a
// key file) with the program's services over it and a view that records.
class StartupTest : public ::testing::Test {
protected:
    // viewFactory: the view start-up shows; a view that records when empty.
    explicit StartupTest(ServiceContainer::ViewFactory viewFactory = {}) {
        // A copy of the shipped file, so a test may remove or rewrite it without touching the
        // original.
        fs::copy_file(CORVANE_DEFAULT_CONFIGURATION_FILE, DefaultFile());
        std::ofstream(program_ / "Corvane.config.key") << Key << "\n";
        if (!viewFactory) {
            // The unique_ptr hands the view to the caller, and view_ keeps a plain pointer for the
            // checks. It is null until the factory has been called and must not be used after the
            // view is gone.
            viewFactory = [this](ServiceContainer&) {
                auto view = std::make_unique<RecordingView>();
                view_ = view.get();
                return view;
            };
        }
        services_ = std::make_unique<ServiceContainer>(program_.string(), std::move(viewFactory));
        logManager_ = services_->Resolve<quenna::logging::ILogManager>();
        log_ = std::make_unique<LogCollector>(logManager_.get());
        logger_.Bind(logManager_.get(), "Application");
    }

    fs::path DefaultFile() const { return program_ / "Corvane.config.json"; }
    fs::path UserFile() const { return program_ / "Corvane.config.user.json"; }

    // Runs start-up with eventLoop standing for the Qt event loop.
    int Run(const std::function<int()>& eventLoop) {
        // A new Startup for each call over the same services, so one test can start the program
        // several times with different files.
        Startup startup(*services_, ProgramDirectories::Of(program_.string()), logger_);
        const int result = startup.Run(eventLoop);
        // Checked here so that it holds for starts that fail as well as for those that reach the
        // event loop.
        EXPECT_TRUE(startup.ControllerStopped());
        return result;
    }

    // Sets one key of the default file's configuration and saves it as the user file.
    template <class Value>
    void WriteUserFile(const char* id, Value value) {
        // Begins with the default file again, so the change made by an earlier call is not carried
        // over.
        ComPtr<IConfiguration> configuration = LoadWithKey(DefaultFile(), Key);
        ConfigurationHelper::SetValue(configuration.Get(), id, value);
        Save(configuration.Get(), UserFile());
    }

    // Declared first because program_ is initialized from it, and because members are destroyed in
    // reverse order: the services and the log collector go before the folder does.
    corvane::test::TemporaryDirectory folder_;
    const fs::path program_ = folder_.Path();
    RecordingView* view_ = nullptr;
    std::unique_ptr<ServiceContainer> services_;
    std::shared_ptr<quenna::logging::ILogManager> logManager_;
    std::unique_ptr<LogCollector> log_;
    quenna::logging::LoggerHelper logger_;
};

TEST_F(StartupTest, WithoutTheDefaultFileTheProgramDoesNotStart) {
    fs::remove(DefaultFile());
    bool ran = false;
    EXPECT_EQ(-1, Run([&] {
        // Stays false only if start-up gives up before it calls the event loop; the result -1
        // alone would not show that.
        ran = true;
        return 0;
    }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log_->Holds("Failed to load default configuration file."));
    EXPECT_FALSE(view_->WasCalled("Initialize"));
    EXPECT_EQ(nullptr, ConfigurationHelper::Instance().GetConfiguration());
}

TEST_F(StartupTest, TheUserFileOverridesTheDefaultsAndADamagedOneStopsTheStart) {
    const std::string downloads = (program_ / "downloads of the user").string();
    WriteUserFile(Corvane::ConfigKey::DownloadDirectoryPath, downloads.c_str());
    // 7 has no meaning of its own. It shows that Run passes on the event loop's result unchanged.
    EXPECT_EQ(7, Run([&] {
                  // The settings reached the controller, which made the folder and showed the view.
                  EXPECT_TRUE(view_->WasCalled("SetDriveStoragePath " + downloads));
                  EXPECT_TRUE(view_->WasCalled("Initialize"));
                  EXPECT_TRUE(fs::is_directory(downloads));
                  EXPECT_EQ(downloads, Corvane::GetDownloadDirectoryPath());
                  return 7;
              }));

    // Opening the stream truncates the file, so all that is left is JSON that breaks off after a
    // key.
    std::ofstream(UserFile()) << "[ {\"id\": ";
    // The event loop would answer 0, so -1 can only come from start-up itself.
    EXPECT_EQ(-1, Run([] { return 0; }));
    EXPECT_TRUE(log_->Holds("Failed to load user configuration file."));
}

TEST_F(StartupTest, TheUserFileIsSavedOnlyWhenTheEventLoopEndsWithZero) {
    // Builds an event loop that changes the running configuration, as a user's edit would, and
    // then ends with the given result.
    const auto setPassword = [](const char* password, int result) {
        return [password, result] {
            ConfigurationHelper::SetValue(ConfigurationHelper::Instance().GetConfiguration(),
                                          Corvane::ConfigKey::VeltroPassword, password);
            return result;
        };
    };
    EXPECT_EQ(1, Run(setPassword("not-kept", 1)));
    EXPECT_FALSE(fs::exists(UserFile()));

    EXPECT_EQ(0, Run(setPassword("kept-secret", 0)));
    ASSERT_TRUE(fs::exists(UserFile()));
    struct stat status {};
    ASSERT_EQ(0, ::stat(UserFile().c_str(), &status));
    // The mask drops the file type bits. Only the owner may read or write the file, since it holds
    // a password.
    EXPECT_EQ(0600u, status.st_mode & 0777);
    EXPECT_EQ(std::string::npos, ReadFile(UserFile()).find("kept-secret"));
    // Read back by a loader of its own with the key file's key.
    ComPtr<IConfiguration> saved = LoadWithKey(UserFile(), Key);
    EXPECT_EQ("kept-secret",
              ConfigurationHelper::GetValue<std::string>(saved.Get(), Corvane::ConfigKey::VeltroPassword));
    // The same file under a different key must fail to load with exactly this code. The literal is
    // unsigned, hence the cast.
    LoadWithKey(UserFile(), "another key", static_cast<HRESULT>(0xA0030003u));

    // A save that cannot even begin still ends in a stopped controller.
    EXPECT_EQ(0, Run([&] {
                  // Removed inside the event loop because start-up itself needs the key file. This
                  // way the start succeeds and only the save at the end fails, while the result
                  // stays 0.
                  fs::remove(program_ / "Corvane.config.key");
                  return 0;
              }));
    EXPECT_TRUE(log_->Holds("Failed to save configuration."));
}

TEST_F(StartupTest, WhatStartUpThrowsIsLoggedAndStopsTheStart) {
    {
        SCOPED_TRACE("a default file without a key");
        nlohmann::json defaults = nlohmann::json::parse(ReadFile(DefaultFile()));
        // The file is a JSON array of entries with an "id". remove_if moves the kept ones forward
        // and erase cuts off the rest, so just the LocaleID entry is gone.
        defaults.erase(std::remove_if(defaults.begin(), defaults.end(),
                                      [](const nlohmann::json& entry) { return entry["id"] == "LocaleID"; }),
                       defaults.end());
        std::ofstream(DefaultFile(), std::ios::trunc) << defaults.dump(2);
        EXPECT_EQ(-1, Run([] { return 0; }));
        EXPECT_TRUE(log_->Holds("Not found ID. -> LocaleID"));
        EXPECT_EQ(nullptr, ConfigurationHelper::Instance().GetConfiguration());
    }
    {
        SCOPED_TRACE("no key file");
        // The default file still lacks LocaleID here, so this message appears only if start-up
        // fails at the key file before it looks up the locale.
        fs::remove(program_ / "Corvane.config.key");
        EXPECT_EQ(-1, Run([] { return 0; }));
        EXPECT_TRUE(log_->Holds("Cannot read the configuration key file"));
    }
}

TEST_F(StartupTest, TheLanguageComesFromTheLocaleIdWithEnglishForLanguagesNotShipped) {
    // 1041 is Japanese, 1033 English and 1031 German. German is not shipped, so its row expects
    // the English text.
    const struct {
        int32_t localeId;
        const char* text;
    } cases[] = {{1041, "全データ削除"}, {1033, "All Clear"}, {1031, "All Clear"}};
    for (const auto& c : cases) {
        WriteUserFile(Corvane::ConfigKey::LocaleId, c.localeId);
        std::string shown;
        EXPECT_EQ(1, Run([&] {
                      // Translated while the event loop stands in, when start-up has chosen the
                      // language, and copied to a string that outlives the run.
                      shown = QCoreApplication::translate("AppSettingPanel", "AllDataDelete").toStdString();
                      return 1;
                  }));
        EXPECT_EQ(c.text, shown) << c.localeId;
    }
}

// Start-up with the program's own view.
class ProgramViewTest : public StartupTest {
protected:
    // The lambda is made before the base class exists, so program_ is not yet set at that point.
    // That works because the lambda reads program_ only when the factory is called. view_ stays
    // null in this fixture.
    ProgramViewTest()
        : StartupTest([this](ServiceContainer& services) {
              return Corvane::ProgramViewFactory(program_.string())(services);
          }) {}
};

TEST_F(ProgramViewTest, TheProgramShowsItsMainWindowWithTitleAndVersion) {
    std::vector<QString> shownTitles;
    EXPECT_EQ(0, Run([&] {
                  // Looks at top-level widgets during the run and keeps visible main windows only.
                  // Comparing the whole list below fails for a missing window as well as for a
                  // second one.
                  for (const QWidget* widget : QApplication::topLevelWidgets()) {
                      if (qobject_cast<const Corvane::MainWindow*>(widget) != nullptr && widget->isVisible()) {
                          shownTitles.push_back(widget->windowTitle());
                      }
                  }
                  return 0;
              }));
    const std::vector<QString> expected{QStringLiteral("Corvane Lite Ver.") + Corvane::GetFileVersionText()};
    EXPECT_EQ(expected, shownTitles);
}

TEST(StopController, EndsWhenTheControllerHasStoppedOrTheLimitHasPassed) {
    // Ends only after a number of Stop calls.
    struct Controller : corvane::test::NullAppController {
        int stopsLeft = 0;
        // Compares first and then counts down: with stopsLeft at 3 the first three calls answer
        // false and the fourth answers true.
        bool Stop(uint32_t) override { return stopsLeft-- <= 0; }
    };
    quenna::ComPtr<quenna::logging::ILogManager> manager;
    Quenna_CreateInstance(quenna::CLSID_LogManager, quenna::logging::ILogManager::Iid, manager.PutVoid());
    LogCollector log(manager.Get());
    quenna::logging::LoggerHelper logger;
    logger.Bind(manager.Get(), "Application");

    Controller stopsSoon;
    stopsSoon.stopsLeft = 3;
    // The limit is far longer than four calls should need, so the controller's answer ends the
    // wait and not the clock.
    EXPECT_TRUE(Corvane::StopController(stopsSoon, std::chrono::minutes(1), logger));
    Controller hangs;
    // More than two billion calls would be needed before Stop answers true, so the 200 ms limit
    // must end the wait.
    hangs.stopsLeft = INT32_MAX;
    EXPECT_FALSE(Corvane::StopController(hangs, std::chrono::milliseconds(200), logger));
    EXPECT_TRUE(log.Holds("The services did not stop within"));
}

}  // namespace
