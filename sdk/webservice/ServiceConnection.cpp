#include "sdk/webservice/ServiceConnection.h"

#include "framework/net/IHttpRequestRoute.h"
#include "framework/object/QuennaException.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextBuffer.h"
#include "framework/object/TextFormat.h"
#include "sdk/webservice/ServiceRoutes.h"
#include "sdk/webservice/UrlText.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;
using quenna::net::IHttpRequest;
using quenna::net::IHttpResponse;
using quenna::net::NetworkException;

}  // namespace

int32_t GetResponseStatusCode(IHttpResponse* response) {
    int32_t status = 0;
    const HRESULT result = response->GetStatusCode(&status);
    if (FAILED(result)) throw NetworkException("Failed to get status code.", result);
    return status;
}

bool IsSuccessResponse(IHttpResponse* response) { return GetResponseStatusCode(response) / 100 == 2; }

std::string GetResponseReasonPhrase(IHttpResponse* response) {
    std::string reason;
    const HRESULT result =
        quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return response->GetReasonPhrase(b, n, o); }, reason);
    if (FAILED(result)) throw NetworkException("Failed to get reason phrase.", result);
    return reason;
}

std::string GetResponseContent(IHttpResponse* response) {
    // The byte getter follows the text getters' rule, without a terminating zero.
    std::string content;
    const HRESULT result =
        quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return response->GetBody(b, n, o); }, content);
    if (FAILED(result)) throw NetworkException("Failed to get content.", result);
    return content;
}

void SetQueryItem(IHttpRequest& request, const char* name, const char* value) {
    const HRESULT result = request.SetQueryParameter(name, value);
    if (FAILED(result)) throw NetworkException("Failed to create HTTP request.", result);
}

void SetOptionalQueryItem(IHttpRequest& request, const char* name, const char* value) {
    if (value != nullptr && *value != '\0') SetQueryItem(request, name, value);
}

void SetRequestBody(IHttpRequest& request, const std::string& body) {
    const HRESULT result = request.SetBody(body.data(), static_cast<int32_t>(body.size()));
    if (FAILED(result)) throw NetworkException("Failed to create HTTP request.", result);
}

HRESULT ServiceConnection::CreateRequest(quenna::net::HttpMethod method, const std::string& path, bool absoluteUrl,
                                         IHttpRequest** out) const {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!client_) return quenna::QUENNA_E_WRONG_STATE;
    ComPtr<IHttpRequest> request;
    HRESULT result = client_->CreateRequest(static_cast<uint32_t>(method), request.Put());
    if (FAILED(result)) return result;
    const std::string url = absoluteUrl ? path : JoinUrl(baseUrl_, path);
    result = request->SetUrl(url.c_str());
    if (FAILED(result)) return result;
    if (!absoluteUrl) quenna::net::SetRequestRoute(request.Get(), Route::OfPath(path));
    *out = request.Detach();
    return S_OK;
}

ComPtr<IHttpRequest> ServiceConnection::NewRequest(quenna::net::HttpMethod method, const std::string& path) const {
    ComPtr<IHttpRequest> request;
    const HRESULT result = CreateRequest(method, path, false, request.Put());
    if (FAILED(result)) throw NetworkException("Failed to create HTTP request.", result);
    return request;
}

void ServiceConnection::Retarget(IHttpRequest* request, const std::string& path) const {
    const HRESULT result = request->SetUrl(JoinUrl(baseUrl_, path).c_str());
    if (FAILED(result)) throw NetworkException("Failed to create HTTP request.", result);
}

HttpExchange ServiceConnection::Exchange(IHttpRequest* request, uint32_t timeoutMs) const {
    HttpExchange exchange;
    exchange.result = client_->SendRequest(request, exchange.response.Put(), timeoutMs);
    // The client hands out a response on every path; without one there is no status to read.
    if (!exchange.response) {
        throw NetworkException("Failed to send HTTP request. : 0 ", FAILED(exchange.result) ? exchange.result : E_FAIL);
    }
    exchange.status = GetResponseStatusCode(exchange.response.Get());
    return exchange;
}

ComPtr<IHttpResponse> ServiceConnection::Send(IHttpRequest* request, uint32_t timeoutMs) const {
    HttpExchange exchange = Exchange(request, timeoutMs);
    if (FAILED(exchange.result)) RaiseSendFailure(exchange);
    return std::move(exchange.response);
}

ComPtr<IHttpResponse> ServiceConnection::SendAndCheck(IHttpRequest* request, uint32_t timeoutMs) const {
    ComPtr<IHttpResponse> response = Send(request, timeoutMs);
    if (!IsSuccessResponse(response.Get())) RaiseStatusFailure(response.Get());
    return response;
}

void ServiceConnection::RaiseSendFailure(const HttpExchange& exchange) {
    const std::string reason = GetResponseReasonPhrase(exchange.response.Get());
    const int32_t status = GetResponseStatusCode(exchange.response.Get());
    throw SendFailure(quenna::FormatText("Failed to send HTTP request. : %d %s", status, reason.c_str()),
                      exchange.result, status);
}

void ServiceConnection::RaiseStatusFailure(IHttpResponse* response) {
    const int32_t status = GetResponseStatusCode(response);
    const std::string reason = GetResponseReasonPhrase(response);
    throw SendFailure(quenna::FormatText("HTTP Response : %d %s", status, reason.c_str()), E_FAIL, status);
}

}  // namespace Corvane::SDK
