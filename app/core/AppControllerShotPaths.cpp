// The paths of downloaded shots that the panels open, drag or preview, the
// deletions of the settings and download monitor panels, and the check that
// the files of downloaded shots are still on disk.
//
// Every path of a shot is the download folder joined with what the
// repository stores; a stored path that would lead out of its folder gives
// no path (see StoredPaths.h).

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/AppController.h"
#include "app/core/AppResultCodes.h"
#include "app/core/ProgramFiles.h"
#include "app/core/RecordLists.h"
#include "app/core/ServiceSettings.h"
#include "app/core/ShotNames.h"
#include "app/core/StoredPaths.h"
#include "model/Service/PathText.h"
#include "model/Service/TranscodeFormat.h"

namespace Corvane {
namespace {

using Model::Repository::ClipStatus;
using Model::Repository::IProxyClipData;
using Model::Repository::IProxyDownloadShotData;
using Model::Repository::IProxyRepository;
using Model::Repository::IProxyShotData;
using Model::Repository::IRepositoryDataList;
using Model::Service::Join;
using Model::Service::TranscodeFormat;
using quenna::ComPtr;

// The table code of IProxyRepository::DeleteShot for a DownloadShot row.
constexpr int32_t DownloadShotTable = Model::Repository::ProxyDownloadShotType;

// Makes a null text an empty view, as building a string_view from a null pointer is undefined. The
// view borrows the characters, so the record must outlive it.
std::string_view TextOf(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

// The DownloadShot row of the shot with that id: CORVANE_E_SHOT_NOT_FOUND when there is none.
HRESULT FindDownloadShot(IProxyRepository* repository, int64_t shotID, ComPtr<IProxyDownloadShotData>& shot) {
    // A missing repository gives a different code from a missing row, which lets
    // DeleteDownloadedShots skip the one quietly and log the other.
    if (repository == nullptr) return CORVANE_E_WRONG_STATE;
    const HRESULT result = repository->GetDownloadShotByShotId(shotID, shot.Put());
    if (FAILED(result)) return result;
    // A success code without a row becomes a failure here, so a caller that gets S_OK can
    // dereference shot without another test.
    return result == S_OK && shot ? S_OK : CORVANE_E_SHOT_NOT_FOUND;
}

// A path slot's answer: S_FALSE and path untouched when there is nothing of the kind.
HRESULT Answer(const std::optional<std::string>& found, std::string& path) {
    // S_FALSE is still a success code, so callers that must know whether path was written have to
    // compare with S_OK.
    if (!found) return S_FALSE;
    path = *found;
    return S_OK;
}

// The clips of a cloud shot by its repository name, logging what fails.
HRESULT FindClipsOfShot(IProxyRepository* repository, const quenna::logging::LoggerHelper& logger,
                        const std::string& name, ComPtr<IRepositoryDataList>& clips) {
    // Goes from name to shot row to clips. Clips are stored under the shot's id, so the row has to
    // be found first; callers go on only with S_OK.
    if (repository == nullptr) return CORVANE_E_WRONG_STATE;
    ComPtr<IProxyShotData> shot;
    HRESULT result = repository->GetShotByName(name.c_str(), shot.Put());
    if (FAILED(result)) {
        logger.At(__FILE__, __LINE__)
            .Error("Failed to query shot.(0x%08X) : ShotName=%s", static_cast<unsigned>(result), name.c_str());
        return result;
    }
    if (result != S_OK || !shot) {
        logger.At(__FILE__, __LINE__).Error("Not found shot. : ShotName=%s", name.c_str());
        return CORVANE_E_SHOT_NOT_FOUND;
    }
    result = repository->GetClipsByShotId(shot->GetId(), clips.Put());
    if (FAILED(result)) {
        logger.At(__FILE__, __LINE__)
            .Error("Failed to query clips.(0x%08X) : ShotName=%s, ShotID=%lld", static_cast<unsigned>(result),
                   name.c_str(), static_cast<long long>(shot->GetId()));
    }
    return result;
}

// What one pass of the downloaded-file check works with.
struct FileCheck {
    // The references borrow from the controller, so a FileCheck must not outlive the call that
    // made it. The folder and the URL are copies, and every shot of a pass is judged by the same
    // settings even if they are replaced meanwhile.
    IProxyRepository& repository;
    quenna::io::IFileOperation& files;
    // The main loop's updates must not wait for the GUI thread, which may be waiting for the loop.
    ViewPost& updates;
    const quenna::logging::LoggerHelper& logger;
    std::string downloads;
    std::string serviceUrl;
    int32_t format;

    // An optional without a value, as a refused stored path gives, counts as a missing file. A
    // plain string can be passed too, since it converts to the optional.
    bool Exists(const std::optional<std::string>& path) const {
        return path && files.FileExists(path->c_str()) == S_OK;
    }

    // Whether every clip file of the shot is there; true when the clips cannot be read or there are none.
    bool ClipsPresent(int64_t shotID) const {
        ComPtr<IRepositoryDataList> clips;
        // Answering true makes Check leave the shot alone, so a repository that cannot be read
        // does not turn rows into errors.
        if (FAILED(repository.GetClipsByShotId(shotID, clips.Put())) || !clips) return true;
        bool present = true;
        ForEachRecord<IProxyClipData>(*clips, [&](IProxyClipData& clip) {
            const std::string_view stored = TextOf(clip.GetAssetPath());
            // A clip without a file yet (its shot is being downloaded anew) has nothing to miss.
            if (stored.empty()) return true;
            // The walk ends at the first missing file, which is enough for the answer and keeps a
            // later clip from overwriting it.
            present = Exists(StoredPathBelow(downloads, stored));
            return present;
        });
        return present;
    }

    // Whether each file the playlist names is there, beside it in transcodeFolder.
    bool PlaylistComplete(const std::string& playlist, const std::string& transcodeFolder) const {
        // A playlist that cannot be opened counts as incomplete. One that opens but names no file
        // passes, because only a named file that is absent fails the check.
        std::ifstream lines(playlist);
        if (!lines) {
            logger.At(__FILE__, __LINE__).Warning("Failed to open file. Path=%s", playlist.c_str());
            return false;
        }
        std::string line;
        while (std::getline(lines, line)) {
            // getline removes only the line feed, so a file with Windows line ends leaves a
            // carriage return: "a.ts\r" has to become "a.ts" before it can match a file name.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // In an HLS playlist lines starting with # are tags or comments; the other lines that
            // are not empty name media files.
            if (line.empty() || line.front() == '#') continue;
            if (!Exists(StoredPathBelow(transcodeFolder, line))) return false;
        }
        return true;
    }

    bool TranscodedPresent(IProxyDownloadShotData& shot, const DownloadedShotPaths& paths,
                           const std::string& transcoded) const {
        const int32_t made = shot.GetTranscodeType();
        // The stored type is a set of bits, one for each format made. With made 5 and format 4 the
        // result is 4 and the file is looked for; with made 3 and format 4 it is 0 and the shot
        // has no file in this format.
        if ((made & format) == 0 || !Exists(transcoded)) return false;
        // Formats other than HLS are complete once their one file exists. An HLS file is only the
        // playlist, so the files it names have to be checked as well.
        if (format != static_cast<int32_t>(TranscodeFormat::Hls)) return true;
        return PlaylistComplete(transcoded, *paths.TranscodeFolder());
    }

    void Check(IProxyDownloadShotData& shot) const {
        // Missing clip files are the trigger for everything below. While they are all present
        // nothing is posted, even if the combined or the transcoded file has gone; those two only
        // tell the view what is left of a damaged shot.
        if (ClipsPresent(shot.GetShotID())) return;
        const DownloadedShotPaths paths(downloads, shot);
        const bool combined = Exists(paths.CombinedFile());
        bool transcoded = false;
        bool transcodedFileUnknown = false;
        if (paths.HasTranscodeData()) {
            std::string file;
            // Kept apart from a file that is merely absent: here the shot has transcode data but
            // no path could be made for the format now set, and the status monitor's row is then
            // treated differently below.
            transcodedFileUnknown = paths.TranscodedFile(format, file) != S_OK;
            transcoded = !transcodedFileUnknown && TranscodedPresent(shot, paths, file);
        }

        const int32_t shotNum = ShotNumberOfServiceShot(serviceUrl, shot.GetName());
        // The two monitors know a shot by different keys: the status monitor by shot number, the
        // download monitor by shot id. A shot whose name gives no number for the current service
        // URL updates only the second.
        if (shotNum >= 0) {
            // The row's state is read on the GUI thread, after the updates posted before.
            updates.Post([shotNum, transcodedFileUnknown](IViewController& view) {
                ShotStatus shown = ShotStatus::None;
                // With an unknown transcoded file the row becomes an error whatever it shows.
                // Otherwise a row that is requested, downloading or suspended keeps its status, as
                // the download may bring the files back.
                if (transcodedFileUnknown) {
                    view.SetShotStatus(shotNum, ShotStatus::Error);
                } else if (view.GetShotStatus(shotNum, shown) && shown != ShotStatus::Requested &&
                           shown != ShotStatus::Downloading && shown != ShotStatus::Suspended) {
                    view.SetShotStatus(shotNum, ShotStatus::Error);
                }
            });
        }
        // Captures plain values, not the shot record, because the update may run after the walk
        // has moved on.
        updates.Post([shotID = shot.GetShotID(), combined, transcoded](IViewController& view) {
            view.SetDownloadedShotStatus(shotID, ShotStatus::Error, combined, transcoded);
        });
    }
};

}  // namespace

HRESULT AppController::GetShotClipFilePaths(int32_t shotNum, std::vector<std::string>& paths) {
    // Cleared before anything can fail, so after an error the caller holds an empty list and not
    // the paths of an earlier shot.
    paths.clear();
    ComPtr<IRepositoryDataList> clips;
    const HRESULT result = FindClipsOfShot(repository_.Get(), logger_, ShotNameOf(shotNum), clips);
    if (result != S_OK) return result;
    // The handle is kept in a local because downloads refers into it; the settings may be replaced
    // while the clips are walked.
    const auto settings = applicationSettings_.Get();
    const std::string& downloads = settings->downloadDirectoryPath;
    ForEachRecord<IProxyClipData>(*clips, [&](IProxyClipData& clip) {
        // Lists finished clips by their stored status alone; whether the files still exist is not
        // checked here. A clip whose stored path is refused is left out and the rest still count.
        if (clip.GetStatus() != ClipStatus::Downloaded) return true;
        std::optional<std::string> path = StoredPathBelow(downloads, TextOf(clip.GetAssetPath()));
        if (path) paths.push_back(std::move(*path));
        return true;
    });
    return S_OK;
}

HRESULT AppController::GetShotDirectoryPath(int32_t shotNum, std::string& path) {
    ComPtr<IRepositoryDataList> clips;
    const HRESULT result = FindClipsOfShot(repository_.Get(), logger_, ShotNameOf(shotNum), clips);
    if (result != S_OK) return result;
    std::string stored;
    // Stops at the first clip with a stored path, so that clip's folder stands for the whole shot.
    ForEachRecord<IProxyClipData>(*clips, [&](IProxyClipData& clip) {
        stored = TextOf(clip.GetAssetPath());
        return stored.empty();
    });
    const auto settings = applicationSettings_.Get();
    const std::string& downloads = settings->downloadDirectoryPath;
    // Tests the whole stored path before its parts are joined by hand below, so a path that leads
    // out of the download folder gives S_FALSE and leaves path untouched.
    if (!StoredPathBelow(downloads, stored)) return S_FALSE;
    // The folder of the clip file.
    std::vector<std::string> names = Model::Service::Split(stored, "/");
    names.pop_back();
    std::string folder = downloads;
    for (const std::string& name : names) folder = Join(folder, name);
    path = folder;
    return S_OK;
}

HRESULT AppController::GetShotFolderPath(int64_t shotID, std::string& path) {
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT result = FindDownloadShot(repository_.Get(), shotID, shot);
    if (result != S_OK) return result;
    // The settings handle is a temporary that lives to the end of this full expression, so the
    // folder text it owns stays valid until Answer has copied the path.
    return Answer(DownloadedShotPaths(applicationSettings_.Get()->downloadDirectoryPath, *shot).Folder(), path);
}

HRESULT AppController::GetCombinedFilePath(int64_t shotID, std::string& path) {
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT result = FindDownloadShot(repository_.Get(), shotID, shot);
    if (result != S_OK) return result;
    return Answer(DownloadedShotPaths(applicationSettings_.Get()->downloadDirectoryPath, *shot).CombinedFile(), path);
}

HRESULT AppController::GetTranscodeFolderPath(int64_t shotID, std::string& path) {
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT result = FindDownloadShot(repository_.Get(), shotID, shot);
    if (result != S_OK) return result;
    return Answer(DownloadedShotPaths(applicationSettings_.Get()->downloadDirectoryPath, *shot).TranscodeFolder(),
                  path);
}

HRESULT AppController::GetTranscodedFilePath(int64_t shotID, std::string& path) {
    // One handle supplies both the folder and the format, so the two cannot come from different
    // settings.
    const auto settings = applicationSettings_.Get();
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT result = FindDownloadShot(repository_.Get(), shotID, shot);
    if (result != S_OK) return result;
    // TranscodedFile writes path itself and its code is returned unchanged, so this slot does not
    // go through Answer.
    return DownloadedShotPaths(settings->downloadDirectoryPath, *shot)
        .TranscodedFile(TranscodeFormatOfSetting(settings->transcodeFormat), path);
}

HRESULT AppController::GetLogDirectoryPath(std::string& path) {
    if (!fileOperation_ || startInfo_.applicationDirectory.empty()) return S_FALSE;
    const std::string folder = Join(startInfo_.applicationDirectory, LogFolderName);
    // The folder is checked on disk, so a caller that gets S_OK has a folder that existed at the
    // time of the call.
    if (fileOperation_->DirectoryExists(folder.c_str()) != S_OK) return S_FALSE;
    path = folder;
    return S_OK;
}

HRESULT AppController::ClearDatabase(const Model::DateTimeOffset* from, const Model::DateTimeOffset* to) {
    // Refused while the download manager is active, since it works with the same rows.
    if (IsDownloadManagerActive()) return CORVANE_E_WRONG_STATE;
    const HRESULT result = repository_ ? repository_->DeleteShots(from, to) : CORVANE_E_WRONG_STATE;
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__).Error("[0x%08X] Failed to delete database.", static_cast<unsigned>(result));
        return result;
    }
    // Reached only after a successful deletion; a failed one returns above and leaves the
    // downloaded shot list unmarked.
    downloadedShotListMailbox_.SetPending(true);
    return S_OK;
}

HRESULT AppController::DeleteDownloadedShots(std::vector<ShotInfo> shots) {
    if (IsDownloadManagerActive()) return CORVANE_E_WRONG_STATE;
    const auto logFailure = [this](HRESULT result) {
        logger_.At(__FILE__, __LINE__).Error("[0x%08X] Failed to delete database.", static_cast<unsigned>(result));
    };
    // Each shot is handled on its own: one without a row is skipped silently, other failures are
    // logged, and the loop goes on. The result is S_OK even then, so callers cannot tell from it
    // whether every row was deleted.
    for (const ShotInfo& info : shots) {
        ComPtr<IProxyDownloadShotData> shot;
        const HRESULT found = FindDownloadShot(repository_.Get(), info.shotID, shot);
        if (found == CORVANE_E_SHOT_NOT_FOUND) continue;
        if (FAILED(found)) {
            logFailure(found);
            continue;
        }
        // Only the download monitor's row: the shot's files and its other rows stay.
        const HRESULT deleted = repository_->DeleteShot(shot->GetId(), DownloadShotTable);
        if (FAILED(deleted)) logFailure(deleted);
    }
    // Set even after failures, because some of the rows may have been deleted and the shown list
    // would no longer match.
    downloadedShotListMailbox_.SetPending(true);
    return S_OK;
}

HRESULT AppController::DeleteWorkDirectory() {
    if (IsDownloadManagerActive()) return CORVANE_E_WRONG_STATE;
    const std::string& folder = startInfo_.tempDirectory;
    // S_FALSE tells the caller that there was nothing to delete, for want of a configured folder
    // or because it is not on disk.
    if (!fileOperation_ || folder.empty() || fileOperation_->DirectoryExists(folder.c_str()) != S_OK) return S_FALSE;
    DeleteProgramFolder(folder, "work");
    return S_OK;
}

// One pass over all stored downloads. It changes neither files nor rows; what it finds reaches the
// panels only as posted view updates.
void AppController::RunDownloadedFileCheck() {
    if (!repository_ || !fileOperation_) return;
    const auto settings = applicationSettings_.Get();
    // Without a download folder no file of a shot can be found.
    if (settings->downloadDirectoryPath.empty()) return;
    ComPtr<IRepositoryDataList> shots;
    const HRESULT result = repository_->GetDownloadShotsAll(shots.Put());
    if (FAILED(result) || !shots) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to get downloaded shot list.", static_cast<unsigned>(result));
        return;
    }
    // The values are matched to the fields of FileCheck by position, so a field added or moved
    // there needs the same change here.
    const FileCheck check{*repository_,
                          *fileOperation_,
                          viewUpdates_,
                          logger_,
                          settings->downloadDirectoryPath,
                          networkSettings_.Get()->veltroURL,
                          TranscodeFormatOfSetting(settings->transcodeFormat)};
    // Returning true for every shot keeps the pass going, so one damaged shot does not hide those
    // after it.
    ForEachRecord<IProxyDownloadShotData>(*shots, [&check](IProxyDownloadShotData& shot) {
        check.Check(shot);
        return true;
    });
}

}  // namespace Corvane
