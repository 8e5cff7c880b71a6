#include "app/startup/ConfigurationFiles.h"

#include "app/core/ConfigurationSave.h"
#include "app/core/ProgramFiles.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/ErrorInfoHelper.h"
#include "model/Service/PathText.h"

namespace Corvane {

using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;

HRESULT LoadConfigurationFile(ServiceContainer& services, const std::string& path, IConfiguration* configuration,
                              std::string& errorText) {
    errorText.clear();
    const std::shared_ptr<IConfigurationLoader> loader = services.Resolve<IConfigurationLoader>();
    quenna::ComPtr<quenna::IErrorInfo> errorInfo;
    const HRESULT result = loader->Load(path.c_str(), configuration, errorInfo.Put());
    if (FAILED(result)) {
        quenna::RunGuarded([&] {
            errorText = quenna::ErrorInfoHelper::GetDescription(errorInfo.Get());
            return S_OK;
        });
        return result;
    }
    return S_OK;
}

HRESULT SaveConfigurationFile(ServiceContainer& services, const std::string& path, IConfiguration* configuration,
                              std::string& errorText) {
    errorText.clear();
    if (configuration == nullptr) return E_POINTER;
    const std::shared_ptr<IConfigurationLoader> loader = services.Resolve<IConfigurationLoader>();
    return SaveConfiguration(*loader, path, *configuration, errorText);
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
