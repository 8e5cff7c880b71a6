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

// Reads a text of the cloud service that must be a number as a whole: a
// shot's or clip's title. Decimal digits only (no sign, blank or other
// character before, inside or after them), no leading zero, and the number
// fits an int32; the text is then exactly what std::to_string gives back.
// -1 for every other text: nothing is wrapped, cut or read only in part.
inline int32_t ReadWholeNumber(std::string_view text) noexcept {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return -1;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

inline int32_t ReadWholeNumber(const char* text) noexcept {
    return text == nullptr ? -1 : ReadWholeNumber(std::string_view(text));
}

// Reads a shot entry's title as its shot number: a whole number
// (ReadWholeNumber) above 0, as a shot is asked for by number; 0 numbers
// no shot. -1 for every other title. Every reader of a title as a shot
// number goes through here, so that a title is a shot number everywhere
// or nowhere.
inline int32_t ReadShotNumber(std::string_view title) noexcept {
    const int32_t number = ReadWholeNumber(title);
    return number > 0 ? number : -1;
}

inline int32_t ReadShotNumber(const char* title) noexcept {
    return title == nullptr ? -1 : ReadShotNumber(std::string_view(title));
}

}  // namespace util
