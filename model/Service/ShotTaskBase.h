#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/io/IFileOperation.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/AsyncTaskBase.h"
#include "model/Service/FfmpegCommands.h"

namespace Corvane::Model::Service {

// A clip's place in its shot's chain: its id and the id of the clip after it
// (empty for the last clip of a chain).
struct ClipLink {
    std::string id;
    std::string next;
};

// The order in which a shot's clips are joined, as indices into clips: the
// chain that begins at firstId, each clip naming the next (ids compared
// without regard to ASCII case); when a chain ends while clips are left, the
// next chain begins at the first clip left. A single clip keeps its place
// whatever the ids say; an empty firstId gives no clips. Nothing when an id
// names no clip that is left, and missingId (when not null) tells which.
std::optional<std::vector<size_t>> OrderClipChain(const std::vector<ClipLink>& clips, std::string_view firstId,
                                                  std::string* missingId);

// The download record of shotId: S_OK; CORVANE_E_NOT_FOUND when there is
// none; the repository's failure. Both failures are logged with logger.
HRESULT FindDownloadShot(Repository::IProxyRepository& repository, quenna::logging::LoggerHelper& logger,
                         int64_t shotId, quenna::ComPtr<Repository::IProxyDownloadShotData>& out);

// The clip list file of a shot in workDirectory: its GlobalClipID as a safe
// file name with ".txt", cut to the file systems' limit so that two long ids
// that differ only after the cut still name two files.
std::string ClipListPath(const std::string& workDirectory, std::string_view globalClipId);

// What the shot combiner and the shot transcoder share: the shot they are
// given, its download record with its clips in join order, the stem of the
// files they make, the clip list and the ffmpeg runs. The manager sets the
// shot before Start and reads the outcome once the task has ended; the task
// only reads the repository.
class ShotTaskBase : public AsyncTaskBase {
public:
    // Before Start.
    void SetRequestedShot(int64_t shotId) { requestedShotId_ = shotId; }
    int64_t RequestedShotId() const { return requestedShotId_; }

    // After the task has ended: the shot's id (-1 until its download record
    // was found) and its number text for log lines.
    int64_t ShotId() const { return shotId_; }
    const std::string& ShotNumberText() const { return shotNumberText_; }

protected:
    // verb ("combine", "transcode") names the work in the log lines.
    ShotTaskBase(std::string name, const char* verb, quenna::ComPtr<Repository::IProxyRepository> repository);

    // The download record and its clips in join order.
    struct ShotClips {
        quenna::ComPtr<Repository::IProxyDownloadShotData> shot;
        std::vector<quenna::ComPtr<Repository::IProxyClipData>> clips;
    };

    // Clears the outcome of the last run.
    HRESULT OnStart() override;
    // Reads the shot (LoadShot), gives it to Work when it has clips (a shot
    // without clips is done: 0) and logs the outcome.
    HRESULT Run() final;
    // The work on a shot with clips: S_OK, S_FALSE for a stop request, or a failure.
    virtual HRESULT Work(const ShotClips& clips) = 0;

    // Reads the requested shot and sets ShotId and ShotNumberText. S_OK;
    // S_FALSE when the shot has no clips; CORVANE_E_NOT_FOUND for no download
    // record or a broken chain; the repository's failure. Every answer but
    // S_OK is logged.
    HRESULT LoadShot(ShotClips& out);

    // The name, without extension, of a file made from the shot: its clip
    // name (rule 1), user clip name or else clip name (rule 2), or
    // specifiedName (else "F") + "_" + its date as "yyyymmddhhmmss" (rule 3),
    // made safe as a file name and short enough for what the combine and the
    // transcode add to it. A stem that would be empty is the shot's
    // number text, else its id, so that no file is named by its extension alone.
    std::string FileStem(Repository::IProxyDownloadShotData& shot, int32_t rule, std::string_view specifiedName);

    // Writes the clip list of clips (paths below downloadDirectory) to
    // listPath, making workDirectory when it is missing. S_OK;
    // CORVANE_E_CANNOT_CREATE for the folder, QUENNA_E_FILE_OPERATION for the
    // file or a clip path that cannot be listed; each failure is logged.
    HRESULT WriteClipList(quenna::io::IFileOperation& files, const std::string& workDirectory,
                          const std::string& listPath, const std::string& downloadDirectory, const ShotClips& clips);

    // Runs ffmpegPath with arguments in folder ("" for the program's own)
    // until it ends (FfmpegRun with table), killing it on the task's stop
    // request. CORVANE_E_NOT_FOUND when there is no such file; the start's
    // failure; else FfmpegRun::Watch's answer.
    HRESULT RunFfmpeg(quenna::io::IFileOperation& files, const std::string& ffmpegPath,
                      const FfmpegArguments& arguments, const FfmpegOutputTable& table, const std::string& folder);

    // Deletes path when it is not empty; a failure is logged as a warning
    // with the text what ("Failed to delete <what>.").
    void DeleteFileLogged(quenna::io::IFileOperation& files, const std::string& path, const char* what);

    // ffmpeg writes into a folder of the task's own below scratchRoot, and a
    // finished file then takes its final name: a run cut short (a kill, a
    // power cut) leaves nothing under a final name, and two runs on one shot
    // never write one file. MakeScratchFolder makes it with its parents: S_OK,
    // or CORVANE_E_CANNOT_CREATE (logged).
    HRESULT MakeScratchFolder(quenna::io::IFileOperation& files, const std::string& scratchRoot, std::string& folder);
    // Removes the task's folder, and scratchRoot when nothing else is left in it.
    void RemoveScratchFolder(quenna::io::IFileOperation& files, const std::string& scratchRoot,
                             const std::string& folder);
    // Gives the finished file at from the name to, never replacing a file:
    // S_OK; S_FALSE when the name is taken; CORVANE_E_CANNOT_CREATE (logged).
    HRESULT MoveFinishedFile(const std::string& from, const std::string& to);

private:
    const char* const verb_;
    const quenna::ComPtr<Repository::IProxyRepository> repository_;
    int64_t requestedShotId_ = -1;
    int64_t shotId_ = -1;
    std::string shotNumberText_;
};

}  // namespace Corvane::Model::Service
