/*
 * Keeps a user name, a password and a list of allowed origins behind one mutex. The setters change
 * one part at a time, while Values copies all of them in a single locked step. A reader can then
 * test Allows on its copy without holding the lock.
 */
#include "framework/net/NetworkCredential.h"

#include <algorithm>

#include "framework/net/RecordText.h"

namespace quenna::net {

bool NetworkCredentialValues::Allows(const NetworkOrigin& origin) const {
    return std::find(allowedOrigins.begin(), allowedOrigins.end(), origin) != allowedOrigins.end();
}

HRESULT NetworkCredential::GetUserName(char* buffer, int32_t size, int32_t* length) {
    return GetLockedText(mutex_, values_.userName, buffer, size, length);
}

HRESULT NetworkCredential::SetUserName(const char* name) { return SetLockedText(mutex_, values_.userName, name); }

HRESULT NetworkCredential::GetPassword(char* buffer, int32_t size, int32_t* length) {
    return GetLockedText(mutex_, values_.password, buffer, size, length);
}

HRESULT NetworkCredential::SetPassword(const char* password) {
    return SetLockedText(mutex_, values_.password, password);
}

HRESULT NetworkCredential::AllowOrigin(const char* url) {
    if (url == nullptr) return E_POINTER;
    return RunGuarded([&] {
        const std::optional<NetworkOrigin> origin = OriginOf(std::string(url));
        if (!origin) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!values_.Allows(*origin)) values_.allowedOrigins.push_back(*origin);
        return S_OK;
    });
}

HRESULT NetworkCredential::ClearAllowedOrigins() {
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        // The user name and password stay; Allows is false for every origin until AllowOrigin adds
        // one again.
        values_.allowedOrigins.clear();
        return S_OK;
    });
}

NetworkCredentialValues NetworkCredential::Values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

}  // namespace quenna::net
