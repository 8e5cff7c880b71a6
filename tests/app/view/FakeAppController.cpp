/*
 * Answers the application controller's interface from fields that a test fills in, and keeps what
 * it was called with. The overrides here first record their name and thread, then store arguments
 * of interest, then return the prepared answer. Stop calls take their results from queues, and
 * path look-ups read maps. The mutex guards the call list alone; the stored arguments and the
 * non-atomic answers have no lock, so a test must set answers before the calls that read them and
 * must not read arguments while another thread may be adding to them.
 */
#include "tests/app/view/FakeAppController.h"

namespace Corvane::test {

void FakeAppController::Record(const std::string& name) {
    // Calls may come from several threads at once, and the list shows the order in which they got
    // the lock. The thread pointer serves for comparison; recording it does not keep the thread
    // object alive.
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({name, QThread::currentThread()});
}

// The copy lets a test walk through the calls without holding the lock while new ones arrive.
std::vector<FakeAppController::Call> FakeAppController::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<std::string> FakeAppController::CallNames() const {
    std::vector<std::string> names;
    // The lock is taken inside Calls(). Taking it here as well would deadlock, since std::mutex is
    // not recursive.
    for (const Call& call : Calls()) {
        names.push_back(call.name);
    }
    return names;
}

// Names are matched as exact text against the strings passed to Record, so a misspelled name
// simply counts 0.
int FakeAppController::Count(const std::string& name) const {
    int count = 0;
    for (const Call& call : Calls()) {
        count += call.name == name ? 1 : 0;
    }
    return count;
}

// Only the call list is emptied. Stored arguments, such as loginOnlyFlags, and prepared answers
// stay as they were.
void FakeAppController::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// A miss leaves path untouched. S_FALSE passes the SUCCEEDED macro, so a caller has to compare
// with S_OK to know that a path was found.
HRESULT FakeAppController::Lookup(const std::map<int64_t, std::string>& paths, int64_t shotID, std::string& path) {
    const auto found = paths.find(shotID);
    if (found == paths.end()) {
        return S_FALSE;
    }
    path = found->second;
    return S_OK;
}

// Each call uses up one entry, hence the non-const reference. With {E_FAIL, S_FALSE} queued, the
// first call gets E_FAIL, the second S_FALSE and later ones S_OK.
HRESULT FakeAppController::Next(std::deque<HRESULT>& results) {
    if (results.empty()) {
        return S_OK;
    }
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

HRESULT FakeAppController::SetApplicationSettings(const ApplicationSettings& settings) {
    Record("SetApplicationSettings");
    // The settings are stored whatever the answer is, so a test can also inspect settings that
    // were refused.
    applicationSettings.push_back(settings);
    return setApplicationSettingsResult;
}

HRESULT FakeAppController::SetNetworkSettings(const NetworkSettings& settings) {
    Record("SetNetworkSettings");
    networkSettings.push_back(settings);
    return setNetworkSettingsResult;
}

HRESULT FakeAppController::Login(bool loginOnly) {
    Record("Login");
    loginOnlyFlags.push_back(loginOnly);
    return loginResult;
}

HRESULT FakeAppController::Start(const StartInfo&) {
    Record("Start");
    return S_OK;
}

// The timeout is ignored here and in the other stop calls: they answer at once and never wait.
bool FakeAppController::Stop(uint32_t) {
    Record("Stop");
    return true;
}

HRESULT FakeAppController::RequestShotListUpdate(const ShotListRequest& request) {
    Record("RequestShotListUpdate");
    shotListRequests.push_back(request);
    return S_OK;
}

bool FakeAppController::IsShotListUpdating() {
    // State queries are recorded too, so a caller that polls adds one entry per poll. Comparisons
    // of the whole call list have to allow for that.
    Record("IsShotListUpdating");
    return shotListUpdating;
}

HRESULT FakeAppController::RequestDownloadedShotListUpdate(const ShotListRequest& request) {
    Record("RequestDownloadedShotListUpdate");
    downloadedListRequests.push_back(request);
    return S_OK;
}

HRESULT FakeAppController::StartDownload() {
    Record("StartDownload");
    return startDownloadResult;
}

HRESULT FakeAppController::StopDownload(uint32_t) {
    Record("StopDownload");
    return Next(stopDownloadResults);
}

bool FakeAppController::IsDownloadRunning() {
    Record("IsDownloadRunning");
    return downloadRunning;
}

HRESULT FakeAppController::StartShotDownload(int32_t shotNum, bool resume) {
    Record("StartShotDownload");
    shotDownloads.emplace_back(shotNum, resume);
    // Only shots that should answer something else need an entry; a missing one means S_OK here,
    // whereas the path look-ups answer S_FALSE.
    const auto result = shotDownloadResults.find(shotNum);
    return result == shotDownloadResults.end() ? S_OK : result->second;
}

HRESULT FakeAppController::SuspendShotDownload(int32_t shotNum) {
    Record("SuspendShotDownload");
    suspendedShots.push_back(shotNum);
    return S_OK;
}

HRESULT FakeAppController::StartCombineManager() {
    Record("StartCombineManager");
    return S_OK;
}

HRESULT FakeAppController::StopCombineManager(uint32_t) {
    Record("StopCombineManager");
    return Next(stopCombineResults);
}

bool FakeAppController::IsCombineInProgress() {
    Record("IsCombineInProgress");
    return combineInProgress;
}

HRESULT FakeAppController::CombineShot(int64_t shotID, bool force) {
    Record("CombineShot");
    combineRequests.emplace_back(shotID, force);
    return S_OK;
}

HRESULT FakeAppController::StartTranscodeManager() {
    Record("StartTranscodeManager");
    return S_OK;
}

HRESULT FakeAppController::StopTranscodeManager(uint32_t) {
    Record("StopTranscodeManager");
    return Next(stopTranscodeResults);
}

bool FakeAppController::IsTranscodeInProgress() {
    Record("IsTranscodeInProgress");
    return transcodeInProgress;
}

HRESULT FakeAppController::TranscodeShot(int64_t shotID, int32_t format) {
    Record("TranscodeShot");
    transcodeRequests.emplace_back(shotID, format);
    return S_OK;
}

HRESULT FakeAppController::ClearDatabase(const Model::DateTimeOffset* from, const Model::DateTimeOffset* to) {
    Record("ClearDatabase");
    // The pointed-to values are copied because the caller's objects may be gone when the test
    // looks. A null bound becomes nullopt, so an open end can be told from a date.
    const auto bound = [](const Model::DateTimeOffset* value) {
        return value != nullptr ? std::optional<Model::DateTimeOffset>(*value) : std::nullopt;
    };
    clearedRanges.push_back({bound(from), bound(to)});
    return S_OK;
}

HRESULT FakeAppController::DeleteDownloadedShots(std::vector<ShotInfo> shots) {
    Record("DeleteDownloadedShots");
    // One entry stands for one call: deleting two shots and then one gives lists of sizes 2 and 1.
    deletedShots.push_back(std::move(shots));
    return S_OK;
}

HRESULT FakeAppController::DeleteWorkDirectory() {
    Record("DeleteWorkDirectory");
    return S_OK;
}

HRESULT FakeAppController::RequestAllDataDelete() {
    Record("RequestAllDataDelete");
    return S_OK;
}

HRESULT FakeAppController::SetShotMetadata(int32_t shotNum, const ShotMetadataUpdateInfo& updateInfo) {
    Record("SetShotMetadata");
    savedMetadata.emplace_back(shotNum, updateInfo);
    return saveMetadataResult;
}

HRESULT FakeAppController::GetShotMetadata(int32_t, ShotMetadata* metadata) {
    Record("GetShotMetadata");
    // For any result but S_OK, S_FALSE included, the caller's metadata stays as it was. With S_OK
    // the pointer must not be null.
    if (shotMetadataResult == S_OK) {
        *metadata = shotMetadata;
    }
    return shotMetadataResult;
}

HRESULT FakeAppController::GetShotClipFilePaths(int32_t shotNum, std::vector<std::string>& paths) {
    Record("GetShotClipFilePaths");
    // An entry with an empty list still answers S_OK, so "no clips" and "unknown shot" are
    // separate cases.
    const auto found = shotClipFilePaths.find(shotNum);
    if (found == shotClipFilePaths.end()) {
        return S_FALSE;
    }
    paths = found->second;
    return S_OK;
}

HRESULT FakeAppController::GetShotDirectoryPath(int32_t shotNum, std::string& path) {
    Record("GetShotDirectoryPath");
    // This map is keyed by shot number, while GetShotFolderPath uses shot ids; an entry in one
    // does not serve the other.
    const auto found = shotDirectoryPaths.find(shotNum);
    if (found == shotDirectoryPaths.end()) {
        return S_FALSE;
    }
    path = found->second;
    return S_OK;
}

HRESULT FakeAppController::GetShotFolderPath(int64_t shotID, std::string& path) {
    Record("GetShotFolderPath");
    return Lookup(shotFolderPaths, shotID, path);
}

HRESULT FakeAppController::GetCombinedFilePath(int64_t shotID, std::string& path) {
    Record("GetCombinedFilePath");
    return Lookup(combinedFilePaths, shotID, path);
}

// There is no field to set for transcoded output: this call and the next always report nothing
// found and leave the path alone.
HRESULT FakeAppController::GetTranscodeFolderPath(int64_t, std::string&) {
    Record("GetTranscodeFolderPath");
    return S_FALSE;
}

HRESULT FakeAppController::GetTranscodedFilePath(int64_t, std::string&) {
    Record("GetTranscodedFilePath");
    return S_FALSE;
}

HRESULT FakeAppController::GetLogDirectoryPath(std::string& path) {
    Record("GetLogDirectoryPath");
    // Unlike the look-ups, this fills in the path even when the result is a failure. A test can so
    // show that the caller goes by the result and not by a path that happens to be there.
    path = logDirectoryPath;
    return logDirectoryResult;
}

}  // namespace Corvane::test
