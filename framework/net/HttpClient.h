#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/NetInterfaces.h"
#include "framework/net/NetworkCredential.h"
#include "framework/net/NetworkProxySettings.h"
#include "framework/net/SendFailureLog.h"
#include "framework/net/RouteRecord.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::net {

// The part of every HTTP client that does not depend on how it sends: the
// argument checks, the response objects, the credential and proxy records,
// the record of answers, the log. A derived class does the sending.
class HttpClient : public Implements<IHttpClient, logging::ISetLogManager, IHttpAnswerRecord> {
public:
    HRESULT CreateRequest(uint32_t method, IHttpRequest** request) override;
    HRESULT SendRequest(IHttpRequest* request, IHttpResponse** response, uint32_t timeoutMs) override;
    HRESULT Abort(uint64_t requestId) override;
    HRESULT Download(IHttpRequest* request, IHttpDownloadEventListener* listener, IHttpResponse** response,
                     int32_t timeoutMs) override;
    HRESULT Upload(IHttpRequest* request, IHttpUploadEventListener* listener, IHttpResponse** response) override;
    HRESULT GetNetworkCredential(INetworkCredential** credential) override;
    HRESULT GetNetworkProxySettings(INetworkProxySettings** settings) override;

    HRESULT SetLogManager(logging::ILogManager* manager) override;

    uint64_t GetLastSendNumber() override { return lastSend_.load(); }
    uint64_t GetLastAnsweredSendNumber() override { return lastAnswered_.load(); }
    HRESULT GetRouteAnswers(const char* route, RouteAnswers* out) override;
    HRESULT NoteOutage(const char* route, uint64_t since, uint64_t* number) override;
    HRESULT GetTroubles(TroubleState* out) override;
    bool ClaimTelling(int32_t trouble, uint64_t number) override;

protected:
    // loggerName names the logger taken from the log manager.
    explicit HttpClient(const char* loggerName);

    // The arguments are checked; response is a new, empty response.
    virtual HRESULT ExecuteRequest(IHttpRequest* request, IHttpResponse* response, uint32_t timeoutMs) = 0;
    virtual HRESULT AbortRequest(uint64_t requestId) = 0;
    virtual HRESULT ExecuteDownload(IHttpRequest* request, IHttpResponse* response,
                                    IHttpDownloadEventListener* listener, int32_t timeoutMs) = 0;
    virtual HRESULT ExecuteUpload(IHttpRequest* request, IHttpResponse* response,
                                  IHttpUploadEventListener* listener) = 0;

    NetworkCredentialValues CredentialValues() const { return credential_->Values(); }
    NetworkProxyValues ProxyValues() const { return proxySettings_->Values(); }

private:
    class ServedOnData;

    // execute(response, sendNumber) sends.
    template <class Execute>
    HRESULT Respond(SendKind kind, IHttpRequest* request, IHttpResponse** response, Execute&& execute);
    // Notes a usable answer to the send of that number in the record
    // (status: the answer's, 0 without one), and how it ended for its route.
    // What the record knew of the trouble of a send that failed.
    SendFailureLog::Trouble RecordAnswer(SendKind kind, uint64_t sendNumber, int32_t status, HRESULT result,
                                         IHttpRequest* request, IHttpResponse* response);
    // As failureLog_ tells.
    void LogOutcome(uint64_t sendNumber, int32_t status, HRESULT result, SendFailureLog::Trouble trouble,
                    IHttpRequest* request, IHttpResponse* response);

    const char* loggerName_;
    ComPtr<NetworkCredential> credential_;
    ComPtr<NetworkProxySettings> proxySettings_;
    std::mutex logManagerMutex_;
    ComPtr<logging::ILogManager> logManager_;
    logging::LoggerHelper logger_;
    SendFailureLog failureLog_;
    RouteRecord routes_;
    std::atomic<uint64_t> lastSend_{0};
    std::atomic<uint64_t> lastAnswered_{0};
};

}  // namespace quenna::net
