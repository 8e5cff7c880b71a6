#pragma once

#include <string_view>

namespace util {

// Whether a and b are the same text when ASCII letters are compared without
// regard to case (identifiers of the cloud service); other bytes must match.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

}  // namespace util
