/*
 * Joins the clips of a shot by way of a clip list and a scratch folder. Work writes the list, has
 * ffmpeg build the file in the scratch folder, and PlaceCombinedFile moves it under a free name in
 * the shot's folder. The outcome is kept in fields that OnStart resets.
 */
#include "model/Service/ProxyShotCombiner.h"

#include <memory>
#include <utility>

#include "framework/io/IFileOperation.h"
#include "model/ModelResultCodes.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"

namespace Corvane::Model::Service {

using quenna::io::IFileOperation;

ProxyShotCombiner::ProxyShotCombiner(std::string name, quenna::ComPtr<Repository::IProxyRepository> repository,
                                     std::function<ProxyCombineSettings()> settings)
    : ShotTaskBase(std::move(name), "combine", std::move(repository)), settings_(std::move(settings)) {}

HRESULT ProxyShotCombiner::OnStart() {
    // The run keeps its own copy, so a flag set for the next shot does not change what
    // RunRelayFlag reports for this one.
    runRelayFlag_ = relayFlag_;
    // A run that makes no file must not hand on the name of the one before.
    combinedFileName_.clear();
    return ShotTaskBase::OnStart();
}

std::string CombineScratchRoot(const std::string& shotFolder) { return Join(shotFolder, "combine_temp"); }

HRESULT ProxyShotCombiner::Work(const ShotClips& clips) {
    // One copy serves the whole run, so the list, the paths and the ffmpeg call agree even if the
    // manager's settings change meanwhile.
    const ProxyCombineSettings settings = settings_();
    const std::shared_ptr<IFileOperation> files = GetModelService<IFileOperation>(LogManager().Get());
    Repository::IProxyDownloadShotData& shot = *clips.shot;
    const std::string shotFolder = Join(settings.DownloadDirectory, shot.GetAssetPath());
    const std::string listPath = ClipListPath(settings.WorkDirectory, shot.GetGlobalClipID());

    HRESULT result = WriteClipList(*files, settings.WorkDirectory, listPath, settings.DownloadDirectory, clips);
    if (result != S_OK) return result;

    // Made with its parents, the shot's folder among them.
    const std::string scratchRoot = CombineScratchRoot(shotFolder);
    std::string scratchFolder;
    // A failure does not return here: the checks on result skip the remaining steps, and control
    // still reaches the clean-up at the end.
    result = MakeScratchFolder(*files, scratchRoot, scratchFolder);
    const std::string stem = FileStem(shot, settings.FileNameRule, settings.SpecifiedName);
    // The extension is the service's text: the whole name is fitted, not the stem alone.
    const std::string extension = shot.GetFormat();
    const std::string scratchPath = Join(scratchFolder, SafeFileName(stem, extension));
    if (result == S_OK) {
        result = RunFfmpeg(*files, settings.FfmpegPath, ConcatArguments(listPath, scratchPath), CombineOutputTable(),
                           "");
    }
    if (result == S_OK) result = PlaceCombinedFile(scratchPath, shotFolder, stem, extension);

    // Reached after success, failure and cancel alike; neither clean-up call changes the result.
    DeleteFileLogged(*files, listPath, "clip list file");
    RemoveScratchFolder(*files, scratchRoot, scratchFolder);
    return result;
}

HRESULT ProxyShotCombiner::PlaceCombinedFile(const std::string& scratchPath, const std::string& shotFolder,
                                             const std::string& stem, const std::string& extension) {
    // A taken name moves the file on to the first free number in parentheses.
    for (int32_t n = 0;; ++n) {
        // With stem "A" and extension "mov", a taken "A.mov" leads to "A(1).mov", then "A(2).mov".
        // The number is added before the name is fitted, so it counts towards the length.
        const std::string fileName = SafeFileName(n == 0 ? stem : stem + "(" + std::to_string(n) + ")", extension);
        // The move itself tells whether the name is taken, with S_FALSE, so no separate check can
        // go stale before it. S_FALSE therefore never leaves this method.
        const HRESULT moved = MoveFinishedFile(scratchPath, Join(shotFolder, fileName));
        if (moved == S_FALSE) continue;
        if (moved == S_OK) combinedFileName_ = fileName;
        return moved;
    }
}

}  // namespace Corvane::Model::Service
