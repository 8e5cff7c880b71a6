#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

#include "framework/net/HttpClient.h"
#include "framework/net/QtNetworkAccessTask.h"

namespace quenna::net {

// The HTTP client over Qt Network. Every transfer runs on the client's own
// network thread; the sending thread blocks until its transfer has ended.
//
// Threads:
// - Any thread may call every method, several at once: each send has its
//   own transfer, and Abort may name a transfer that another thread is
//   sending. Only the network thread itself (a listener) may not send: that
//   send answers E_UNEXPECTED.
// - A send reads its request on the calling thread before the transfer
//   starts and fills the response there after it has ended; no other thread
//   may change the request during the call.
// - The credential, its allowed origins and the proxy settings take their
//   own locks; each transfer copies their values when it starts, so a change
//   reaches the transfers started afterwards. So does SetDefaultLimits.
// - Qt's managers and replies, the time limits and every listener call run
//   on the network thread. Listeners are called one at a time, never after
//   their first non-zero answer and never after their send has returned;
//   they should return promptly, since every transfer of the client waits
//   for them.
class QtHttpClient final : public HttpClient {
public:
    // Limits without any sign of the answer, when the caller gives none.
    static constexpr std::chrono::milliseconds DefaultRequestLimit{30000};
    static constexpr std::chrono::milliseconds DefaultUploadLimit{60000};

    QtHttpClient();
    ~QtHttpClient() override;

    // Replaces the two defaults above, for transfers started later.
    void SetDefaultLimits(std::chrono::milliseconds request, std::chrono::milliseconds upload);
    // Network access managers made so far.
    int32_t CreatedManagerCount() const { return task_->CreatedManagerCount(); }
    // Transfers handed to Qt that have not ended yet.
    int32_t RunningTransferCount() const { return task_->RunningCount(); }

protected:
    HRESULT ExecuteRequest(IHttpRequest* request, IHttpResponse* response, uint32_t timeoutMs) override;
    HRESULT AbortRequest(uint64_t requestId) override;
    HRESULT ExecuteDownload(IHttpRequest* request, IHttpResponse* response, IHttpDownloadEventListener* listener,
                            int32_t timeoutMs) override;
    HRESULT ExecuteUpload(IHttpRequest* request, IHttpResponse* response,
                          IHttpUploadEventListener* listener) override;

private:
    // Sends the order, waits for its end and fills the response.
    HRESULT Transfer(IHttpRequest* request, TransferOrder order, IHttpResponse* response);

    std::atomic<int64_t> requestLimitMs_{DefaultRequestLimit.count()};
    std::atomic<int64_t> uploadLimitMs_{DefaultUploadLimit.count()};
    std::unique_ptr<QThread> thread_;
    QtNetworkAccessTask* task_;  // lives on thread_
};

}  // namespace quenna::net
