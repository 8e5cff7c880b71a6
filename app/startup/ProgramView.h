#pragma once

#include <string>

#include "app/startup/ServiceContainer.h"

namespace Corvane {

// The view of the program: the view controller with its main window, over
// the container's application controller and log manager. The settings
// panels save the configuration to the user file in applicationDirectory.
ServiceContainer::ViewFactory ProgramViewFactory(std::string applicationDirectory);

}  // namespace Corvane
