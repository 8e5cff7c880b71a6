/*
 * Turns Qt's asynchronous networking into blocking sends. Each kind of send puts its time limit
 * and listener into an order; one shared path checks it, adds the request, credential, proxy
 * values and an id, and queues it to a task on the client's own network thread. The caller sleeps
 * until the outcome under that id is published, then copies it into the response itself.
 */
#include "framework/net/QtHttpClient.h"

#include "framework/object/ResultCodes.h"

namespace quenna::net {
namespace {

// Zero and negative limits both take the default: 0 with a default of 30000 gives 30 s, while 500
// stays 500 ms.
std::chrono::milliseconds LimitOrDefault(int64_t timeoutMs, const std::atomic<int64_t>& defaultMs) {
    return std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : defaultMs.load());
}

}  // namespace

QtHttpClient::QtHttpClient()
    : HttpClient("QtHttpClient"), thread_(std::make_unique<QThread>()), task_(new QtNetworkAccessTask) {
    task_->moveToThread(thread_.get());
    thread_->start(QThread::InheritPriority);
}

QtHttpClient::~QtHttpClient() {
    // Replies, adapters and managers belong to the network thread: they go
    // there, then the thread ends, then the task.
    task_->Shutdown();
    thread_->quit();
    thread_->wait();
    // Only after wait(): until the thread has ended, its event loop may still be inside the task.
    delete task_;
}

void QtHttpClient::SetDefaultLimits(std::chrono::milliseconds request, std::chrono::milliseconds upload) {
    requestLimitMs_ = request.count();
    uploadLimitMs_ = upload.count();
}

HRESULT QtHttpClient::ExecuteRequest(IHttpRequest* request, IHttpResponse* response, uint32_t timeoutMs) {
    TransferOrder order;
    order.kind = TransferKind::Request;
    order.inactivityLimit = LimitOrDefault(timeoutMs, requestLimitMs_);
    return Transfer(request, std::move(order), response);
}

HRESULT QtHttpClient::AbortRequest(uint64_t requestId) {
    // Only queued: S_OK does not mean that the transfer was found or has ended. An unknown or
    // finished id is ignored.
    task_->Abort(requestId);
    return S_OK;
}

HRESULT QtHttpClient::ExecuteDownload(IHttpRequest* request, IHttpResponse* response,
                                      IHttpDownloadEventListener* listener, int32_t timeoutMs) {
    TransferOrder order;
    order.kind = TransferKind::Download;
    order.inactivityLimit = LimitOrDefault(timeoutMs, requestLimitMs_);
    order.downloadListener = ComPtr<IHttpDownloadEventListener>(listener);
    return Transfer(request, std::move(order), response);
}

HRESULT QtHttpClient::ExecuteUpload(IHttpRequest* request, IHttpResponse* response,
                                    IHttpUploadEventListener* listener) {
    TransferOrder order;
    order.kind = TransferKind::Upload;
    order.inactivityLimit = LimitOrDefault(0, uploadLimitMs_);
    order.uploadListener = ComPtr<IHttpUploadEventListener>(listener);
    return Transfer(request, std::move(order), response);
}

HRESULT QtHttpClient::Transfer(IHttpRequest* request, TransferOrder order, IHttpResponse* response) {
    // The network thread would wait for itself (a listener sending through
    // its own client).
    if (QThread::currentThread() == thread_.get()) return E_UNEXPECTED;

    order.request = HttpRequestHelper(request).Read();
    const HttpMethod method = order.request.method;
    if (method < HttpMethodGet || method > HttpMethodDelete) return E_INVALIDARG;
    // The form is built from the first file alone, so none or several are refused here.
    if (order.kind == TransferKind::Upload && order.request.files.size() != 1) return E_INVALIDARG;
    order.credential = CredentialValues();
    order.proxy = ProxyValues();
    order.id = task_->NextId();

    // Kept apart because the order is moved away on the next line.
    const uint64_t id = order.id;
    task_->Start(std::move(order));
    const TransferOutcome outcome = task_->WaitFor(id);

    // Filled after a failure too: without an answer the status is 0 and the reason phrase carries
    // the failure's text.
    response->SetStatusCode(outcome.statusCode);
    response->SetReasonPhrase(outcome.reasonPhrase.c_str());
    response->SetBody(outcome.body.data(), static_cast<int32_t>(outcome.body.size()));
    ComPtr<IHttpResponseHeaders> headers;
    if (SUCCEEDED(QueryInterfaceAs(response, headers.Put()))) {
        for (const auto& [name, value] : outcome.headers) headers->AddHeader(name.c_str(), value.c_str());
    }
    return outcome.result;
}

}  // namespace quenna::net
