#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/ShotRecords.h"
#include "platform/WinTypes.h"

namespace Corvane {

// How the application controller updates the view. Not reference counted:
// the service container owns the one instance. Callable from any thread:
// every call runs on the GUI thread, and a caller on another thread waits
// for it (AddLog alone is queued without waiting), so pointers and
// references handed in stay valid for the call. The slot order is fixed.
class IViewController {
public:
    virtual bool Initialize() = 0;
    virtual void UpdateDownloadButtonState() = 0;

    // The status monitor (cloud shots, by shot number).
    virtual void SetTotalShotCount(int totalShotCount) = 0;
    virtual void SetDriveStoragePath(std::string path) = 0;
    virtual void ResetShotListPage() = 0;
    virtual void AddShots(const std::vector<ShotInfo>& shotList) = 0;
    virtual void AddShot(const ShotInfo& shotInfo) = 0;
    virtual void ClearShotList() = 0;
    virtual void DisableShotList() = 0;
    // Enables the list whatever value is (the controller passes its update's result).
    virtual void SetShotListUpdateEnable(int32_t value) = 0;
    virtual bool SetShotStatus(int shotNum, ShotStatus status) = 0;
    virtual bool GetShotStatus(int shotNum, ShotStatus& status) = 0;
    virtual void SetShotPublished(int shotNum, bool isPublished) = 0;
    virtual bool SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress, int speed,
                                         int remainTime) = 0;
    virtual void UpdateShotMetadataFields(int shotNum, const ShotMetadataUpdateInfo& updateInfo) = 0;
    virtual void UpdateShotMetadata(int shotNum, const ShotMetadata& metadata) = 0;
    virtual void UpdateShotThumbnail(int shotNum, const char* pFileName) = 0;
    virtual void SetRefreshState(bool isNew) = 0;
    virtual void SetForceDownloadButtonEnable(bool isEnable) = 0;

    // The download monitor (downloaded shots, by shot id).
    virtual void UpdateDownloadedShotList(const std::vector<ShotInfo>* pShotList) = 0;
    virtual void ClearDownloadedShotList() = 0;
    virtual void AddDownloadedShot(const ShotInfo& shotInfo) = 0;
    virtual bool SetDownloadedShotStatus(int64_t shotID, ShotStatus status, bool combineStatus,
                                         bool transcodesStatus) = 0;
    virtual void DisableDownloadedShotList() = 0;
    virtual void SetDownloadedShotListUpdateEnable() = 0;

    // dateTime: year, month, day, hour, minute, second. The texts are copied before the call returns.
    virtual void AddLog(int level, const int* dateTime, const char* source, const char* content) = 0;
    virtual void SetPopupMessage(HRESULT hr) = 0;

    virtual ~IViewController() = default;
};

}  // namespace Corvane
