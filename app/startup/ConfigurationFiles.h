#pragma once

#include <string>

#include "app/startup/ServiceContainer.h"
#include "framework/config/ConfigInterfaces.h"
#include "platform/WinTypes.h"

namespace Corvane {

// Both clear errorText, then load or save through a new loader of services
// (which carries the configuration key). 0 on success; otherwise the
// failure code with the error description in errorText. Saving stores the
// secret values enciphered and leaves a file that only its owner reads. A
// loader that cannot be made throws as the container does.
HRESULT LoadConfigurationFile(ServiceContainer& services, const std::string& path,
                              quenna::config::IConfiguration* configuration, std::string& errorText);
HRESULT SaveConfigurationFile(ServiceContainer& services, const std::string& path,
                              quenna::config::IConfiguration* configuration, std::string& errorText);

// Saves the configuration of services to the user file in applicationDirectory,
// as the settings panels do after they apply changes: 0 or the failure code.
// Throws nothing.
HRESULT SaveUserConfiguration(ServiceContainer& services, const std::string& applicationDirectory);

}  // namespace Corvane
