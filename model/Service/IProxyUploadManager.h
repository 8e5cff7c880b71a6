#pragma once

#include <cstdint>
#include <string>

#include "model/Service/INetworkService.h"

namespace Corvane::Model::Service {

struct ProxyUploadSettings {
    std::string ServerUrl;        // base URL of the cloud service; must not be empty
    int32_t ParallelUploads = 0;  // workers; below 1 means 1
};

// What the listener hears of an upload.
enum class ProxyUploadStatus : int32_t {
    Requested = 1,  // queued
    Uploading = 2,  // a worker started on it
    Uploaded = 3,   // the service took the whole file
    Canceled = 4,   // a cancel stopped its worker
    Error = 5,      // it could not start, failed, or ended before the whole file was sent
};

// What the caller hears of its uploads, keyed by file id. No IUnknown: the
// manager keeps the plain pointer it was given while stopped.
struct IProxyUploadEventListener {
    // status is a ProxyUploadStatus value.
    virtual void OnStatusChanged(int64_t fileId, int32_t status) = 0;
    // progress: the fraction sent, 0 to 1.
    virtual void OnProgress(int64_t fileId, float progress) = 0;

protected:
    ~IProxyUploadEventListener() = default;
};

// Uploads local proxy files to the cloud service ("/rest/upload/proxy") with
// a pool of workers.
struct IProxyUploadManager : INetworkService {
    static constexpr GUID Iid = MakeGuid("{F2B3261D-90E0-43FD-A9A8-8FD2A87571A9}");

    // In any state (the number of workers counts from the next start);
    // E_INVALIDARG for an empty URL.
    virtual HRESULT SetSettings(const ProxyUploadSettings& settings) = 0;
    // Only while stopped; null removes the listener.
    virtual HRESULT SetEventListener(IProxyUploadEventListener* listener) = 0;
    // Requests the upload of fileName (a local path) as fileId; a negative
    // fileId gets the next id of the manager's own (from 0 at every start).
    // While running it is queued and reported Requested (on the manager's
    // thread, before it starts), and an id that waits already gives
    // E_INVALIDARG; while stopped it waits for the next start.
    // The id used goes to assignedFileId (may be null). E_POINTER / E_INVALIDARG
    // for a null or empty fileName.
    virtual HRESULT RequestUpload(int64_t fileId, const char* fileName, int64_t* assignedFileId) = 0;
    // Only while running: stops the upload of fileId that a worker runs
    // (reported Canceled). Nothing happens to an upload still queued.
    virtual HRESULT CancelUpload(int64_t fileId) = 0;

protected:
    ~IProxyUploadManager() = default;
};

}  // namespace Corvane::Model::Service
