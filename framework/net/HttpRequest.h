/*
 * Holds what a sender wants sent and gives it back piece by piece to the client. The method is
 * fixed at construction; the rest can be set in any order before the send. The query and header
 * methods only pass their call on to one of two lists of the same type, so both follow the same
 * rules.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/net/IHttpRequestRoute.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/Implements.h"

namespace quenna::net {

// One HTTP request as its sender fills it. No lock: a request is handed to
// the client for the length of one blocking call, and only read there.
class HttpRequest final : public Implements<IHttpRequest, IHttpRequestRoute> {
public:
    // Takes the method as it comes; HttpClient::CreateRequest has checked its range before it gets
    // here.
    explicit HttpRequest(HttpMethod method) : method_(method) {}

    HRESULT GetMethod(int32_t* method) override;
    HRESULT GetUrl(char* buffer, int32_t size, int32_t* length) override;
    HRESULT SetUrl(const char* url) override;
    HRESULT GetQueryParameterCount(int32_t* count) override { return query_.Count(count); }
    HRESULT GetQueryParameter(int32_t index, HttpNameValue* out) override { return query_.Get(index, out); }
    HRESULT SetQueryParameter(const char* name, const char* value) override { return query_.Set(name, value); }
    HRESULT RemoveQueryParameter(const char* name) override { return query_.Remove(name); }
    HRESULT ClearQueryParameters() override { return query_.Clear(); }
    HRESULT GetHeaderCount(int32_t* count) override { return headers_.Count(count); }
    HRESULT GetHeader(int32_t index, HttpNameValue* out) override { return headers_.Get(index, out); }
    // Names are compared with case: setting "Accept" and then "accept" leaves two headers, not
    // one.
    HRESULT SetHeader(const char* name, const char* value) override { return headers_.Set(name, value); }
    HRESULT RemoveHeader(const char* name) override { return headers_.Remove(name); }
    HRESULT ClearHeaders() override { return headers_.Clear(); }
    HRESULT GetBody(void* buffer, int32_t size, int32_t* length) override;
    HRESULT SetBody(const void* data, int32_t length) override;
    HRESULT GetFileCount(int32_t* count) override;
    HRESULT GetFile(int32_t index, const char** path) override;
    HRESULT AddFile(const char* path) override;
    HRESULT ClearFiles() override;

    HRESULT SetRoute(const char* route) override;
    // Gives empty text when no route was set.
    HRESULT GetRoute(char* buffer, int32_t size, int32_t* length) override;

private:
    // An ordered list of pairs in which a name occurs at most once.
    class NameValueList {
    public:
        HRESULT Count(int32_t* count) const;
        HRESULT Get(int32_t index, HttpNameValue* out) const;
        HRESULT Set(const char* name, const char* value);
        HRESULT Remove(const char* name);
        HRESULT Clear();

    private:
        // A vector keeps the pairs in the order in which their names were first set, which is the
        // order they are read in. Each lookup walks the list from the front.
        std::vector<std::pair<std::string, std::string>> pairs_;
    };

    const HttpMethod method_;
    std::string url_;
    // Used as a run of bytes with its own length, so a zero byte does not end it.
    std::string body_;
    NameValueList query_;
    NameValueList headers_;
    // Paths only; the files themselves are not opened here.
    std::vector<std::string> files_;
    std::string route_;
};

}  // namespace quenna::net
