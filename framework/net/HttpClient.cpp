/*
 * Turns each SendRequest, Download and Upload into one numbered send. After their argument checks
 * all three go through Respond, which makes the response object, runs the derived class's Execute
 * method, then records the outcome and logs it. The numbers come from lastSend_ and put
 * overlapping sends in order for the route record, the failure log and lastAnswered_. The
 * remaining methods read or change that shared record, or hand out the credential, proxy and log
 * objects.
 */
#include "framework/net/HttpClient.h"

#include "framework/net/HttpRequest.h"
#include "framework/net/HttpRequestHelper.h"
#include "framework/net/IHttpRequestRoute.h"
#include "framework/net/HttpResponse.h"
#include "framework/net/NetworkFailures.h"
#include "framework/net/UrlForLog.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/TextBuffer.h"

namespace quenna::net {

namespace {

// What a send asked for, query included, for the record and the log: a
// failure of one page of a feed is not cleared by a good answer to another.
std::string ResourceOf(IHttpRequest* request) {
    // Declared outside the guarded step and filled last: BuildUrl throws on an empty URL, and then
    // the resource stays empty.
    std::string resource;
    RunGuarded([&] {
        int32_t method = 0;
        request->GetMethod(&method);
        resource = std::to_string(method) + " " + ResourceUrl(HttpRequestHelper(request).BuildUrl());
        return S_OK;
    });
    return resource;
}

// Gives zero seconds when the response has no header interface. GetHeader reports an absent header
// with a success code and empty text, so ParseRetryAfter must cope with an empty string.
std::chrono::seconds RetryAfterOf(IHttpResponse* response) {
    ComPtr<IHttpResponseHeaders> headers;
    if (FAILED(QueryInterfaceAs(response, headers.Put()))) return {};
    std::string value;
    ReadText([&](char* b, int32_t n, int32_t* o) { return headers->GetHeader("Retry-After", b, n, o); }, value);
    return ParseRetryAfter(value);
}

}  // namespace

// Hands the data on to the caller's listener, and notes the send served at its first bytes.
class HttpClient::ServedOnData final : public Implements<IHttpDownloadEventListener> {
public:
    ServedOnData(HttpClient& client, IHttpDownloadEventListener* listener, IHttpRequest* request, uint64_t sendNumber)
        : client_(client), listener_(listener), request_(request), sendNumber_(sendNumber) {}

    HRESULT OnDataReceived(const uint8_t* data, int32_t length, uint64_t requestId) override {
        // One transfer is noted as served once, at its first chunk; later chunks go straight to
        // the listener.
        if (!served_) {
            served_ = true;
            const std::string route = RouteOfRequest(request_.Get(), SendKind::Transfer);
            // Passed as a function, so the URL is built only if the record asks for it.
            const std::function<std::string()> resource = [this] { return ResourceOf(request_.Get()); };
            client_.routes_.Note({route, SendKind::Transfer, sendNumber_, client_.lastSend_.load(), resource},
                                 RouteRecord::Outcome::Served);
        }
        // The listener's own result goes back to the sending code unchanged, so a listener that
        // fails is not hidden by the wrapper.
        return listener_->OnDataReceived(data, length, requestId);
    }
    HRESULT OnProgress(int64_t bytesReceived, int64_t bytesTotal) override {
        return listener_->OnProgress(bytesReceived, bytesTotal);
    }

private:
    // A plain reference that keeps nothing alive: the wrapper must not receive data after the
    // client is gone.
    HttpClient& client_;
    const ComPtr<IHttpDownloadEventListener> listener_;
    const ComPtr<IHttpRequest> request_;
    const uint64_t sendNumber_;
    bool served_ = false;  // the client's network thread alone
};

// Only the pointer to loggerName is kept, and SetLogManager reads it later, so the text must live
// as long as the client.
HttpClient::HttpClient(const char* loggerName)
    : loggerName_(loggerName),
      credential_(MakeObject<NetworkCredential>()),
      proxySettings_(MakeObject<NetworkProxySettings>()) {}

HRESULT HttpClient::CreateRequest(uint32_t method, IHttpRequest** request) {
    // Relies on the method numbers running without gaps from HttpMethodGet to HttpMethodDelete.
    // This test comes first, so a bad method leaves *request untouched.
    if (method < static_cast<uint32_t>(HttpMethodGet) || method > static_cast<uint32_t>(HttpMethodDelete)) {
        return E_INVALIDARG;
    }
    if (request == nullptr) return E_POINTER;
    *request = nullptr;
    // Detach gives the caller the reference, to be released there. If making the request throws,
    // *request is still null.
    return RunGuarded([&] {
        *request = MakeObject<HttpRequest>(static_cast<HttpMethod>(method)).Detach();
        return S_OK;
    });
}

HRESULT HttpClient::SendRequest(IHttpRequest* request, IHttpResponse** response, uint32_t timeoutMs) {
    // Cleared before any check, so a caller that passes a null request does not keep a stale
    // response pointer.
    if (response != nullptr) *response = nullptr;
    if (request == nullptr || response == nullptr) return E_POINTER;
    return Respond(SendKind::Call, request, response,
                   [&](IHttpResponse* made, uint64_t) { return ExecuteRequest(request, made, timeoutMs); });
}

HRESULT HttpClient::Abort(uint64_t requestId) {
    // An abort takes no send number and notes no outcome; the send it stops is recorded by its own
    // Respond call when that returns.
    return RunGuarded([&] { return AbortRequest(requestId); });
}

HRESULT HttpClient::Download(IHttpRequest* request, IHttpDownloadEventListener* listener, IHttpResponse** response,
                             int32_t timeoutMs) {
    if (response != nullptr) *response = nullptr;
    if (request == nullptr || listener == nullptr || response == nullptr) return E_POINTER;
    // The method is checked before Respond, so a refused download uses up no send number and
    // leaves no trace in the record or the log.
    int32_t method = 0;
    const HRESULT read = request->GetMethod(&method);
    if (FAILED(read)) return read;
    if (method != HttpMethodGet && method != HttpMethodPost) return E_INVALIDARG;
    return Respond(SendKind::Transfer, request, response, [&](IHttpResponse* made, uint64_t sendNumber) {
        // The file store serves as soon as the data begins, not when a long transfer ends.
        const ComPtr<ServedOnData> served = MakeObject<ServedOnData>(*this, listener, request, sendNumber);
        return ExecuteDownload(request, made, served.Get(), timeoutMs);
    });
}

HRESULT HttpClient::Upload(IHttpRequest* request, IHttpUploadEventListener* listener, IHttpResponse** response) {
    if (response != nullptr) *response = nullptr;
    if (request == nullptr || listener == nullptr || response == nullptr) return E_POINTER;
    int32_t method = 0;
    const HRESULT read = request->GetMethod(&method);
    if (FAILED(read)) return read;
    // Narrower than Download, which also takes GET. An upload is recorded as a Call, like
    // SendRequest, not as a Transfer.
    if (method != HttpMethodPost) return E_INVALIDARG;
    return Respond(SendKind::Call, request, response,
                   [&](IHttpResponse* made, uint64_t) { return ExecuteUpload(request, made, listener); });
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
        // After the swap, held owns the previous manager. It is released when the method returns,
        // after the lock is gone, so a manager's cleanup never runs under this mutex.
        std::lock_guard<std::mutex> lock(logManagerMutex_);
        std::swap(logManager_, held);
    }
    // Without a manager the logger is dropped too, and from then on LogOutcome returns at once.
    if (manager == nullptr) {
        logger_.SetLogger(nullptr);
        return S_OK;
    }
    const HRESULT bound = logger_.Bind(manager, loggerName_);
    // Success codes other than S_OK are reported as plain S_OK.
    return FAILED(bound) ? bound : S_OK;
}

HRESULT HttpClient::GetRouteAnswers(const char* route, RouteAnswers* out) {
    if (route == nullptr || out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        *out = routes_.Read(route, lastSend_.load());
        return S_OK;
    });
}

HRESULT HttpClient::NoteOutage(const char* route, uint64_t since, uint64_t* number) {
    if (route == nullptr || number == nullptr) return E_POINTER;
    return RunGuarded([&] {
        *number = routes_.NoteOutage(route, since, lastSend_.load());
        return S_OK;
    });
}

HRESULT HttpClient::GetTroubles(TroubleState* out) {
    if (out == nullptr) return E_POINTER;
    *out = routes_.Troubles();
    return S_OK;
}

// The trouble arrives as a bare number, so it is matched against the two known values before the
// cast; any other number claims nothing.
bool HttpClient::ClaimTelling(int32_t trouble, uint64_t number) {
    if (trouble != static_cast<int32_t>(Trouble::Outage) && trouble != static_cast<int32_t>(Trouble::Refusal)) {
        return false;
    }
    return routes_.ClaimTelling(static_cast<Trouble>(trouble), number);
}

template <class Execute>
HRESULT HttpClient::Respond(SendKind kind, IHttpRequest* request, IHttpResponse** response, Execute&& execute) {
    // Two guards are nested here. The inner one turns an exception from the send into a result, so
    // recording and logging still happen and the caller still gets the response. The outer one
    // covers the steps around it, and if one of those throws, *response stays null.
    return RunGuarded([&] {
        ComPtr<IHttpResponse> made(MakeObject<HttpResponse>());
        // The increment is atomic, so no two sends share a number. The first send is 1, which
        // leaves 0 in lastAnswered_ to mean that none has been answered yet.
        const uint64_t sendNumber = ++lastSend_;
        // The response goes out whatever happens to the send.
        const HRESULT result = RunGuarded([&] { return execute(made.Get(), sendNumber); });
        // Stays 0 when the send set no status, and the code below reads 0 as no answer at all.
        int32_t status = 0;
        made->GetStatusCode(&status);
        // Has to run before LogOutcome, which needs the trouble found here, and after the send has
        // filled the response.
        const SendFailureLog::Trouble trouble = RecordAnswer(kind, sendNumber, status, result, request, made.Get());
        LogOutcome(sendNumber, status, result, trouble, request, made.Get());
        *response = made.Detach();
        return result;
    });
}

SendFailureLog::Trouble HttpClient::RecordAnswer(SendKind kind, uint64_t sendNumber, int32_t status, HRESULT result,
                                                 IHttpRequest* request, IHttpResponse* response) {
    if (IsUsableAnswer(status)) {
        // Raises lastAnswered_ but never lowers it. If sends 5 and 6 overlap and 6 is answered
        // first, 6 is stored, and the later answer to 5 finds 5 below it and leaves it alone. A
        // failed exchange reloads highest, so the test is made afresh each time round.
        uint64_t highest = lastAnswered_.load();
        while (highest < sendNumber && !lastAnswered_.compare_exchange_weak(highest, sendNumber)) {
        }
    }
    // An answer broken off in its body (a transfer cut mid-file) counted as
    // served when it began; that resource failed all the same.
    const bool brokenOff = status / 100 == 2 && IsUnanswered(result);
    // When there is a status, it alone decides the outcome; the result code counts only when the
    // status is 0.
    const RouteRecord::Outcome outcome = brokenOff ? RouteRecord::Outcome::Failed
                                                   : RouteRecord::OutcomeOf(status, status == 0 && IsUnanswered(result));
    const std::string route = RouteOfRequest(request, kind);
    const bool failed = outcome == RouteRecord::Outcome::Failed;
    SendFailureLog::Trouble trouble;
    // Must be read before Note below. Afterwards the record would include this very send, and the
    // first failure of an outage could pass for one already known.
    trouble.known = (failed && routes_.Read(route, lastSend_.load()).outageSince != 0) ||
                    (outcome == RouteRecord::Outcome::Account && routes_.Troubles().refusalGoesOn);
    const std::function<std::string()> resource = [&] { return ResourceOf(request); };
    // The wait asked for by the server is read only for a failed send; any other outcome passes
    // zero.
    routes_.Note({route, kind, sendNumber, lastSend_.load(), resource}, outcome,
                 failed ? RetryAfterOf(response) : std::chrono::seconds{});
    // Read again after Note, so that the answer takes this failure into account.
    trouble.othersFail = failed && routes_.Read(route, lastSend_.load()).othersFail;
    return trouble;
}

void HttpClient::LogOutcome(uint64_t sendNumber, int32_t status, HRESULT result, SendFailureLog::Trouble trouble,
                            IHttpRequest* request, IHttpResponse* response) {
    // Without a logger failureLog_ is not told of the send either, so its state stands still until
    // a logger is set.
    if (!logger_.HasLogger()) return;
    // A failed send with an answer outside IsOutageStatus is a failed answer,
    // whatever its code (a 200 whose body broke off, too).
    SendFailureLog::Send send;
    send.number = sendNumber;
    send.outage = status == 0 ? IsUnanswered(result) : IsOutageStatus(status);
    send.answered = IsUsableAnswer(status);
    send.failed = FAILED(result);
    send.trouble = trouble;
    // Built at the first use and then kept, so a send that writes no line does not build it. If
    // BuildUrl throws, the text stays empty and the line is still written.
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
    // Decides which lines this send deserves. The recovery line and a warning are tested
    // separately, so one send can write both.
    const SendFailureLog::Lines lines = failureLog_.Note(send, lastSend_.load(), [&] { return ResourceOf(request); });
    if (lines.outageEnded > 0) {
        logger_.At(__FILE__, __LINE__)
            .Info("HTTP requests answered again after %lld without a usable answer. : URL=%s",
                  static_cast<long long>(lines.outageEnded), urlForLog().c_str());
    }
    if (!lines.outageBegins && !lines.answerFailed) return;
    std::string reason;
    ReadText([&](char* b, int32_t n, int32_t* o) { return response->GetReasonPhrase(b, n, o); }, reason);
    // Takes precedence over answerFailed: the return below keeps one send from writing two
    // warnings.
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
