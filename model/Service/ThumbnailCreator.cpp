/*
 * Runs ffmpeg once per request and keeps the outcome for the manager. SetRequest stores the job,
 * OnStart clears the former result, and Run logs what CreateThumbnail returns. The fields have no
 * lock, so the request must be set before Start and the result read after the task has ended.
 */
#include "model/Service/ThumbnailCreator.h"

#include <memory>
#include <utility>

#include "framework/io/IFileOperation.h"
#include "model/ModelResultCodes.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/FfmpegRun.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/PathText.h"
#include "model/Service/SystemUtilities.h"

namespace Corvane::Model::Service {

using quenna::io::IFileOperation;

ThumbnailCreator::ThumbnailCreator(std::string name, std::function<ThumbnailCreateSettings()> settings)
    : AsyncTaskBase(std::move(name)), settings_(std::move(settings)) {}

void ThumbnailCreator::SetRequest(int64_t fileId, std::string sourcePath, std::string targetPath) {
    fileId_ = fileId;
    sourcePath_ = std::move(sourcePath);
    targetPath_ = std::move(targetPath);
}

HRESULT ThumbnailCreator::OnStart() {
    // The worker is reused: without this reset, a failed job would still show the image of the job
    // before, and the manager would report it under the new file id.
    resultFileId_ = -1;
    resultPath_.clear();
    return S_OK;
}

HRESULT ThumbnailCreator::Run() {
    const long long fileId = fileId_;
    Logger().At(__FILE__, __LINE__).Info("Start thumbnail create. : FileID=%lld", fileId);
    // Set before the work begins, so that a failed job can be logged with its file id as well.
    resultFileId_ = fileId_;
    const HRESULT result = CreateThumbnail();
    // FAILED holds only for negative codes. S_FALSE is 1 and needs its own branch below.
    if (FAILED(result)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to create thumbnail.(0x%08X) : FileID=(%lld)", static_cast<uint32_t>(result), fileId);
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to create thumbnailt.(0x%08X) : FileID=%lld", static_cast<uint32_t>(result), fileId);
    } else if (result == S_FALSE) {
        Logger().At(__FILE__, __LINE__).Warning("Failed to create thumbnail. : FileID=(%lld)", fileId);
        Logger().At(__FILE__, __LINE__).Info("Failed to create thumbnailt : FileID=%lld", fileId);
    } else {
        Logger().At(__FILE__, __LINE__).Info("Thumbnail create completed. : FileID=(%lld)", fileId);
        Logger().At(__FILE__, __LINE__).Info("Finish to create thumbnailt : FileID=%lld", fileId);
    }
    return result;
}

HRESULT ThumbnailCreator::CreateThumbnail() {
    const long long fileId = fileId_;
    const std::shared_ptr<IFileOperation> files = GetModelService<IFileOperation>(LogManager().Get());
    // One copy serves the whole run, so a change of settings meanwhile cannot mix old and new
    // values.
    const ThumbnailCreateSettings settings = settings_();
    const std::string folder = Join(settings.WorkDirectory, "createdThum");
    if (files->DirectoryExists(folder.c_str()) != S_OK) {
        const HRESULT created = files->CreateDirectory(folder.c_str());
        if (FAILED(created)) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to create thumbnail directory.(0x%08X) : Path=%s", static_cast<uint32_t>(created),
                       folder.c_str());
            // Not a failure code, so Run logs a warning and the manager adds no error of its own.
            return S_FALSE;
        }
    }
    if (files->FileExists(settings.FfmpegPath.c_str()) != S_OK) {
        Logger().At(__FILE__, __LINE__)
            .Error("Not found ffmpeg. : FileID=%lld, Path=%s", fileId, settings.FfmpegPath.c_str());
        return CORVANE_E_NOT_FOUND;
    }
    // A file that was there before is not this run's to remove.
    const bool targetWasThere = IsExistingFile(targetPath_);
    FfmpegRun run(Logger(), nullptr);
    HRESULT result = run.Start(settings.FfmpegPath, ThumbnailArguments(sourcePath_, targetPath_), "");
    if (FAILED(result)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to start ffmpeg.(0x%08X) : FileID=%lld, Program=%s", static_cast<uint32_t>(result), fileId,
                   settings.FfmpegPath.c_str());
        return result;
    }
    // A stop request reaches the ffmpeg run through this test of the flag.
    result = run.Watch([this] { return IsStopRequested(); });
    if (result != S_OK) {
        // A partial image must not stay: CreateRequest would take it for a finished thumbnail and
        // skip every later request for that target. Whether the file was there had to be noted
        // before the start, as afterwards both cases look alike.
        if (!targetWasThere) files->DeleteFile(targetPath_.c_str());
        return result;
    }
    resultPath_ = targetPath_;
    return S_OK;
}

}  // namespace Corvane::Model::Service
