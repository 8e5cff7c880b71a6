#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenna::config {

// The stored form of a configuration value whose encrypt flag is set: the
// value's byte count as a 32-bit little-endian number, the value's bytes and
// padding of n bytes of value n (1 to 8) up to a whole number of 8-byte
// blocks, each block enciphered by itself with Blowfish (halves read
// little-endian), then Base64. The key must not be empty.
std::string EncipherValue(std::string_view value, std::string_view key);

// The inverse. A text that no key could have produced from a value (not
// Base64, not whole blocks, bad padding, a length beyond the bytes), which
// is what a wrong key or a damaged text almost always gives, has no value.
std::optional<std::string> DecipherValue(std::string_view stored, std::string_view key);

}  // namespace quenna::config
