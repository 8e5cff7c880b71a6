#pragma once

#include <QTranslator>
#include <chrono>
#include <functional>
#include <string>

#include "app/core/IAppController.h"
#include "app/startup/ServiceContainer.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/logging/LoggerHelper.h"

namespace Corvane {

// The program directory and the services' temporary directory, both ending in "/".
struct ProgramDirectories {
    std::string applicationDirectory;
    std::string tempDirectory;

    // For the program directory `folder` (with or without its trailing "/").
    static ProgramDirectories Of(const std::string& folder);
};

// How long the program waits at exit for its services to stop before it
// ends without them (a hung child process must not keep an invisible
// program, and its single-instance lock, alive).
inline constexpr std::chrono::seconds ServiceStopLimit{60};

// The program's road from the splash screen to the stopped controller, on
// the GUI thread of a running QApplication: load the default and user
// configuration files, choose the language, hand the settings to the
// controller and start it, run the event loop, save the user file, stop.
class Startup {
public:
    // logger: the program's logger "Application".
    Startup(ServiceContainer& services, ProgramDirectories directories, const quenna::logging::LoggerHelper& logger);
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // -1 when start-up fails (logged, whatever was thrown), else the result
    // of eventLoop. The configuration is saved to the user file only when
    // that result is 0.
    int Run(const std::function<int()>& eventLoop);

    // False when the controller was started and did not stop within the limit.
    bool ControllerStopped() const { return controllerStopped_; }

private:
    // Everything up to the controller's start: S_OK, or the failure (logged).
    HRESULT Start();
    HRESULT LoadConfiguration();
    HRESULT InstallTranslation();

    ServiceContainer& services_;
    const ProgramDirectories directories_;
    const quenna::logging::LoggerHelper& logger_;
    std::shared_ptr<IAppController> controller_;
    std::shared_ptr<quenna::config::IConfiguration> configuration_;
    QTranslator translator_;
    bool controllerStopped_ = true;
};

// Stops the controller: Stop(100) again and again, serving the GUI thread's
// events in between (the controller's threads may wait for them). True once
// everything has ended; false, with an error line, when limit passed first.
bool StopController(IAppController& controller, std::chrono::milliseconds limit,
                    const quenna::logging::LoggerHelper& logger);

}  // namespace Corvane
