/*
 * Transcodes a shot into the "transcode" folder below the shot's folder. Work takes the combined
 * file as input if it exists, else JoinClips makes a temporary one from the clips; ffmpeg then
 * writes into a scratch folder, and PlaceOutput moves the finished output out of it. Steps hand on
 * an HRESULT, and each runs only while it is S_OK, so that the temporary folder is deleted at the
 * end whichever step failed.
 */
#include "model/Service/ProxyShotTranscode.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "model/ModelResultCodes.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"
#include "model/Service/SystemUtilities.h"

namespace Corvane::Model::Service {

using quenna::io::IFileOperation;

namespace {

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace

ProxyShotTranscode::ProxyShotTranscode(std::string name, quenna::ComPtr<Repository::IProxyRepository> repository,
                                       std::function<ProxyTranscodeSettings()> settings)
    : ShotTaskBase(std::move(name), "transcode", std::move(repository)), settings_(std::move(settings)) {}

HRESULT ProxyShotTranscode::OnStart() {
    // Fixed for the run: the extension, the ffmpeg arguments and the segment check must all follow
    // the same format, even if format_ is set again.
    runFormat_ = format_;
    transcodedFileName_.clear();
    return ShotTaskBase::OnStart();
}

std::string TranscodeScratchRoot(const std::string& shotFolder) { return Join(shotFolder, "transcode/temp"); }

HRESULT ProxyShotTranscode::Work(const ShotClips& clips) {
    // Checked before anything is written, so a wrong format leaves no folder or list behind.
    if (!IsTranscodeFormat(runFormat_)) return E_INVALIDARG;
    const ProxyTranscodeSettings settings = settings_();
    const std::shared_ptr<IFileOperation> files = GetModelService<IFileOperation>(LogManager().Get());
    Repository::IProxyDownloadShotData& shot = *clips.shot;
    const std::string shotFolder = Join(settings.DownloadDirectory, shot.GetAssetPath());
    const std::string transcodeFolder = Join(shotFolder, "transcode");
    const std::string tempFolder = TranscodeScratchRoot(shotFolder);
    int64_t clipBytes = 0;
    // A negative size counts as 0: sizes of 400, -1 and 600 give 1000. The sum serves as the
    // estimate of space needed, both for the joined copy and for the output.
    for (const auto& clip : clips.clips) clipBytes += std::max<int64_t>(clip->GetContentSize(), 0);

    HRESULT result = S_OK;
    std::string input;
    const std::string combinedName = shot.GetFileName();
    // A recorded name is not enough, since the combined file may have been deleted or moved; the
    // clips are then joined again.
    const bool joinClips =
        combinedName.empty() || files->FileExists(Join(shotFolder, combinedName).c_str()) != S_OK;
    if (joinClips) {
        result = JoinClips(*files, settings, clips, tempFolder, clipBytes, input);
    } else {
        input = Join(shotFolder, combinedName);
    }
    // Comes after the join, whose copy has by then taken its own share of the disk.
    if (result == S_OK) result = CheckFreeSpace(transcodeFolder, clipBytes);
    // Made with its parents, the transcode folder among them.
    std::string scratchFolder;
    // The joined input lies in tempFolder itself, outside this folder, so PlaceOutput does not
    // take it for output.
    if (result == S_OK) result = MakeScratchFolder(*files, tempFolder, scratchFolder);

    std::string base;
    if (result == S_OK) {
        // A "," would split the name in the shot's list of transcoded files.
        std::string stem = FileStem(shot, settings.FileNameRule, settings.SpecifiedName);
        std::replace(stem.begin(), stem.end(), ',', '_');
        base = Join(transcodeFolder, stem);
        // Two searches follow each other, first for a free bare name, then for one that is free
        // with the extension. If "A" exists, base becomes "A_1"; if "A_1" plus the extension
        // exists too, it becomes "A_1_1".
        for (int32_t n = 1; files->FileExists(base.c_str()) == S_OK; ++n) {
            base = Join(transcodeFolder, stem + "_" + std::to_string(n));
        }
        const std::string extension(TranscodeExtension(runFormat_));
        if (files->FileExists((base + extension).c_str()) == S_OK) {
            int32_t n = 1;
            while (files->FileExists((base + "_" + std::to_string(n) + extension).c_str()) == S_OK) ++n;
            base += "_" + std::to_string(n);
        }
        // Set before ffmpeg runs, so a failed run leaves a name here as well; only the result
        // tells whether the file was made.
        transcodedFileName_ = FileNameOf(base + extension);
        // The scratch output already bears its final name, so the playlist's references to its
        // segments still hold after the move. The input path is made absolute below because ffmpeg
        // works in the scratch folder, where a relative path would lead elsewhere.
        const std::string scratchBase = Join(scratchFolder, FileNameOf(base));
        // In the scratch folder, which no pattern argument names: a "%" of the
        // shot's folder (service text) must never act as one.
        result = RunFfmpeg(*files, settings.FfmpegPath,
                           TranscodeArguments(runFormat_, std::filesystem::absolute(input).string(), FileNameOf(base)),
                           TranscodeOutputTable(), scratchFolder);
        // Checked while the output is still in the scratch folder, so a playlist with empty
        // segments is never moved out.
        if (result == S_OK && runFormat_ == static_cast<int32_t>(TranscodeFormat::Hls)) {
            result = CheckSegments(scratchBase);
        }
        if (result == S_OK) result = PlaceOutput(*files, scratchBase, base);
    }

    // The scratch folder, and with it the joined copy of the clips.
    const HRESULT deleted = files->DeleteDirectory(tempFolder.c_str());
    // Left-over temporary files do not undo a finished transcode: the failure is logged and the
    // result stands.
    if (FAILED(deleted)) {
        Logger().At(__FILE__, __LINE__)
            .Warning("Failed to delete clip temp combine file.(0x%08X) : ShotID=%lld, Path=%s",
                     static_cast<uint32_t>(deleted), static_cast<long long>(shot.GetShotID()), tempFolder.c_str());
    }
    return result;
}

// Moves the whole output or nothing. The names are gathered first and moved afterwards, so the
// folder does not change while it is being listed.
HRESULT ProxyShotTranscode::PlaceOutput(IFileOperation& files, const std::string& scratchBase,
                                        const std::string& base) {
    // The scratch folder holds this run's output only. Whatever else than
    // the playlist (or the file) goes first: a playlist in the transcode
    // folder always has its segments there.
    const std::string mainName = FileNameOf(scratchBase) + std::string(TranscodeExtension(runFormat_));
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(FolderOf(scratchBase), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name != mainName) names.push_back(name);
    }
    // Last in the list, hence moved last.
    names.push_back(mainName);
    const std::string folder = FolderOf(base);
    // With two segments and a playlist, a failure at the second segment (i = 1) deletes the first
    // one again, and the playlist has not been moved yet.
    for (size_t i = 0; i < names.size(); ++i) {
        const HRESULT moved = MoveFinishedFile(Join(FolderOf(scratchBase), names[i]), Join(folder, names[i]));
        if (moved == S_OK) continue;
        // A name taken since the run began is not ours to replace; what was moved goes again.
        for (size_t j = 0; j < i; ++j) DeleteFileLogged(files, Join(folder, names[j]), "transcoded clip file");
        // A taken name comes back as S_FALSE, which is a success code, and has to become an error
        // here.
        return FAILED(moved) ? moved : CORVANE_E_CANNOT_CREATE;
    }
    return S_OK;
}

// Joins the clips into one file in tempFolder and gives its path in joined. The path is set only
// once the list, the folder and the free space are in order, so it counts only with S_OK.
HRESULT ProxyShotTranscode::JoinClips(IFileOperation& files, const ProxyTranscodeSettings& settings,
                                      const ShotClips& clips, const std::string& tempFolder, int64_t clipBytes,
                                      std::string& joined) {
    Repository::IProxyDownloadShotData& shot = *clips.shot;
    const std::string listPath = ClipListPath(settings.WorkDirectory, shot.GetGlobalClipID());
    HRESULT result = WriteClipList(files, settings.WorkDirectory, listPath, settings.DownloadDirectory, clips);
    // The folder must exist before the placeholder file can be created in it.
    if (result == S_OK) result = EnsureTranscodeFolder(files, tempFolder);
    if (result == S_OK) result = CheckFreeSpace(tempFolder, clipBytes);
    if (result == S_OK) {
        // The extension is the service's text: the whole name is fitted, not the stem alone.
        joined = Join(tempFolder, SafeFileName(FileStem(shot, settings.FileNameRule, settings.SpecifiedName),
                                               shot.GetFormat()));
        // Clears a file of the same name left by an earlier run; there is usually none, so the
        // result is ignored.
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
        // The transcode table is used for the join too, so a failure here gives the same codes as
        // one in the transcode itself.
        result =
            RunFfmpeg(files, settings.FfmpegPath, ConcatArguments(listPath, joined), TranscodeOutputTable(), "");
    }
    DeleteFileLogged(files, listPath, "clip list file");
    return result;
}

// Looks first, so that an existing folder costs no create call; any failure to create becomes one
// code, with the original in the log.
HRESULT ProxyShotTranscode::EnsureTranscodeFolder(IFileOperation& files, const std::string& folder) {
    if (files.DirectoryExists(folder.c_str()) == S_OK) return S_OK;
    const HRESULT created = files.CreateDirectory(folder.c_str());
    if (SUCCEEDED(created)) return S_OK;
    Logger().At(__FILE__, __LINE__)
        .Error("Failed to create transcode directory.(0x%08X) : ShotID=%lld, Path=%s", static_cast<uint32_t>(created),
               static_cast<long long>(ShotId()), folder.c_str());
    return CORVANE_E_CANNOT_CREATE;
}

// The size must not be negative, as the cast would turn -1 into a huge number; Work's sum keeps to
// that. Exactly enough space passes: 1000 free for 1000 needed gives S_OK.
HRESULT ProxyShotTranscode::CheckFreeSpace(const std::string& folder, int64_t bytes) {
    return GetFreeDiskSpace(folder) < static_cast<uint64_t>(bytes) ? CORVANE_E_TRANSCODE_DISK_FULL : S_OK;
}

// Looks for segments of zero length, which it reports as a full disk. A playlist that cannot be
// opened is only logged and passes.
HRESULT ProxyShotTranscode::CheckSegments(const std::string& base) {
    std::ifstream playlist(base + ".m3u8");
    if (!playlist) {
        Logger().At(__FILE__, __LINE__).Warning("Failed to open file. Path=%s.m3u8", base.c_str());
        return S_OK;
    }
    const std::string folder = FolderOf(base);
    std::string line;
    while (std::getline(playlist, line)) {
        // getline strips only the line feed, and a carriage return left at the end would become
        // part of the segment's file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // In a playlist, lines starting with "#" are tags or comments; the others name segments,
        // here relative to the playlist's folder.
        if (line.empty() || line.front() == '#') continue;
        std::error_code error;
        const std::filesystem::path segment = Join(folder, line);
        // The error_code overloads do not throw. A missing segment is not a regular file and is
        // passed over, and a failed size query gives the largest value, not 0.
        if (std::filesystem::is_regular_file(segment, error) && std::filesystem::file_size(segment, error) == 0) {
            return CORVANE_E_TRANSCODE_DISK_FULL;
        }
    }
    return S_OK;
}

}  // namespace Corvane::Model::Service
