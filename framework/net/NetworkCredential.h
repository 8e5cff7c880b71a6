#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/net/NetInterfaces.h"
#include "framework/net/NetworkOrigin.h"
#include "framework/object/Implements.h"

namespace quenna::net {

struct NetworkCredentialValues {
    std::string userName;
    std::string password;
    // The servers that may receive the credential.
    std::vector<NetworkOrigin> allowedOrigins;

    bool Allows(const NetworkOrigin& origin) const;

    bool operator==(const NetworkCredentialValues& other) const {
        return userName == other.userName && password == other.password && allowedOrigins == other.allowedOrigins;
    }
    bool operator!=(const NetworkCredentialValues& other) const { return !(*this == other); }
};

// Written by the application, read by the client's network thread: every
// access takes the record's own lock, and the client reads a copy.
class NetworkCredential final : public Implements<INetworkCredential, INetworkCredentialOrigins> {
public:
    HRESULT GetUserName(char* buffer, int32_t size, int32_t* length) override;
    HRESULT SetUserName(const char* name) override;
    HRESULT GetPassword(char* buffer, int32_t size, int32_t* length) override;
    HRESULT SetPassword(const char* password) override;

    HRESULT AllowOrigin(const char* url) override;
    HRESULT ClearAllowedOrigins() override;

    NetworkCredentialValues Values() const;

private:
    mutable std::mutex mutex_;
    NetworkCredentialValues values_;
};

}  // namespace quenna::net
