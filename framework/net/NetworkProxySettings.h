/*
 * Declares the proxy settings as a plain value struct and a locked object around it. The
 * application changes fields through the interface's methods, and the client takes a
 * NetworkProxyValues copy through Values, which is not part of the interface. That copy can be
 * read and compared without the lock.
 */
#pragma once

#include <mutex>
#include <string>

#include "framework/net/NetInterfaces.h"
#include "framework/object/Implements.h"

namespace quenna::net {

struct NetworkProxyValues {
    bool useProxy = false;
    bool useSystemProxy = false;
    std::string host;
    int32_t port = 0;
    std::string userName;
    std::string password;

    // Compares every field, the password included, so two copies differ after any effective
    // change. A field added to the struct has to be added here too, or a change of it would go
    // unseen.
    bool operator==(const NetworkProxyValues& other) const {
        return useProxy == other.useProxy && useSystemProxy == other.useSystemProxy && host == other.host &&
               port == other.port && userName == other.userName && password == other.password;
    }
    bool operator!=(const NetworkProxyValues& other) const { return !(*this == other); }
};

// Written by the application, read by the client's network thread: every
// access takes the record's own lock, and the client reads a copy.
class NetworkProxySettings final : public Implements<INetworkProxySettings> {
public:
    HRESULT GetUseProxy(bool* value) override;
    HRESULT SetUseProxy(bool value) override;
    HRESULT GetUseSystemProxy(bool* value) override;
    HRESULT SetUseSystemProxy(bool value) override;
    HRESULT GetHost(char* buffer, int32_t size, int32_t* length) override;
    HRESULT SetHost(const char* host) override;
    HRESULT GetPort(int32_t* port) override;
    HRESULT SetPort(uint32_t port) override;
    HRESULT GetUserName(char* buffer, int32_t size, int32_t* length) override;
    HRESULT SetUserName(const char* name) override;
    HRESULT GetPassword(char* buffer, int32_t size, int32_t* length) override;
    HRESULT SetPassword(const char* password) override;

    NetworkProxyValues Values() const;

private:
    // Mutable so that the const Values can lock it.
    mutable std::mutex mutex_;
    NetworkProxyValues values_;
};

}  // namespace quenna::net
