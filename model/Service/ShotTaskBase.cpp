#include "model/Service/ShotTaskBase.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"
#include "model/ModelResultCodes.h"
#include "model/Service/DateTimeText.h"
#include "model/Service/DownloadTree.h"
#include "model/Service/EntryNames.h"
#include "model/Service/FfmpegRun.h"
#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"
#include "platform/FileMove.h"
#include "util/AsciiText.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using quenna::io::IFileOperation;
using Repository::IProxyClipData;
using Repository::IProxyDownloadShotData;
using Repository::IProxyMetadata;
using Repository::IRepositoryDataList;

namespace {

// What the combine and the transcode add to a file stem: a number ("(2)",
// "_2", a segment's "_00001"), an extension.
constexpr size_t FileStemReserve = 32;

// The file name rules of combined and transcoded files.
enum class FileNameRule : int32_t { ClipName = 1, UserClipName = 2, SpecifiedNameAndDate = 3 };

// The shot's date for rule 3: its metadata's creation date, else its own.
DateTimeOffset StemDate(Repository::IProxyRepository& repository, IProxyDownloadShotData& shot) {
    ComPtr<IProxyMetadata> metadata;
    DateTimeOffset date{};
    if (repository.GetMetadataByShotId(shot.GetShotID(), metadata.Put()) == S_OK &&
        ReadDateTimeLenient(metadata->GetCreateDate(), date)) {
        return date;
    }
    return shot.GetCreateDateAndTime();
}

}  // namespace

std::string ClipListPath(const std::string& workDirectory, std::string_view globalClipId) {
    return Join(workDirectory, SafeFileName(globalClipId, "txt"));
}

HRESULT FindDownloadShot(Repository::IProxyRepository& repository, quenna::logging::LoggerHelper& logger,
                         int64_t shotId, ComPtr<IProxyDownloadShotData>& out) {
    const HRESULT found = repository.GetDownloadShotByShotId(shotId, out.Put());
    if (FAILED(found)) {
        logger.At(__FILE__, __LINE__)
            .Error("Failed to query downlod shot.(0x%08X) : ShotID=%lld", static_cast<uint32_t>(found),
                   static_cast<long long>(shotId));
        return found;
    }
    if (found != S_OK) {
        logger.At(__FILE__, __LINE__).Error("Not found downlod shot. : ShotID=%lld", static_cast<long long>(shotId));
        return CORVANE_E_NOT_FOUND;
    }
    return S_OK;
}

std::optional<std::vector<size_t>> OrderClipChain(const std::vector<ClipLink>& clips, std::string_view firstId,
                                                  std::string* missingId) {
    std::vector<size_t> order;
    if (clips.size() == 1) {
        order.push_back(0);
        return order;
    }
    std::vector<size_t> left(clips.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    std::string current(firstId);
    while (!current.empty()) {
        auto found = left.begin();
        while (found != left.end() && !util::EqualsIgnoringAsciiCase(clips[*found].id, current)) ++found;
        if (found == left.end()) {
            if (missingId != nullptr) *missingId = current;
            return std::nullopt;
        }
        order.push_back(*found);
        current = clips[*found].next;
        left.erase(found);
        if (current.empty() && !left.empty()) current = clips[left.front()].id;
    }
    return order;
}

ShotTaskBase::ShotTaskBase(std::string name, const char* verb, ComPtr<Repository::IProxyRepository> repository)
    : AsyncTaskBase(std::move(name)), verb_(verb), repository_(std::move(repository)) {}

HRESULT ShotTaskBase::OnStart() {
    shotId_ = -1;
    shotNumberText_.clear();
    return S_OK;
}

HRESULT ShotTaskBase::Run() {
    Logger().At(__FILE__, __LINE__)
        .Info("Start shot %s. : ShotID=%lld", verb_, static_cast<long long>(requestedShotId_));
    ShotClips clips;
    HRESULT result = LoadShot(clips);
    if (result == S_FALSE) {
        result = S_OK;  // no clips: nothing to make
    } else if (result == S_OK) {
        const long long shotId = clips.shot->GetShotID();
        result = Work(clips);
        if (FAILED(result)) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to %s clips.(0x%08X) : Shot=(%lld, %s)", verb_, static_cast<uint32_t>(result), shotId,
                       shotNumberText_.c_str());
        } else if (result == S_FALSE) {
            Logger().At(__FILE__, __LINE__)
                .Warning("Clip %s canceled. : Shot=(%lld, %s)", verb_, shotId, shotNumberText_.c_str());
        } else {
            Logger().At(__FILE__, __LINE__)
                .Info("Clip %s completed. : Shot=(%lld, %s)", verb_, shotId, shotNumberText_.c_str());
        }
    }
    const long long shotId = shotId_;
    if (FAILED(result)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to %s shot.(0x%08X) : Shot=%lld(%s)", verb_, static_cast<uint32_t>(result), shotId,
                   shotNumberText_.c_str());
    } else if (result == S_FALSE) {
        Logger().At(__FILE__, __LINE__).Info("Cancel to shot %s : Shot=%lld(%s)", verb_, shotId, shotNumberText_.c_str());
    } else {
        Logger().At(__FILE__, __LINE__).Info("Finish to shot %s : Shot=%lld(%s)", verb_, shotId, shotNumberText_.c_str());
    }
    return result;
}

HRESULT ShotTaskBase::LoadShot(ShotClips& out) {
    const HRESULT found = FindDownloadShot(*repository_, Logger(), requestedShotId_, out.shot);
    if (found != S_OK) return found;
    shotId_ = requestedShotId_;
    shotNumberText_ = ShotNumberTextFromName(out.shot->GetName());
    const long long shotId = out.shot->GetShotID();

    ComPtr<IRepositoryDataList> list;
    const HRESULT listed = repository_->GetClipsByShotId(shotId, list.Put());
    if (FAILED(listed)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to query download shot.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(listed), shotId,
                   shotNumberText_.c_str());
        return listed;
    }
    std::vector<ComPtr<IProxyClipData>> stored;
    std::vector<ClipLink> links;
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IProxyClipData> clip;
        if (FAILED(quenna::QueryInterfaceAs(list->GetAt(i), clip.Put()))) continue;
        links.push_back({clip->GetGlobalClipID(), clip->GetNextGlobalClipID()});
        stored.push_back(std::move(clip));
    }
    if (stored.empty()) {
        Logger().At(__FILE__, __LINE__)
            .Warning("Download shot does not contain clips.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(listed),
                     shotId, shotNumberText_.c_str());
        return S_FALSE;
    }

    std::string missingId;
    const std::optional<std::vector<size_t>> order = OrderClipChain(links, out.shot->GetGlobalClipID(), &missingId);
    if (!order) {
        Logger().At(__FILE__, __LINE__).Error("Not found clip. : ShotID=%lld, GlobalClipID=%s", shotId, missingId.c_str());
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to sort clips.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(CORVANE_E_NOT_FOUND), shotId,
                   shotNumberText_.c_str());
        return CORVANE_E_NOT_FOUND;
    }
    out.clips.clear();
    for (const size_t index : *order) out.clips.push_back(stored[index]);
    return S_OK;
}

std::string ShotTaskBase::FileStem(IProxyDownloadShotData& shot, int32_t rule, std::string_view specifiedName) {
    std::string stem;
    switch (static_cast<FileNameRule>(rule)) {
        case FileNameRule::ClipName:
            stem = MetadataText(*repository_, shot.GetShotID(), MetadataTextProperty::ClipName);
            break;
        case FileNameRule::UserClipName:
            stem = MetadataText(*repository_, shot.GetShotID(), MetadataTextProperty::UserClipName);
            if (stem.empty()) stem = MetadataText(*repository_, shot.GetShotID(), MetadataTextProperty::ClipName);
            break;
        case FileNameRule::SpecifiedNameAndDate: {
            const DateTimeOffset date = StemDate(*repository_, shot);
            stem = quenna::FormatText("%s_%04d%02d%02d%02d%02d%02d",
                                      specifiedName.empty() ? "F" : std::string(specifiedName).c_str(), date.year,
                                      date.month, date.day, date.hour, date.minute, date.second);
            break;
        }
    }
    if (stem.empty()) stem = ShotNumberTextFromName(shot.GetName());
    if (stem.empty()) stem = std::to_string(shot.GetShotID());
    return SafeFileStem(stem, FileStemReserve);
}

HRESULT ShotTaskBase::WriteClipList(IFileOperation& files, const std::string& workDirectory,
                                    const std::string& listPath, const std::string& downloadDirectory,
                                    const ShotClips& clips) {
    const long long shotId = clips.shot->GetShotID();
    if (files.DirectoryExists(workDirectory.c_str()) != S_OK) {
        const HRESULT created = files.CreateDirectory(workDirectory.c_str());
        if (FAILED(created)) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to create work directory.(0x%08X) : ShotID=%lld, Path=%s", static_cast<uint32_t>(created),
                       shotId, workDirectory.c_str());
            return CORVANE_E_CANNOT_CREATE;
        }
    }
    std::vector<std::string> clipPaths;
    for (const ComPtr<IProxyClipData>& clip : clips.clips) clipPaths.push_back(Join(downloadDirectory, clip->GetAssetPath()));
    const std::optional<std::string> text = ConcatListText(clipPaths);
    if (!text) {
        Logger().At(__FILE__, __LINE__)
            .Error("A clip path holds a line break and cannot be listed. : ShotID=%lld, Path=%s", shotId,
                   listPath.c_str());
        return quenna::QUENNA_E_FILE_OPERATION;
    }
    std::ofstream list(listPath, std::ios::binary | std::ios::trunc);
    list << *text;
    list.close();
    if (!list) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to create clip list file. : ShotID=%lld, Path=%s", shotId, listPath.c_str());
        return quenna::QUENNA_E_FILE_OPERATION;
    }
    return S_OK;
}

HRESULT ShotTaskBase::RunFfmpeg(IFileOperation& files, const std::string& ffmpegPath, const FfmpegArguments& arguments,
                                const FfmpegOutputTable& table, const std::string& folder) {
    const long long shotId = shotId_;
    if (files.FileExists(ffmpegPath.c_str()) != S_OK) {
        Logger().At(__FILE__, __LINE__).Error("Not found ffmpeg. : ShotID=%lld, Path=%s", shotId, ffmpegPath.c_str());
        return CORVANE_E_NOT_FOUND;
    }
    FfmpegRun run(Logger(), &table);
    const HRESULT started = run.Start(ffmpegPath, arguments, folder);
    if (FAILED(started)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to start ffmpeg.(0x%08X) : ShotID=%lld, Program=%s, Arguments=%s",
                   static_cast<uint32_t>(started), shotId, ffmpegPath.c_str(), "");
        return started;
    }
    return run.Watch([this] { return IsStopRequested(); });
}

void ShotTaskBase::DeleteFileLogged(IFileOperation& files, const std::string& path, const char* what) {
    if (path.empty()) return;
    const HRESULT deleted = files.DeleteFile(path.c_str());
    if (FAILED(deleted)) {
        Logger().At(__FILE__, __LINE__)
            .Warning("Failed to delete %s.(0x%08X) : ShotID=%lld, Path=%s", what, static_cast<uint32_t>(deleted),
                     static_cast<long long>(shotId_), path.c_str());
    }
}

HRESULT ShotTaskBase::MakeScratchFolder(IFileOperation& files, const std::string& scratchRoot, std::string& folder) {
    folder = Join(scratchRoot, SafePathComponent(Name()));
    if (files.DirectoryExists(folder.c_str()) == S_OK || SUCCEEDED(files.CreateDirectory(folder.c_str()))) return S_OK;
    Logger().At(__FILE__, __LINE__)
        .Error("Failed to create %s directory. : ShotID=%lld, Path=%s", verb_, static_cast<long long>(shotId_),
               folder.c_str());
    return CORVANE_E_CANNOT_CREATE;
}

void ShotTaskBase::RemoveScratchFolder(IFileOperation& files, const std::string& scratchRoot,
                                       const std::string& folder) {
    const HRESULT deleted = files.DeleteDirectory(folder.c_str());
    if (FAILED(deleted)) {
        Logger().At(__FILE__, __LINE__)
            .Warning("Failed to delete %s temp directory.(0x%08X) : ShotID=%lld, Path=%s", verb_,
                     static_cast<uint32_t>(deleted), static_cast<long long>(shotId_), folder.c_str());
    }
    // Only an empty folder goes: another task may be writing there.
    std::error_code ignored;
    std::filesystem::remove(scratchRoot, ignored);
}

HRESULT ShotTaskBase::MoveFinishedFile(const std::string& from, const std::string& to) {
    switch (platform::MoveFileWithoutReplacing(from, to)) {
        case platform::MoveOutcome::Moved: return S_OK;
        case platform::MoveOutcome::Taken: return S_FALSE;
        case platform::MoveOutcome::Failed: break;
    }
    Logger().At(__FILE__, __LINE__)
        .Error("Failed to move %s file. : ShotID=%lld, From=%s, To=%s", verb_, static_cast<long long>(shotId_),
               from.c_str(), to.c_str());
    return CORVANE_E_CANNOT_CREATE;
}

}  // namespace Corvane::Model::Service
