#include "app/startup/Application.h"

#include "app/startup/ProgramView.h"
#include "app/view/QuickRenderer.h"
#include "framework/object/ErrorHandling.h"
#include "platform/DebugOutput.h"
#include "platform/Version.h"

namespace Corvane {

QString GetProductTitle() { return QStringLiteral("Corvane Lite"); }

QString GetFileVersionText() {
    return QStringLiteral("%1.%2.%3").arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR).arg(CORVANE_VERSION_PATCH);
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv),
      directories_(ProgramDirectories::Of(applicationDirPath().toStdString())),
      startupChecker_(QStringLiteral("Corvane_") + applicationDirPath()) {
    ChooseQuickRenderer();
    quenna::RunGuarded(
        [&] {
            services_ = std::make_unique<ServiceContainer>(directories_.applicationDirectory,
                                                           ProgramViewFactory(directories_.applicationDirectory));
            return logger_.Bind(services_->Resolve<quenna::logging::ILogManager>().get(), "Application");
        },
        &setUpFailure_);
}

Application::~Application() { ShutDownServices(true); }

int Application::Run() {
    if (startupChecker_.AlreadyRunning()) return -1;
    if (!setUpFailure_.empty() || !services_) {
        platform::WriteDebugLine(("Failed to set up the services: " + setUpFailure_).c_str());
        return -1;
    }
    Startup startup(*services_, directories_, logger_);
    const int result = startup.Run([this] { return exec(); });
    ShutDownServices(startup.ControllerStopped());
    return result;
}

void Application::ShutDownServices(bool servicesStopped) {
    if (!services_) return;
    services_->MakeViewInert([] { QCoreApplication::processEvents(); });
    if (servicesStopped) {
        services_.reset();
    } else {
        // Their threads still run: leave every object to the end of the process.
        static_cast<void>(services_.release());
    }
}

}  // namespace Corvane
