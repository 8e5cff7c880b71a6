#include "framework/config/ConfigurationPropertyEnumerator.h"

#include <utility>

#include "framework/object/ResultCodes.h"

namespace quenna::config {

ConfigurationPropertyEnumerator::ConfigurationPropertyEnumerator(ComPtr<Configuration> configuration)
    : configuration_(std::move(configuration)), seenChangeCount_(configuration_->ChangeCount()) {}

HRESULT ConfigurationPropertyEnumerator::Next(int32_t count, IConfigurationProperty** items, int32_t* fetched) {
    if (count < 1) return E_INVALIDARG;
    if (items == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    for (int32_t i = 0; i < count; ++i) items[i] = nullptr;
    if (fetched != nullptr) *fetched = 0;
    if (!IsValid()) return QUENNA_E_COLLECTION_CHANGED;

    const auto& properties = configuration_->InsertionOrder();
    int32_t taken = 0;
    while (taken < count && cursor_ < properties.size()) {
        IConfigurationProperty* property = properties[cursor_++];
        property->AddRef();
        items[taken++] = property;
    }
    if (fetched != nullptr) *fetched = taken;
    return taken == count ? S_OK : S_FALSE;
}

HRESULT ConfigurationPropertyEnumerator::Skip(int32_t count) {
    if (count < 0) return E_INVALIDARG;
    if (!IsValid()) return QUENNA_E_COLLECTION_CHANGED;
    const size_t size = configuration_->InsertionOrder().size();
    for (int32_t step = 0; step < count; ++step) {
        if (cursor_ >= size) return S_FALSE;
        ++cursor_;
    }
    return S_OK;
}

HRESULT ConfigurationPropertyEnumerator::Reset() {
    cursor_ = 0;
    seenChangeCount_ = configuration_->ChangeCount();
    return S_OK;
}

}  // namespace quenna::config
