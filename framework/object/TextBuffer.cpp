/*
 * Copies a text into a caller's buffer or, without one, reports the size the caller has to
 * provide.
 */
#include "framework/object/TextBuffer.h"

#include <cstring>
#include <limits>

namespace quenna {

HRESULT WriteText(std::string_view text, char* buffer, int32_t length, int32_t* outLength) noexcept {
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return E_OUTOFMEMORY;
    const auto size = static_cast<int32_t>(text.size());
    if (buffer == nullptr) {
        if (outLength == nullptr) return E_POINTER;
        *outLength = size;
        return S_OK;
    }
    // length leaves out the terminating zero: a 5-byte text passes with length 5 and writes 6
    // bytes.
    if (length < size) return E_OUTOFMEMORY;
    std::memcpy(buffer, text.data(), text.size());
    buffer[size] = '\0';
    if (outLength != nullptr) *outLength = size;
    return S_OK;
}

}  // namespace quenna
