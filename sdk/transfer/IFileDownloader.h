#pragma once

// One remote file into one local file, on threads of the downloader's own.
// The web service makes a new downloader for every download
// (IWebService::CreateFileDownloader); the caller starts it, polls its state
// and progress, and finally calls Stop (or releases it, which stops it).

#include <cstdint>

#include "framework/logging/LogInterfaces.h"
#include "framework/object/IErrorInfo.h"
#include "framework/object/ResultCodes.h"
#include "platform/WinTypes.h"

namespace Corvane::SDK {

// The service refuses the file or the clip's file list (an answer of a
// status IsRefusalStatus names): asking again cannot change it, and it says
// nothing of the network. Outside the network family on purpose: the callers
// tell it from a network failure by its code.
constexpr HRESULT CORVANE_E_DOWNLOAD_REFUSED = MakeResult(0xA1020001u);
// The service serves others of its route, yet the file (or the clip's file
// list) keeps failing: given up by the retry rule (quenna::net::RetryBook)
// after its failures while others of its route were served.
constexpr HRESULT CORVANE_E_DOWNLOAD_NO_PROGRESS = MakeResult(0xA1020002u);
// Not given up: the file (or the file list) failed again while nothing else
// of its route was served, so that it cannot tell a bad file from a file
// store that is down; the download ended rather than hold its caller, who
// asked for that (FileRetryRule) and asks again once it is due
// (IFileDownloader::GetDueInMs). What has arrived stays for the resume.
constexpr HRESULT CORVANE_E_DOWNLOAD_DEFERRED = MakeResult(0xA1020003u);

// A status that refuses the request for good: a 4xx other than 401 and 407
// (a login, the account's or the proxy's, which is a matter of the
// settings) and 408 and 429 (come back later). The one rule for a clip's
// files and its file list alike.
constexpr bool IsRefusalStatus(int32_t status) {
    return status / 100 == 4 && status != 401 && status != 407 && status != 408 && status != 429;
}

// A code of the network family (0xA005nnnn): the network or the service
// could not be reached, or its answer not read.
constexpr bool IsNetworkFailure(HRESULT result) {
    return (static_cast<uint32_t>(result) & 0xFFFF0000u) == 0xA0050000u;
}

// Whether a result says that the service refused the request for good
// (IsRefusalStatus): CORVANE_E_DOWNLOAD_REFUSED, or a code of the HTTP client
// that only such statuses give.
constexpr bool IsRefusal(HRESULT result) {
    return result == CORVANE_E_DOWNLOAD_REFUSED || result == quenna::QUENNA_E_NET_CONTENT_ACCESS_DENIED ||
           result == quenna::QUENNA_E_NET_CONTENT_OPERATION_NOT_PERMITTED ||
           result == quenna::QUENNA_E_NET_CONTENT_NOT_FOUND || result == quenna::QUENNA_E_NET_CONTENT_CONFLICT ||
           result == quenna::QUENNA_E_NET_CONTENT_GONE;
}

// A status that stands for a failed call's result where the retry rule
// (quenna::net::RetryBook) tells answers apart: a refusal for good (404), a
// refused account or proxy login (401, 407), else 0 (any other failure).
constexpr int32_t RetryStatusOf(HRESULT result) {
    if (IsRefusal(result)) return 404;
    if (result == quenna::QUENNA_E_NET_AUTHENTICATION_REQUIRED) return 401;
    if (result == quenna::QUENNA_E_NET_PROXY_AUTHENTICATION_REQUIRED) return 407;
    return 0;
}

// How a resumable download asks again after a failed attempt, by the retry
// rule of its web service: after 1 s, doubled at each failure in a row up
// to longestDelayMs. With deferWhenRouteFails the download ends with
// CORVANE_E_DOWNLOAD_DEFERRED, rather than wait, when nothing else of its
// route was served since its last failure, or when the account is refused;
// without it, it waits that out. route names the route of its requests (one
// of the service's, ServiceRoutes.h; null: the transfers' default); the text
// is copied at SetRetryRule.
struct FileRetryRule {
    int32_t longestDelayMs = 60000;
    bool deferWhenRouteFails = false;
    const char* route = nullptr;
};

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

// A download in one of these states has not ended yet.
constexpr bool IsUnderWay(int32_t state) {
    return state == FileDownloadRunning || state == FileDownloadTransferred || state == FileDownloadSuspended;
}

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
    // resumed with ranges until the whole file is in localPath; a failed
    // attempt is asked again by the retry rule (FileRetryRule), which gives
    // the file up with CORVANE_E_DOWNLOAD_REFUSED or
    // CORVANE_E_DOWNLOAD_NO_PROGRESS, or defers it with
    // CORVANE_E_DOWNLOAD_DEFERRED; startOffset bytes of the file are there
    // already (below 0: none).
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
    // The code of the failure while Failed (the one GetErrorInfo describes);
    // S_OK in every other state.
    virtual HRESULT GetFailureCode() = 0;
    // Waits until the download is no longer under way or timeoutMs has
    // passed (0 or less: only looks); the state then. Any thread.
    virtual int32_t WaitForEnd(int32_t timeoutMs) = 0;
    // Before a start: how a resumable download asks again (FileRetryRule;
    // a longest delay below 1 s is 1 s).
    virtual HRESULT SetRetryRule(const FileRetryRule& rule) = 0;
    // How long until the file of the last resumable download may be asked
    // for again by the retry rule (0: now, or it is not failing). Any thread.
    virtual int64_t GetDueInMs() = 0;

protected:
    ~IFileDownloader() = default;
};

}  // namespace Corvane::SDK
