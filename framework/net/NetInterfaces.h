#pragma once

// Synchronous HTTP: a client makes request records, sends them and hands
// back response records; downloads and uploads stream through listeners.

#include <cstdint>

#include "platform/WinTypes.h"

namespace quenna::net {

// Method of a request, fixed when the request is made.
using HttpMethod = int32_t;
constexpr HttpMethod HttpMethodGet = 1;
constexpr HttpMethod HttpMethodPost = 2;
constexpr HttpMethod HttpMethodPut = 3;
constexpr HttpMethod HttpMethodDelete = 4;

// One query parameter or header. Both texts point into the request and stay
// valid until that list of the request changes or the request goes.
struct HttpNameValue {
    const char* name;
    const char* value;
};

// Text getters take (buffer, size, length): a null buffer reports the length
// without the terminating zero; a buffer holds size + 1 bytes. Byte getters
// are the same for binary data, without a terminating zero.
struct IHttpRequest : IUnknown {
    static constexpr GUID Iid = MakeGuid("{D39C9B19-E649-4E1D-9628-C5F23084ACD3}");

    virtual HRESULT GetMethod(int32_t* method) = 0;
    virtual HRESULT GetUrl(char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT SetUrl(const char* url) = 0;
    virtual HRESULT GetQueryParameterCount(int32_t* count) = 0;
    virtual HRESULT GetQueryParameter(int32_t index, HttpNameValue* out) = 0;
    // Replaces the value of a parameter of that name (names compare byte for
    // byte), else appends the pair. S_FALSE from Remove when there is none.
    virtual HRESULT SetQueryParameter(const char* name, const char* value) = 0;
    virtual HRESULT RemoveQueryParameter(const char* name) = 0;
    virtual HRESULT ClearQueryParameters() = 0;
    virtual HRESULT GetHeaderCount(int32_t* count) = 0;
    virtual HRESULT GetHeader(int32_t index, HttpNameValue* out) = 0;
    virtual HRESULT SetHeader(const char* name, const char* value) = 0;
    virtual HRESULT RemoveHeader(const char* name) = 0;
    virtual HRESULT ClearHeaders() = 0;
    virtual HRESULT GetBody(void* buffer, int32_t size, int32_t* length) = 0;
    // Null data or a length of 0 or less empties the body.
    virtual HRESULT SetBody(const void* data, int32_t length) = 0;
    virtual HRESULT GetFileCount(int32_t* count) = 0;
    // The path points into the request.
    virtual HRESULT GetFile(int32_t index, const char** path) = 0;
    virtual HRESULT AddFile(const char* path) = 0;
    virtual HRESULT ClearFiles() = 0;

protected:
    ~IHttpRequest() = default;
};

struct IHttpResponse : IUnknown {
    static constexpr GUID Iid = MakeGuid("{CC9F40FD-3BA2-4ADB-B906-F661713B5C59}");

    // 0 when no HTTP status was received.
    virtual HRESULT GetStatusCode(int32_t* code) = 0;
    virtual HRESULT SetStatusCode(int32_t code) = 0;
    virtual HRESULT GetReasonPhrase(char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT SetReasonPhrase(const char* text) = 0;
    virtual HRESULT GetBody(void* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT SetBody(const void* data, int32_t length) = 0;

protected:
    ~IHttpResponse() = default;
};

// The header fields of an answer, as the last answer of a redirect chain
// brought them. Answered by the responses of the client (QueryInterface from
// IHttpResponse); empty when no answer came.
struct IHttpResponseHeaders : IUnknown {
    static constexpr GUID Iid = MakeGuid("{4124359A-322A-401A-B226-C6BB2BFA0B6E}");

    // The value of the first field of that name (compared without case), as
    // a text getter; S_FALSE with an empty text when there is none.
    virtual HRESULT GetHeader(const char* name, char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT AddHeader(const char* name, const char* value) = 0;

protected:
    ~IHttpResponseHeaders() = default;
};

// The user name and password that answer a server's authentication request.
struct INetworkCredential : IUnknown {
    static constexpr GUID Iid = MakeGuid("{CC5449F1-BA53-456E-A654-349913BB1170}");

    virtual HRESULT GetUserName(char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT SetUserName(const char* name) = 0;
    virtual HRESULT GetPassword(char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT SetPassword(const char* password) = 0;

protected:
    ~INetworkCredential() = default;
};

// The servers that may receive the credential: a challenge is answered with
// it only when the answering server's scheme, host and port are allowed, so
// an absolute URL taken from a server's answer never gets the account's
// password. Nothing is allowed until an owner allows it. Answered by the
// credential of every client (QueryInterface from INetworkCredential).
struct INetworkCredentialOrigins : IUnknown {
    static constexpr GUID Iid = MakeGuid("{2488785F-59AC-4264-96CA-0F3CF91C4EB1}");

    // Allows the origin of an absolute http or https URL (its path and query
    // do not matter; a missing port is the scheme's own). E_INVALIDARG for
    // anything else.
    virtual HRESULT AllowOrigin(const char* url) = 0;
    virtual HRESULT ClearAllowedOrigins() = 0;

protected:
    ~INetworkCredentialOrigins() = default;
};

struct INetworkProxySettings : IUnknown {
    static constexpr GUID Iid = MakeGuid("{15083065-62B4-43FE-A009-D1E3B8032353}");

    virtual HRESULT GetUseProxy(bool* value) = 0;
    virtual HRESULT SetUseProxy(bool value) = 0;
    // On: the system's proxy configuration (http_proxy, https_proxy, no_proxy).
    virtual HRESULT GetUseSystemProxy(bool* value) = 0;
    virtual HRESULT SetUseSystemProxy(bool value) = 0;
    virtual HRESULT GetHost(char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT SetHost(const char* host) = 0;
    virtual HRESULT GetPort(int32_t* port) = 0;
    // Above 65535: E_INVALIDARG, the port stays.
    virtual HRESULT SetPort(uint32_t port) = 0;
    virtual HRESULT GetUserName(char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT SetUserName(const char* name) = 0;
    virtual HRESULT GetPassword(char* buffer, int32_t size, int32_t* length) = 0;
    virtual HRESULT SetPassword(const char* password) = 0;

protected:
    ~INetworkProxySettings() = default;
};

// Listener results, for every operation of both listeners: 0 goes on; 1
// stops the transfer and the send returns 1; anything else aborts it and
// the send fails (normally with QUENNA_E_NET_OPERATION_CANCELED). After the
// first non-zero result the listener is not called again. Listeners are
// called on the client's network thread and must not send through the same
// client.
struct IHttpDownloadEventListener : IUnknown {
    static constexpr GUID Iid = MakeGuid("{0E4F0B41-22FB-4500-85E4-7B894B1F28E7}");

    // Body bytes of a 2xx answer as they arrive; data is valid during the
    // call only. requestId may be passed to IHttpClient::Abort from any thread.
    virtual HRESULT OnDataReceived(const uint8_t* data, int32_t length, uint64_t requestId) = 0;
    // bytesTotal is -1 when the size is not known.
    virtual HRESULT OnProgress(int64_t bytesReceived, int64_t bytesTotal) = 0;

protected:
    ~IHttpDownloadEventListener() = default;
};

struct IHttpUploadEventListener : IUnknown {
    static constexpr GUID Iid = MakeGuid("{5160077B-48D6-40A4-B3E8-6A5557797769}");

    // Called as (nullptr, 0, nullptr, &totalSize) it reports the size of the
    // data; a listener that cannot tell may fail that call.
    virtual HRESULT ReadData(void* buffer, int64_t maxLength, uint32_t* bytesRead, uint32_t* totalSize) = 0;
    virtual HRESULT OnProgress(int64_t bytesSent, int64_t bytesTotal) = 0;

protected:
    ~IHttpUploadEventListener() = default;
};

// Every send blocks the calling thread until its request has ended. Any
// number of threads may send through one client at once.
struct IHttpClient : IUnknown {
    static constexpr GUID Iid = MakeGuid("{C5E1B234-0A54-4256-B1F3-5A29305FCC1A}");

    virtual HRESULT CreateRequest(uint32_t method, IHttpRequest** request) = 0;
    // A response is handed out whenever both pointers are given, also on
    // failure. timeoutMs above 0 is the longest time without any sign of the
    // answer (headers, bytes, progress); 0 uses the client's default.
    virtual HRESULT SendRequest(IHttpRequest* request, IHttpResponse** response, uint32_t timeoutMs) = 0;
    // Asks the transfer with that id to end; an unknown id changes nothing.
    virtual HRESULT Abort(uint64_t requestId) = 0;
    // GET or POST; the body of a 2xx answer goes to the listener. timeoutMs
    // above 0 is the longest time without data, 0 or less the default.
    virtual HRESULT Download(IHttpRequest* request, IHttpDownloadEventListener* listener,
                             IHttpResponse** response, int32_t timeoutMs) = 0;
    // POST of the request's one file as a multipart form.
    virtual HRESULT Upload(IHttpRequest* request, IHttpUploadEventListener* listener,
                           IHttpResponse** response) = 0;
    virtual HRESULT GetNetworkCredential(INetworkCredential** credential) = 0;
    virtual HRESULT GetNetworkProxySettings(INetworkProxySettings** settings) = 0;

protected:
    ~IHttpClient() = default;
};

}  // namespace quenna::net
