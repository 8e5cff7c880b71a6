#pragma once

// What of a URL may go into a log. Header only: the Qt-free libraries that
// log URLs have no part of the network library compiled in.

#include <algorithm>
#include <string>

namespace quenna::net {

// The URL without user information, query or fragment.
inline std::string UrlForLog(std::string url) {
    url.resize(std::min(url.find_first_of("?#"), url.size()));
    const size_t authority = url.find("://");
    if (authority == std::string::npos) return url;
    const size_t pathStart = url.find('/', authority + 3);
    const size_t at = url.rfind('@', pathStart);
    if (at != std::string::npos && at > authority) url.erase(authority + 3, at - authority - 2);
    return url;
}

}  // namespace quenna::net
