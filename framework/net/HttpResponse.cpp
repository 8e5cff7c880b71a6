/*
 * Holds the answer that the client fills in and the caller then reads. A fresh object has status 0
 * and empty texts, which is how a send without an answer looks.
 */
#include "framework/net/HttpResponse.h"

#include <strings.h>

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
    // Zero is allowed and stands for no answer.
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

HRESULT HttpResponse::GetHeader(const char* name, char* buffer, int32_t size, int32_t* length) {
    if (name == nullptr) return E_POINTER;
    // The name matches in any case, and the first match wins.
    for (const auto& [field, value] : headers_) {
        if (strcasecmp(field.c_str(), name) == 0) return WriteText(value, buffer, size, length);
    }
    // The buffer gets empty text even when the header is missing; S_FALSE is what tells this from
    // a header with an empty value.
    const HRESULT written = WriteText("", buffer, size, length);
    return FAILED(written) ? written : S_FALSE;
}

HRESULT HttpResponse::AddHeader(const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    if (*name == '\0') return E_INVALIDARG;
    return RunGuarded([&] {
        // Repeated names are all kept, though GetHeader reaches only the first.
        headers_.emplace_back(name, value);
        return S_OK;
    });
}

}  // namespace quenna::net
