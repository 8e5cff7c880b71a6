#include "framework/config/Configuration.h"

#include <algorithm>
#include <limits>

#include "framework/config/ConfigurationPropertyEnumerator.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"

namespace quenna::config {

HRESULT Configuration::GetCount(int32_t* count) {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<int32_t>(std::min<size_t>(properties_.size(), std::numeric_limits<int32_t>::max()));
    return S_OK;
}

HRESULT Configuration::Contains(const char* id) {
    if (id == nullptr) return E_POINTER;
    if (*id == '\0') return E_INVALIDARG;
    return RunGuarded([&] { return properties_.count(id) != 0 ? S_OK : S_FALSE; });
}

HRESULT Configuration::GetProperty(const char* id, IConfigurationProperty** out) {
    if (id == nullptr) return E_POINTER;
    if (*id == '\0') return E_INVALIDARG;
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        const auto found = properties_.find(id);
        if (found == properties_.end()) return QUENNA_E_NOT_FOUND;
        return ComPtr<IConfigurationProperty>(found->second).CopyTo(out);
    });
}

HRESULT Configuration::AddProperty(const char* id, bool readOnly, bool encrypt, int32_t valueType,
                                   IConfigurationProperty** out) {
    if (id == nullptr) return E_POINTER;
    if (*id == '\0') return E_INVALIDARG;
    if (valueType < ConfigurationValueTypeInt || valueType > ConfigurationValueTypeString) return E_INVALIDARG;
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        if (properties_.count(id) != 0) return QUENNA_E_ALREADY_EXISTS;
        auto property = MakeObject<ConfigurationProperty>(id, readOnly, encrypt, valueType);
        // Reserve first so that nothing can fail once the map holds the property.
        insertionOrder_.reserve(insertionOrder_.size() + 1);
        properties_.emplace(property->Id(), property);
        insertionOrder_.push_back(property.Get());
        ++changeCount_;
        *out = property.Detach();
        return S_OK;
    });
}

HRESULT Configuration::RemoveProperty(const char* id) {
    if (id == nullptr) return E_POINTER;
    return RunGuarded([&] {
        const auto found = properties_.find(id);
        if (found == properties_.end()) return S_FALSE;
        IConfigurationProperty* removed = found->second.Get();
        insertionOrder_.erase(std::find(insertionOrder_.begin(), insertionOrder_.end(), removed));
        properties_.erase(found);
        ++changeCount_;
        return S_OK;
    });
}

HRESULT Configuration::Clear() {
    insertionOrder_.clear();
    properties_.clear();
    ++changeCount_;
    return S_OK;
}

HRESULT Configuration::GetEnumerator(IConfigurationPropertyEnumerator** out) {
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        *out = MakeObject<ConfigurationPropertyEnumerator>(ComPtr<Configuration>(this)).Detach();
        return S_OK;
    });
}

}  // namespace quenna::config
