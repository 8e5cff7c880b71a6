#include "sdk/transfer/FileDownloader.h"

#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "framework/net/IHttpRequestRoute.h"
#include "framework/net/IRetryBook.h"
#include "framework/net/UrlForLog.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/QuennaException.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextBuffer.h"
#include "framework/object/TextFormat.h"
#include "sdk/element/AtomWriter.h"
#include "sdk/webservice/ServiceConnection.h"

namespace Corvane::SDK {

using quenna::ComPtr;
using quenna::FormatText;
using quenna::net::IHttpDownloadEventListener;
using quenna::net::NetworkException;
using Clock = std::chrono::steady_clock;

// What a download thread was started with; its own copy.
struct FileDownloader::Job {
    enum class Kind { Resumable, Range, Post };

    Job(Kind kind, const char* source, const char* url, bool absoluteUrl, const char* localPath)
        : kind(kind), source(source), url(url), absoluteUrl(absoluteUrl), localPath(localPath) {}

    Kind kind;
    const char* source;  // the error object's source
    std::string url;
    bool absoluteUrl;
    std::string localPath;
    bool ignoreTraffic = false;
    int64_t startOffset = 0;  // as given, for the log
    int64_t position = 0;     // where the file goes on
    int32_t timeoutMs = 0;
    FileRetryRule retryRule;
    std::string route;  // of its requests
    std::string range;
    std::optional<std::string> password;
};

namespace {

// Between a failed attempt and the next one, at first.
constexpr std::chrono::seconds FirstRetryDelay{1};
// The limit of silence after an attempt ran into its own.
constexpr int32_t ShortTimeoutMs = 1000;
// How often a suspended download looks at the limits again.
constexpr std::chrono::milliseconds SuspendedPoll{10};
// The limit of silence of a range or POST download.
constexpr int32_t DirectTimeoutMs = 1000;

// What the HTTP client holds during an attempt. The client keeps its
// listener until the transfer has ended; were that the downloader itself, its
// last reference could go on the client's network thread, whose destructor
// would then wait for a download thread that waits for that very thread.
class AttemptListener final : public quenna::Implements<IHttpDownloadEventListener> {
public:
    explicit AttemptListener(IHttpDownloadEventListener& downloader) : downloader_(downloader) {}

    HRESULT OnDataReceived(const uint8_t* data, int32_t length, uint64_t requestId) override {
        return downloader_.OnDataReceived(data, length, requestId);
    }
    HRESULT OnProgress(int64_t received, int64_t total) override { return downloader_.OnProgress(received, total); }

private:
    // Outlives every attempt: the downloader joins its threads before it goes.
    IHttpDownloadEventListener& downloader_;
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Unbuffered: every chunk is on its way to the disk when fwrite returns, so
// the bytes counted as written are the bytes in the file, and a full disk
// shows at the chunk that meets it.
File OpenFile(const std::string& path, const char* mode) {
    File file(std::fopen(path.c_str(), mode));
    if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

// Opens the target of a resumable download so that it holds exactly its
// first `position` bytes: a longer file is cut there; a shorter one cannot
// be continued and starts again (position becomes 0). Null on failure.
File OpenResumeTarget(const std::string& path, int64_t& position) {
    File file = OpenFile(path, position > 0 ? "ab" : "wb");
    if (!file || position == 0) return file;
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0) return nullptr;
    if (!S_ISREG(status.st_mode) || status.st_size == position) return file;
    const int64_t kept = status.st_size > position ? position : 0;
    if (ftruncate(fileno(file.get()), kept) != 0) return nullptr;
    position = kept;
    return file;
}

bool StartAgain(FILE* file) {
    return std::fflush(file) == 0 && ftruncate(fileno(file), 0) == 0 && std::fseek(file, 0, SEEK_SET) == 0;
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

float Percent(int64_t part, int64_t whole) {
    return static_cast<float>(std::min(100.0, static_cast<double>(part) * 100.0 / static_cast<double>(whole)));
}

int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// N of the "bytes */N" that a 416 answer names, if it names one.
std::optional<int64_t> UnsatisfiedRangeSize(quenna::net::IHttpResponse* response) {
    ComPtr<quenna::net::IHttpResponseHeaders> headers;
    if (FAILED(quenna::QueryInterfaceAs(response, headers.Put()))) return std::nullopt;
    std::string value;
    const HRESULT read = quenna::ReadText(
        [&](char* b, int32_t n, int32_t* o) { return headers->GetHeader("Content-Range", b, n, o); }, value);
    constexpr std::string_view prefix = "bytes */";
    if (read != S_OK || value.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    int64_t size = -1;
    const char* first = value.data() + prefix.size();
    const char* end = value.data() + value.size();
    const auto [last, error] = std::from_chars(first, end, size);
    if (error != std::errc() || last != end || size < 0) return std::nullopt;
    return size;
}

std::string PasswordDocument(const std::string& password) {
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    document.InsertEndChild(document.NewElement("password"))->ToElement()->SetText(password.c_str());
    return PrintCompact(document);
}

// The argument checks of every start.
HRESULT CheckTarget(const char* url, const char* localPath) {
    if (url == nullptr || localPath == nullptr) return E_POINTER;
    if (*url == '\0' || *localPath == '\0') return E_INVALIDARG;
    return S_OK;
}

// What the retry rule names a file: its URL as asked for.
std::string ResourceOf(const std::string& url) { return quenna::net::ResourceUrl(url); }

quenna::net::RetryPace PaceOf(const FileRetryRule& rule) {
    return {FirstRetryDelay, std::max<std::chrono::milliseconds>(std::chrono::milliseconds(rule.longestDelayMs),
                                                                  FirstRetryDelay)};
}

bool IsFinal(int32_t state) {
    return state == FileDownloadCompleted || state == FileDownloadStopped || state == FileDownloadFailed;
}

}  // namespace

FileDownloader::FileDownloader(ComPtr<WebService> webService) : webService_(std::move(webService)) {}

FileDownloader::~FileDownloader() {
    quenna::RunGuarded([this] { return Stop(); });
}

int32_t FileDownloader::GetState() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return state_;
}

FileDownloadProgress FileDownloader::GetProgress() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    FileDownloadProgress shown = progress_;
    const bool underWay = state_ == FileDownloadRunning || state_ == FileDownloadSuspended;
    if (underWay && arrivals_.Quiet(Clock::now())) {
        shown.bytesPerSecond = 0;
        shown.remainingSeconds = -1;
    }
    return shown;
}

HRESULT FileDownloader::GetErrorInfo(quenna::IErrorInfo** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (state_ == FileDownloadNone || state_ == FileDownloadRunning) return quenna::QUENNA_E_WRONG_STATE;
    if (state_ != FileDownloadFailed || !error_) return S_FALSE;
    return error_.CopyTo(out);
}

HRESULT FileDownloader::GetFailureCode() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return state_ == FileDownloadFailed && error_ ? failureCode_ : S_OK;
}

int32_t FileDownloader::WaitForEnd(int32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(stateMutex_);
    ended_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [this] { return !IsUnderWay(state_); });
    return state_;
}

HRESULT FileDownloader::StartDownload(const char* url, bool absoluteUrl, const char* localPath, bool ignoreTraffic,
                                      int64_t startOffset, int32_t timeoutMs) {
    if (const HRESULT refused = CheckTarget(url, localPath); refused != S_OK) return refused;
    return quenna::RunGuarded([&] {
        Job job(Job::Kind::Resumable, "FileDownloader::StartDownload", url, absoluteUrl, localPath);
        job.ignoreTraffic = ignoreTraffic;
        job.startOffset = startOffset;
        job.position = std::max<int64_t>(0, startOffset);
        job.timeoutMs = timeoutMs;
        return Start(std::move(job));
    });
}

HRESULT FileDownloader::StartRangeDownload(const char* url, bool absoluteUrl, const char* localPath, const char* range,
                                           bool ignoreTraffic) {
    if (const HRESULT refused = CheckTarget(url, localPath); refused != S_OK) return refused;
    return quenna::RunGuarded([&] {
        Job job(Job::Kind::Range, "FileDownloader::StartRangeDownload", url, absoluteUrl, localPath);
        job.ignoreTraffic = ignoreTraffic;
        if (range != nullptr) job.range = range;
        return Start(std::move(job));
    });
}

HRESULT FileDownloader::StartDownloadByPost(const char* url, bool absoluteUrl, const char* localPath,
                                            const char* password) {
    if (const HRESULT refused = CheckTarget(url, localPath); refused != S_OK) return refused;
    return quenna::RunGuarded([&] {
        Job job(Job::Kind::Post, "FileDownloader::StartDownloadByPost", url, absoluteUrl, localPath);
        job.ignoreTraffic = true;
        if (password != nullptr) job.password = password;
        return Start(std::move(job));
    });
}

bool FileDownloader::InProgress() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return IsUnderWay(state_);
}

HRESULT FileDownloader::Start(Job job) {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (InProgress()) return S_FALSE;
    // The threads of a download that has ended.
    JoinThreads();
    job.retryRule = retryRule_;
    job.route = route_.empty() ? quenna::net::DefaultRoute(quenna::net::SendKind::Transfer) : route_;
    const bool queued = job.kind == Job::Kind::Resumable;
    bool suspended = false;
    if (queued) {
        localPath_ = job.localPath;
        queue_.Reset();
        limits_.ClearTrips();
        suspended = limits_.CheckUpper(0, job.localPath);
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (job.kind != Job::Kind::Post) {
            progress_ = FileDownloadProgress{};
            progress_.writtenBytes = job.position;
        }
        error_.Reset();
        failureCode_ = S_OK;
        errorSource_ = job.source;
        state_ = suspended ? FileDownloadSuspended : FileDownloadRunning;
        queued_ = queued;
        stopRequested_ = false;
        ending_ = false;
        fileState_ = FileState::Opening;
        position_ = job.position;
        initialOffset_ = job.position;
        arrivals_ = ByteArrivals(Clock::now());
        if (queued) resource_ = ResourceOf(job.url);
    }
    const auto shared = std::make_shared<const Job>(std::move(job));
    try {
        if (queued) {
            downloadThread_ = std::thread([this, shared] { RunResumable(*shared); });
            writeThread_ =
                std::thread([this, shared, beforeWrite = beforeWrite_] { RunWriteFile(*shared, beforeWrite); });
        } else {
            downloadThread_ = std::thread([this, shared] { RunDirect(*shared); });
        }
    } catch (...) {
        // A thread that did start ends at once.
        RequestEnd(true);
        queue_.Abandon();
        JoinThreads();
        throw;
    }
    return S_OK;
}

HRESULT FileDownloader::Stop() {
    std::string localPath;
    {
        std::lock_guard<std::mutex> control(controlMutex_);
        localPath = localPath_;
    }
    logger_.At(__FILE__, __LINE__).Info("Stop download : FileName=%s", localPath.c_str());
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!downloadThread_.joinable()) return S_FALSE;
    RequestEnd(true);
    queue_.Abandon();
    JoinThreads();
    return S_OK;
}

void FileDownloader::JoinThreads() {
    if (downloadThread_.joinable()) downloadThread_.join();
    if (writeThread_.joinable()) writeThread_.join();
}

HRESULT FileDownloader::SetQueueLimit(int32_t upperMB, int32_t lowerMB) {
    limits_.SetAvailableMemoryLimit(upperMB, lowerMB);
    return S_OK;
}

HRESULT FileDownloader::SetAppMemoryLimit(int32_t upperMB, int32_t lowerMB) {
    limits_.SetPrivateMemoryLimit(upperMB, lowerMB);
    return S_OK;
}

HRESULT FileDownloader::SetLogManager(quenna::logging::ILogManager* manager) {
    ComPtr<quenna::logging::ILogManager> held(manager);
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        std::swap(logManager_, held);
    }
    if (manager != nullptr) {
        logger_.Bind(manager, "FileDownloader");
    } else {
        logger_.SetLogger(nullptr);
    }
    return S_OK;
}

void FileDownloader::SetBeforeWrite(std::function<void(size_t)> beforeWrite) {
    std::lock_guard<std::mutex> control(controlMutex_);
    beforeWrite_ = std::move(beforeWrite);
}

HRESULT FileDownloader::SetRetryRule(const FileRetryRule& rule) {
    std::lock_guard<std::mutex> control(controlMutex_);
    retryRule_ = rule;
    route_ = rule.route != nullptr ? rule.route : "";
    retryRule_.route = nullptr;
    return S_OK;
}

int64_t FileDownloader::GetDueInMs() {
    std::string resource;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        resource = resource_;
    }
    return resource.empty() ? 0 : webService_->GetDueInMs(resource.c_str());
}

// The download thread of a resumable download.
void FileDownloader::RunResumable(const Job& job) {
    const std::string url = quenna::net::UrlForLog(job.url);
    const char* const path = job.localPath.c_str();
    logger_.At(__FILE__, __LINE__)
        .Info("Start download thread : StartPos=%lld, URL=%s, FileName=%s", static_cast<long long>(job.startOffset),
              url.c_str(), path);
    bool transferred = false;
    std::string failure;
    const HRESULT failed = quenna::RunGuarded(
        [&] {
            if (!WaitForFile()) return S_OK;
            int32_t timeoutMs = job.timeoutMs;
            // Every failed attempt goes by the retry rule that the web service
            // keeps for everyone who asks for this file: a new byte ends its
            // streak; one that fails while other files come is given up after
            // a bound; when no file comes at all it is waited out (or ended
            // for its caller to ask again later, when it asked for that).
            quenna::net::ResourceRetry retry(quenna::ComPtr<quenna::net::IRetryBook>(webService_.Get()),
                                             ResourceOf(job.url), job.route, PaceOf(job.retryRule));
            // The furthest the file has come, and the failures in a row since.
            int64_t reached = CurrentPosition();
            int32_t failures = 0;
            const auto goesOn = [&](int64_t position) {
                if (const int32_t ended = retry.ServedEndingToldStreak(); ended > 0) {
                    logger_.At(__FILE__, __LINE__)
                        .Info("Download goes on after %d failed attempts. : Range=%lld, FileName=%s",
                              static_cast<int>(ended), static_cast<long long>(position), path);
                }
                failures = 0;
            };
            while (!Ending()) {
                if (!WaitWhileSuspended(job.localPath)) break;
                const int64_t position = CurrentPosition();
                if (failures == 0) {
                    logger_.At(__FILE__, __LINE__)
                        .Info("Start download : Range=%lld, FileName=%s", static_cast<long long>(position), path);
                }
                const AttemptEnd end = SendAttempt(job, position, timeoutMs);
                if (Ending() || end.result == 1) break;
                if (const int64_t now = CurrentPosition(); now > reached) {
                    reached = now;
                    goesOn(position);
                }
                // Held back by a limit: the next round waits for it.
                if (end.suspended) continue;

                if (end.result == quenna::QUENNA_E_NET_RANGE_IGNORED) {
                    // Not the bytes the file goes on with: it starts again.
                    logger_.At(__FILE__, __LINE__)
                        .Warning("Range not served, download starts again. : Range=%lld, Status=%d, FileName=%s",
                                 static_cast<long long>(position), end.status, path);
                    ChunkQueue::Item restart;
                    restart.restart = true;
                    queue_.Push(std::move(restart));
                    std::lock_guard<std::mutex> lock(stateMutex_);
                    position_ = 0;
                    progress_.receivedBytes = 0;
                    progress_.totalBytes = 0;
                    progress_.percent = 0;
                    continue;
                }
                const bool success = end.status / 100 == 2;
                if (success && SUCCEEDED(end.result) && (end.announced < 0 || end.bytes == end.announced)) {
                    goesOn(position);
                    transferred = true;
                    break;
                }
                if (end.status == 416 && end.completeSize == position) {
                    // Asked for the bytes after the last one: the file is whole.
                    logger_.At(__FILE__, __LINE__)
                        .Info("Download already complete. : Size=%lld, FileName=%s", static_cast<long long>(position),
                              path);
                    goesOn(position);
                    std::lock_guard<std::mutex> lock(stateMutex_);
                    progress_.totalBytes = position;
                    progress_.receivedBytes = position;
                    transferred = true;
                    break;
                }
                // A failed attempt: an answer outside 200-299, a transfer that
                // broke off (a body shorter than announced, too), or no answer.
                const quenna::net::RetryStep step = retry.Failed(success ? 0 : end.status);
                failures = step.failures;
                const bool answeredBadly = end.status != 0 && !success;
                const HRESULT result = answeredBadly || FAILED(end.result) ? end.result
                                                                           : quenna::QUENNA_E_NET_REMOTE_HOST_CLOSED;
                if (step.tells) {
                    const char* const told = step.refused ? "" : " (asked again; logged again when it goes on)";
                    if (answeredBadly) {
                        logger_.At(__FILE__, __LINE__)
                            .Warning("Failed to HTTP Response.(0x%08X) : Response Status Code=%d, Reason Phrase=%s%s",
                                     static_cast<uint32_t>(result), end.status, end.reason.c_str(), told);
                    } else {
                        logger_.At(__FILE__, __LINE__)
                            .Warning("Failed to send HTTP Request.(0x%08X) : Response Status Code=%d, Reason Phrase=%s%s",
                                     static_cast<uint32_t>(result), end.status, end.reason.c_str(), told);
                    }
                }
                if (step.refused) {
                    throw NetworkException(FormatText("HTTP Response : %d %s", end.status, end.reason.c_str()),
                                           CORVANE_E_DOWNLOAD_REFUSED);
                }
                const auto outcome = [&] {
                    if (answeredBadly) return FormatText("The file was answered %d %s", end.status, end.reason.c_str());
                    if (end.status != 0) return std::string("The transfer broke off");
                    return FormatText("The file was not answered (0x%08X)", static_cast<uint32_t>(result));
                };
                if (step.next == quenna::net::RetryStep::Next::GiveUp) {
                    throw NetworkException(
                        FormatText("%s %d times in a row, %d of them while other files came. : Position=%lld",
                                   outcome().c_str(), static_cast<int>(step.failures), static_cast<int>(step.counted),
                                   static_cast<long long>(reached)),
                        CORVANE_E_DOWNLOAD_NO_PROGRESS);
                }
                if (job.retryRule.deferWhenRouteFails && (step.routeFails || step.accountRefused)) {
                    throw NetworkException(
                        FormatText("%s %d times in a row, %s; asked again in %lld ms. : Position=%lld",
                                   outcome().c_str(), static_cast<int>(step.failures),
                                   step.accountRefused ? "the account is refused" : "while no other file came",
                                   static_cast<long long>(retry.DueIn().count()), static_cast<long long>(reached)),
                        CORVANE_E_DOWNLOAD_DEFERRED);
                }
                if (result == quenna::QUENNA_E_NET_REQUEST_TIMEOUT) {
                    // The next attempt waits less for a sign of life; it comes at the rule's pace all the same.
                    timeoutMs = ShortTimeoutMs;
                } else if (result != quenna::QUENNA_E_NET_RENEW_REQUIRED) {
                    timeoutMs = job.timeoutMs;
                }
                if (!WaitUnlessEnding(step.delay)) break;
            }
            return S_OK;
        },
        &failure);
    if (failed == CORVANE_E_DOWNLOAD_DEFERRED) {
        logger_.At(__FILE__, __LINE__)
            .Info("[0x%08X] Download deferred.(%s)", static_cast<uint32_t>(failed), failure.c_str());
        Fail(failed, failure);
    } else if (FAILED(failed)) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to download.(%s)", static_cast<uint32_t>(failed), failure.c_str());
        Fail(failed, failure);
    }
    EndState(transferred ? FileDownloadTransferred : FileDownloadStopped);
    if (transferred) {
        queue_.Finish();
    } else {
        queue_.Abandon();
    }
    logger_.At(__FILE__, __LINE__)
        .Info("End download thread : StartPos=%lld, URL=%s, FileName=%s", static_cast<long long>(job.startOffset),
              url.c_str(), path);
}

// The write-file thread of a resumable download.
void FileDownloader::RunWriteFile(const Job& job, std::function<void(size_t)> beforeWrite) {
    const char* const path = job.localPath.c_str();
    logger_.At(__FILE__, __LINE__).Info("Start write file thread : FileName=%s", path);
    Clock::time_point writeStart = Clock::now();
    std::string failure;
    const HRESULT failed = quenna::RunGuarded(
        [&] {
            int64_t position = job.position;
            File file = OpenResumeTarget(job.localPath, position);
            if (!file) {
                logger_.At(__FILE__, __LINE__).Error("Failed to open file.");
                // Failed before the download thread learns of it, so that it cannot end as Stopped first.
                Fail(quenna::QUENNA_E_FILE_OPERATION, FormatText("Failed to open file : FileName=%s", path));
            }
            {
                std::lock_guard<std::mutex> lock(stateMutex_);
                fileState_ = file ? FileState::Open : FileState::Failed;
                position_ = position;
                initialOffset_ = position;
                progress_.writtenBytes = position;
            }
            wake_.notify_all();
            if (!file) return S_OK;
            if (position != job.position) {
                logger_.At(__FILE__, __LINE__)
                    .Warning("The file does not end at the start offset. : StartPos=%lld, Kept=%lld, FileName=%s",
                             static_cast<long long>(job.position), static_cast<long long>(position), path);
            }
            ChunkQueue::Item item;
            for (;;) {
                const ChunkQueue::Next next = queue_.Pop(item);
                if (next == ChunkQueue::Next::Abandoned) {
                    EndState(FileDownloadStopped);
                    return S_OK;
                }
                if (next == ChunkQueue::Next::Finished) {
                    if (std::fclose(file.release()) != 0) break;
                    std::lock_guard<std::mutex> lock(stateMutex_);
                    if (state_ == FileDownloadTransferred) {
                        state_ = FileDownloadCompleted;
                        if (progress_.totalBytes < 0) progress_.totalBytes = progress_.writtenBytes;
                        progress_.percent = 100;
                        progress_.remainingSeconds = 0;
                        ended_.notify_all();
                    }
                    return S_OK;
                }
                if (beforeWrite) beforeWrite(item.bytes.size());
                if (item.restart) {
                    if (!StartAgain(file.get())) break;
                    std::lock_guard<std::mutex> lock(stateMutex_);
                    progress_.writtenBytes = 0;
                    initialOffset_ = 0;
                    writeStart = Clock::now();
                    continue;
                }
                if (std::fwrite(item.bytes.data(), item.bytes.size(), 1, file.get()) != 1) break;
                AddWritten(static_cast<int64_t>(item.bytes.size()), writeStart);
            }
            // Only a failed write leaves the loop.
            logger_.At(__FILE__, __LINE__).Error("Failed to fwrite : ret=%lld", 0LL);
            throw quenna::QuennaException(FormatText("Failed to write file : FileName=%s", path),
                                          quenna::QUENNA_E_FILE_OPERATION);
        },
        &failure);
    if (FAILED(failed)) {
        Fail(failed, failure);
        // Nothing more is sent or written.
        RequestEnd(false);
        queue_.Abandon();
    }
    logger_.At(__FILE__, __LINE__).Info("End write file thread : FileName=%s", path);
}

// The one thread of a range or POST download.
void FileDownloader::RunDirect(const Job& job) {
    bool stopped = false;
    std::string failure;
    const HRESULT failed = quenna::RunGuarded(
        [&] {
            File file = OpenFile(job.localPath, "wb");
            if (!file) {
                throw quenna::QuennaException(FormatText("Failed to open file : FileName=%s", job.localPath.c_str()),
                                              quenna::QUENNA_E_FILE_OPERATION);
            }
            SetDirectFile(file.get());
            AttemptEnd end;
            try {
                end = SendAttempt(job, 0, DirectTimeoutMs);
            } catch (...) {
                SetDirectFile(nullptr);
                throw;
            }
            SetDirectFile(nullptr);
            // The file stays on disk, whole or not.
            const bool closed = std::fclose(file.release()) == 0;
            if (Ending() || end.result == 1) {
                stopped = true;
                return S_OK;
            }
            if (end.writeFailed || !closed) {
                throw quenna::QuennaException(FormatText("Failed to write file : FileName=%s", job.localPath.c_str()),
                                              quenna::QUENNA_E_FILE_OPERATION);
            }
            const bool shortBody = SUCCEEDED(end.result) && end.announced >= 0 && end.bytes != end.announced;
            if (FAILED(end.result) || shortBody) {
                throw NetworkException(
                    FormatText("Failed to send HTTP request. : %d %s", end.status, end.reason.c_str()),
                    shortBody ? quenna::QUENNA_E_NET_REMOTE_HOST_CLOSED : end.result);
            }
            if (end.status / 100 != 2) {
                throw NetworkException(FormatText("HTTP Response : %d %s", end.status, end.reason.c_str()), E_FAIL);
            }
            return S_OK;
        },
        &failure);
    if (FAILED(failed)) Fail(failed, failure);
    EndState(stopped ? FileDownloadStopped : FileDownloadCompleted);
}

FileDownloader::AttemptEnd FileDownloader::SendAttempt(const Job& job, int64_t position, int32_t timeoutMs) {
    const ServiceConnection connection = webService_->Connect();
    ComPtr<quenna::net::IHttpRequest> request;
    const auto method = job.kind == Job::Kind::Post ? quenna::net::HttpMethodPost : quenna::net::HttpMethodGet;
    const HRESULT built = connection.CreateRequest(method, job.url, job.absoluteUrl, request.Put());
    if (FAILED(built)) {
        if (job.kind == Job::Kind::Resumable) {
            logger_.At(__FILE__, __LINE__)
                .Warning("Failed to create HTTP Request.(0x%08X)", static_cast<uint32_t>(built));
        }
        throw NetworkException("Failed to create HTTP request.", built);
    }
    quenna::net::SetRequestRoute(request.Get(), job.route.c_str());
    if (job.kind == Job::Kind::Resumable && position > 0) {
        request->SetHeader("Range", FormatText("bytes=%lld-", static_cast<long long>(position)).c_str());
    }
    if (job.kind == Job::Kind::Range && !job.range.empty()) request->SetHeader("Range", job.range.c_str());
    if (job.ignoreTraffic) request->SetHeader("ignoreTraffic", "true");
    if (job.password) {
        const std::string body = PasswordDocument(*job.password);
        request->SetBody(body.data(), static_cast<int32_t>(body.size()));
    }

    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        receiving_ = true;
        attemptBytes_ = 0;
        announced_ = -1;
        suspendedAttempt_ = false;
        directWriteFailed_ = false;
        attemptClient_ = ComPtr<quenna::net::IHttpClient>(connection.Client());
        attemptRequestId_.reset();
        attemptStart_ = Clock::now();
    }
    const auto listener = quenna::MakeObject<AttemptListener>(*this);
    ComPtr<quenna::net::IHttpResponse> response;
    AttemptEnd end;
    end.result = connection.Client()->Download(request.Get(), listener.Get(), response.Put(), timeoutMs);
    ComPtr<quenna::net::IHttpClient> client;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        receiving_ = false;
        end.bytes = attemptBytes_;
        end.announced = announced_;
        end.suspended = suspendedAttempt_;
        end.writeFailed = directWriteFailed_;
        if (queued_) position_ += attemptBytes_;
        std::swap(client, attemptClient_);
        attemptRequestId_.reset();
    }
    if (response) {
        end.status = GetResponseStatusCode(response.Get());
        end.reason = GetResponseReasonPhrase(response.Get());
        if (end.status == 416) end.completeSize = UnsatisfiedRangeSize(response.Get());
    }
    return end;
}

bool FileDownloader::WaitForFile() {
    std::unique_lock<std::mutex> lock(stateMutex_);
    wake_.wait(lock, [this] { return fileState_ != FileState::Opening || ending_; });
    return fileState_ == FileState::Open && !ending_;
}

bool FileDownloader::WaitWhileSuspended(const std::string& localPath) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            if (ending_) return false;
            if (state_ != FileDownloadSuspended) return true;
        }
        if (limits_.CheckLower(queue_.Bytes(), localPath)) {
            logger_.At(__FILE__, __LINE__).Info("Resume download :  FileName=%s", localPath.c_str());
            std::lock_guard<std::mutex> lock(stateMutex_);
            if (state_ == FileDownloadSuspended) state_ = FileDownloadRunning;
            return !ending_;
        }
        if (!WaitUnlessEnding(SuspendedPoll)) return false;
    }
}

bool FileDownloader::WaitUnlessEnding(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(stateMutex_);
    return !wake_.wait_for(lock, duration, [this] { return ending_; });
}

void FileDownloader::RequestEnd(bool stop) {
    ComPtr<quenna::net::IHttpClient> client;
    std::optional<uint64_t> requestId;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        stopRequested_ = stopRequested_ || stop;
        ending_ = true;
        client = attemptClient_;
        requestId = attemptRequestId_;
    }
    wake_.notify_all();
    // A transfer that has delivered data ends now; one that has not, at its
    // first data or progress report (the callbacks answer 1), or at its time-out.
    if (client && requestId) client->Abort(*requestId);
}

int64_t FileDownloader::CurrentPosition() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return position_;
}

bool FileDownloader::Ending() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return ending_;
}

HRESULT FileDownloader::OnDataReceived(const uint8_t* data, int32_t length, uint64_t requestId) {
    return quenna::RunGuarded([&]() -> HRESULT {
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            if (!receiving_) return E_UNEXPECTED;
            if (ending_) return 1;
            attemptRequestId_ = requestId;
            queued = queued_;
        }
        if (length <= 0) return S_OK;
        if (data == nullptr) return E_POINTER;
        return queued ? ReceiveQueued(data, length) : ReceiveDirect(data, length);
    });
}

HRESULT FileDownloader::ReceiveQueued(const uint8_t* data, int32_t length) {
    ChunkQueue::Item chunk;
    chunk.bytes.assign(data, data + length);
    const int64_t queuedBytes = queue_.Push(std::move(chunk));
    int64_t position = 0;
    int64_t attemptBytes = 0;
    bool knownComplete = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (ending_) return 1;
        attemptBytes_ += length;
        arrivals_.Arrived(Clock::now());
        progress_.receivedBytes = position_ + attemptBytes_;
        position = position_;
        attemptBytes = attemptBytes_;
        knownComplete = announced_ >= 0 && attemptBytes_ >= announced_;
    }
    // The chunk that completes the file never holds it back.
    if (knownComplete || !limits_.CheckUpper(queuedBytes, localPath_)) return S_OK;
    logger_.At(__FILE__, __LINE__)
        .Info("Suspend download : StartPos=%lld, DataSize=%lld, FileName=%s", static_cast<long long>(position),
              static_cast<long long>(attemptBytes), localPath_.c_str());
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        suspendedAttempt_ = true;
        if (state_ == FileDownloadRunning) state_ = FileDownloadSuspended;
    }
    // The client aborts the attempt; the next one asks for the bytes from here.
    return E_ABORT;
}

HRESULT FileDownloader::ReceiveDirect(const uint8_t* data, int32_t length) {
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(directFileMutex_);
        if (directFile_ == nullptr) return E_UNEXPECTED;
        written = std::fwrite(data, static_cast<size_t>(length), 1, directFile_) == 1;
    }
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!written) {
        directWriteFailed_ = true;
        return E_FAIL;
    }
    attemptBytes_ += length;
    arrivals_.Arrived(Clock::now());
    progress_.receivedBytes = attemptBytes_;
    progress_.writtenBytes += length;
    return ending_ ? 1 : S_OK;
}

HRESULT FileDownloader::OnProgress(int64_t received, int64_t total) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (ending_) return 1;
    if (!receiving_ || (received == 0 && total == 0)) return S_OK;
    announced_ = total >= 0 ? total : -1;
    progress_.totalBytes = total >= 0 ? position_ + total : -1;
    if (queued_ && progress_.totalBytes > 0) progress_.percent = Percent(progress_.receivedBytes, progress_.totalBytes);
    const int64_t elapsedMs = MillisecondsSince(attemptStart_);
    if (elapsedMs > 0) progress_.bytesPerSecond = ClampToInt32(received * 1000 / elapsedMs);
    if (queued_ && progress_.bytesPerSecond > 0 && progress_.totalBytes >= 0) {
        progress_.remainingSeconds =
            ClampToInt32((progress_.totalBytes - progress_.receivedBytes) / progress_.bytesPerSecond);
    }
    return S_OK;
}

void FileDownloader::AddWritten(int64_t length, Clock::time_point writeStart) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    progress_.writtenBytes += length;
    const int64_t total = progress_.totalBytes;
    if (total > 0) progress_.percent = Percent(progress_.writtenBytes, total);
    const int64_t elapsedMs = MillisecondsSince(writeStart);
    if (elapsedMs <= 0) return;
    const int64_t rate = (progress_.writtenBytes - initialOffset_) * 1000 / elapsedMs;
    if (rate > 0 && total > 0) progress_.remainingSeconds = ClampToInt32((total - progress_.writtenBytes) / rate);
}

void FileDownloader::EndState(int32_t reached) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (IsFinal(state_)) return;
    state_ = stopRequested_ ? FileDownloadStopped : reached;
    if (!IsUnderWay(state_)) ended_.notify_all();
}

void FileDownloader::SetDirectFile(FILE* file) {
    std::lock_guard<std::mutex> lock(directFileMutex_);
    directFile_ = file;
}

void FileDownloader::Fail(HRESULT code, const std::string& message) {
    ComPtr<quenna::ErrorInfo> info = quenna::MakeObject<quenna::ErrorInfo>();
    info->SetDescription(FormatText("[0x%08X] %s", static_cast<uint32_t>(code), message.c_str()).c_str());
    std::lock_guard<std::mutex> lock(stateMutex_);
    // A stop that was asked for wins, and the first failure stays.
    if (IsFinal(state_) || stopRequested_) return;
    info->SetSource(errorSource_);
    error_ = ComPtr<quenna::IErrorInfo>(info.Get());
    failureCode_ = code;
    state_ = FileDownloadFailed;
    ended_.notify_all();
}

}  // namespace Corvane::SDK
