#include "app/core/ConfigurationSave.h"

#include "app/core/ConfigurationKeys.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorInfoHelper.h"
#include "framework/object/TextBuffer.h"

namespace Corvane {
namespace {

using quenna::ComPtr;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationProperty;

// A property's flags are fixed when it is added, so a secret stored without
// the encrypt flag is added again with it, keeping its value and comment.
HRESULT MarkEncrypted(IConfiguration& configuration, const char* id) {
    ComPtr<IConfigurationProperty> property;
    if (configuration.GetProperty(id, property.Put()) != S_OK) return S_OK;  // absent: nothing to write
    if (property->IsEncrypt() == S_OK) return S_OK;
    int32_t type = 0;
    HRESULT result = property->GetValueType(&type);
    if (FAILED(result)) return result;
    if (type != quenna::config::ConfigurationValueTypeString) return S_OK;  // not a password we keep
    const bool readOnly = property->IsReadOnly() == S_OK;
    std::string value;
    std::string comment;
    result = quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return property->GetString(b, n, o); }, value);
    if (SUCCEEDED(result)) {
        result =
            quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return property->GetComment(b, n, o); }, comment);
    }
    if (FAILED(result)) return result;

    property.Reset();
    result = configuration.RemoveProperty(id);
    if (SUCCEEDED(result)) result = configuration.AddProperty(id, readOnly, true, type, property.Put());
    if (SUCCEEDED(result)) result = property->SetString(value.c_str());
    if (SUCCEEDED(result)) result = property->SetComment(comment.c_str());
    return result;
}

}  // namespace

HRESULT SaveConfiguration(quenna::config::IConfigurationLoader& loader, const std::string& path,
                          IConfiguration& configuration, std::string& errorText) {
    errorText.clear();
    for (const ConfigurationKey& key : ConfigurationKeys) {
        if (!key.secret) continue;
        const HRESULT result = MarkEncrypted(configuration, key.id);
        if (FAILED(result)) {
            errorText = std::string("Failed to mark a password for encipherment. -> ID:") + key.id;
            return result;
        }
    }
    ComPtr<quenna::IErrorInfo> errorInfo;
    const HRESULT result = loader.Save(path.c_str(), &configuration, errorInfo.Put());
    if (FAILED(result)) {
        errorText = quenna::ErrorInfoHelper::GetDescriptionOrEmpty(errorInfo.Get());
        return result;
    }
    return S_OK;
}

HRESULT LoadConfiguration(quenna::config::IConfigurationLoader& loader, const std::string& path,
                          IConfiguration& configuration, std::string& errorText) {
    errorText.clear();
    ComPtr<quenna::IErrorInfo> errorInfo;
    const HRESULT result = loader.Load(path.c_str(), &configuration, errorInfo.Put());
    if (FAILED(result)) {
        errorText = quenna::ErrorInfoHelper::GetDescriptionOrEmpty(errorInfo.Get());
        return result;
    }
    return S_OK;
}

}  // namespace Corvane
