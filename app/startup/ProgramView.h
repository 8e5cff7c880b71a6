#pragma once

#include <string>

#include "app/startup/ServiceContainer.h"

namespace Corvane {

// The view of the program.
ServiceContainer::ViewFactory ProgramViewFactory();

}  // namespace Corvane
