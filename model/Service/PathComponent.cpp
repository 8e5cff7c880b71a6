#include "model/Service/PathComponent.h"

namespace Corvane::Model::Service {

std::string SafePathComponent(std::string_view text, std::string_view fallback) {
    if (text.empty() || text == "." || text == "..") return std::string(fallback);
    std::string safe(text);
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
    }
    return safe;
}

}  // namespace Corvane::Model::Service
