#include "model/Service/ProxyShotTranscode.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

#include "model/ModelResultCodes.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"
#include "model/Service/SystemUtilities.h"

namespace Corvane::Model::Service {

using quenna::io::IFileOperation;

namespace {

constexpr std::string_view SegmentExtension = ".m2ts";

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Whether name is one of the segment names base + "_0000.m2ts", "_0001.m2ts", ...
bool IsSegmentOf(std::string_view name, std::string_view baseName) {
    if (name.size() <= baseName.size() + 1 + SegmentExtension.size() || name.substr(0, baseName.size()) != baseName ||
        name[baseName.size()] != '_' || name.substr(name.size() - SegmentExtension.size()) != SegmentExtension) {
        return false;
    }
    const std::string_view number =
        name.substr(baseName.size() + 1, name.size() - baseName.size() - 1 - SegmentExtension.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ProxyShotTranscode::ProxyShotTranscode(std::string name, quenna::ComPtr<Repository::IProxyRepository> repository,
                                       std::function<ProxyTranscodeSettings()> settings)
    : ShotTaskBase(std::move(name), "transcode", std::move(repository)), settings_(std::move(settings)) {}

HRESULT ProxyShotTranscode::OnStart() {
    runFormat_ = format_;
    transcodedFileName_.clear();
    return ShotTaskBase::OnStart();
}

HRESULT ProxyShotTranscode::Work(const ShotClips& clips) {
    if (!IsTranscodeFormat(runFormat_)) return E_INVALIDARG;
    const ProxyTranscodeSettings settings = settings_();
    const std::shared_ptr<IFileOperation> files = GetModelService<IFileOperation>(LogManager().Get());
    Repository::IProxyDownloadShotData& shot = *clips.shot;
    const std::string shotFolder = Join(settings.DownloadDirectory, shot.GetAssetPath());
    const std::string transcodeFolder = Join(shotFolder, "transcode");
    const std::string tempFolder = Join(shotFolder, "transcode/temp");
    int64_t clipBytes = 0;
    for (const auto& clip : clips.clips) clipBytes += std::max<int64_t>(clip->GetContentSize(), 0);

    HRESULT result = S_OK;
    std::string input;
    const std::string combinedName = shot.GetFileName();
    const bool joinClips =
        combinedName.empty() || files->FileExists(Join(shotFolder, combinedName).c_str()) != S_OK;
    if (joinClips) {
        result = JoinClips(*files, settings, clips, tempFolder, clipBytes, input);
    } else {
        input = Join(shotFolder, combinedName);
    }
    if (result == S_OK) result = CheckFreeSpace(transcodeFolder, clipBytes);
    if (result == S_OK) result = EnsureTranscodeFolder(*files, transcodeFolder);

    std::string base;
    if (result == S_OK) {
        // A "," would split the name in the shot's list of transcoded files.
        std::string stem = FileStem(shot, settings.FileNameRule, settings.SpecifiedName);
        std::replace(stem.begin(), stem.end(), ',', '_');
        base = Join(transcodeFolder, stem);
        for (int32_t n = 1; files->FileExists(base.c_str()) == S_OK; ++n) {
            base = Join(transcodeFolder, stem + "_" + std::to_string(n));
        }
        const std::string extension(TranscodeExtension(runFormat_));
        if (files->FileExists((base + extension).c_str()) == S_OK) {
            int32_t n = 1;
            while (files->FileExists((base + "_" + std::to_string(n) + extension).c_str()) == S_OK) ++n;
            base += "_" + std::to_string(n);
        }
        transcodedFileName_ = FileNameOf(base + extension);
        result = RunFfmpeg(*files, settings.FfmpegPath, TranscodeArguments(runFormat_, input, base),
                           TranscodeOutputTable());
        if (result == S_OK && runFormat_ == static_cast<int32_t>(TranscodeFormat::Hls)) result = CheckSegments(base);
    }

    if (joinClips) {
        const HRESULT deleted = files->DeleteDirectory(tempFolder.c_str());
        if (FAILED(deleted)) {
            Logger().At(__FILE__, __LINE__)
                .Warning("Failed to delete clip temp combine file.(0x%08X) : ShotID=%lld, Path=%s",
                         static_cast<uint32_t>(deleted), static_cast<long long>(shot.GetShotID()), input.c_str());
        }
    }
    if (result != S_OK && !base.empty()) RemoveOutput(*files, base);
    return result;
}

HRESULT ProxyShotTranscode::JoinClips(IFileOperation& files, const ProxyTranscodeSettings& settings,
                                      const ShotClips& clips, const std::string& tempFolder, int64_t clipBytes,
                                      std::string& joined) {
    Repository::IProxyDownloadShotData& shot = *clips.shot;
    const std::string listPath = Join(settings.WorkDirectory, SafePathComponent(shot.GetGlobalClipID()) + ".txt");
    HRESULT result = WriteClipList(files, settings.WorkDirectory, listPath, settings.DownloadDirectory, clips);
    if (result == S_OK) result = EnsureTranscodeFolder(files, tempFolder);
    if (result == S_OK) result = CheckFreeSpace(tempFolder, clipBytes);
    if (result == S_OK) {
        joined = Join(tempFolder, FileStem(shot, settings.FileNameRule, settings.SpecifiedName) + "." +
                                      SafePathComponent(shot.GetFormat()));
        files.DeleteFile(joined.c_str());
        // The empty file holds the name while ffmpeg runs.
        if (files.CreateFile(joined.c_str()) != S_OK) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to create file. : ShotID=%lld, Path=%s", static_cast<long long>(shot.GetShotID()),
                       joined.c_str());
            result = CORVANE_E_CANNOT_CREATE;
        }
    }
    if (result == S_OK) {
        result = RunFfmpeg(files, settings.FfmpegPath, ConcatArguments(listPath, joined), TranscodeOutputTable());
    }
    DeleteFileLogged(files, listPath, "clip list file");
    return result;
}

HRESULT ProxyShotTranscode::EnsureTranscodeFolder(IFileOperation& files, const std::string& folder) {
    if (files.DirectoryExists(folder.c_str()) == S_OK) return S_OK;
    const HRESULT created = files.CreateDirectory(folder.c_str());
    if (SUCCEEDED(created)) return S_OK;
    Logger().At(__FILE__, __LINE__)
        .Error("Failed to create transcode directory.(0x%08X) : ShotID=%lld, Path=%s", static_cast<uint32_t>(created),
               static_cast<long long>(ShotId()), folder.c_str());
    return CORVANE_E_CANNOT_CREATE;
}

HRESULT ProxyShotTranscode::CheckFreeSpace(const std::string& folder, int64_t bytes) {
    return GetFreeDiskSpace(folder) < static_cast<uint64_t>(bytes) ? CORVANE_E_TRANSCODE_DISK_FULL : S_OK;
}

HRESULT ProxyShotTranscode::CheckSegments(const std::string& base) {
    std::ifstream playlist(base + ".m3u8");
    if (!playlist) {
        Logger().At(__FILE__, __LINE__).Warning("Failed to open file. Path=%s.m3u8", base.c_str());
        return S_OK;
    }
    const std::string folder = FolderOf(base);
    std::string line;
    while (std::getline(playlist, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        std::error_code error;
        const std::filesystem::path segment = Join(folder, line);
        if (std::filesystem::is_regular_file(segment, error) && std::filesystem::file_size(segment, error) == 0) {
            return CORVANE_E_TRANSCODE_DISK_FULL;
        }
    }
    return S_OK;
}

void ProxyShotTranscode::RemoveOutput(IFileOperation& files, const std::string& base) {
    if (runFormat_ == static_cast<int32_t>(TranscodeFormat::Hls)) {
        // Every segment of this output, also one still being written when
        // ffmpeg was stopped, which the playlist does not name yet.
        const std::string baseName = FileNameOf(base);
        std::error_code error;
        for (std::filesystem::directory_iterator entry(FolderOf(base), error), end; !error && entry != end;
             entry.increment(error)) {
            if (IsSegmentOf(entry->path().filename().string(), baseName)) files.DeleteFile(entry->path().c_str());
        }
    }
    DeleteFileLogged(files, base + std::string(TranscodeExtension(runFormat_)), "transcoded clip file");
}

}  // namespace Corvane::Model::Service
