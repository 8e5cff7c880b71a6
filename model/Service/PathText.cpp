#include "model/Service/PathText.h"

#include "model/Service/PathComponent.h"

namespace Corvane::Model::Service {

std::string Join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    const bool aEnds = a.back() == '/';
    const bool bBegins = b.front() == '/';
    std::string joined(a);
    if (aEnds && bBegins) {
        joined.append(b.substr(1));
    } else {
        if (!aEnds && !bBegins) joined.push_back('/');
        joined.append(b);
    }
    return joined;
}

std::string FilePath(std::string_view folder, std::string_view name, std::string_view extension) {
    return TrimTrailingSeparators(folder) + "/" + SafeFileName(name, extension);
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of(delimiters, start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> SplitPath(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('/', start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string EnsureTrailingSlash(std::string_view path) {
    std::string ended(path);
    if (ended.empty() || ended.back() != '/') ended.push_back('/');
    return ended;
}

std::string TrimTrailingSeparators(std::string_view path) {
    const size_t keep = path.find_last_not_of("/\\");
    return std::string(keep == std::string_view::npos ? std::string_view() : path.substr(0, keep + 1));
}

}  // namespace Corvane::Model::Service
