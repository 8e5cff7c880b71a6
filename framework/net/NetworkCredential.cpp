#include "framework/net/NetworkCredential.h"

#include "framework/net/RecordText.h"

namespace quenna::net {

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

NetworkCredentialValues NetworkCredential::Values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

}  // namespace quenna::net
