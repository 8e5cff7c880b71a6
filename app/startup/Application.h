#pragma once

#include <QApplication>
#include <QString>
#include <memory>
#include <string>

#include "app/core/MultiStartupChecker.h"
#include "app/startup/ServiceContainer.h"
#include "app/startup/Startup.h"
#include "framework/logging/LoggerHelper.h"

namespace Corvane {

// "Corvane Lite": the window title and the support page.
QString GetProductTitle();
// The program's version as "%d.%d.%d".
QString GetFileVersionText();

// The program: one instance per program directory, its services, and its
// road from start-up to exit (Startup). Lives on main's stack.
class Application final : public QApplication {
public:
    // argc and argv as QApplication takes them; the program has no options of its own.
    Application(int& argc, char** argv);
    // Makes the view inert, then tears the services down in reverse order
    // while the Qt application still exists. When the services did not stop
    // in time they are left as they are.
    ~Application() override;

    // -1 when another instance runs from this program directory (showing
    // nothing) or when start-up fails; else the event loop's result.
    int Run();

private:
    void ShutDownServices(bool servicesStopped);

    const ProgramDirectories directories_;
    quenna::logging::LoggerHelper logger_;
    MultiStartupChecker startupChecker_;
    std::unique_ptr<ServiceContainer> services_;
    // Why the services could not even be set up (then Run fails).
    std::string setUpFailure_;
};

}  // namespace Corvane
