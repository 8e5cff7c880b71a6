#pragma once

// What the view controller calls on the two shot panels. The status monitor
// panel (panel 1) implements StatusMonitorView and the download monitor panel
// (panel 2) DownloadMonitorView; the view controller finds them by their
// panel id and calls them on the GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/ShotRecords.h"

namespace Corvane {

// The cloud shots, by shot number.
class StatusMonitorView {
public:
    virtual void SetTotalShotCount(int totalShotCount) = 0;
    virtual void SetDriveStoragePath(const std::string& path) = 0;
    virtual void ResetShotListPage() = 0;
    virtual void AddShot(const std::vector<ShotInfo>& shotList) = 0;
    virtual void AddShot(const ShotInfo& shotInfo) = 0;
    virtual void ClearShotList() = 0;
    virtual void SetUpdateEnable(bool enable) = 0;
    // The three answer whether the panel lists the shot.
    virtual bool SetShotStatus(int shotNum, ShotStatus status) = 0;
    virtual bool GetShotStatus(int shotNum, ShotStatus& status) = 0;
    virtual bool SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress, int speed,
                                         int remainTime) = 0;
    virtual void SetShotPublished(int shotNum, bool isPublished) = 0;
    virtual void UpdateShotMetadata(int shotNum, const ShotMetadataUpdateInfo& updateInfo) = 0;
    virtual void UpdateShotMetadata(int shotNum, const ShotMetadata& metadata) = 0;
    virtual void UpdateShotThumbnail(int shotNum, const std::string& fileName) = 0;
    virtual void SetRefreshState(bool isNew) = 0;
    virtual void SetForceDownloadButtonEnable(bool isEnable) = 0;

protected:
    ~StatusMonitorView() = default;
};

// The downloaded shots, by shot id.
class DownloadMonitorView {
public:
    virtual void SetDriveStoragePath(const std::string& path) = 0;
    virtual void UpdateShotList(const std::vector<ShotInfo>& shotList) = 0;
    virtual void ClearShotList() = 0;
    virtual void AddShot(const ShotInfo& shotInfo) = 0;
    // Answers whether the panel lists the shot.
    virtual bool SetShotStatus(int64_t shotID, ShotStatus status, bool combineStatus, bool transcodeStatus) = 0;
    virtual void SetUpdateEnable(bool enable) = 0;

protected:
    ~DownloadMonitorView() = default;
};

}  // namespace Corvane
