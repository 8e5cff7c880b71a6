#include "app/startup/Startup.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSplashScreen>
#include <utility>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/core/ProgramFiles.h"
#include "app/core/SettingsFromConfiguration.h"
#include "app/startup/ConfigurationFiles.h"
#include "app/view/Resources.h"
#include "app/view/WidgetHelpers.h"
#include "framework/io/IFileOperation.h"
#include "framework/object/ErrorHandling.h"
#include "model/Service/PathText.h"

namespace Corvane {
namespace {

using Model::Service::EnsureTrailingSlash;
using Model::Service::Join;
using quenna::config::ConfigurationHelper;

}  // namespace

ProgramDirectories ProgramDirectories::Of(const std::string& folder) {
    ProgramDirectories directories;
    directories.applicationDirectory = EnsureTrailingSlash(folder);
    directories.tempDirectory = EnsureTrailingSlash(Join(directories.applicationDirectory, TempFolderName));
    return directories;
}

Startup::Startup(ServiceContainer& services, ProgramDirectories directories,
                 const quenna::logging::LoggerHelper& logger)
    : services_(services), directories_(std::move(directories)), logger_(logger) {}

int Startup::Run(const std::function<int()>& eventLoop) {
    // The process-wide helper holds the configuration only while the program runs.
    struct HelperReset {
        ~HelperReset() { ConfigurationHelper::Instance().Reset(); }
    } helperReset;

    if (FAILED(quenna::config::GuardConfigurationAccess(logger_.At(__FILE__, __LINE__), [this] { return Start(); }))) {
        return -1;
    }
    const int result = eventLoop();
    if (result == 0) {
        // Whatever the save throws (a key file gone meanwhile), the controller is still stopped.
        std::string errorText;
        const HRESULT saved = quenna::RunGuarded(
            [&] {
                return SaveConfigurationFile(services_,
                                             Join(directories_.applicationDirectory, UserConfigurationFileName),
                                             configuration_.get(), errorText);
            },
            &errorText);
        if (FAILED(saved)) {
            logger_.At(__FILE__, __LINE__)
                .Warning("Failed to save configuration.(0x%08X, %s)", static_cast<unsigned>(saved), errorText.c_str());
        }
    }
    controllerStopped_ = StopController(*controller_, ServiceStopLimit, logger_);
    return result;
}

HRESULT Startup::Start() {
    InitializeResources();
    QSplashScreen splash(QPixmap(QStringLiteral(":/Resource/Image/CorvaneSplash.png")));
    splash.show();
    QCoreApplication::processEvents();

    controller_ = services_.Resolve<IAppController>();
    configuration_ = services_.Resolve<quenna::config::IConfiguration>();

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Resource/Image/Corvane.ico")));
    QApplication::setFont(ProgramFont());

    HRESULT result = LoadConfiguration();
    if (FAILED(result)) return result;
    ConfigurationHelper::Instance().Bind(configuration_.get());
    result = InstallTranslation();
    if (FAILED(result)) return result;

    result = controller_->SetApplicationSettings(ReadApplicationSettings(configuration_.get()));
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to set application settings.", static_cast<unsigned>(result));
    }
    result = controller_->SetNetworkSettings(ReadNetworkSettings(configuration_.get()));
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to set network settings.", static_cast<unsigned>(result));
    }
    splash.close();

    StartInfo startInfo;
    startInfo.applicationDirectory = directories_.applicationDirectory;
    startInfo.tempDirectory = directories_.tempDirectory;
    startInfo.thumbnailDirectory = Join(directories_.applicationDirectory, ThumbnailFolderName);
    startInfo.parallelDownloadThumbnails =
        ConfigurationHelper::GetValue<int32_t>(configuration_.get(), ConfigKey::ParallelDownloadThumbnails);
    result = controller_->Start(startInfo);
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("Failed to start application controller.(0x%08X)", static_cast<unsigned>(result));
        return result;
    }
    return S_OK;
}

HRESULT Startup::LoadConfiguration() {
    std::string errorText;
    const std::string defaultPath = Join(directories_.applicationDirectory, DefaultConfigurationFileName);
    HRESULT result = LoadConfigurationFile(services_, defaultPath, configuration_.get(), errorText);
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to load default configuration file.(%s)", static_cast<unsigned>(result),
                   errorText.c_str());
        return result;
    }
    // A missing user file is no error: the defaults stand.
    const std::string userPath = Join(directories_.applicationDirectory, UserConfigurationFileName);
    if (services_.Resolve<quenna::io::IFileOperation>()->FileExists(userPath.c_str()) != S_OK) return S_OK;
    result = LoadConfigurationFile(services_, userPath, configuration_.get(), errorText);
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to load user configuration file.(%s)", static_cast<unsigned>(result),
                   errorText.c_str());
    }
    return result;
}

HRESULT Startup::InstallTranslation() {
    const std::string language =
        GetLanguageCode(ConfigurationHelper::GetValue<int32_t>(configuration_.get(), ConfigKey::LocaleId));
    // Only English and Japanese ship: any other language reads English.
    if (!translator_.load(QString::fromStdString(":/Resource/String/translation_" + language + ".qm")) &&
        !translator_.load(QStringLiteral(":/Resource/String/translation_en.qm"))) {
        logger_.At(__FILE__, __LINE__).Error("Failed to load string resource.");
        return E_FAIL;
    }
    QCoreApplication::installTranslator(&translator_);
    return S_OK;
}

bool StopController(IAppController& controller, std::chrono::milliseconds limit,
                    const quenna::logging::LoggerHelper& logger) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!controller.Stop(100)) {
        QCoreApplication::processEvents();
        if (std::chrono::steady_clock::now() >= deadline) {
            logger.At(__FILE__, __LINE__)
                .Error("The services did not stop within %lld seconds; the program ends without them.",
                       static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
            return false;
        }
    }
    return true;
}

}  // namespace Corvane
