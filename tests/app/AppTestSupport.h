#pragma once

// Stand-ins for the tests of the application core and start-up: a view that
// records what the controller asks of it, a download manager whose state
// and stop the test decides, and a log sink that keeps every line.

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/IAppController.h"
#include "app/core/IViewController.h"
#include "app/core/QueuedCall.h"
#include "framework/Quenna.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "model/ModelResultCodes.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "model/Service/IVeltroWebServiceSetter.h"

namespace corvane::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Writes text into path, making the folders above it.
inline void WriteFile(const std::filesystem::path& path, const std::string& text = "data") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Serves the posted events of the thread that runs the Qt application (the
// GUI thread of these tests) until condition holds or a minute has passed;
// the answer says which.
template <class Condition>
bool ServeEventsUntil(Condition&& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Serves the calls posted to the thread that runs the Qt application (the
// view updates of the other threads among them) until every call posted
// before this one has run; false when that takes longer than
// ServeEventsUntil waits.
inline bool ServePostedCalls() {
    const auto served = std::make_shared<std::atomic<bool>>(false);
    Corvane::PostQueuedCall(QCoreApplication::instance(), [served] { *served = true; });
    return ServeEventsUntil([&] { return served->load(); });
}

// Records the name of each call with the thread it came from (and each log
// line's text), and keeps what the shot lists were given, from any thread.
class RecordingView : public Corvane::IViewController {
public:
    bool initializeAnswer = true;

    // The threads the calls came from, in the order of Calls().
    std::vector<std::thread::id> CallThreads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    // How often a call was made.
    size_t CountOf(const std::string& call) const {
        size_t count = 0;
        for (const std::string& made : Calls()) count += made == call ? 1 : 0;
        return count;
    }
    // The rows given by AddShot since the list was last disabled.
    std::vector<Corvane::ShotInfo> Shots() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return shots_;
    }
    // The last downloaded-shot list given.
    std::vector<Corvane::ShotInfo> DownloadedShots() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return downloadedShots_;
    }
    // Every SetShotStatus, as shot number and status.
    std::vector<std::pair<int, Corvane::ShotStatus>> StatusChanges() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return statusChanges_;
    }
    // One SetDownloadedShotStatus.
    struct DownloadedStatusChange {
        int64_t shotID;
        Corvane::ShotStatus status;
        bool combined;
        bool transcoded;

        bool operator==(const DownloadedStatusChange& other) const {
            return shotID == other.shotID && status == other.status && combined == other.combined &&
                   transcoded == other.transcoded;
        }
    };
    std::vector<DownloadedStatusChange> DownloadedStatusChanges() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return downloadedStatusChanges_;
    }
    std::vector<HRESULT> PopupMessages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return popups_;
    }
    // The rows given by AddDownloadedShot.
    std::vector<Corvane::ShotInfo> AddedDownloadedShots() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return addedDownloadedShots_;
    }
    // The speed of every SetShotDownloadProgress.
    std::vector<int> Speeds() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return speeds_;
    }
    // The time left of every SetShotDownloadProgress, in the order of Speeds().
    std::vector<int> RemainTimes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return remainTimes_;
    }
    std::vector<std::pair<int, std::string>> Thumbnails() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return thumbnails_;
    }
    std::vector<std::pair<int, Corvane::ShotMetadataUpdateInfo>> MetadataUpdates() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return metadataUpdates_;
    }

    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    bool WasCalled(const std::string& call) const {
        for (const std::string& made : Calls()) {
            if (made == call) return true;
        }
        return false;
    }
    std::vector<std::string> LogLines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return logLines_;
    }

    bool Initialize() override {
        Record("Initialize");
        return initializeAnswer;
    }
    void UpdateDownloadButtonState() override { Record("UpdateDownloadButtonState"); }
    void SetTotalShotCount(int count) override {
        Record("SetTotalShotCount " + std::to_string(count));
        std::lock_guard<std::mutex> lock(mutex_);
        totalShotCount_ = count;
    }
    int TotalShotCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return totalShotCount_;
    }
    void SetDriveStoragePath(std::string path) override { Record("SetDriveStoragePath " + path); }
    void ResetShotListPage() override { Record("ResetShotListPage"); }
    void AddShots(const std::vector<Corvane::ShotInfo>&) override { Record("AddShots"); }
    void AddShot(const Corvane::ShotInfo& shot) override {
        Record("AddShot");
        std::lock_guard<std::mutex> lock(mutex_);
        shots_.push_back(shot);
    }
    void ClearShotList() override { Record("ClearShotList"); }
    void DisableShotList() override {
        Record("DisableShotList");
        std::lock_guard<std::mutex> lock(mutex_);
        shots_.clear();  // the status monitor clears its list here
    }
    void SetShotListUpdateEnable(int32_t) override { Record("SetShotListUpdateEnable"); }
    bool SetShotStatus(int shotNum, Corvane::ShotStatus status) override {
        Record("SetShotStatus");
        std::lock_guard<std::mutex> lock(mutex_);
        statusChanges_.emplace_back(shotNum, status);
        return true;
    }
    bool GetShotStatus(int shotNum, Corvane::ShotStatus& status) override {
        Record("GetShotStatus");
        std::lock_guard<std::mutex> lock(mutex_);
        const auto shown = shownStatuses_.find(shotNum);
        if (shown != shownStatuses_.end()) status = shown->second;
        return true;
    }
    // The status GetShotStatus answers for the row of shotNum.
    void ShowShotStatus(int shotNum, Corvane::ShotStatus status) {
        std::lock_guard<std::mutex> lock(mutex_);
        shownStatuses_[shotNum] = status;
    }
    void SetShotPublished(int, bool) override { Record("SetShotPublished"); }
    bool SetShotDownloadProgress(int, int, int, float, int speed, int remainTime) override {
        Record("SetShotDownloadProgress");
        std::lock_guard<std::mutex> lock(mutex_);
        speeds_.push_back(speed);
        remainTimes_.push_back(remainTime);
        return true;
    }
    void UpdateShotMetadataFields(int shotNum, const Corvane::ShotMetadataUpdateInfo& update) override {
        Record("UpdateShotMetadataFields");
        std::lock_guard<std::mutex> lock(mutex_);
        metadataUpdates_.emplace_back(shotNum, update);
    }
    void UpdateShotMetadata(int, const Corvane::ShotMetadata&) override { Record("UpdateShotMetadata"); }
    void UpdateShotThumbnail(int shotNum, const char* fileName) override {
        Record("UpdateShotThumbnail");
        std::lock_guard<std::mutex> lock(mutex_);
        thumbnails_.emplace_back(shotNum, fileName != nullptr ? fileName : "");
    }
    void SetRefreshState(bool) override { Record("SetRefreshState"); }
    void SetForceDownloadButtonEnable(bool) override { Record("SetForceDownloadButtonEnable"); }
    void UpdateDownloadedShotList(const std::vector<Corvane::ShotInfo>* shots) override {
        Record("UpdateDownloadedShotList");
        std::lock_guard<std::mutex> lock(mutex_);
        downloadedShots_ = shots != nullptr ? *shots : std::vector<Corvane::ShotInfo>();
    }
    void ClearDownloadedShotList() override { Record("ClearDownloadedShotList"); }
    void AddDownloadedShot(const Corvane::ShotInfo& shot) override {
        Record("AddDownloadedShot");
        std::lock_guard<std::mutex> lock(mutex_);
        addedDownloadedShots_.push_back(shot);
    }
    bool SetDownloadedShotStatus(int64_t shotID, Corvane::ShotStatus status, bool combined,
                                 bool transcoded) override {
        Record("SetDownloadedShotStatus");
        std::lock_guard<std::mutex> lock(mutex_);
        downloadedStatusChanges_.push_back({shotID, status, combined, transcoded});
        return true;
    }
    void DisableDownloadedShotList() override { Record("DisableDownloadedShotList"); }
    void SetDownloadedShotListUpdateEnable() override { Record("SetDownloadedShotListUpdateEnable"); }
    void AddLog(int, const int*, const char*, const char* content) override {
        std::lock_guard<std::mutex> lock(mutex_);
        logLines_.push_back(content != nullptr ? content : "");
    }
    void SetPopupMessage(HRESULT hr) override {
        Record("SetPopupMessage");
        std::lock_guard<std::mutex> lock(mutex_);
        popups_.push_back(hr);
    }

protected:
    void Record(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
        threads_.push_back(std::this_thread::get_id());
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> threads_;
    std::vector<std::string> logLines_;
    int totalShotCount_ = -1;
    std::vector<Corvane::ShotInfo> shots_;
    std::vector<Corvane::ShotInfo> downloadedShots_;
    std::vector<std::pair<int, Corvane::ShotStatus>> statusChanges_;
    std::map<int, Corvane::ShotStatus> shownStatuses_;
    std::vector<DownloadedStatusChange> downloadedStatusChanges_;
    std::vector<HRESULT> popups_;
    std::vector<std::pair<int, Corvane::ShotMetadataUpdateInfo>> metadataUpdates_;
    std::vector<Corvane::ShotInfo> addedDownloadedShots_;
    std::vector<int> speeds_;
    std::vector<int> remainTimes_;
    std::vector<std::pair<int, std::string>> thumbnails_;
};

// A recording view that keeps the program's view controller's promise:
// called off the GUI thread, the operations that answer run on the GUI
// thread and wait for it (the others are recorded at once). A caller that
// waits here while the GUI thread waits for that caller never ends.
class GuiBoundView : public RecordingView {
public:
    bool SetShotStatus(int shotNum, Corvane::ShotStatus status) override {
        return OnGuiThread([&] { return RecordingView::SetShotStatus(shotNum, status); });
    }
    bool GetShotStatus(int shotNum, Corvane::ShotStatus& status) override {
        return OnGuiThread([&] { return RecordingView::GetShotStatus(shotNum, status); });
    }
    bool SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress, int speed,
                                 int remainTime) override {
        return OnGuiThread([&] {
            return RecordingView::SetShotDownloadProgress(shotNum, totalClips, downloadedClips, progress, speed,
                                                          remainTime);
        });
    }
    bool SetDownloadedShotStatus(int64_t shotID, Corvane::ShotStatus status, bool combined, bool transcoded) override {
        return OnGuiThread(
            [&] { return RecordingView::SetDownloadedShotStatus(shotID, status, combined, transcoded); });
    }

private:
    template <class Call>
    static bool OnGuiThread(Call&& call) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr || QThread::currentThread() == application->thread()) return call();
        bool answer = false;
        Corvane::AwaitQueuedCall(application, [&] { answer = call(); });
        return answer;
    }
};

// A controller that does nothing; a test overrides what it looks at.
class NullAppController : public Corvane::IAppController {
public:
    HRESULT SetApplicationSettings(const Corvane::ApplicationSettings&) override { return S_OK; }
    HRESULT SetNetworkSettings(const Corvane::NetworkSettings&) override { return S_OK; }
    HRESULT Login(bool) override { return S_OK; }
    HRESULT Start(const Corvane::StartInfo&) override { return S_OK; }
    bool Stop(uint32_t) override { return true; }
    HRESULT RequestShotListUpdate(const Corvane::ShotListRequest&) override { return S_OK; }
    bool IsShotListUpdating() override { return false; }
    HRESULT RequestDownloadedShotListUpdate(const Corvane::ShotListRequest&) override { return S_OK; }
    HRESULT StartDownload() override { return S_OK; }
    HRESULT StopDownload(uint32_t) override { return S_OK; }
    bool IsDownloadRunning() override { return false; }
    HRESULT StartShotDownload(int32_t, bool) override { return S_OK; }
    HRESULT SuspendShotDownload(int32_t) override { return S_OK; }
    HRESULT StartCombineManager() override { return S_OK; }
    HRESULT StopCombineManager(uint32_t) override { return S_OK; }
    bool IsCombineInProgress() override { return false; }
    HRESULT CombineShot(int64_t, bool) override { return S_OK; }
    HRESULT StartTranscodeManager() override { return S_OK; }
    HRESULT StopTranscodeManager(uint32_t) override { return S_OK; }
    bool IsTranscodeInProgress() override { return false; }
    HRESULT TranscodeShot(int64_t, int32_t) override { return S_OK; }
    HRESULT ClearDatabase(const Corvane::Model::DateTimeOffset*, const Corvane::Model::DateTimeOffset*) override {
        return S_OK;
    }
    HRESULT DeleteDownloadedShots(std::vector<Corvane::ShotInfo>) override { return S_OK; }
    HRESULT DeleteWorkDirectory() override { return S_OK; }
    HRESULT RequestAllDataDelete() override { return S_OK; }
    HRESULT SetShotMetadata(int32_t, const Corvane::ShotMetadataUpdateInfo&) override { return S_OK; }
    HRESULT GetShotMetadata(int32_t, Corvane::ShotMetadata*) override { return S_OK; }
    HRESULT GetShotClipFilePaths(int32_t, std::vector<std::string>&) override { return S_OK; }
    HRESULT GetShotDirectoryPath(int32_t, std::string&) override { return S_OK; }
    HRESULT GetShotFolderPath(int64_t, std::string&) override { return S_OK; }
    HRESULT GetCombinedFilePath(int64_t, std::string&) override { return S_OK; }
    HRESULT GetTranscodeFolderPath(int64_t, std::string&) override { return S_OK; }
    HRESULT GetTranscodedFilePath(int64_t, std::string&) override { return S_OK; }
    HRESULT GetLogDirectoryPath(std::string&) override { return S_OK; }
    std::string LastLoginFailure() override { return {}; }
};

// A download manager that answers the state the test sets and refuses to
// stop until the test lets it.
class FakeDownloadManager final
    : public quenna::Implements<Corvane::Model::Service::IProxyDownloadManager,
                                Corvane::Model::Service::INetworkService, Corvane::Model::Service::IService> {
public:
    using ServiceState = Corvane::Model::Service::ServiceState;

    std::atomic<ServiceState> state{ServiceState::Stopped};
    std::atomic<bool> stops{true};  // false: Stop answers that it has not ended yet
    std::atomic<Corvane::Model::Service::IProxyDownloadEventListener*> listener{nullptr};
    std::atomic<int> settingsGiven{0};

    ServiceState GetState() override { return state; }
    HRESULT Start() override {
        state = ServiceState::Running;
        return S_OK;
    }
    HRESULT Stop(int32_t) override {
        if (state == ServiceState::Stopped) return S_FALSE;
        if (!stops) return Corvane::Model::CORVANE_E_STOP_TIMEOUT;
        state = ServiceState::Stopped;
        return S_OK;
    }
    HRESULT Pause() override { return E_NOTIMPL; }
    HRESULT SetCredential(const Corvane::Model::Service::ServiceCredential&) override { return S_OK; }
    HRESULT SetProxySettings(const Corvane::Model::Service::ServiceProxySettings&) override { return S_OK; }
    HRESULT SetSettings(const Corvane::Model::Service::ProxyDownloadSettings&) override {
        ++settingsGiven;
        return S_OK;
    }
    HRESULT SetEventListener(Corvane::Model::Service::IProxyDownloadEventListener* given) override {
        listener = given;
        return S_OK;
    }
    // What RequestShotDownload answers.
    std::atomic<HRESULT> requestResult{S_OK};
    struct ShotRequest {
        int32_t shotNumber;
        bool resume;
        bool priority;
    };
    std::vector<ShotRequest> ShotRequests() const {
        std::lock_guard<std::mutex> lock(queueMutex_);
        return shotRequests_;
    }
    HRESULT RequestShotDownload(int32_t shotNumber, bool resume, bool priority) override {
        if (state != ServiceState::Running) return Corvane::Model::CORVANE_E_WRONG_STATE;
        std::lock_guard<std::mutex> lock(queueMutex_);
        shotRequests_.push_back({shotNumber, resume, priority});
        return requestResult;
    }
    HRESULT SuspendShotDownload(int32_t) override { return E_NOTIMPL; }
    HRESULT IsShotRequested(int32_t shotNumber, bool* found) override {
        std::lock_guard<std::mutex> lock(queueMutex_);
        *found = queued_.count(shotNumber) > 0;
        return S_OK;
    }

    // The shot numbers IsShotRequested finds.
    void SetQueued(std::set<int32_t> shotNumbers) {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queued_ = std::move(shotNumbers);
    }

private:
    mutable std::mutex queueMutex_;
    std::set<int32_t> queued_;
    std::vector<ShotRequest> shotRequests_;
};

// A thumbnail manager that keeps the requests it is given (stays stopped).
class FakeThumbnailManager final
    : public quenna::Implements<Corvane::Model::Service::IThumbnailDownloadManager,
                                Corvane::Model::Service::INetworkService, Corvane::Model::Service::IService> {
public:
    struct Request {
        int32_t shotNumber;
        std::string url;
        std::string fileName;
    };

    std::vector<Request> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    Corvane::Model::Service::ServiceState GetState() override { return Corvane::Model::Service::ServiceState::Stopped; }
    HRESULT Start() override { return E_NOTIMPL; }
    HRESULT Stop(int32_t) override { return S_FALSE; }
    HRESULT Pause() override { return E_NOTIMPL; }
    HRESULT SetCredential(const Corvane::Model::Service::ServiceCredential&) override { return S_OK; }
    HRESULT SetProxySettings(const Corvane::Model::Service::ServiceProxySettings&) override { return S_OK; }
    HRESULT SetSettings(const Corvane::Model::Service::ThumbnailDownloadSettings&) override { return S_OK; }
    HRESULT RequestThumbnailDownload(int32_t shotNumber, const char* url, const char* fileName) override {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back({shotNumber, url != nullptr ? url : "", fileName != nullptr ? fileName : ""});
        return S_OK;
    }
    HRESULT RequestThumbnailDownloads(Corvane::SDK::IShotEntryElement*) override { return E_NOTIMPL; }
    HRESULT SetEventListener(Corvane::Model::Service::IThumbnailDownloadEventListener*) override { return S_OK; }

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

// Keeps the message of every line written to the log manager it is added to.
class LogCollector {
public:
    explicit LogCollector(quenna::logging::ILogManager* manager) : manager_(manager) {
        Quenna_CreateInstance(quenna::CLSID_CallbackLogSink, quenna::logging::ICallbackLogSink::Iid, sink_.PutVoid());
        sink_->SetCallback(&LogCollector::Keep, this);
        manager_->AddSink(sink_.Get(), 0);
    }
    ~LogCollector() {
        sink_->SetCallback(nullptr, nullptr);
        manager_->RemoveSink(sink_.Get(), 0);
    }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Whether a line holds text.
    bool Holds(const std::string& text) const { return CountOf(text) > 0; }
    // How many lines hold text.
    size_t CountOf(const std::string& text) const {
        size_t count = 0;
        for (const std::string& line : Lines()) count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    static void Keep(uint32_t, const quenna::logging::LogTime*, const char*, const char* message, void* userData) {
        auto* collector = static_cast<LogCollector*>(userData);
        std::lock_guard<std::mutex> lock(collector->mutex_);
        collector->lines_.push_back(message != nullptr ? message : "");
    }

    quenna::ComPtr<quenna::logging::ILogManager> manager_;
    quenna::ComPtr<quenna::logging::ICallbackLogSink> sink_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace corvane::test
