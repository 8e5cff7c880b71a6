/*
 * Copies binary bodies between strings and caller buffers, with a null buffer serving as a query
 * for the size needed.
 */
#include "framework/net/BodyBytes.h"

#include <cstring>
#include <limits>

namespace quenna::net {

HRESULT WriteBytes(std::string_view data, void* buffer, int32_t size, int32_t* length) noexcept {
    if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return E_OUTOFMEMORY;
    const auto dataSize = static_cast<int32_t>(data.size());
    if (buffer == nullptr) {
        if (length == nullptr) return E_POINTER;
        *length = dataSize;
        return S_OK;
    }
    // Also refuses a negative size, which the cast below would turn into a huge count. On refusal
    // neither buffer nor length is written.
    if (size < dataSize) return E_OUTOFMEMORY;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    if (length != nullptr) *length = dataSize;
    return S_OK;
}

std::string BodyFromBytes(const void* data, int32_t length) {
    if (data == nullptr || length <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(length));
}

}  // namespace quenna::net
