#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/Service/AsyncTaskBase.h"
#include "model/Service/IThumbnailCreateManager.h"

namespace Corvane::Model::Service {

// Makes one thumbnail with ffmpeg: the first frame that represents the first
// ten of sourcePath, scaled to 80x45, written to targetPath. A worker of the
// thumbnail create manager, reused request after request.
//
// Result: 0 made; 1 stopped, or the thumbnail folder could not be made;
// CORVANE_E_NOT_FOUND without ffmpeg; CORVANE_E_FFMPEG_FAILED when ffmpeg
// failed (its error lines are logged); the start's failure. A run that does
// not make the image removes what ffmpeg wrote of it.
class ThumbnailCreator final : public AsyncTaskBase {
public:
    // settings() gives a copy of the manager's current settings.
    ThumbnailCreator(std::string name, std::function<ThumbnailCreateSettings()> settings);
    ~ThumbnailCreator() override { StopBeforeDestruction(); }

    // Before Start.
    void SetRequest(int64_t fileId, std::string sourcePath, std::string targetPath);

    // After the task has ended: the request's file id (-1 until the run
    // began) and the image made (empty unless the run made it).
    int64_t FileId() const { return resultFileId_; }
    const std::string& ResultPath() const { return resultPath_; }

protected:
    HRESULT OnStart() override;
    HRESULT Run() override;

private:
    HRESULT CreateThumbnail();

    const std::function<ThumbnailCreateSettings()> settings_;
    int64_t fileId_ = 0;
    std::string sourcePath_;
    std::string targetPath_;
    int64_t resultFileId_ = -1;
    std::string resultPath_;
};

}  // namespace Corvane::Model::Service
