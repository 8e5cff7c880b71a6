#pragma once

// What of a URL names the resource asked for, and what of it may go into a
// log. Header only: the Qt-free libraries that log URLs have no part of the
// network library compiled in.

#include <algorithm>
#include <string>
#include <utility>

namespace quenna::net {

// The URL without user information or fragment, its query kept: two pages
// of one feed are two resources. For comparing, never for a log (a query
// may hold what the log is not to show).
inline std::string ResourceUrl(std::string url) {
    url.resize(std::min(url.find('#'), url.size()));
    const size_t authority = url.find("://");
    if (authority == std::string::npos) return url;
    // An "@" in the query is no end of user information.
    const size_t authorityEnd = std::min(url.find_first_of("/?", authority + 3), url.size());
    const size_t at = url.rfind('@', authorityEnd);
    if (at != std::string::npos && at > authority) url.erase(authority + 3, at - authority - 2);
    return url;
}

// The URL without user information, query or fragment.
inline std::string UrlForLog(std::string url) {
    url = ResourceUrl(std::move(url));
    url.resize(std::min(url.find('?'), url.size()));
    return url;
}

}  // namespace quenna::net
