#pragma once

// One remote file into one local file, on threads of the downloader's own.
// The web service makes a new downloader for every download
// (IWebService::CreateFileDownloader); the caller starts it, polls its state
// and progress, and finally calls Stop (or releases it, which stops it).

#include <cstdint>

#include "framework/logging/LogInterfaces.h"
#include "framework/object/IErrorInfo.h"
#include "platform/WinTypes.h"

namespace Corvane::SDK {

// A resumable download ended on an answer outside 200-299 that asking again
// cannot change (the description names status and reason).
constexpr HRESULT CORVANE_E_DOWNLOAD_STATUS = MakeResult(0xA0050024u);

// Reached by converting an IFileDownloader, not by QueryInterface.
struct ILogCtrl {
    // Null is allowed: no log lines from then on.
    virtual HRESULT SetLogManager(quenna::logging::ILogManager* manager) = 0;

protected:
    ~ILogCtrl() = default;
};

// Running, Transferred and Suspended are in progress; Completed, Stopped and
// Failed are final.
enum FileDownloadState : int32_t {
    FileDownloadNone = 0,
    FileDownloadRunning = 2,
    // The whole file has arrived; the last bytes are being written.
    FileDownloadTransferred = 3,
    // Held back until memory and the write queue have recovered.
    FileDownloadSuspended = 4,
    FileDownloadCompleted = 5,
    FileDownloadStopped = 6,
    FileDownloadFailed = 7,
};

struct FileDownloadProgress {
    float percent = 0;       // 0 to 100; 0 while the size is not known
    int64_t totalBytes = 0;  // the whole file; -1 while the answer names no size
    int64_t receivedBytes = 0;
    int64_t writtenBytes = 0;  // in the local file (from the start offset on)
    int32_t bytesPerSecond = -1;
    int32_t remainingSeconds = -1;
};

// Threads: start, poll and Stop from one thread at a time; the getters from
// any thread.
struct IFileDownloader : IUnknown, ILogCtrl {
    static constexpr GUID Iid = MakeGuid("{C92F3F6B-41E9-43C8-88EC-CF25EEED5507}");

    virtual int32_t GetState() = 0;
    virtual FileDownloadProgress GetProgress() = 0;
    // The error object while Failed (S_OK); 0xA0010102 while None or
    // Running; S_FALSE in the other states.
    virtual HRESULT GetErrorInfo(quenna::IErrorInfo** out) = 0;
    // GET of url (relative to the service's base URL unless absoluteUrl),
    // retried and resumed with ranges until the whole file is in localPath;
    // startOffset bytes of the file are there already (below 0: none).
    // timeoutMs is the longest silence of an answer (0 or less: the client's
    // default). S_FALSE, changing nothing, while a download is in progress.
    virtual HRESULT StartDownload(const char* url, bool absoluteUrl, const char* localPath, bool ignoreTraffic,
                                  int64_t startOffset, int32_t timeoutMs) = 0;
    // One GET, with the "Range" header given (null or empty: none), written
    // straight into a new localPath.
    virtual HRESULT StartRangeDownload(const char* url, bool absoluteUrl, const char* localPath, const char* range,
                                       bool ignoreTraffic) = 0;
    // One POST whose body carries the password (null: no body), its answer
    // written straight into a new localPath.
    virtual HRESULT StartDownloadByPost(const char* url, bool absoluteUrl, const char* localPath,
                                        const char* password) = 0;
    // Ends the download and waits for its threads; S_FALSE when none had started.
    virtual HRESULT Stop() = 0;
    // Suspends while the available physical memory is below upperMB, until
    // it is above lowerMB; kept when 1 <= upperMB <= lowerMB, else off.
    virtual HRESULT SetQueueLimit(int32_t upperMB, int32_t lowerMB) = 0;
    // Suspends while the program's private memory is above upperMB, until it
    // is below lowerMB; kept when upperMB >= 1 and lowerMB <= upperMB, else off.
    virtual HRESULT SetAppMemoryLimit(int32_t upperMB, int32_t lowerMB) = 0;

protected:
    ~IFileDownloader() = default;
};

}  // namespace Corvane::SDK
