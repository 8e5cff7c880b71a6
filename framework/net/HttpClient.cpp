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
        const uint64_t sendNumber = ++lastSend_;
        // The response goes out whatever happens to the send.
        const HRESULT result = RunGuarded([&] { return execute(made.Get()); });
        int32_t status = 0;
        made->GetStatusCode(&status);
        RecordAnswer(sendNumber, status);
        LogOutcome(sendNumber, status, result, request, made.Get());
        *response = made.Detach();
        return result;
    });
}

void HttpClient::RecordAnswer(uint64_t sendNumber, int32_t status) {
    if (!IsUsableAnswer(status)) return;
    uint64_t highest = lastAnswered_.load();
    while (highest < sendNumber && !lastAnswered_.compare_exchange_weak(highest, sendNumber)) {
    }
}

void HttpClient::LogOutcome(uint64_t sendNumber, int32_t status, HRESULT result, IHttpRequest* request,
                            IHttpResponse* response) {
    if (!logger_.HasLogger()) return;
    // A failed send with an answer outside IsOutageStatus is a failed answer,
    // whatever its code (a 200 whose body broke off, too).
    SendFailureLog::Send send;
    send.number = sendNumber;
    send.outage = status == 0 ? IsUnanswered(result) : IsOutageStatus(status);
    send.answered = IsUsableAnswer(status);
    send.failed = FAILED(result);
    std::string sentUrl;
    const auto builtUrl = [&]() -> const std::string& {
        if (sentUrl.empty()) {
            RunGuarded([&] {
                sentUrl = HttpRequestHelper(request).BuildUrl();
                return S_OK;
            });
        }
        return sentUrl;
    };
    std::string url;
    const auto urlForLog = [&]() -> const std::string& {
        if (url.empty()) url = UrlForLog(builtUrl());
        return url;
    };
    // The resource is what was asked for, query included: a failure of one
    // page of a feed is not cleared by a good answer to another.
    const SendFailureLog::Lines lines = failureLog_.Note(send, lastSend_.load(), [&] {
        int32_t method = 0;
        request->GetMethod(&method);
        return std::to_string(method) + " " + ResourceUrl(builtUrl());
    });
    if (lines.outageEnded > 0) {
        logger_.At(__FILE__, __LINE__)
            .Info("HTTP requests answered again after %lld without a usable answer. : URL=%s",
                  static_cast<long long>(lines.outageEnded), urlForLog().c_str());
    }
    if (!lines.outageBegins && !lines.answerFailed) return;
    std::string reason;
    ReadText([&](char* b, int32_t n, int32_t* o) { return response->GetReasonPhrase(b, n, o); }, reason);
    if (lines.outageBegins) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] HTTP request failed. : Status=%d, Reason=%s, URL=%s (further requests without a usable "
                     "answer are not logged until one is answered)",
                     static_cast<uint32_t>(result), status, reason.c_str(), urlForLog().c_str());
        return;
    }
    logger_.At(__FILE__, __LINE__)
        .Warning("[0x%08X] HTTP request failed. : Status=%d, Reason=%s, URL=%s (its further failures are not logged "
                 "until it is answered well)",
                 static_cast<uint32_t>(result), status, reason.c_str(), urlForLog().c_str());
}

}  // namespace quenna::net
