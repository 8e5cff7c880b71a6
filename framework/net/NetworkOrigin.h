#pragma once

#include <optional>
#include <string>

class QUrl;

namespace quenna::net {

// The scheme, host and port of an http or https URL: the server a
// credential belongs to. Scheme and host are kept in lower case (an IPv6
// address without brackets, in its shortest form) and a missing port is the
// scheme's own, so that two spellings of one server are equal.
struct NetworkOrigin {
    std::string scheme;
    std::string host;
    int port = 0;

    bool operator==(const NetworkOrigin& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
    bool operator!=(const NetworkOrigin& other) const { return !(*this == other); }
};

// Nothing for anything but an absolute http or https URL with a host.
std::optional<NetworkOrigin> OriginOf(const QUrl& url);
std::optional<NetworkOrigin> OriginOf(const std::string& url);

}  // namespace quenna::net
