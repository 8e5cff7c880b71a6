#pragma once

// The file downloader of the web service (IFileDownloader).
//
// Threads:
// - Callers (start, Stop, the destructor) wait for each other; the getters
//   and the limit setters may be called from any thread at any time.
// - A resumable download (StartDownload) runs a download thread, which sends
//   the HTTP attempts, and a write-file thread, which writes what the HTTP
//   client's network thread queues in the data callback. A range or POST
//   download runs one thread; its data callback writes at once.
// - Stop and the destructor end and join every thread. A transfer ends at
//   its next sign of life, or when its silence passes the time-out.
// - The workers and the callbacks never wait, nor call out (HTTP client,
//   logger, probe, write hook), while they hold one of the downloader's
//   locks. Only the callers' own lock is held across joins: no worker takes it.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "framework/logging/LoggerHelper.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorInfo.h"
#include "framework/object/Implements.h"
#include "sdk/transfer/ByteArrivals.h"
#include "sdk/transfer/ChunkQueue.h"
#include "sdk/transfer/DownloadLimits.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {

class FileDownloader final : public quenna::Implements<IFileDownloader, quenna::net::IHttpDownloadEventListener> {
public:
    // Sends through the web service's HTTP client, to its base URL.
    explicit FileDownloader(quenna::ComPtr<WebService> webService);
    ~FileDownloader() override;

    int32_t GetState() override;
    // With no new byte for ByteArrivals::QuietAfter while the download is
    // under way, the speed is 0 and the time left unknown (-1): figures
    // describe what arrives now, not what came before an outage.
    FileDownloadProgress GetProgress() override;
    HRESULT GetErrorInfo(quenna::IErrorInfo** out) override;
    HRESULT StartDownload(const char* url, bool absoluteUrl, const char* localPath, bool ignoreTraffic,
                          int64_t startOffset, int32_t timeoutMs) override;
    HRESULT StartRangeDownload(const char* url, bool absoluteUrl, const char* localPath, const char* range,
                               bool ignoreTraffic) override;
    HRESULT StartDownloadByPost(const char* url, bool absoluteUrl, const char* localPath,
                                const char* password) override;
    HRESULT Stop() override;
    HRESULT SetQueueLimit(int32_t upperMB, int32_t lowerMB) override;
    HRESULT SetAppMemoryLimit(int32_t upperMB, int32_t lowerMB) override;
    HRESULT GetFailureCode() override;
    int32_t WaitForEnd(int32_t timeoutMs) override;
    HRESULT SetRetryRule(const FileRetryRule& rule) override;
    int64_t GetDueInMs() override;
    HRESULT SetLogManager(quenna::logging::ILogManager* manager) override;

    // The HTTP client's network thread, during an attempt: 0 goes on, 1 stops
    // (Stop, or a failed write), another code aborts the attempt (the write
    // queue or memory is past a limit, a direct write failed). Outside an
    // attempt data is refused with E_UNEXPECTED.
    HRESULT OnDataReceived(const uint8_t* data, int32_t length, uint64_t requestId) override;
    HRESULT OnProgress(int64_t received, int64_t total) override;

    // For tests and benchmarks, before a start: called on the write-file
    // thread before each chunk is written (a slow disk).
    void SetBeforeWrite(std::function<void(size_t length)> beforeWrite);
    // The most bytes the write queue held at once during the last resumable download.
    int64_t PeakQueuedBytes() const { return queue_.PeakBytes(); }

private:
    struct Job;
    enum class FileState { Opening, Open, Failed };
    // How one HTTP attempt of the download thread ended.
    struct AttemptEnd {
        HRESULT result = S_OK;
        int32_t status = 0;
        std::string reason;
        int64_t bytes = 0;
        int64_t announced = -1;  // the length the answer announced, -1 when none
        bool suspended = false;
        bool writeFailed = false;
        std::optional<int64_t> completeSize;  // "*/N" of a 416
    };

    HRESULT Start(Job job);
    void JoinThreads();
    bool InProgress() const;

    void RunResumable(const Job& job);
    void RunWriteFile(const Job& job, std::function<void(size_t)> beforeWrite);
    void RunDirect(const Job& job);
    // One HTTP attempt; raises NetworkException when the request cannot be built or read.
    AttemptEnd SendAttempt(const Job& job, int64_t position, int32_t timeoutMs);

    // Download thread: false when the write-file thread could not open the
    // file or the download is to end.
    bool WaitForFile();
    // Download thread: until the limits let the download go on; false when it is to end.
    bool WaitWhileSuspended(const std::string& localPath);
    // Waits up to duration; false when the download is to end.
    bool WaitUnlessEnding(std::chrono::milliseconds duration);
    // Ends the transfers of this download: on Stop, or when a write failed.
    void RequestEnd(bool stop);
    bool Ending() const;
    // Where the next attempt starts.
    int64_t CurrentPosition() const;

    HRESULT ReceiveQueued(const uint8_t* data, int32_t length);
    HRESULT ReceiveDirect(const uint8_t* data, int32_t length);
    void SetDirectFile(FILE* file);

    void SetState(int32_t state);
    // The state at the end of a thread: Failed and Stopped stay; otherwise the
    // stop request makes it Stopped, else it becomes `reached`.
    void EndState(int32_t reached);
    // Failed with "[0x%08X] message"; the first failure of a download stays.
    void Fail(HRESULT code, const std::string& message);
    void AddWritten(int64_t length, std::chrono::steady_clock::time_point writeStart);

    const quenna::ComPtr<WebService> webService_;
    quenna::logging::LoggerHelper logger_;
    DownloadLimits limits_{logger_};
    ChunkQueue queue_;

    // Callers only (start, Stop, destructor), one at a time; no worker takes
    // controlMutex_, so a join under it cannot block one.
    std::mutex controlMutex_;
    std::thread downloadThread_;
    std::thread writeThread_;
    std::string localPath_;  // of the last StartDownload, for the log
    std::function<void(size_t)> beforeWrite_;
    FileRetryRule retryRule_;
    std::string route_;  // retryRule_'s route, copied

    // Every thread; under stateMutex_.
    mutable std::mutex stateMutex_;
    std::condition_variable wake_;  // waits of the download thread end early on it
    std::condition_variable ended_;  // told when the state leaves the states under way
    int32_t state_ = FileDownloadNone;
    FileDownloadProgress progress_;
    quenna::ComPtr<quenna::IErrorInfo> error_;  // new for each failure, never changed once made
    HRESULT failureCode_ = S_OK;                // the code error_ describes
    const char* errorSource_ = "";
    std::string resource_;  // what the retry rule names the file of the last resumable download
    quenna::ComPtr<quenna::logging::ILogManager> logManager_;
    bool queued_ = false;  // a resumable download: data goes through the write queue
    bool stopRequested_ = false;
    bool ending_ = false;  // stop requested, or the write-file thread failed
    FileState fileState_ = FileState::Opening;
    int64_t position_ = 0;       // where the next attempt starts
    int64_t initialOffset_ = 0;  // base of the write rate
    // The attempt that runs, filled by the callbacks.
    bool receiving_ = false;
    int64_t attemptBytes_ = 0;
    int64_t announced_ = -1;
    bool suspendedAttempt_ = false;
    bool directWriteFailed_ = false;
    quenna::ComPtr<quenna::net::IHttpClient> attemptClient_;
    std::optional<uint64_t> attemptRequestId_;
    std::chrono::steady_clock::time_point attemptStart_;
    ByteArrivals arrivals_;  // from the start on

    // A range or POST download's file; its thread opens and closes it, the
    // data callback writes it.
    std::mutex directFileMutex_;
    FILE* directFile_ = nullptr;
};

}  // namespace Corvane::SDK
