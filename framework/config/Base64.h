#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenna::config {

// Standard Base64 (A-Z, a-z, 0-9, "+", "/"), padded with "=" to a multiple of
// four characters, no line breaks.
std::string EncodeBase64(std::string_view bytes);

// The exact inverse of EncodeBase64: no value for a length that is not a
// multiple of four, a character outside the alphabet, "=" anywhere but in
// the last one or two places, or unused bits that are not zero.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace quenna::config
