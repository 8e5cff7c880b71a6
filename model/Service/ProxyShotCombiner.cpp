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
    runRelayFlag_ = relayFlag_;
    // A run that makes no file must not hand on the name of the one before.
    combinedFileName_.clear();
    return ShotTaskBase::OnStart();
}

HRESULT ProxyShotCombiner::Work(const ShotClips& clips) {
    const ProxyCombineSettings settings = settings_();
    const std::shared_ptr<IFileOperation> files = GetModelService<IFileOperation>(LogManager().Get());
    Repository::IProxyDownloadShotData& shot = *clips.shot;
    const long long shotId = shot.GetShotID();
    const std::string shotFolder = Join(settings.DownloadDirectory, shot.GetAssetPath());
    const std::string listPath = Join(settings.WorkDirectory, SafePathComponent(shot.GetGlobalClipID()) + ".txt");

    HRESULT result = WriteClipList(*files, settings.WorkDirectory, listPath, settings.DownloadDirectory, clips);
    if (result != S_OK) return result;

    std::string fileName;
    std::string outputPath;
    if (files->DirectoryExists(shotFolder.c_str()) != S_OK) {
        const HRESULT created = files->CreateDirectory(shotFolder.c_str());
        if (FAILED(created)) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to create combine directory.(0x%08X) : ShotID=%lld, Path=%s",
                       static_cast<uint32_t>(created), shotId, shotFolder.c_str());
            result = CORVANE_E_CANNOT_CREATE;
        }
    }
    if (result == S_OK) {
        const std::string stem = FileStem(shot, settings.FileNameRule, settings.SpecifiedName);
        const std::string extension = SafePathComponent(shot.GetFormat());
        fileName = stem + "." + extension;
        outputPath = Join(shotFolder, fileName);
        for (int32_t n = 1; files->FileExists(outputPath.c_str()) == S_OK; ++n) {
            fileName = stem + "(" + std::to_string(n) + ")." + extension;
            outputPath = Join(shotFolder, fileName);
        }
        // The empty file holds the name while ffmpeg runs.
        if (files->CreateFile(outputPath.c_str()) != S_OK) {
            Logger().At(__FILE__, __LINE__).Error("Failed to create file. : ShotID=%lld, Path=%s", shotId, outputPath.c_str());
            outputPath.clear();
            result = CORVANE_E_CANNOT_CREATE;
        }
    }
    if (result == S_OK) {
        result = RunFfmpeg(*files, settings.FfmpegPath, ConcatArguments(listPath, outputPath), CombineOutputTable());
    }

    DeleteFileLogged(*files, listPath, "clip list file");
    if (result == S_OK) {
        combinedFileName_ = fileName;
    } else {
        DeleteFileLogged(*files, outputPath, "combined clip file");
    }
    return result;
}

}  // namespace Corvane::Model::Service
