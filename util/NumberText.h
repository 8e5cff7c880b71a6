#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

namespace util {

// Reads the number that a text of the cloud service starts with (a shot's or
// clip's title, the last piece of a shot name): its leading decimal digits.
// -1 when the text is null or empty, does not start with a digit, or the
// number does not fit an int32. Never throws.
inline int32_t ReadLeadingNumber(std::string_view text) noexcept {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return -1;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value, 10);
    if (error != std::errc() || end != text.data() + digits) return -1;
    return value;
}

inline int32_t ReadLeadingNumber(const char* text) noexcept {
    return text == nullptr ? -1 : ReadLeadingNumber(std::string_view(text));
}

}  // namespace util
