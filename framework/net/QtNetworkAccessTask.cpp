#include "framework/net/QtNetworkAccessTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "framework/net/QtNetworkErrors.h"
#include "framework/net/QtNetworkReplySignalAdapter.h"
#include "framework/net/QtUploadEventCallback.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"

namespace quenna::net {
namespace {

// The request id on every reply, for the authentication handler, which is
// given the reply only.
constexpr char RequestIdProperty[] = "RequestID";
// Bytes read from a reply at a time.
constexpr size_t ChunkSize = 256 * 1024;
// A download's reply stops reading from the network while this much is
// buffered, so that a slow listener holds the sender back instead of
// filling memory.
constexpr qint64 DownloadReadBufferLimit = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds InactivityCheckInterval{100};

bool IsHttpScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QNetworkRequest BuildRequest(const QUrl& url, const HttpRequestData& data) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : data.headers) {
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    // Redirects are followed, but never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    request.setSslConfiguration(tls);
    return request;
}

// The file name as a quoted-string of a Content-Disposition header; false
// for a name that cannot stand in a header line.
bool QuoteFileName(const QByteArray& name, QByteArray& quoted) {
    quoted.clear();
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return true;
}

QByteArray UploadContentType(const QFileInfo& file) {
    return file.suffix().compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0 ? "video/quicktime"
                                                                                  : "video/mp4";
}

// A form with one part "file" that streams the file from disk.
HRESULT BuildUploadForm(const std::string& path, std::unique_ptr<QHttpMultiPart>& form) {
    const QFileInfo info(QString::fromStdString(path));
    QByteArray fileName;
    if (!QuoteFileName(info.fileName().toUtf8(), fileName)) return E_INVALIDARG;
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    auto* file = new QFile(info.filePath(), multipart.get());
    if (path.empty() || !file->open(QIODevice::ReadOnly)) return QUENNA_E_FILE_OPERATION;
    QHttpPart part;
    part.setRawHeader("Content-Type", UploadContentType(info));
    part.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"" + fileName + "\"");
    part.setBodyDevice(file);
    multipart->append(part);
    form = std::move(multipart);
    return S_OK;
}

// The value of a header that the last answer of a redirect chain brought.
// Qt either replaces the values of the redirects or joins the answer's to
// them with ", "; the same value as before may be either, so it counts as
// none.
QByteArray OwnValue(const QByteArray& value, const QByteArray& before) {
    if (before.isEmpty()) return value;
    if (value == before) return {};
    const QByteArray joined = before + ", ";
    return value.startsWith(joined) ? value.mid(joined.size()) : value;
}

// A Content-Length value, or -1.
int64_t ContentLength(const QByteArray& value) {
    const std::string text = value.trimmed().toStdString();
    int64_t length = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    return error == std::errc() && end == text.data() + text.size() && length >= 0 ? length : -1;
}

// The bytes that "bytes first-last/size" names; both -1 when it names none.
struct ByteRange {
    int64_t first = -1;
    int64_t last = -1;

    int64_t Length() const { return first < 0 ? -1 : last - first + 1; }
};

ByteRange ParseContentRange(const QByteArray& contentRange) {
    const std::string text = contentRange.trimmed().toStdString();
    constexpr std::string_view unit = "bytes ";
    if (text.compare(0, unit.size(), unit) != 0) return {};
    const char* const end = text.data() + text.size();
    int64_t first = -1;
    int64_t last = -1;
    const auto [afterFirst, firstError] = std::from_chars(text.data() + unit.size(), end, first);
    if (firstError != std::errc() || afterFirst == end || *afterFirst != '-') return {};
    const auto [afterLast, lastError] = std::from_chars(afterFirst + 1, end, last);
    if (lastError != std::errc() || afterLast == end || *afterLast != '/' || first < 0 || last < first) return {};
    return {first, last};
}

}  // namespace

QtNetworkAccessTask::QtNetworkAccessTask()
    : managers_([this](QNetworkReply* reply, QAuthenticator* authenticator, const NetworkCredentialValues& credential) {
          OnAuthentication(reply, authenticator, credential);
      }),
      inactivityCheck_(new QTimer(this)),
      buffer_(ChunkSize) {
    inactivityCheck_->setInterval(InactivityCheckInterval);
    connect(inactivityCheck_, &QTimer::timeout, this, [this] { CheckInactivity(); });
}

QtNetworkAccessTask::~QtNetworkAccessTask() {
    // The owner joined the network thread, whose last act may have been a
    // look under the lock (RunPosted once cleaned up): taking it once orders
    // that before the members go, as far as a tool that cannot see Qt's join
    // can tell.
    std::lock_guard<std::mutex> lock(mutex_);
}

void QtNetworkAccessTask::Post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(work));
    }
    QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void QtNetworkAccessTask::RunPosted() {
    std::deque<std::function<void()>> work;
    bool shutdown = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Shutdown's own call may come after a call that cleaned up: the
        // owner may be freeing the task by then, so nothing more runs.
        if (cleanedUp_) return;
        work.swap(posted_);
        shutdown = shutdownAsked_;
    }
    for (auto& job : work) job();
    work.clear();
    // Last: once it has told the owner, the task may go at any moment.
    if (shutdown) CleanUp();
}

void QtNetworkAccessTask::Start(TransferOrder order) {
    auto shared = std::make_shared<TransferOrder>(std::move(order));
    Post([this, shared] { Begin(std::move(*shared)); });
}

void QtNetworkAccessTask::Abort(uint64_t id) {
    Post([this, id] {
        if (PendingRequest* pending = Find(id)) {
            pending->abortAsked = true;
            AbortReply(id);
        }
    });
}

TransferOutcome QtNetworkAccessTask::WaitFor(uint64_t id) {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [&] { return outcomes_.count(id) != 0; });
    const auto found = outcomes_.find(id);
    TransferOutcome outcome = std::move(found->second);
    outcomes_.erase(found);
    return outcome;
}

void QtNetworkAccessTask::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutdownAsked_ = true;
    }
    QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return cleanedUp_; });
}

void QtNetworkAccessTask::CleanUp() {
    inactivityCheck_->stop();
    std::vector<uint64_t> ids;
    for (auto& [id, pending] : pending_) {
        ids.push_back(id);
        // The adapter goes first, so that the abort reaches no listener.
        delete pending->adapter;
        pending->adapter = nullptr;
        if (pending->reply) {
            pending->reply->abort();
            delete pending->reply;
        }
    }
    pending_.clear();
    running_ = 0;
    managers_.DeleteAll();
    for (const uint64_t id : ids) {
        TransferOutcome canceled;
        canceled.result = QUENNA_E_NET_OPERATION_CANCELED;
        Publish(id, std::move(canceled));
    }
    // Nothing of ours runs on the network thread after this.
    QCoreApplication::removePostedEvents(this);
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(posted_);
    }
    dropped.clear();
    // Told under the lock: the owner cannot wake, and free the task with its
    // condition, before we are done with both.
    std::lock_guard<std::mutex> lock(mutex_);
    cleanedUp_ = true;
    ended_.notify_all();
}

void QtNetworkAccessTask::Begin(TransferOrder order) {
    const uint64_t id = order.id;
    const HRESULT result = RunGuarded([&] { return Issue(order); });
    if (SUCCEEDED(result)) return;
    order = TransferOrder{};  // the listeners go before the caller wakes
    TransferOutcome refused;
    refused.result = result;
    Publish(id, std::move(refused));
}

HRESULT QtNetworkAccessTask::Issue(TransferOrder& order) {
    const QUrl url(QString::fromStdString(order.request.url), QUrl::TolerantMode);
    if (!url.isValid()) return E_INVALIDARG;
    if (!IsHttpScheme(url)) return QUENNA_E_NET_PROTOCOL_UNKNOWN;
    const QNetworkRequest request = BuildRequest(url, order.request);

    std::unique_ptr<QHttpMultiPart> form;
    if (order.kind == TransferKind::Upload) {
        // Tells the listener that its upload begins; whether it can name the
        // size does not matter, since the body comes from the file.
        QtUploadEventCallback announcement(order.uploadListener.Get());
        announcement.open(QIODevice::ReadOnly);
        announcement.close();
        const HRESULT built = BuildUploadForm(order.request.files.front(), form);
        if (FAILED(built)) return built;
    }

    // A second attempt goes alone: on a shared manager, it could again wait
    // behind a connection that breaks.
    QNetworkAccessManager* manager = order.sentAgain ? managers_.AcquireSeparate(order.credential, order.proxy)
                                                     : managers_.Acquire(order.credential, order.proxy);
    QNetworkReply* reply = Send(*manager, request, order, form.get());
    if (reply == nullptr) {
        managers_.Release(manager);
        return E_INVALIDARG;
    }
    if (form) form.release()->setParent(reply);
    Register(std::move(order), manager, reply, url);
    return S_OK;
}

QNetworkReply* QtNetworkAccessTask::Send(QNetworkAccessManager& manager, const QNetworkRequest& request,
                                         const TransferOrder& order, QHttpMultiPart* multipart) {
    switch (order.request.method) {
        case HttpMethodGet:
            return manager.get(request);
        case HttpMethodPost:
            if (multipart != nullptr) return manager.post(request, multipart);
            return manager.post(request, QByteArray::fromStdString(order.request.body));
        case HttpMethodPut:
            return manager.put(request, QByteArray::fromStdString(order.request.body));
        case HttpMethodDelete:
            return manager.deleteResource(request);
        default:
            return nullptr;
    }
}

void QtNetworkAccessTask::Register(TransferOrder order, QNetworkAccessManager* manager, QNetworkReply* reply,
                                   const QUrl& url) {
    const uint64_t id = order.id;
    auto pending = std::make_unique<PendingRequest>();
    pending->manager = manager;
    pending->reply = reply;
    pending->origin = OriginOf(url);
    if (pending->origin) {
        pending->connectionKey = FormatText("%p %s://%s:%d", static_cast<void*>(manager),
                                            pending->origin->scheme.c_str(), pending->origin->host.c_str(),
                                            pending->origin->port);
    } else {
        pending->connectionKey = FormatText("%p", static_cast<void*>(manager));
    }
    pending->lastSign = Clock::now();
    pending->sequence = ++issued_;
    if (order.kind == TransferKind::Download) reply->setReadBufferSize(DownloadReadBufferLimit);
    pending->order = std::move(order);
    reply->setProperty(RequestIdProperty, QVariant::fromValue<qulonglong>(id));

    QtNetworkReplySignalAdapter::Callbacks callbacks;
    callbacks.finished = [this, id] { OnFinished(id); };
    callbacks.metaDataChanged = [this, id] { OnSign(id); };
    callbacks.readyRead = [this, id] { OnReadyRead(id); };
    callbacks.downloadProgress = [this, id](qint64 received, qint64 total) { OnDownloadProgress(id, received, total); };
    callbacks.uploadProgress = [this, id](qint64 sent, qint64 total) { OnUploadProgress(id, sent, total); };
    callbacks.sslErrors = [this, id](const QList<QSslError>& errors) {
        PendingRequest* refused = Find(id);
        if (refused == nullptr) return;
        QStringList texts;
        for (const QSslError& error : errors) texts << error.errorString();
        refused->certificateErrors = texts.join(QStringLiteral("; ")).toStdString();
    };
    pending->adapter = new QtNetworkReplySignalAdapter(reply, std::move(callbacks));

    pending_.emplace(id, std::move(pending));
    running_ = static_cast<int32_t>(pending_.size());
    AssignConnections();
    if (!inactivityCheck_->isActive()) inactivityCheck_->start();
}

void QtNetworkAccessTask::OnSign(uint64_t id) {
    if (PendingRequest* pending = Find(id)) {
        Touch(*pending);
        LearnAnswer(*pending);
    }
}

void QtNetworkAccessTask::OnReadyRead(uint64_t id) {
    if (PendingRequest* pending = Find(id)) {
        Touch(*pending);
        LearnAnswer(*pending);
        Drain(*pending);
    }
}

void QtNetworkAccessTask::OnDownloadProgress(uint64_t id, qint64 received, qint64 total) {
    PendingRequest* pending = Find(id);
    if (pending == nullptr) return;
    Touch(*pending);
    LearnAnswer(*pending);
    if (pending->order.kind != TransferKind::Download || pending->endReason != EndReason::None || !pending->deliver) {
        return;
    }
    // The size the answer itself announces: Qt's can belong to an earlier
    // answer of a redirect chain, and a range's Content-Length can be short.
    total = pending->rangeLength >= 0 ? pending->rangeLength : pending->contentLength;
    TakeListenerResult(*pending, pending->order.downloadListener->OnProgress(received, total));
}

void QtNetworkAccessTask::OnUploadProgress(uint64_t id, qint64 sent, qint64 total) {
    PendingRequest* pending = Find(id);
    if (pending == nullptr) return;
    Touch(*pending);
    if (pending->order.kind != TransferKind::Upload || pending->endReason != EndReason::None || total <= 0) return;
    TakeListenerResult(*pending, pending->order.uploadListener->OnProgress(sent, total));
}

void QtNetworkAccessTask::OnFinished(uint64_t id) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    // Data that came with the end.
    LearnAnswer(*found->second);
    Drain(*found->second);

    std::unique_ptr<PendingRequest> done = std::move(found->second);
    pending_.erase(found);
    running_ = static_cast<int32_t>(pending_.size());
    bool renew = false;
    TransferOutcome outcome = Conclude(*done, &renew);
    // Nothing more of this reply reaches the request, nor its next attempt.
    done->adapter->Silence();
    done->adapter->deleteLater();  // we are inside one of its callbacks
    if (renew) managers_.RenewAfterFailureOf(done->manager);
    managers_.Release(done->manager);
    const bool again = ShouldSendAgain(*done);
    TransferOrder order = again ? std::move(done->order) : TransferOrder{};
    done.reset();  // the listeners go before the caller wakes
    if (again) {
        order.sentAgain = true;
        Begin(std::move(order));
    }
    AssignConnections();
    if (pending_.empty()) inactivityCheck_->stop();
    if (!again) Publish(id, std::move(outcome));
}

bool QtNetworkAccessTask::ShouldSendAgain(const PendingRequest& done) {
    // When one connection to a server breaks, Qt fails every request still
    // waiting for a connection to that server with the same error. A GET that
    // had no answer yet is safe to send once more.
    return done.order.request.method == HttpMethodGet && !done.order.sentAgain &&
           done.endReason == EndReason::None && done.reply &&
           done.reply->error() == QNetworkReply::RemoteHostClosedError &&
           !done.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

void QtNetworkAccessTask::OnAuthentication(QNetworkReply* reply, QAuthenticator* authenticator,
                                           const NetworkCredentialValues& credential) {
    bool known = false;
    const qulonglong id = reply->property(RequestIdProperty).toULongLong(&known);
    PendingRequest* pending = known ? Find(id) : nullptr;
    // Answered once: a second challenge means the credential was refused.
    if (pending == nullptr || pending->challengeAnswered || credential.userName.empty()) return;
    // Only for a server its owner allows, and only for the server of the
    // request, not for any server a redirect leads to.
    const std::optional<NetworkOrigin> origin = OriginOf(reply->url());
    if (!origin || !credential.Allows(*origin) || origin != pending->origin) return;
    pending->challengeAnswered = true;
    authenticator->setUser(QString::fromStdString(credential.userName));
    authenticator->setPassword(QString::fromStdString(credential.password));
}

QtNetworkAccessTask::PendingRequest* QtNetworkAccessTask::Find(uint64_t id) {
    const auto found = pending_.find(id);
    return found != pending_.end() ? found->second.get() : nullptr;
}

void QtNetworkAccessTask::Touch(PendingRequest& pending) {
    pending.lastSign = Clock::now();
    pending.hasConnection = true;
}

void QtNetworkAccessTask::LearnAnswer(PendingRequest& pending) {
    if (pending.answerKnown || !pending.reply) return;
    const QVariant status = pending.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    const int code = status.toInt();
    // A redirect on its way; what follows it is the answer.
    if (code / 100 == 3) {
        pending.lengthBeforeAnswer = pending.reply->rawHeader("Content-Length");
        pending.rangeBeforeAnswer = pending.reply->rawHeader("Content-Range");
        return;
    }
    pending.answerKnown = true;
    pending.deliver = code / 100 == 2;
    const int64_t askedFrom = pending.order.request.RangeStart();
    ByteRange range;
    if (pending.deliver) {
        // Not Qt's parsed Content-Length: after a redirect it can be the
        // length of the redirect's own body.
        pending.contentLength =
            ContentLength(OwnValue(pending.reply->rawHeader("Content-Length"), pending.lengthBeforeAnswer));
        if (code == 206) {
            range = ParseContentRange(OwnValue(pending.reply->rawHeader("Content-Range"), pending.rangeBeforeAnswer));
            pending.rangeLength = range.Length();
        }
    }
    // The whole entity, or bytes from another first byte than asked for:
    // appending them would corrupt the caller's file.
    if ((code == 200 && askedFrom > 0) || (code == 206 && askedFrom >= 0 && range.first != askedFrom)) {
        pending.deliver = false;
        EndEarly(pending, EndReason::RangeIgnored);
    }
}

void QtNetworkAccessTask::Drain(PendingRequest& pending) {
    if (!pending.reply || !pending.reply->isOpen()) return;  // an aborted reply is closed
    QNetworkReply& reply = *pending.reply;
    for (;;) {
        const qint64 read = reply.read(buffer_.data(), static_cast<qint64>(buffer_.size()));
        if (read <= 0) return;
        if (pending.endReason != EndReason::None) continue;  // nothing more reaches the caller
        if (!pending.deliver) {
            const size_t room = DiagnosticBodyLimit - std::min(DiagnosticBodyLimit, pending.diagnostic.size());
            pending.diagnostic.append(buffer_.data(), std::min(room, static_cast<size_t>(read)));
            continue;
        }
        pending.bodyReceived += read;
        switch (pending.order.kind) {
            case TransferKind::Request:
                pending.body.append(buffer_.data(), static_cast<size_t>(read));
                break;
            case TransferKind::Download:
                TakeListenerResult(pending, pending.order.downloadListener->OnDataReceived(
                                                reinterpret_cast<const uint8_t*>(buffer_.data()),
                                                static_cast<int32_t>(read), pending.order.id));
                break;
            case TransferKind::Upload:
                break;  // the body of an upload's answer is not kept
        }
    }
}

void QtNetworkAccessTask::TakeListenerResult(PendingRequest& pending, HRESULT result) {
    if (result == S_OK) return;
    EndEarly(pending, result == 1 ? EndReason::ListenerStopped : EndReason::ListenerFailed);
}

void QtNetworkAccessTask::EndEarly(PendingRequest& pending, EndReason reason) {
    if (pending.endReason != EndReason::None) return;
    pending.endReason = reason;
    // Not from inside the reply's own signal: the abort ends the reply at once.
    const uint64_t id = pending.order.id;
    Post([this, id] { AbortReply(id); });
}

void QtNetworkAccessTask::AbortReply(uint64_t id) {
    PendingRequest* pending = Find(id);
    // abort() finishes the reply, and the completion removes the entry.
    if (pending != nullptr && pending->reply) pending->reply->abort();
}

TransferOutcome QtNetworkAccessTask::Conclude(const PendingRequest& pending, bool* renew) const {
    TransferOutcome outcome;
    QNetworkReply::NetworkError error = QNetworkReply::OperationCanceledError;
    if (pending.reply) {
        outcome.statusCode = pending.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        outcome.reasonPhrase =
            pending.reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().toStdString();
        for (const QNetworkReply::RawHeaderPair& field : pending.reply->rawHeaderPairs()) {
            outcome.headers.emplace_back(field.first.toStdString(), field.second.toStdString());
        }
        error = pending.reply->error();
    }
    const HRESULT replyResult = ResultFromNetworkError(error, outcome.statusCode);
    *renew = false;
    switch (pending.endReason) {
        case EndReason::None:
            outcome.result = replyResult;
            *renew = IsTransportFailure(error) && !pending.abortAsked;
            // Qt may take a connection closed early for the end of a body.
            if (SUCCEEDED(replyResult) && !HasWholeBody(pending)) {
                outcome.result = QUENNA_E_NET_REMOTE_HOST_CLOSED;
                *renew = true;
            }
            break;
        case EndReason::ListenerStopped:
            outcome.result = 1;
            break;
        case EndReason::ListenerFailed:
            // Also when the reply had ended well before the abort took hold.
            outcome.result = FAILED(replyResult) ? replyResult : QUENNA_E_NET_OPERATION_CANCELED;
            break;
        case EndReason::TimedOut:
            outcome.result = QUENNA_E_NET_REQUEST_TIMEOUT;
            *renew = true;
            break;
        case EndReason::RangeIgnored:
            outcome.result = QUENNA_E_NET_RANGE_IGNORED;
            break;
    }
    // Without an answer there is no reason phrase: the failure's own words
    // tell a refused connection, a time-out and an untrusted certificate apart.
    if (outcome.statusCode == 0 && FAILED(outcome.result)) outcome.reasonPhrase = FailureText(pending, error);
    if (outcome.statusCode != 0 && outcome.statusCode / 100 != 2) {
        outcome.body = pending.diagnostic;
    } else if (pending.order.kind == TransferKind::Request && pending.deliver && outcome.result == S_OK) {
        outcome.body = pending.body;
    }
    return outcome;
}

std::string QtNetworkAccessTask::FailureText(const PendingRequest& pending, QNetworkReply::NetworkError error) {
    if (pending.endReason == EndReason::TimedOut) {
        return FormatText("No answer for %lld ms", static_cast<long long>(pending.order.inactivityLimit.count()));
    }
    if (!pending.reply) return {};
    if (error == QNetworkReply::SslHandshakeFailedError) {
        const std::string host = pending.origin ? pending.origin->host : pending.reply->url().host().toStdString();
        const std::string why =
            pending.certificateErrors.empty() ? pending.reply->errorString().toStdString() : pending.certificateErrors;
        return FormatText("The certificate of %s is not trusted: %s", host.c_str(), why.c_str());
    }
    return pending.reply->errorString().toStdString();
}

bool QtNetworkAccessTask::HasWholeBody(const PendingRequest& pending) {
    // 204 has no body, whatever its headers say.
    if (!pending.deliver || !pending.reply ||
        pending.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204) {
        return true;
    }
    return (pending.contentLength < 0 || pending.bodyReceived == pending.contentLength) &&
           (pending.rangeLength < 0 || pending.bodyReceived == pending.rangeLength);
}

void QtNetworkAccessTask::AssignConnections() {
    // Requests wait in start order for a connection of their pool; their
    // time counts from when they can have one, so that waiting in line is
    // never taken for silence.
    std::vector<PendingRequest*> inOrder;
    for (auto& entry : pending_) inOrder.push_back(entry.second.get());
    std::sort(inOrder.begin(), inOrder.end(),
              [](const PendingRequest* a, const PendingRequest* b) { return a->sequence < b->sequence; });
    std::map<std::string, size_t> inUse;
    const auto now = Clock::now();
    for (PendingRequest* pending : inOrder) {
        if (inUse[pending->connectionKey]++ >= ConnectionsPerHost || pending->hasConnection) continue;
        pending->hasConnection = true;
        pending->lastSign = now;
    }
}

void QtNetworkAccessTask::CheckInactivity() {
    const auto now = Clock::now();
    for (auto& [id, pending] : pending_) {
        if (pending->endReason != EndReason::None || !pending->hasConnection) continue;
        if (now - pending->lastSign > pending->order.inactivityLimit) EndEarly(*pending, EndReason::TimedOut);
    }
}

void QtNetworkAccessTask::Publish(uint64_t id, TransferOutcome outcome) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outcomes_[id] = std::move(outcome);
    }
    ended_.notify_all();
}

}  // namespace quenna::net
