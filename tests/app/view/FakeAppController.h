#pragma once

#include <QThread>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/IAppController.h"

namespace Corvane::test {

// The application controller as the windows see it: it answers what the
// test sets and records every call with the thread it came from.
class FakeAppController final : public IAppController {
public:
    struct Call {
        std::string name;
        QThread* thread;
    };

    // Answers; set them before the calls that read them.
    std::atomic<bool> downloadRunning{false};
    std::atomic<bool> combineInProgress{false};
    std::atomic<bool> transcodeInProgress{false};
    std::atomic<bool> shotListUpdating{false};
    HRESULT startDownloadResult = S_OK;
    HRESULT loginResult = S_OK;
    std::string loginFailure;  // what LastLoginFailure answers
    HRESULT setNetworkSettingsResult = S_OK;
    // Each stop answers these in turn, then S_OK.
    std::deque<HRESULT> stopDownloadResults;
    std::deque<HRESULT> stopCombineResults;
    std::deque<HRESULT> stopTranscodeResults;
    HRESULT logDirectoryResult = S_OK;
    std::string logDirectoryPath;
    // The status monitor's calls: what they carried and what they answer.
    std::vector<ShotListRequest> shotListRequests;
    std::vector<std::pair<int32_t, bool>> shotDownloads;  // shot number, resume
    std::map<int32_t, HRESULT> shotDownloadResults;       // S_OK for a shot not in it
    std::vector<int32_t> suspendedShots;
    HRESULT shotMetadataResult = S_OK;
    ShotMetadata shotMetadata;
    std::vector<std::pair<int32_t, ShotMetadataUpdateInfo>> savedMetadata;
    HRESULT saveMetadataResult = S_OK;
    std::map<int32_t, std::vector<std::string>> shotClipFilePaths;
    std::map<int32_t, std::string> shotDirectoryPaths;  // S_FALSE for a shot not in it

    std::vector<Call> Calls() const;
    std::vector<std::string> CallNames() const;
    int Count(const std::string& name) const;
    void ClearCalls();
    // The settings of every SetNetworkSettings and the flag of every Login, in order.
    std::vector<NetworkSettings> networkSettings;
    std::vector<bool> loginOnlyFlags;

    // What the download monitor and the application settings panel send, in
    // order, and what they are answered. GUI thread only.
    HRESULT setApplicationSettingsResult = S_OK;
    std::vector<ApplicationSettings> applicationSettings;
    std::vector<ShotListRequest> downloadedListRequests;
    std::vector<std::pair<int64_t, bool>> combineRequests;    // shot id, force
    std::vector<std::pair<int64_t, int32_t>> transcodeRequests;  // shot id, format
    std::vector<std::vector<ShotInfo>> deletedShots;
    struct ClearedRange {
        std::optional<Model::DateTimeOffset> from;
        std::optional<Model::DateTimeOffset> to;
    };
    std::vector<ClearedRange> clearedRanges;
    // The paths the look-ups answer by shot id; S_FALSE for any other shot.
    std::map<int64_t, std::string> shotFolderPaths;
    std::map<int64_t, std::string> combinedFilePaths;

    HRESULT SetApplicationSettings(const ApplicationSettings& settings) override;
    HRESULT SetNetworkSettings(const NetworkSettings& settings) override;
    HRESULT Login(bool loginOnly) override;
    HRESULT Start(const StartInfo& startInfo) override;
    bool Stop(uint32_t timeoutMs) override;
    HRESULT RequestShotListUpdate(const ShotListRequest& request) override;
    bool IsShotListUpdating() override;
    HRESULT RequestDownloadedShotListUpdate(const ShotListRequest& request) override;
    HRESULT StartDownload() override;
    HRESULT StopDownload(uint32_t timeoutMs) override;
    bool IsDownloadRunning() override;
    HRESULT StartShotDownload(int32_t shotNum, bool resume) override;
    HRESULT SuspendShotDownload(int32_t shotNum) override;
    HRESULT StartCombineManager() override;
    HRESULT StopCombineManager(uint32_t timeoutMs) override;
    bool IsCombineInProgress() override;
    HRESULT CombineShot(int64_t shotID, bool force) override;
    HRESULT StartTranscodeManager() override;
    HRESULT StopTranscodeManager(uint32_t timeoutMs) override;
    bool IsTranscodeInProgress() override;
    HRESULT TranscodeShot(int64_t shotID, int32_t format) override;
    HRESULT ClearDatabase(const Model::DateTimeOffset* from, const Model::DateTimeOffset* to) override;
    HRESULT DeleteDownloadedShots(std::vector<ShotInfo> shots) override;
    HRESULT DeleteWorkDirectory() override;
    HRESULT RequestAllDataDelete() override;
    HRESULT SetShotMetadata(int32_t shotNum, const ShotMetadataUpdateInfo& updateInfo) override;
    HRESULT GetShotMetadata(int32_t shotNum, ShotMetadata* metadata) override;
    HRESULT GetShotClipFilePaths(int32_t shotNum, std::vector<std::string>& paths) override;
    HRESULT GetShotDirectoryPath(int32_t shotNum, std::string& path) override;
    HRESULT GetShotFolderPath(int64_t shotID, std::string& path) override;
    HRESULT GetCombinedFilePath(int64_t shotID, std::string& path) override;
    HRESULT GetTranscodeFolderPath(int64_t shotID, std::string& path) override;
    HRESULT GetTranscodedFilePath(int64_t shotID, std::string& path) override;
    HRESULT GetLogDirectoryPath(std::string& path) override;
    std::string LastLoginFailure() override { return loginFailure; }

private:
    void Record(const std::string& name);
    static HRESULT Next(std::deque<HRESULT>& results);
    static HRESULT Lookup(const std::map<int64_t, std::string>& paths, int64_t shotID, std::string& path);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace Corvane::test
