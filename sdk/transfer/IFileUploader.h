#pragma once

// One local file sent to the cloud service as a multipart form, on a thread
// of the uploader's own. The web service makes a new uploader for every
// upload (IWebService::CreateFileUploader); the caller starts it, polls its
// state and progress, and finally calls Stop (or releases it, which stops it).

#include <cstdint>

#include "framework/object/IErrorInfo.h"
#include "platform/WinTypes.h"

namespace Corvane::SDK {

// Running is in progress; Completed, Stopped and Failed are final.
enum FileUploadState : int32_t {
    FileUploadNone = 0,
    FileUploadRunning = 2,
    // The service took the whole file (2xx).
    FileUploadCompleted = 3,
    // Ended early by Stop.
    FileUploadStopped = 4,
    FileUploadFailed = 5,
};

struct FileUploadProgress {
    float percent = 0;       // 0 to 100; kept while the total is not known
    int64_t totalBytes = 0;  // the whole form, as the HTTP client counts it
    int64_t sentBytes = 0;
};

// Threads: start and Stop from one thread at a time; the getters from any thread.
struct IFileUploader : IUnknown {
    static constexpr GUID Iid = MakeGuid("{62C57ACD-5B1F-4A41-9D25-89CC71D8413F}");

    virtual int32_t GetState() = 0;
    // Kept from the last upload until the next one reports progress.
    virtual FileUploadProgress GetProgress() = 0;
    // The error object while Failed (S_OK); 0xA0010102 while None or
    // Running; S_FALSE in the other states.
    virtual HRESULT GetErrorInfo(quenna::IErrorInfo** out) = 0;
    // POST of localFile to path (relative to the service's base URL unless
    // absoluteUrl). The file name (the last "/"-separated part of localFile)
    // must be printable ASCII without blank, '"' and '\'; otherwise the upload
    // fails with 0xA0010106 before anything is sent. S_FALSE, changing
    // nothing, while an upload runs. What happens to the transfer shows in
    // the state, never in the result.
    virtual HRESULT StartUpload(const char* path, bool absoluteUrl, const char* localFile) = 0;
    // Ends the upload and waits for its thread; S_FALSE when none had started.
    virtual HRESULT Stop() = 0;

protected:
    ~IFileUploader() = default;
};

}  // namespace Corvane::SDK
