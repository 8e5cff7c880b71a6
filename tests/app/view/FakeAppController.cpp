#include "tests/app/view/FakeAppController.h"

namespace Corvane::test {

void FakeAppController::Record(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({name, QThread::currentThread()});
}

std::vector<FakeAppController::Call> FakeAppController::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<std::string> FakeAppController::CallNames() const {
    std::vector<std::string> names;
    for (const Call& call : Calls()) {
        names.push_back(call.name);
    }
    return names;
}

int FakeAppController::Count(const std::string& name) const {
    int count = 0;
    for (const Call& call : Calls()) {
        count += call.name == name ? 1 : 0;
    }
    return count;
}

void FakeAppController::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

HRESULT FakeAppController::Next(std::deque<HRESULT>& results) {
    if (results.empty()) {
        return S_OK;
    }
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

HRESULT FakeAppController::SetApplicationSettings(const ApplicationSettings&) {
    Record("SetApplicationSettings");
    return S_OK;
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

bool FakeAppController::Stop(uint32_t) {
    Record("Stop");
    return true;
}

HRESULT FakeAppController::RequestShotListUpdate(const ShotListRequest&) {
    Record("RequestShotListUpdate");
    return S_OK;
}

bool FakeAppController::IsShotListUpdating() {
    Record("IsShotListUpdating");
    return shotListUpdating;
}

HRESULT FakeAppController::RequestDownloadedShotListUpdate(const ShotListRequest&) {
    Record("RequestDownloadedShotListUpdate");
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

HRESULT FakeAppController::StartShotDownload(int32_t, bool) {
    Record("StartShotDownload");
    return S_OK;
}

HRESULT FakeAppController::SuspendShotDownload(int32_t) {
    Record("SuspendShotDownload");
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

HRESULT FakeAppController::CombineShot(int64_t, bool) {
    Record("CombineShot");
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

HRESULT FakeAppController::TranscodeShot(int64_t, int32_t) {
    Record("TranscodeShot");
    return S_OK;
}

HRESULT FakeAppController::ClearDatabase(const Model::DateTimeOffset*, const Model::DateTimeOffset*) {
    Record("ClearDatabase");
    return S_OK;
}

HRESULT FakeAppController::DeleteDownloadedShots(std::vector<ShotInfo>) {
    Record("DeleteDownloadedShots");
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

HRESULT FakeAppController::SetShotMetadata(int32_t, const ShotMetadataUpdateInfo&) {
    Record("SetShotMetadata");
    return S_OK;
}

HRESULT FakeAppController::GetShotMetadata(int32_t, ShotMetadata*) {
    Record("GetShotMetadata");
    return S_OK;
}

HRESULT FakeAppController::GetShotClipFilePaths(int32_t, std::vector<std::string>&) {
    Record("GetShotClipFilePaths");
    return S_FALSE;
}

HRESULT FakeAppController::GetShotDirectoryPath(int32_t, std::string&) {
    Record("GetShotDirectoryPath");
    return S_FALSE;
}

HRESULT FakeAppController::GetShotFolderPath(int64_t, std::string&) {
    Record("GetShotFolderPath");
    return S_FALSE;
}

HRESULT FakeAppController::GetCombinedFilePath(int64_t, std::string&) {
    Record("GetCombinedFilePath");
    return S_FALSE;
}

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
    path = logDirectoryPath;
    return logDirectoryResult;
}

}  // namespace Corvane::test
