#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Corvane::Model::Service {

// text as a decimal int32 when the whole text is one ("-5" yes; "", " 5",
// "5a", "+5" and values beyond the range no).
inline std::optional<int32_t> ReadWholeInt32(std::string_view text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace Corvane::Model::Service
