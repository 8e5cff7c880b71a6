#pragma once

#include <string>

#include "framework/config/ConfigInterfaces.h"
#include "platform/WinTypes.h"

namespace Corvane {

// Saves configuration to path through loader, which carries the encryption
// key. The secret keys of ConfigurationKeys.h are stored enciphered whatever
// the loaded files said about them: their encrypt flag is set first. 0 on
// success; otherwise the failure code, with the error description in errorText.
HRESULT SaveConfiguration(quenna::config::IConfigurationLoader& loader, const std::string& path,
                          quenna::config::IConfiguration& configuration, std::string& errorText);

// Loads path into configuration through loader: its properties replace those
// of the same key. 0 on success; otherwise the failure code, with the error
// description in errorText.
HRESULT LoadConfiguration(quenna::config::IConfigurationLoader& loader, const std::string& path,
                          quenna::config::IConfiguration& configuration, std::string& errorText);

}  // namespace Corvane
