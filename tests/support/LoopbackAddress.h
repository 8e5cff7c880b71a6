#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

namespace corvane::test {

// The IPv4 loopback address with the port (0: any free one).
inline sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace corvane::test
