#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/io/IFileOperation.h"
#include "framework/object/ComPtr.h"
#include "model/Service/AsyncTaskBase.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

// Downloads one thumbnail image into the thumbnail folder (made when
// missing) with the cloud client's file downloader. A worker of the
// thumbnail download manager, reused request after request.
//
// Result: 0 the whole image is there; 1 stopped, or the transfer ended short
// of the image's size; negative failed. Unless the result is 0 the file is
// deleted, so that no partial image is ever left.
class ThumbnailDownloader final : public AsyncTaskBase {
public:
    // webService: the manager's, kept for the life of the worker; folder: the thumbnail folder.
    ThumbnailDownloader(std::string name, quenna::ComPtr<SDK::IWebService> webService, std::string folder);
    ~ThumbnailDownloader() override { StopBeforeDestruction(); }

    // Before Start.
    void SetRequest(int32_t shotNumber, std::string url, std::string filePath);

    // After the job has ended.
    int32_t ShotNumber() const { return shotNumber_; }
    const std::string& FilePath() const { return filePath_; }

protected:
    // Makes the thumbnail folder when it is missing; its failure keeps the task from starting.
    HRESULT OnStart() override;
    HRESULT Run() override;

private:
    HRESULT Download();

    const quenna::ComPtr<SDK::IWebService> webService_;
    const std::string folder_;
    std::shared_ptr<quenna::io::IFileOperation> files_;
    int32_t shotNumber_ = 0;
    std::string url_;
    std::string filePath_;
};

}  // namespace Corvane::Model::Service
