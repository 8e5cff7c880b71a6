#pragma once

// The file uploader of the web service (IFileUploader).
//
// Threads:
// - Callers (StartUpload, Stop, the destructor) wait for each other under
//   controlMutex_, which no other thread takes, so joining under it is safe.
// - The transfer thread builds the request and blocks in the HTTP client's
//   Upload; the client's network thread reports progress through
//   OnProgress, which answers 1 once a stop was asked for.
// - State, progress and the error object are guarded by stateMutex_; nothing
//   calls out while holding it.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "sdk/transfer/IFileUploader.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {

class FileUploader final : public quenna::Implements<IFileUploader, quenna::net::IHttpUploadEventListener> {
public:
    // Sends through the web service's HTTP client, to its base URL.
    explicit FileUploader(quenna::ComPtr<WebService> webService);
    ~FileUploader() override;

    int32_t GetState() override;
    FileUploadProgress GetProgress() override;
    HRESULT GetErrorInfo(quenna::IErrorInfo** out) override;
    HRESULT StartUpload(const char* path, bool absoluteUrl, const char* localFile) override;
    HRESULT Stop() override;

    // The file travels as the request's attached file, never through the
    // listener: E_UNEXPECTED.
    HRESULT ReadData(void* buffer, int64_t maxLength, uint32_t* bytesRead, uint32_t* totalSize) override;
    // The HTTP client's network thread: 0 goes on, 1 once Stop was asked for.
    HRESULT OnProgress(int64_t sentBytes, int64_t totalBytes) override;

private:
    void RunUpload(const std::string& path, bool absoluteUrl, const std::string& localFile);
    // Raises NetworkException for what keeps the upload from being sent or accepted.
    HRESULT SendFile(const std::string& path, bool absoluteUrl, const std::string& localFile);
    void JoinAfterStop();

    const quenna::ComPtr<WebService> webService_;

    // Callers only, one at a time.
    std::mutex controlMutex_;
    std::thread thread_;

    std::atomic<bool> stopRequested_{false};

    // Every thread; under stateMutex_.
    std::mutex stateMutex_;
    int32_t state_ = FileUploadNone;
    FileUploadProgress progress_;
    quenna::ComPtr<quenna::IErrorInfo> error_;  // new for each failure, never changed once made
};

}  // namespace Corvane::SDK
