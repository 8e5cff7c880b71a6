#include "sdk/webservice/ServiceRoutes.h"

#include <algorithm>
#include <cctype>

namespace Corvane::SDK::Route {

namespace {

// "{n}" in a pattern stands for one path segment of decimal digits.
bool Matches(std::string_view path, std::string_view pattern) {
    constexpr std::string_view Number = "{n}";
    while (!pattern.empty()) {
        if (pattern.substr(0, Number.size()) == Number) {
            const auto notDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) == 0; };
            const size_t digits = static_cast<size_t>(std::find_if(path.begin(), path.end(), notDigit) - path.begin());
            if (digits == 0) return false;
            path.remove_prefix(digits);
            pattern.remove_prefix(Number.size());
            continue;
        }
        if (path.empty() || path.front() != pattern.front()) return false;
        path.remove_prefix(1);
        pattern.remove_prefix(1);
    }
    return path.empty() || path == "/";
}

struct PathRoute {
    std::string_view pattern;
    const char* route;
};

constexpr PathRoute PathRoutes[] = {
    {"/rest/services", Login},
    {"/rest/shots/atom", ShotFeed},
    {"/rest/shots/{n}/atom", ClipList},
    {"/rest/clips/{n}/atom", FileList},
    {"/rest/clips_metadata/{n}", ClipMetadata},
    {"/rest/trafficreport", TrafficReport},
};

}  // namespace

const char* OfPath(std::string_view path) {
    path = path.substr(0, path.find('?'));
    for (const PathRoute& entry : PathRoutes) {
        if (Matches(path, entry.pattern)) return entry.route;
    }
    return nullptr;
}

}  // namespace Corvane::SDK::Route
