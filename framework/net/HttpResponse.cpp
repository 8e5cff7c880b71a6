#include "framework/net/HttpResponse.h"

#include "framework/net/BodyBytes.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/TextBuffer.h"

namespace quenna::net {

HRESULT HttpResponse::GetStatusCode(int32_t* code) {
    if (code == nullptr) return E_POINTER;
    *code = statusCode_;
    return S_OK;
}

HRESULT HttpResponse::SetStatusCode(int32_t code) {
    if (code < 0) return E_INVALIDARG;
    statusCode_ = code;
    return S_OK;
}

HRESULT HttpResponse::GetReasonPhrase(char* buffer, int32_t size, int32_t* length) {
    return WriteText(reasonPhrase_, buffer, size, length);
}

HRESULT HttpResponse::SetReasonPhrase(const char* text) {
    return RunGuarded([&] {
        reasonPhrase_ = text != nullptr ? text : "";
        return S_OK;
    });
}

HRESULT HttpResponse::GetBody(void* buffer, int32_t size, int32_t* length) {
    return WriteBytes(body_, buffer, size, length);
}

HRESULT HttpResponse::SetBody(const void* data, int32_t length) {
    return RunGuarded([&] {
        body_ = BodyFromBytes(data, length);
        return S_OK;
    });
}

}  // namespace quenna::net
