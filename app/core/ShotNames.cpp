#include "app/core/ShotNames.h"

#include <string_view>
#include <vector>

#include "util/NumberText.h"

namespace Corvane {

std::string CloudShotName(const std::string& serviceUrl, int32_t shotNum) {
    std::string name = serviceUrl;
    if (!name.empty() && name.back() == '/') name.pop_back();
    return name + "/Shots/" + std::to_string(shotNum);
}

int32_t ShotNumberOfShotName(const char* name) {
    if (name == nullptr) return -1;
    std::vector<std::string_view> pieces;
    std::string_view rest(name);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (!piece.empty()) pieces.push_back(piece);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (pieces.size() < 3 || pieces[pieces.size() - 2] != "Shots") return -1;
    return util::ReadLeadingNumber(pieces.back());
}

int32_t ShotNumberOfServiceShot(const std::string& serviceUrl, const char* name) {
    if (name == nullptr || serviceUrl.empty()) return -1;
    std::string prefix = CloudShotName(serviceUrl, 0);
    prefix.pop_back();  // the number
    if (std::string_view(name).substr(0, prefix.size()) != prefix) return -1;
    return ShotNumberOfShotName(name);
}

}  // namespace Corvane
