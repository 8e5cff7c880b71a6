#pragma once

#include <cstdint>

#include "framework/config/ConfigInterfaces.h"
#include "framework/config/Configuration.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::config {

// A cursor over a configuration's insertion order. It keeps the configuration
// alive and is valid while the configuration has not changed since it was
// made or last reset. Used by one thread at a time.
class ConfigurationPropertyEnumerator final : public Implements<IConfigurationPropertyEnumerator> {
public:
    explicit ConfigurationPropertyEnumerator(ComPtr<Configuration> configuration);

    HRESULT Next(int32_t count, IConfigurationProperty** items, int32_t* fetched) override;
    HRESULT Skip(int32_t count) override;
    HRESULT Reset() override;

private:
    const ComPtr<Configuration> configuration_;
    Configuration::Position position_;
};

}  // namespace quenna::config
