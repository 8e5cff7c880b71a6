#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/net/NetInterfaces.h"
#include "framework/object/Implements.h"

namespace quenna::net {

// The answer to one request. The client fills it on the sender's thread
// before handing it out; no lock.
class HttpResponse final : public Implements<IHttpResponse, IHttpResponseHeaders> {
public:
    HRESULT GetStatusCode(int32_t* code) override;
    HRESULT SetStatusCode(int32_t code) override;
    HRESULT GetReasonPhrase(char* buffer, int32_t size, int32_t* length) override;
    HRESULT SetReasonPhrase(const char* text) override;
    HRESULT GetBody(void* buffer, int32_t size, int32_t* length) override;
    HRESULT SetBody(const void* data, int32_t length) override;
    HRESULT GetHeader(const char* name, char* buffer, int32_t size, int32_t* length) override;
    HRESULT AddHeader(const char* name, const char* value) override;

private:
    int32_t statusCode_ = 0;
    std::string reasonPhrase_;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> headers_;
};

}  // namespace quenna::net
