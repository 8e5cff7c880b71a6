#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/object/ComPtr.h"
#include "model/Service/AsyncTaskBase.h"
#include "sdk/transfer/IFileUploader.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

// What an upload that is no longer running and has not failed comes to: 0
// when it completed with the whole form sent, else 1 (stopped, or short).
HRESULT ResultOfEndedUpload(int32_t state, const SDK::FileUploadProgress& progress);

// Sends one local file to the service path "/rest/upload/proxy" with the
// cloud client's file uploader. A worker of the proxy upload manager, reused
// request after request.
//
// Result: 0 the service took the whole file; 1 stopped, or the transfer
// ended before the whole file was sent; negative failed.
class ProxyFileUploader final : public AsyncTaskBase {
public:
    // webService: the manager's, kept for the life of the worker.
    ProxyFileUploader(std::string name, quenna::ComPtr<SDK::IWebService> webService);
    ~ProxyFileUploader() override { StopBeforeDestruction(); }

    // Before Start.
    void SetRequest(int64_t fileId, std::string fileName);

    // Any time: the request's file id and local path (the last given).
    int64_t FileId() const { return fileId_; }
    const std::string& FileName() const { return fileName_; }
    // Any thread: the fraction sent so far, 0 to 1.
    float Progress() const { return progress_.load(); }

protected:
    HRESULT OnStart() override;
    HRESULT Run() override;

private:
    HRESULT Upload();

    const quenna::ComPtr<SDK::IWebService> webService_;
    int64_t fileId_ = -1;
    std::string fileName_;
    std::atomic<float> progress_{0};
};

}  // namespace Corvane::Model::Service
