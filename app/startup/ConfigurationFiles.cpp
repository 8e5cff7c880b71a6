#include "app/startup/ConfigurationFiles.h"

#include "app/core/ConfigurationSave.h"
#include "app/core/ProgramFiles.h"
#include "framework/object/ErrorHandling.h"
#include "model/Service/PathText.h"

namespace Corvane {

using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;

HRESULT LoadConfigurationFile(ServiceContainer& services, const std::string& path, IConfiguration* configuration,
                              std::string& errorText) {
    errorText.clear();
    if (configuration == nullptr) return E_POINTER;
    return LoadConfiguration(*services.Resolve<IConfigurationLoader>(), path, *configuration, errorText);
}

HRESULT SaveConfigurationFile(ServiceContainer& services, const std::string& path, IConfiguration* configuration,
                              std::string& errorText) {
    errorText.clear();
    if (configuration == nullptr) return E_POINTER;
    return SaveConfiguration(*services.Resolve<IConfigurationLoader>(), path, *configuration, errorText);
}

HRESULT SaveUserConfiguration(ServiceContainer& services, const std::string& applicationDirectory) {
    return quenna::RunGuarded([&] {
        std::string errorText;
        const HRESULT result =
            SaveConfigurationFile(services, Model::Service::Join(applicationDirectory, UserConfigurationFileName),
                                  services.Resolve<IConfiguration>().get(), errorText);
        return FAILED(result) ? result : S_OK;
    });
}

}  // namespace Corvane
