/*
 * Guards one set of proxy values with a mutex: each getter and setter locks for a single field,
 * and Values copies the whole set under one lock. Nothing here opens a connection or tells a
 * reader of a change; new values are seen only by the next call that reads them.
 */
#include "framework/net/NetworkProxySettings.h"

#include "framework/net/RecordText.h"

namespace quenna::net {
namespace {
constexpr uint32_t HighestPort = 65535;
}

HRESULT NetworkProxySettings::GetUseProxy(bool* value) {
    if (value == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *value = values_.useProxy;
    return S_OK;
}

HRESULT NetworkProxySettings::SetUseProxy(bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.useProxy = value;
    return S_OK;
}

HRESULT NetworkProxySettings::GetUseSystemProxy(bool* value) {
    if (value == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *value = values_.useSystemProxy;
    return S_OK;
}

HRESULT NetworkProxySettings::SetUseSystemProxy(bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Leaves useProxy as it is: the two flags are stored independently, and both can be on at
    // once.
    values_.useSystemProxy = value;
    return S_OK;
}

HRESULT NetworkProxySettings::GetHost(char* buffer, int32_t size, int32_t* length) {
    return GetLockedText(mutex_, values_.host, buffer, size, length);
}

HRESULT NetworkProxySettings::SetHost(const char* host) { return SetLockedText(mutex_, values_.host, host); }

HRESULT NetworkProxySettings::GetPort(int32_t* port) {
    if (port == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *port = values_.port;
    return S_OK;
}

HRESULT NetworkProxySettings::SetPort(uint32_t port) {
    // Tested while still unsigned: 4294967295 is refused here, where the cast below would make it
    // -1 in the signed field. 0 passes and is stored.
    if (port > HighestPort) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    values_.port = static_cast<int32_t>(port);
    return S_OK;
}

HRESULT NetworkProxySettings::GetUserName(char* buffer, int32_t size, int32_t* length) {
    return GetLockedText(mutex_, values_.userName, buffer, size, length);
}

HRESULT NetworkProxySettings::SetUserName(const char* name) {
    return SetLockedText(mutex_, values_.userName, name);
}

HRESULT NetworkProxySettings::GetPassword(char* buffer, int32_t size, int32_t* length) {
    return GetLockedText(mutex_, values_.password, buffer, size, length);
}

HRESULT NetworkProxySettings::SetPassword(const char* password) {
    return SetLockedText(mutex_, values_.password, password);
}

// Each setter locks for itself, so a copy taken between SetHost and SetPort holds the new host
// with the previous port.
NetworkProxyValues NetworkProxySettings::Values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

}  // namespace quenna::net
