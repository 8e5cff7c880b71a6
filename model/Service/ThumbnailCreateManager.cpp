/*
 * Queues thumbnail requests and feeds them to ffmpeg workers from the service thread.
 * RequestThumbnailCreate goes through CreateRequest into the queue; each pass of Run starts at
 * most one request, then collects the ended workers, logs their failures and tells the listener.
 * Workers fetch the settings through CurrentSettings, which copies them under the service lock.
 */
#include "model/Service/ThumbnailCreateManager.h"

#include <memory>
#include <optional>
#include <utility>

#include "framework/io/IFileOperation.h"
#include "model/ModelResultCodes.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/SystemUtilities.h"
#include "model/Service/TaskPool.h"

namespace Corvane::Model::Service {

ThumbnailCreateManager::ThumbnailCreateManager() : NetworkServiceOf("ThumbnailCreateManager") {}

HRESULT ThumbnailCreateManager::SetSettings(const ThumbnailCreateSettings& settings) {
    // Only emptiness is tested here; OnStart looks for the folder, and each worker looks for
    // ffmpeg.
    if (settings.WorkDirectory.empty() || settings.FfmpegPath.empty()) return CORVANE_E_INVALID_SETTINGS;
    return WithServiceLock([&] {
        settings_ = settings;
        return S_OK;
    });
}

HRESULT ThumbnailCreateManager::CreateRequest(int64_t fileId, std::string sourcePath, std::string targetPath) {
    return quenna::RunGuarded([&] {
        // A target that already exists answers S_OK without being queued, so no listener event
        // follows from that request.
        if (!IsExistingFile(targetPath)) queue_.Push({fileId, std::move(sourcePath), std::move(targetPath)});
        return S_OK;
    });
}

HRESULT ThumbnailCreateManager::SetEventListener(IThumbnailCreateEventListener* listener) {
    return WhileStopped([&] {
        listener_ = listener;
        return S_OK;
    });
}

HRESULT ThumbnailCreateManager::RequestThumbnailCreate(int64_t fileId, const char* sourcePath,
                                                       const char* targetPath) {
    // Tested before the call below turns both into std::string, which must not be built from null.
    if (sourcePath == nullptr || targetPath == nullptr) return E_POINTER;
    return WhileRunning([&] { return CreateRequest(fileId, sourcePath, targetPath); });
}

HRESULT ThumbnailCreateManager::OnStart() {
    const std::shared_ptr<quenna::io::IFileOperation> files =
        GetModelService<quenna::io::IFileOperation>(LogManager().Get());
    const std::string& folder = settings_.WorkDirectory;
    if (files->DirectoryExists(folder.c_str()) == S_OK) return S_OK;
    const HRESULT created = files->CreateDirectory(folder.c_str());
    if (FAILED(created)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to create working directory.(0x%08X) : Path=%s", static_cast<uint32_t>(created),
                   folder.c_str());
        return created;
    }
    return S_OK;
}

void ThumbnailCreateManager::Run() {
    // The number of workers is read once per run, so a changed ParallelCreates counts from the
    // next start, while a changed ffmpeg path reaches the next job.
    TaskPool<ThumbnailCreator> pool("ThumbnailCreator", CurrentSettings().ParallelCreates, LogManager().Get(),
                                    [this](std::string name) {
                                        return std::make_unique<ThumbnailCreator>(std::move(name),
                                                                                  [this] { return CurrentSettings(); });
                                    });
    RunPasses(PassInterval, [&] {
        if (pool.HasIdleTask()) {
            // One request per pass: three queued requests need three passes even when three
            // workers are idle. The request leaves the queue here, so a failed start drops it.
            if (std::optional<ThumbnailCreateRequest> request = queue_.PopFront()) {
                const HRESULT started = pool.StartNext([&](ThumbnailCreator& creator) {
                    // Only the paths are moved out; fileId stays valid for the error message
                    // below.
                    creator.SetRequest(request->fileId, std::move(request->sourcePath),
                                       std::move(request->targetPath));
                    return S_OK;
                });
                if (started != S_OK) {
                    Logger().At(__FILE__, __LINE__)
                        .Error("Failed to start thumbnail create. : FileID=%lld", static_cast<long long>(request->fileId));
                }
            }
        }
        pool.CollectEnded([&](ThumbnailCreator& creator) {
            if (FAILED(creator.Result())) {
                Logger().At(__FILE__, __LINE__)
                    .Error("Failed to create thumbnail.(0x%08X) : FileID=%lld(%s)",
                           static_cast<uint32_t>(creator.Result()), static_cast<long long>(creator.FileId()),
                           creator.ResultPath().c_str());
            }
            IThumbnailCreateEventListener* listener = listener_.load();
            // ResultPath is empty unless the run succeeded, so a failed job is never reported, nor
            // is an image that has vanished since.
            if (listener != nullptr && IsExistingFile(creator.ResultPath())) listener->OnThumbnailCreated(creator.FileId());
        });
    });
    // The pool goes now: running workers are stopped (their ffmpeg killed), none is reaped.
}

// Also called on the worker threads, through the function given to each creator. Returning a copy
// keeps the lock from being held while ffmpeg runs.
ThumbnailCreateSettings ThumbnailCreateManager::CurrentSettings() {
    ThumbnailCreateSettings copy;
    WithServiceLock([&] {
        copy = settings_;
        return S_OK;
    });
    return copy;
}

}  // namespace Corvane::Model::Service
