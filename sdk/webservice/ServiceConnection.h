#pragma once

// What one web service operation sends through: the HTTP client and the base
// URL as they were when the operation started, the request builder, the
// send-and-check sequence and the response readers. Failures are raised as
// quenna::net::NetworkException with the code of the failing call.

#include <cstdint>
#include <string>

#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/QuennaException.h"

namespace Corvane::SDK {

// Transfer time-out of Login; every other request sets none (0).
constexpr uint32_t LoginTimeoutMs = 10000;

// Response readers, shared with the file transfers.
int32_t GetResponseStatusCode(quenna::net::IHttpResponse* response);
bool IsSuccessResponse(quenna::net::IHttpResponse* response);
std::string GetResponseReasonPhrase(quenna::net::IHttpResponse* response);
// The body; empty for an empty body.
std::string GetResponseContent(quenna::net::IHttpResponse* response);

// Sets a query item on a request; raises "Failed to create HTTP request." when it cannot.
void SetQueryItem(quenna::net::IHttpRequest& request, const char* name, const char* value);
// The same, only when value is not null and not empty.
void SetOptionalQueryItem(quenna::net::IHttpRequest& request, const char* name, const char* value);

// The body of a request, without a terminating zero; raises as SetQueryItem.
void SetRequestBody(quenna::net::IHttpRequest& request, const std::string& body);

// The content type of the Atom entries that requests send.
constexpr const char* AtomEntryContentType = "application/atom+xml; charset=utf-8";

// What a send handed back, before any check.
struct HttpExchange {
    HRESULT result = E_FAIL;
    quenna::ComPtr<quenna::net::IHttpResponse> response;
    int32_t status = 0;  // 0 when no HTTP answer came (the transfer itself failed)
};

// A request that failed, with the status of the service's answer (0 when no
// answer came), so that an operation can tell a refusal by it.
class SendFailure final : public quenna::net::NetworkException {
public:
    SendFailure(const std::string& message, HRESULT result, int32_t status)
        : NetworkException(message, result), status_(status) {}

    int32_t Status() const noexcept { return status_; }

private:
    int32_t status_;
};

class ServiceConnection {
public:
    ServiceConnection(quenna::ComPtr<quenna::net::IHttpClient> client, std::string baseUrl)
        : client_(std::move(client)), baseUrl_(std::move(baseUrl)) {}

    bool HasClient() const { return static_cast<bool>(client_); }
    quenna::net::IHttpClient* Client() const { return client_.Get(); }

    // A new request of the method for the path joined to the base URL (the
    // path unchanged when absoluteUrl). The client's and the request's codes
    // are returned as they are.
    HRESULT CreateRequest(quenna::net::HttpMethod method, const std::string& path, bool absoluteUrl,
                          quenna::net::IHttpRequest** out) const;
    // As CreateRequest for a relative path; raises "Failed to create HTTP request.".
    quenna::ComPtr<quenna::net::IHttpRequest> NewRequest(quenna::net::HttpMethod method, const std::string& path) const;
    // Points a request at another relative path; raises as NewRequest.
    void Retarget(quenna::net::IHttpRequest* request, const std::string& path) const;

    // Sends and reads the status; raises nothing but the readers' failures.
    HttpExchange Exchange(quenna::net::IHttpRequest* request, uint32_t timeoutMs = 0) const;
    // Sends; a failed send raises "Failed to send HTTP request. : <status> <reason>" with its code.
    quenna::ComPtr<quenna::net::IHttpResponse> Send(quenna::net::IHttpRequest* request, uint32_t timeoutMs = 0) const;
    // Send, and a status outside 200-299 raises "HTTP Response : <status> <reason>" with E_FAIL.
    quenna::ComPtr<quenna::net::IHttpResponse> SendAndCheck(quenna::net::IHttpRequest* request,
                                                            uint32_t timeoutMs = 0) const;

    // The raise of a failed send and of a status outside 200-299, as SendFailure.
    [[noreturn]] static void RaiseSendFailure(const HttpExchange& exchange);
    [[noreturn]] static void RaiseStatusFailure(quenna::net::IHttpResponse* response);

private:
    quenna::ComPtr<quenna::net::IHttpClient> client_;
    std::string baseUrl_;
};

}  // namespace Corvane::SDK
