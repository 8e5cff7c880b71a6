#include "framework/object/Unknown.h"

namespace quenna {

// Objects are never aggregated: the controlling unknown is always our own.
Unknown::Unknown() : controllingUnknown_(&inner_), inner_(*this) {}

Unknown::~Unknown() = default;

HRESULT Unknown::Initialize() { return S_OK; }

HRESULT Unknown::NonDelegatingQueryInterface(const GUID& iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::Iid) {
        *out = &inner_;
        NonDelegatingAddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

uint32_t Unknown::NonDelegatingAddRef() {
    return static_cast<uint32_t>(referenceCount_.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t Unknown::NonDelegatingRelease() {
    // Only the local copy is read after the decrement: the object may be gone.
    const int32_t remaining = referenceCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0) delete this;
    return static_cast<uint32_t>(remaining);
}

}  // namespace quenna
