#include "sdk/element/ClipMetadata.h"

#include <cstring>
#include <utility>

#include "framework/object/ErrorHandling.h"

namespace Corvane::SDK {

HRESULT OptionalTextProperty::Set(const char* text) noexcept {
    if (text == nullptr) {
        value_.reset();
        return S_OK;
    }
    if (std::strlen(text) > limit_) return E_INVALIDARG;
    return quenna::RunGuarded([&] {
        std::string copy = text;  // before the old value goes: text may be that value
        value_ = std::move(copy);
        return S_OK;
    });
}

}  // namespace Corvane::SDK
