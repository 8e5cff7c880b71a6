/*
 * Reads a description in two calls, first for its length and then for the text, with a variant
 * that turns exceptions into an empty string.
 */
#include "framework/object/ErrorInfoHelper.h"

#include "framework/object/QuennaException.h"

namespace quenna {

std::string ErrorInfoHelper::GetDescription(IErrorInfo* info) {
    // Some failures come without an error object.
    if (info == nullptr) return std::string();
    int32_t length = 0;
    // Also stops a negative length, which the cast to size_t would make huge.
    if (FAILED(info->GetDescription(nullptr, 0, &length)) || length < 1) return std::string();
    std::string description(static_cast<size_t>(length), '\0');
    const HRESULT result = info->GetDescription(description.data(), length, nullptr);
    if (FAILED(result)) throw QuennaException("Failed to get error.", result);
    return description;
}

std::string ErrorInfoHelper::GetDescriptionOrEmpty(IErrorInfo* info) noexcept {
    try {
        return GetDescription(info);
    } catch (...) {
        return std::string();
    }
}

}  // namespace quenna
