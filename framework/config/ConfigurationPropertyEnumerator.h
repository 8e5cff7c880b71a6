#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/config/ConfigInterfaces.h"
#include "framework/config/Configuration.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::config {

// A cursor over a configuration's insertion order. It keeps the configuration
// alive and is valid while the configuration's change count is the one it saw
// when it was made or last reset.
class ConfigurationPropertyEnumerator final : public Implements<IConfigurationPropertyEnumerator> {
public:
    explicit ConfigurationPropertyEnumerator(ComPtr<Configuration> configuration);

    HRESULT Next(int32_t count, IConfigurationProperty** items, int32_t* fetched) override;
    HRESULT Skip(int32_t count) override;
    HRESULT Reset() override;

private:
    bool IsValid() const { return seenChangeCount_ == configuration_->ChangeCount(); }

    ComPtr<Configuration> configuration_;
    size_t cursor_ = 0;
    uint64_t seenChangeCount_;
};

}  // namespace quenna::config
