/*
 * Walks a configuration by keeping a position and handing it to the configuration's Take, which
 * does the locking, the check for changes and the advance. Next and Skip differ only in whether
 * they pass an array to fill; Reset fetches a new first position, the way to go on after a change.
 */
#include "framework/config/ConfigurationPropertyEnumerator.h"

#include <utility>

#include "framework/object/ErrorHandling.h"

namespace quenna::config {

ConfigurationPropertyEnumerator::ConfigurationPropertyEnumerator(ComPtr<Configuration> configuration)
    : configuration_(std::move(configuration)), position_(configuration_->First()) {}

HRESULT ConfigurationPropertyEnumerator::Next(int32_t count, IConfigurationProperty** items, int32_t* fetched) {
    if (count < 1) return E_INVALIDARG;
    if (items == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    // Cleared before anything can fail, so the caller finds null in every slot that was not
    // filled.
    for (int32_t i = 0; i < count; ++i) items[i] = nullptr;
    if (fetched != nullptr) *fetched = 0;
    return RunGuarded([&] {
        int32_t taken = 0;
        const HRESULT result = configuration_->Take(position_, count, items, taken);
        if (FAILED(result)) return result;
        if (fetched != nullptr) *fetched = taken;
        // With two properties left, Next(3) fills two slots, leaves the third null and gives
        // S_FALSE.
        return taken == count ? S_OK : S_FALSE;
    });
}

HRESULT ConfigurationPropertyEnumerator::Skip(int32_t count) {
    if (count < 0) return E_INVALIDARG;
    return RunGuarded([&] {
        int32_t passed = 0;
        // A null array makes Take move on without handing out references. Skip(0) moves nothing
        // but still reports a changed collection.
        const HRESULT result = configuration_->Take(position_, count, nullptr, passed);
        if (FAILED(result)) return result;
        return passed == count ? S_OK : S_FALSE;
    });
}

HRESULT ConfigurationPropertyEnumerator::Reset() {
    return RunGuarded([&] {
        position_ = configuration_->First();
        return S_OK;
    });
}

}  // namespace quenna::config
