#include "framework/net/HttpClient.h"

#include "framework/net/HttpRequest.h"
#include "framework/net/HttpRequestHelper.h"
#include "framework/net/HttpResponse.h"
#include "framework/net/NetworkFailures.h"
#include "framework/net/UrlForLog.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/TextBuffer.h"

namespace quenna::net {

HttpClient::HttpClient(const char* loggerName)
    : loggerName_(loggerName),
      credential_(MakeObject<NetworkCredential>()),
      proxySettings_(MakeObject<NetworkProxySettings>()) {}

HRESULT HttpClient::CreateRequest(uint32_t method, IHttpRequest** request) {
    if (method < static_cast<uint32_t>(HttpMethodGet) || method > static_cast<uint32_t>(HttpMethodDelete)) {
        return E_INVALIDARG;
    }
    if (request == nullptr) return E_POINTER;
    *request = nullptr;
    return RunGuarded([&] {
        *request = MakeObject<HttpRequest>(static_cast<HttpMethod>(method)).Detach();
        return S_OK;
    });
}

HRESULT HttpClient::SendRequest(IHttpRequest* request, IHttpResponse** response, uint32_t timeoutMs) {
    if (response != nullptr) *response = nullptr;
    if (request == nullptr || response == nullptr) return E_POINTER;
    return Respond(request, response, [&](IHttpResponse* made) { return ExecuteRequest(request, made, timeoutMs); });
}

HRESULT HttpClient::Abort(uint64_t requestId) {
    return RunGuarded([&] { return AbortRequest(requestId); });
}

HRESULT HttpClient::Download(IHttpRequest* request, IHttpDownloadEventListener* listener, IHttpResponse** response,
                             int32_t timeoutMs) {
    if (response != nullptr) *response = nullptr;
    if (request == nullptr || listener == nullptr || response == nullptr) return E_POINTER;
    int32_t method = 0;
    const HRESULT read = request->GetMethod(&method);
    if (FAILED(read)) return read;
    if (method != HttpMethodGet && method != HttpMethodPost) return E_INVALIDARG;
    return Respond(request, response,
                   [&](IHttpResponse* made) { return ExecuteDownload(request, made, listener, timeoutMs); });
}

HRESULT HttpClient::Upload(IHttpRequest* request, IHttpUploadEventListener* listener, IHttpResponse** response) {
    if (response != nullptr) *response = nullptr;
    if (request == nullptr || listener == nullptr || response == nullptr) return E_POINTER;
    int32_t method = 0;
    const HRESULT read = request->GetMethod(&method);
    if (FAILED(read)) return read;
    if (method != HttpMethodPost) return E_INVALIDARG;
    return Respond(request, response, [&](IHttpResponse* made) { return ExecuteUpload(request, made, listener); });
}

HRESULT HttpClient::GetNetworkCredential(INetworkCredential** credential) {
    return ComPtr<INetworkCredential>(credential_).CopyTo(credential);
}

HRESULT HttpClient::GetNetworkProxySettings(INetworkProxySettings** settings) {
    return ComPtr<INetworkProxySettings>(proxySettings_).CopyTo(settings);
}

HRESULT HttpClient::SetLogManager(logging::ILogManager* manager) {
    ComPtr<logging::ILogManager> held(manager);
    {
        std::lock_guard<std::mutex> lock(logManagerMutex_);
        std::swap(logManager_, held);
    }
    if (manager == nullptr) {
        logger_.SetLogger(nullptr);
        return S_OK;
    }
    const HRESULT bound = logger_.Bind(manager, loggerName_);
    return FAILED(bound) ? bound : S_OK;
}

template <class Execute>
HRESULT HttpClient::Respond(IHttpRequest* request, IHttpResponse** response, Execute&& execute) {
    return RunGuarded([&] {
        ComPtr<IHttpResponse> made(MakeObject<HttpResponse>());
        // The response goes out whatever happens to the send.
        const HRESULT result = RunGuarded([&] { return execute(made.Get()); });
        LogOutcome(result, request, made.Get());
        *response = made.Detach();
        return result;
    });
}

void HttpClient::LogOutcome(HRESULT result, IHttpRequest* request, IHttpResponse* response) {
    if (!logger_.HasLogger()) return;
    int32_t status = 0;
    response->GetStatusCode(&status);
    const bool unanswered = status == 0 && IsUnanswered(result);
    int64_t streak = 0;
    if (unanswered) {
        if (!unanswered_.Fail()) return;
    } else if (status != 0) {
        streak = unanswered_.Succeed();
    }
    if (!FAILED(result) && streak == 0) return;
    std::string url;
    RunGuarded([&] {
        url = UrlForLog(HttpRequestHelper(request).BuildUrl());
        return S_OK;
    });
    if (streak > 0) {
        logger_.At(__FILE__, __LINE__)
            .Info("HTTP requests answered again after %lld without an answer. : URL=%s", static_cast<long long>(streak),
                  url.c_str());
    }
    if (!FAILED(result)) return;
    std::string reason;
    ReadText([&](char* b, int32_t n, int32_t* o) { return response->GetReasonPhrase(b, n, o); }, reason);
    if (unanswered) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] HTTP request failed. : Status=0, Reason=%s, URL=%s (further requests without an "
                     "answer are not logged until one is answered)",
                     static_cast<uint32_t>(result), reason.c_str(), url.c_str());
        return;
    }
    logger_.At(__FILE__, __LINE__)
        .Warning("[0x%08X] HTTP request failed. : Status=%d, URL=%s", static_cast<uint32_t>(result), status,
                 url.c_str());
}

}  // namespace quenna::net
