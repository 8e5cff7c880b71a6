#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace quenna::net {

// The writing side of every byte getter (void* buffer, int32_t size,
// int32_t* length): as WriteText, for binary data without a terminating
// zero. A buffer that is large enough is cleared over its size, then the
// data is copied to its front.
HRESULT WriteBytes(std::string_view data, void* buffer, int32_t size, int32_t* length) noexcept;

// The body a setter stores: null data or a length of 0 or less is empty.
std::string BodyFromBytes(const void* data, int32_t length);

}  // namespace quenna::net
