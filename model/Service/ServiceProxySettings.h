#pragma once

#include <cstdint>
#include <string>

namespace Corvane::Model::Service {

// The proxy a network service hands to its web service ("Network.Proxy.Use",
// "UseSystemSetting", "HostName", "PortNumber", "UserID", "Password"). With
// use set and useSystemSetting clear, hostName and portNumber name the proxy;
// a proxy without userId is used without authentication.
struct ServiceProxySettings {
    bool use = false;
    bool useSystemSetting = false;
    std::string hostName;
    int32_t portNumber = 0;
    std::string userId;
    std::string password;
};

}  // namespace Corvane::Model::Service
