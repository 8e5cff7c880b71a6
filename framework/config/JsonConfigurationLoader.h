#pragma once

#include <string>

#include "framework/config/ConfigurationLoader.h"

namespace quenna::config {

// Configuration files as a JSON array with one object per property:
//   {"comment": ..., "encrypt": ..., "id": ..., "readOnly": ..., "value": ..., "valueType": ...}
// Every value is stored as text; a value with the encrypt flag is stored
// enciphered when a key is set.
class JsonConfigurationLoader final : public ConfigurationLoader {
public:
    JsonConfigurationLoader();

protected:
    HRESULT LoadFile(const std::string& path, IConfiguration& configuration, const std::string& key) override;
    HRESULT SaveFile(const std::string& path, IConfiguration& configuration, const std::string& key) override;
};

}  // namespace quenna::config
