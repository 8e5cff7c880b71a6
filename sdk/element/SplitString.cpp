#include "sdk/element/SplitString.h"

namespace Corvane::SDK {

std::vector<std::string> SplitString(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && delimiters.find(text[at]) == std::string_view::npos) continue;
        if (at > start) pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

}  // namespace Corvane::SDK
