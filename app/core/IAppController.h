#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/ShotRecords.h"
#include "model/Repository/DateTimeOffset.h"
#include "platform/WinTypes.h"

namespace Corvane {

// How start-up and the windows drive the application controller. Not
// reference counted: the service container owns the one instance, and
// callers never release it. Result codes are in AppResultCodes.h.
// The slot order is fixed.
class IAppController {
public:
    // Refused with CORVANE_E_WRONG_STATE while the download manager runs.
    virtual HRESULT SetApplicationSettings(const ApplicationSettings& settings) = 0;
    virtual HRESULT SetNetworkSettings(const NetworkSettings& settings) = 0;
    virtual HRESULT Login(bool loginOnly) = 0;
    virtual HRESULT Start(const StartInfo& startInfo) = 0;
    // True once everything has ended; false when a service did not stop within timeoutMs.
    virtual bool Stop(uint32_t timeoutMs) = 0;

    // Both post into a mailbox that the main loop takes; always S_OK.
    virtual HRESULT RequestShotListUpdate(const ShotListRequest& request) = 0;
    virtual bool IsShotListUpdating() = 0;
    virtual HRESULT RequestDownloadedShotListUpdate(const ShotListRequest& request) = 0;

    virtual HRESULT StartDownload() = 0;
    virtual HRESULT StopDownload(uint32_t timeoutMs) = 0;
    virtual bool IsDownloadRunning() = 0;
    virtual HRESULT StartShotDownload(int32_t shotNum, bool resume) = 0;
    virtual HRESULT SuspendShotDownload(int32_t shotNum) = 0;

    virtual HRESULT StartCombineManager() = 0;
    virtual HRESULT StopCombineManager(uint32_t timeoutMs) = 0;
    virtual bool IsCombineInProgress() = 0;
    virtual HRESULT CombineShot(int64_t shotID, bool force) = 0;

    virtual HRESULT StartTranscodeManager() = 0;
    virtual HRESULT StopTranscodeManager(uint32_t timeoutMs) = 0;
    virtual bool IsTranscodeInProgress() = 0;
    virtual HRESULT TranscodeShot(int64_t shotID, int32_t format) = 0;

    // Deletes the shots created on the days from..to with everything stored
    // for them; a null bound is open, both null delete every shot.
    virtual HRESULT ClearDatabase(const Model::DateTimeOffset* from, const Model::DateTimeOffset* to) = 0;
    virtual HRESULT DeleteDownloadedShots(std::vector<ShotInfo> shots) = 0;
    virtual HRESULT DeleteWorkDirectory() = 0;
    // The deletion itself runs when the controller stops.
    virtual HRESULT RequestAllDataDelete() = 0;

    virtual HRESULT SetShotMetadata(int32_t shotNum, const ShotMetadataUpdateInfo& updateInfo) = 0;
    virtual HRESULT GetShotMetadata(int32_t shotNum, ShotMetadata* metadata) = 0;

    // Paths of a shot's files and folders. S_FALSE when there is nothing of
    // the kind; CORVANE_E_SHOT_NOT_FOUND for a shot the repository does not hold.
    virtual HRESULT GetShotClipFilePaths(int32_t shotNum, std::vector<std::string>& paths) = 0;
    virtual HRESULT GetShotDirectoryPath(int32_t shotNum, std::string& path) = 0;
    virtual HRESULT GetShotFolderPath(int64_t shotID, std::string& path) = 0;
    virtual HRESULT GetCombinedFilePath(int64_t shotID, std::string& path) = 0;
    virtual HRESULT GetTranscodeFolderPath(int64_t shotID, std::string& path) = 0;
    virtual HRESULT GetTranscodedFilePath(int64_t shotID, std::string& path) = 0;
    virtual HRESULT GetLogDirectoryPath(std::string& path) = 0;

    // What the last failed login said, Login's or the main loop's (an
    // unreachable service, an untrusted certificate and a refused account
    // each in their own words); empty after a login that succeeded.
    virtual std::string LastLoginFailure() = 0;

    virtual ~IAppController() = default;
};

}  // namespace Corvane
