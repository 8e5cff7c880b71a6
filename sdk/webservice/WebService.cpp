/*
 * Keeps the HTTP client and network settings of the web service and runs its simpler requests and
 * file transfers. A request takes the client and base URL through Connect, then works inside
 * RunOperation, where a failure is thrown as NetworkException. Client and settings change under
 * configureMutex_, held while they are written into the client's records; stateMutex_ covers just
 * the copy or swap and is taken second. Transfers run in downloader and uploader objects created
 * with a reference to this service. The answer-record calls go on to the held client's record, the
 * retry calls to retries_.
 */
#include "sdk/webservice/WebService.h"

#include <strings.h>
#include <tinyxml2.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "framework/object/ResultCodes.h"
#include "sdk/transfer/FileDownloader.h"
#include "sdk/transfer/FileUploader.h"
#include "sdk/webservice/KeyValueCollection.h"
#include "sdk/webservice/OperationFailure.h"
#include "sdk/webservice/TransferWait.h"
#include "sdk/webservice/UrlText.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;
using quenna::net::IHttpClient;
using quenna::net::NetworkException;

// Sizes above this are reported as this.
constexpr int64_t LargestReportedSize = 999999999999;
// The limit of silence of DownloadFile's whole-file download.
constexpr int32_t DownloadFileTimeoutMs = 10000;
// Where uploaded proxy files go.
constexpr const char* ProxyUploadPath = "/rest/upload/proxy";

// Host and port count only for a proxy that is used and set by hand: with Use off, or with the
// system's proxy chosen, an empty host and port 0 pass.
bool IsValid(const WebServiceNetworkSettings& settings) {
    if (settings.URL.empty()) return false;
    const WebServiceProxySettings& proxy = settings.Proxy;
    if (!proxy.Use || proxy.UseSystemSetting) return true;
    // A proxy without a user name is a proxy without authentication.
    return !proxy.HostName.empty() && proxy.PortNumber >= 1 && proxy.PortNumber <= 65535;
}

bool IsPlainHttp(const std::string& url) { return strncasecmp(url.c_str(), "http://", 7) == 0; }

}  // namespace

HRESULT WebService::SetHttpClient(IHttpClient* client) {
    // Takes a reference on the new client before any lock. After the swap it holds the old client,
    // and since it is declared outside the guarded block, that one is released when both locks are
    // free; a client destroyed under a lock could not safely call back.
    ComPtr<IHttpClient> held(client);
    return quenna::RunGuarded([&] {
        std::lock_guard<std::mutex> configuring(configureMutex_);
        // Configured before any request can take it.
        if (client != nullptr) {
            // Setting the held client again must not count as new, or its origin rule would be
            // rewritten under running requests. A null client has no records to write, so it is
            // only stored.
            const bool sameClient = Connect().Client() == client;
            ApplySettings(client, Settings(), !sameClient);
        }
        // Taken only now because Settings and Connect above lock stateMutex_ themselves: the mutex
        // is not recursive, and holding it earlier would block this thread on itself.
        std::lock_guard<std::mutex> lock(stateMutex_);
        std::swap(client_, held);
        return S_OK;
    });
}

HRESULT WebService::SetNetworkSettings(const WebServiceNetworkSettings* settings) {
    if (settings == nullptr) return E_POINTER;
    // Checked before anything is changed, so refused settings leave the earlier ones in force.
    if (!IsValid(*settings)) return E_INVALIDARG;
    if (IsPlainHttp(settings->URL) && !(settings->UserID.empty() && settings->Password.empty())) {
        logger_.At(__FILE__, __LINE__)
            .Warning("The service URL starts with http://: the account's password crosses the network unencrypted.");
    }
    return quenna::RunGuarded([&] {
        // Copied before the locks are taken. After the swap it carries the old settings, which are
        // destroyed once both locks are released.
        WebServiceNetworkSettings copy = *settings;
        std::lock_guard<std::mutex> configuring(configureMutex_);
        const ComPtr<IHttpClient> client(Connect().Client());
        // Without a client the settings are just stored; SetHttpClient writes them into the next
        // client. The client here is the held one, hence false: its origin rule is rewritten only
        // for another origin.
        if (client) ApplySettings(client.Get(), copy, false);
        std::lock_guard<std::mutex> lock(stateMutex_);
        std::swap(settings_, copy);
        return S_OK;
    });
}

WebServiceNetworkSettings WebService::Settings() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return settings_;
}

void WebService::ApplySettings(IHttpClient* client, const WebServiceNetworkSettings& settings, bool newClient) {
    // The records take their own locks and call nothing back, so writing them
    // while the configuration lock is held cannot wait on this object.
    ComPtr<quenna::net::INetworkCredential> credential;
    // A client that hands out no credential is skipped, and allowedOrigin_ then keeps its value;
    // the proxy below is written either way.
    if (SUCCEEDED(client->GetNetworkCredential(credential.Put()))) {
        credential->SetUserName(settings.UserID.c_str());
        credential->SetPassword(settings.Password.c_str());
        // The account's password goes to the service alone, never to a server
        // named by an absolute URL of an answer. The rule is written only when
        // the origin changes: while it is rewritten the credential answers no
        // one, which would fail requests that run. A credential without
        // origin rules (E_NOINTERFACE) is left as it is.
        const std::string origin = OriginText(settings.URL);
        ComPtr<quenna::net::INetworkCredentialOrigins> origins;
        if ((newClient || origin != allowedOrigin_) && SUCCEEDED(credential.As(origins))) {
            origins->ClearAllowedOrigins();
            origins->AllowOrigin(settings.URL.c_str());
        }
        allowedOrigin_ = origin;
    }
    ComPtr<quenna::net::INetworkProxySettings> proxy;
    if (SUCCEEDED(client->GetNetworkProxySettings(proxy.Put()))) {
        const WebServiceProxySettings& values = settings.Proxy;
        proxy->SetUseProxy(values.Use);
        proxy->SetUseSystemProxy(values.UseSystemSetting);
        proxy->SetHost(values.HostName.c_str());
        proxy->SetPort(static_cast<uint32_t>(values.PortNumber));
        proxy->SetUserName(values.UserID.c_str());
        proxy->SetPassword(values.Password.c_str());
    }
}

HRESULT WebService::SetLogManager(quenna::logging::ILogManager* manager) {
    ComPtr<quenna::logging::ILogManager> held(manager);
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // The former manager moves into held and is released when the function returns, after the
        // logger has been detached or bound anew.
        std::swap(logManager_, held);
    }
    if (manager == nullptr) {
        logger_.SetLogger(nullptr);
        return S_OK;
    }
    const HRESULT bound = logger_.Bind(manager, "WebService");
    // Success codes other than S_OK are folded into S_OK; only a failure reaches the caller as it
    // is.
    return FAILED(bound) ? bound : S_OK;
}

// Asks the client anew at each call, so numbers read before and after a SetHttpClient can come
// from different records. A client without the interface leaves the record null, which the callers
// treat like having no client.
quenna::ComPtr<quenna::net::IHttpAnswerRecord> WebService::AnswerRecord() const {
    ComPtr<quenna::net::IHttpAnswerRecord> record;
    const ComPtr<IHttpClient> client(Connect().Client());
    if (client) quenna::QueryInterfaceAs(client.Get(), record.Put());
    return record;
}

uint64_t WebService::GetLastSendNumber() {
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    return record ? record->GetLastSendNumber() : 0;
}

uint64_t WebService::GetLastAnsweredSendNumber() {
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    return record ? record->GetLastAnsweredSendNumber() : 0;
}

HRESULT WebService::GetRouteAnswers(const char* route, quenna::net::RouteAnswers* out) {
    if (route == nullptr || out == nullptr) return E_POINTER;
    *out = quenna::net::RouteAnswers{};
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    // No client or no record is no error: the caller gets S_OK and the empty answers set above.
    return record ? record->GetRouteAnswers(route, out) : S_OK;
}

HRESULT WebService::NoteOutage(const char* route, uint64_t since, uint64_t* number) {
    if (route == nullptr || number == nullptr) return E_POINTER;
    *number = 0;
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    return record ? record->NoteOutage(route, since, number) : S_OK;
}

HRESULT WebService::GetTroubles(quenna::net::TroubleState* out) {
    if (out == nullptr) return E_POINTER;
    *out = quenna::net::TroubleState{};
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    return record ? record->GetTroubles(out) : S_OK;
}

bool WebService::ClaimTelling(int32_t trouble, uint64_t number) {
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    // Without a record nothing can be claimed, so the answer is false.
    return record && record->ClaimTelling(trouble, number);
}

HRESULT WebService::NoteFailure(const char* resource, const char* route, const quenna::net::RetryPace* pace,
                                int32_t status, quenna::net::RetryStep* out) {
    if (resource == nullptr || route == nullptr || pace == nullptr || out == nullptr) return E_POINTER;
    // retries_ reads the answers of a route through AnswerRecord, which locks stateMutex_; calling
    // it with that mutex held would deadlock.
    return quenna::RunGuarded([&] {
        *out = retries_.Failed(resource, route, *pace, status);
        return S_OK;
    });
}

int32_t WebService::NoteServed(const char* resource) {
    // Stays 0 for a null resource. The result of RunGuarded is dropped because the return type has
    // no room for a code.
    int32_t failures = 0;
    if (resource != nullptr) {
        quenna::RunGuarded([&] {
            failures = retries_.Served(resource);
            return S_OK;
        });
    }
    return failures;
}

int64_t WebService::GetDueInMs(const char* resource) {
    quenna::net::RetryStreak streak;
    // A failure, such as a null resource, reads as 0, the same as nothing to wait for; a caller
    // that must tell them apart uses GetStreak.
    return SUCCEEDED(GetStreak(resource, &streak)) ? streak.dueIn.count() : 0;
}

HRESULT WebService::GetStreak(const char* resource, quenna::net::RetryStreak* out) {
    if (resource == nullptr || out == nullptr) return E_POINTER;
    *out = quenna::net::RetryStreak{};
    return quenna::RunGuarded([&] {
        *out = retries_.Streak(resource);
        return S_OK;
    });
}

ServiceConnection WebService::Connect() const {
    // One lock for both copies, so the client and the URL belong to one moment and a running swap
    // is never seen half done.
    std::lock_guard<std::mutex> lock(stateMutex_);
    return ServiceConnection(client_, settings_.URL);
}

HRESULT WebService::CreateHttpRequest(uint32_t method, const char* path, bool absoluteUrl,
                                      quenna::net::IHttpRequest** out) const {
    if (out == nullptr || path == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded(
        [&] { return Connect().CreateRequest(static_cast<quenna::net::HttpMethod>(method), path, absoluteUrl, out); });
}

HRESULT WebService::CreateKeyValueCollection(IKeyValueCollection** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        *out = quenna::MakeObject<KeyValueCollection>().Detach();
        return S_OK;
    });
}

HRESULT WebService::SendTrafficReport(int64_t size, const char* type, const char* resourceName,
                                      quenna::IErrorInfo** errorInfo) {
    // The client is checked before the arguments: without one the result is QUENNA_E_WRONG_STATE
    // even when type is null. The connection is taken once, so the whole operation uses the same
    // client and base URL.
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (type == nullptr) return E_POINTER;
    return RunOperation("WebService::SendTrafficReport()", errorInfo, [&] {
        const ComPtr<quenna::net::IHttpRequest> request =
            connection.NewRequest(quenna::net::HttpMethodPost, "/rest/trafficreport");
        request->SetHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
        // A size of 1000000000000 is sent as 999999999999.
        std::string body = "size=" + std::to_string(std::min(size, LargestReportedSize));
        // Encoded so that the text cannot start a field of its own: "a&b=c" goes out as
        // "a%26b%3Dc".
        body += "&type=" + PercentEncode(type);
        if (resourceName != nullptr && *resourceName != '\0') body += "&resourcename=" + PercentEncode(resourceName);
        // body lives until SendAndCheck has returned, so the bytes stay valid for the whole
        // sending.
        request->SetBody(body.data(), static_cast<int32_t>(body.size()));
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

// Proves that the service answers and accepts the account by fetching a document; it stores no
// session or other state here.
HRESULT WebService::Login(quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    return RunOperation("WebService::Login()", errorInfo, [&] {
        const ComPtr<quenna::net::IHttpRequest> request =
            connection.NewRequest(quenna::net::HttpMethodGet, "/rest/services");
        const ComPtr<quenna::net::IHttpResponse> response = connection.SendAndCheck(request.Get(), LoginTimeoutMs);
        const std::string content = GetResponseContent(response.Get());
        // What the document says does not matter: that it reads shows the service.
        tinyxml2::XMLDocument document;
        // An empty answer fails here as well, since tinyxml2 reports an empty document as an
        // error.
        if (document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) {
            throw NetworkException("Failed to parse XML content.", E_FAIL);
        }
        return S_OK;
    });
}

HRESULT WebService::DeleteShot(int32_t shotId, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    return RunOperation("WebService::DeleteShot()", errorInfo, [&] {
        const ComPtr<quenna::net::IHttpRequest> request =
            connection.NewRequest(quenna::net::HttpMethodDelete, "/rest/shots/" + std::to_string(shotId));
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

HRESULT WebService::CreateFileDownloader(IFileDownloader** out) {
    // Holds for this moment only: CreateHttpRequest takes the client that is held when a transfer
    // builds its request, and can still report a missing one.
    if (!Connect().HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        *out = quenna::MakeObject<FileDownloader>(ComPtr<WebService>(this)).Detach();
        return S_OK;
    });
}

HRESULT WebService::CreateFileUploader(IFileUploader** out) {
    if (!Connect().HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        *out = quenna::MakeObject<FileUploader>(ComPtr<WebService>(this)).Detach();
        return S_OK;
    });
}

HRESULT WebService::DownloadFile(const char* remoteName, const char* localPath, const char* range,
                                 quenna::IErrorInfo** errorInfo) {
    if (remoteName == nullptr || localPath == nullptr) return E_POINTER;
    if (*remoteName == '\0' || *localPath == '\0') return E_INVALIDARG;
    // Encoded before a downloader exists, so a "." or ".." segment ends the call with nothing
    // started. "dir/a b.mp4" becomes "dir/a%20b.mp4" and is fetched as "/ftproot/dir/a%20b.mp4".
    const std::optional<std::string> remotePath = EncodePathSegments(remoteName);
    if (!remotePath) return E_INVALIDARG;
    ComPtr<IFileDownloader> downloader;
    const HRESULT created = CreateFileDownloader(downloader.Put());
    if (FAILED(created)) return created;
    return RunOperation("WebService::DownloadFile()", errorInfo, [&] {
        const std::string url = "/ftproot/" + *remotePath;
        // A null or empty range means the whole file; DownloadFileTimeoutMs is given for that case
        // only.
        const HRESULT started =
            range != nullptr && *range != '\0'
                ? downloader->StartRangeDownload(url.c_str(), false, localPath, range, true)
                : downloader->StartDownload(url.c_str(), false, localPath, true, 0, DownloadFileTimeoutMs);
        // Thrown before the wait, because only a started download comes to a final state to wait
        // for.
        if (FAILED(started)) throw NetworkException("Failed to start download.", started);
        // Stopped by the HTTP client's answer: the file is not whole.
        RaiseUnlessCompleted(*downloader, AwaitDownload(*downloader), IncompleteDownload);
        return S_OK;
    });
}

HRESULT WebService::UploadFile(const char* localPath, quenna::IErrorInfo** errorInfo) {
    if (localPath == nullptr) return E_POINTER;
    if (*localPath == '\0') return E_INVALIDARG;
    ComPtr<IFileUploader> uploader;
    const HRESULT created = CreateFileUploader(uploader.Put());
    if (FAILED(created)) return created;
    return RunOperation("WebService::UploadFile()", errorInfo, [&] {
        const HRESULT started = uploader->StartUpload(ProxyUploadPath, false, localPath);
        if (FAILED(started)) throw NetworkException("Failed to start upload.", started);
        // The wait is an argument, so it ends before RaiseUnlessCompleted runs: the transfer is
        // stopped by the time its error description is read.
        RaiseUnlessCompleted(*uploader, AwaitUpload(*uploader), "The upload ended before the file was sent.");
        return S_OK;
    });
}

}  // namespace Corvane::SDK
