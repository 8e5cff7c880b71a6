#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/net/HttpRequestHelper.h"
#include "framework/net/NetInterfaces.h"
#include "framework/net/NetworkCredential.h"
#include "framework/net/NetworkOrigin.h"
#include "framework/net/NetworkProxySettings.h"
#include "framework/net/QtNetworkManagerPool.h"
#include "framework/object/ComPtr.h"

class QHttpMultiPart;
class QNetworkRequest;

namespace quenna::net {

class QtNetworkReplySignalAdapter;

enum class TransferKind { Request, Download, Upload };

// One send, handed from a calling thread to the network thread.
struct TransferOrder {
    uint64_t id = 0;
    TransferKind kind = TransferKind::Request;
    HttpRequestData request;
    NetworkCredentialValues credential;
    NetworkProxyValues proxy;
    // The longest time without any sign of the answer.
    std::chrono::milliseconds inactivityLimit{0};
    ComPtr<IHttpDownloadEventListener> downloadListener;
    ComPtr<IHttpUploadEventListener> uploadListener;
    // Network thread: the order is on its second and last attempt.
    bool sentAgain = false;
};

// How a send ended.
struct TransferOutcome {
    HRESULT result = S_OK;
    int32_t statusCode = 0;
    std::string reasonPhrase;
    // The whole body of a 2xx answer to a plain request; the first bytes of
    // any non-2xx answer, for diagnostics; else empty.
    std::string body;
    // The answer's header fields in the order they came.
    std::vector<std::pair<std::string, std::string>> headers;
};

// The network side of one HTTP client. It lives on the client's network
// thread, which alone touches managers, replies and listeners; calling
// threads only post orders and aborts and wait for outcomes.
class QtNetworkAccessTask final : public QObject {
    Q_OBJECT

public:
    // Qt opens at most this many connections to one host per manager; later
    // requests to that host wait for one of them.
    static constexpr size_t ConnectionsPerHost = 6;
    // The first bytes of a non-2xx answer that the response keeps.
    static constexpr size_t DiagnosticBodyLimit = 64 * 1024;

    QtNetworkAccessTask();
    ~QtNetworkAccessTask() override;

    // Any thread.
    uint64_t NextId() { return nextId_.fetch_add(1); }
    void Start(TransferOrder order);
    // Ends the transfer with that id, if it still runs.
    void Abort(uint64_t id);
    // Blocks until the transfer with that id has ended; every started id ends.
    TransferOutcome WaitFor(uint64_t id);
    int32_t CreatedManagerCount() const { return managers_.CreatedCount(); }
    int32_t RunningCount() const { return running_.load(); }
    // Aborts and deletes every reply, adapter and manager on the network
    // thread and returns when that is done. Nothing may be sent afterwards.
    void Shutdown();

public slots:
    // Runs the work posted from other threads.
    void RunPosted();

private:
    using Clock = std::chrono::steady_clock;

    // Why a transfer was ended early; the first reason holds.
    enum class EndReason { None, ListenerStopped, ListenerFailed, TimedOut, RangeIgnored };

    struct PendingRequest {
        TransferOrder order;
        QNetworkAccessManager* manager = nullptr;
        QPointer<QNetworkReply> reply;
        QtNetworkReplySignalAdapter* adapter = nullptr;
        std::optional<NetworkOrigin> origin;  // of the request's own URL
        std::string connectionKey;            // requests that share one connection pool
        uint64_t sequence = 0;                // the order in which Qt was given the requests
        Clock::time_point lastSign;
        bool hasConnection = false;  // among the first ConnectionsPerHost of its pool
        bool answerKnown = false;
        bool deliver = false;  // a 2xx answer: its body is for the caller
        bool abortAsked = false;
        bool challengeAnswered = false;
        EndReason endReason = EndReason::None;
        // Body bytes of a 2xx answer read so far, and the lengths its
        // Content-Length and (for a 206) its Content-Range announce, or -1.
        int64_t bodyReceived = 0;
        int64_t contentLength = -1;
        int64_t rangeLength = -1;
        // Those headers as the redirects before the answer left them.
        QByteArray lengthBeforeAnswer;
        QByteArray rangeBeforeAnswer;
        std::string body;
        std::string diagnostic;
        // Why the peer's certificate was refused, as Qt words it.
        std::string certificateErrors;
    };

    // Hands work to the network thread through our own queue, so that all
    // that the work carries is passed under our own lock.
    void Post(std::function<void()> work);
    void CleanUp();
    void Begin(TransferOrder order);
    HRESULT Issue(TransferOrder& order);
    QNetworkReply* Send(QNetworkAccessManager& manager, const QNetworkRequest& request, const TransferOrder& order,
                        QHttpMultiPart* multipart);
    void Register(TransferOrder order, QNetworkAccessManager* manager, QNetworkReply* reply, const QUrl& url);

    void OnSign(uint64_t id);
    void OnReadyRead(uint64_t id);
    void OnDownloadProgress(uint64_t id, qint64 received, qint64 total);
    void OnUploadProgress(uint64_t id, qint64 sent, qint64 total);
    void OnFinished(uint64_t id);
    void OnAuthentication(QNetworkReply* reply, QAuthenticator* authenticator,
                          const NetworkCredentialValues& credential);

    PendingRequest* Find(uint64_t id);
    void Touch(PendingRequest& pending);
    void LearnAnswer(PendingRequest& pending);
    void Drain(PendingRequest& pending);
    void TakeListenerResult(PendingRequest& pending, HRESULT result);
    void EndEarly(PendingRequest& pending, EndReason reason);
    void AbortReply(uint64_t id);
    TransferOutcome Conclude(const PendingRequest& pending, bool* renew) const;
    static bool HasWholeBody(const PendingRequest& pending);
    // What went wrong with a send that got no answer: the reason its response carries.
    static std::string FailureText(const PendingRequest& pending, QNetworkReply::NetworkError error);
    static bool ShouldSendAgain(const PendingRequest& done);
    void AssignConnections();
    void CheckInactivity();
    void Publish(uint64_t id, TransferOutcome outcome);

    // Calling threads and network thread.
    std::atomic<uint64_t> nextId_{1};
    std::mutex mutex_;
    std::condition_variable ended_;
    std::map<uint64_t, TransferOutcome> outcomes_;
    std::deque<std::function<void()>> posted_;
    bool shutdownAsked_ = false;
    bool cleanedUp_ = false;
    std::atomic<int32_t> running_{0};  // the size of pending_

    // Network thread only.
    QtNetworkManagerPool managers_;
    std::map<uint64_t, std::unique_ptr<PendingRequest>> pending_;
    uint64_t issued_ = 0;
    QTimer* inactivityCheck_;
    std::vector<char> buffer_;
};

}  // namespace quenna::net
