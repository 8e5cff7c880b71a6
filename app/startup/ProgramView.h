#pragma once

#include <string>

#include "app/startup/ServiceContainer.h"

namespace Corvane {

// The view of the program, for the program directory applicationDirectory.
ServiceContainer::ViewFactory ProgramViewFactory(const std::string& applicationDirectory);

}  // namespace Corvane
