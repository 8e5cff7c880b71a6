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
    // from_chars would take a leading minus sign.
    if (text.empty() || text.front() < '0' || text.front() > '9') return -1;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return error == std::errc() ? value : -1;
}

inline int32_t ReadLeadingNumber(const char* text) noexcept {
    return text == nullptr ? -1 : ReadLeadingNumber(std::string_view(text));
}

}  // namespace util
