#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/config/ConfigInterfaces.h"
#include "framework/config/ConfigurationProperty.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::config {

// The property collection: a map by id for look-ups and the insertion order
// for enumeration. Takes no locks; it is filled before it is shared.
class Configuration final : public Implements<IConfiguration> {
public:
    HRESULT GetCount(int32_t* count) override;
    HRESULT Contains(const char* id) override;
    HRESULT GetProperty(const char* id, IConfigurationProperty** out) override;
    HRESULT AddProperty(const char* id, bool readOnly, bool encrypt, int32_t valueType,
                        IConfigurationProperty** out) override;
    HRESULT RemoveProperty(const char* id) override;
    HRESULT Clear() override;
    HRESULT GetEnumerator(IConfigurationPropertyEnumerator** out) override;

    // For the enumerators: the properties in insertion order, and a number
    // that changes whenever that order changes.
    const std::vector<IConfigurationProperty*>& InsertionOrder() const { return insertionOrder_; }
    uint64_t ChangeCount() const { return changeCount_; }

private:
    // std::string compares byte-wise (as unsigned char), shorter first on a common prefix.
    std::map<std::string, ComPtr<ConfigurationProperty>> properties_;
    // Borrowed from properties_, which holds the one reference.
    std::vector<IConfigurationProperty*> insertionOrder_;
    uint64_t changeCount_ = 0;
};

}  // namespace quenna::config
