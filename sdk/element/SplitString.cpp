/*
 * Splitting copies its pieces, while trimming returns a view that lives only as long as the
 * caller's text.
 */
#include "sdk/element/SplitString.h"

namespace Corvane::SDK {

std::vector<std::string> SplitString(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // One step past the last character closes the final piece: "a,,b" cut at "," gives "a" at 1,
    // nothing at 2 and "b" at 4.
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && delimiters.find(text[at]) == std::string_view::npos) continue;
        if (at > start) pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

std::string_view TrimBlanks(std::string_view text) noexcept {
    constexpr std::string_view blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace Corvane::SDK
