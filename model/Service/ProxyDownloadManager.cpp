#include "model/Service/ProxyDownloadManager.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "framework/io/IFileOperation.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/IRetryBook.h"
#include "framework/net/NetworkFailures.h"
#include "framework/object/TextFormat.h"
#include "model/Service/DateTimeText.h"
#include "model/Service/DownloadTree.h"
#include "model/Service/EntryNames.h"
#include "model/Service/LogArguments.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/PathText.h"
#include "model/Service/ProxyClipDownloader.h"
#include "model/Service/SystemUtilities.h"
#include "sdk/webservice/ServiceRoutes.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using Repository::ClipColumn;
using Repository::ClipStatus;
using Repository::IProxyClipData;
using Repository::IProxyDownloadShotData;
using Repository::IProxyShotData;
using Repository::IRepositoryDataList;
using Repository::ShotColumn;
using Repository::ShotStatus;

// The columns a shot and its download record share, copied when a shot is downloaded.
#define CORVANE_SHOT_DESCRIPTION_SHARED_WITH_DOWNLOAD(X)                                                           \
    X(Duration)                                                                                                    \
    X(EditUnitVal) X(EditUnitScale) X(GlobalClipID) X(GlobalShotID) X(Category) X(Format) X(VideoCodec)            \
        X(VideoBitrate) X(FrameRateVal) X(FrameRateScale) X(FrameRatePerFrame) X(DropFrameFlag) X(Width) X(Height) \
            X(AspectRatio) X(OnScreenTimecode) X(AudioCodec) X(AudioBitrate) X(SamplingRate) X(Channels)

namespace {

// Enough threads for the reports to keep pace with clips that take a few
// tens of milliseconds each, while each report waits about as long.
constexpr int32_t TrafficReportSenders = 4;

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

const char* StatusName(DownloadStatus status) {
    switch (status) {
        case DownloadStatus::Unknown: return "Unknown";
        case DownloadStatus::Requesting: return "Requesting";
        case DownloadStatus::Requested: return "Requested";
        case DownloadStatus::Downloading: return "Downloading";
        case DownloadStatus::Downloaded: return "Downloaded";
        case DownloadStatus::Canceled: return "Canceled";
        case DownloadStatus::Error: return "Error";
    }
    return "";
}

int32_t ShotNumberOf(IProxyShotData& shot) { return ShotNumberFromName(shot.GetName()).value_or(0); }

// The records of a list, as the interface they are.
template <class Record>
std::vector<ComPtr<Record>> Records(IRepositoryDataList* list) {
    std::vector<ComPtr<Record>> records;
    for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        ComPtr<Record> record;
        if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetAt(i), record.Put()))) records.push_back(std::move(record));
    }
    return records;
}

HRESULT ReadClips(Repository::IProxyRepository& repository, int64_t shotId, std::vector<ComPtr<IProxyClipData>>& out) {
    ComPtr<IRepositoryDataList> list;
    const HRESULT read = repository.GetClipsByShotId(shotId, list.Put());
    if (SUCCEEDED(read)) out = Records<IProxyClipData>(list.Get());
    return read;
}

bool IsFacility(HRESULT result, uint32_t facility) { return (Code(result) & 0xFFFF0000u) == facility; }

void LogProgress(quenna::logging::LoggerHelper& logger, int32_t shotNumber, const ShotDownloadProgress& progress) {
    logger.At(__FILE__, __LINE__)
        .Trace(
            "Shot download progress updated. : ShotNumber=%d, Clip=%d/%d, Progress=%.2f, Speed(bytes/sec)=%lld, "
            "RemainTime=%d",
            static_cast<int>(shotNumber), static_cast<int>(progress.DownloadedClips),
            static_cast<int>(progress.ClipTotal), static_cast<double>(progress.Progress),
            static_cast<long long>(progress.Speed), static_cast<int>(progress.RemainingSeconds));
}

// The figures of a shot from those of its clips: the clips downloaded, the
// mean progress, the mean speed of the clips begun (in bits a second) and
// the time left, with an estimate for the clips not begun.
ShotDownloadProgress ShotFigures(const std::map<int64_t, ClipDownloadProgress>& clips) {
    const int32_t total = static_cast<int32_t>(clips.size());
    float progressSum = 0.0F;
    int32_t downloaded = 0;
    int32_t waiting = 0;
    int64_t speedSum = 0;
    int64_t remainingSum = 0;
    int64_t firstSize = 0;
    for (const auto& [clipId, clip] : clips) {
        progressSum += clip.progress;
        downloaded += clip.progress >= 1.0F ? 1 : 0;
        waiting += clip.progress == 0.0F ? 1 : 0;
        if (clip.speed > 0) speedSum += clip.speed;
        if (clip.remainingSeconds > 0) remainingSum += clip.remainingSeconds;
        if (firstSize == 0 && clip.totalBytes > 0) firstSize = clip.totalBytes;
    }
    int64_t averageSpeed = speedSum;
    int64_t estimate = 0;
    if (waiting != total) {
        averageSpeed = speedSum / std::max(total - waiting, 1);
        estimate = averageSpeed > 0 ? firstSize / averageSpeed : 0;
    }
    int64_t remaining = waiting > 0 && waiting < total ? remainingSum + estimate * waiting : remainingSum;
    // No speed: no time left can be told.
    if (averageSpeed <= 0) remaining = -1;
    return {total, downloaded, total > 0 ? progressSum / static_cast<float>(total) : 0.0F, averageSpeed * 8,
            static_cast<int32_t>(remaining)};
}

// What the clips of a shot have received so far.
int64_t ArrivedBytes(const std::map<int64_t, ClipDownloadProgress>& clips) {
    int64_t arrived = 0;
    for (const auto& [clipId, clip] : clips) arrived += clip.receivedBytes;
    return arrived;
}

}  // namespace

ProxyDownloadManager::ProxyDownloadManager()
    : NetworkServiceOf("ProxyDownloadManager"), clipTaskFactory_(&ProxyClipDownloader::Create) {}

ProxyDownloadManager::~ProxyDownloadManager() { StopBeforeDestruction(); }

// --- Setters ---

HRESULT ProxyDownloadManager::SetSettings(const ProxyDownloadSettings& settings) {
    return WhileStopped([&] {
        if (settings.ServerUrl.empty()) return CORVANE_E_LOGIN_FAILED;
        if (settings.DownloadDirectory.empty() || settings.FileNameRule == 0) return CORVANE_E_INVALID_SETTINGS;
        const auto files = GetModelService<quenna::io::IFileOperation>(LogManager().Get());
        const HRESULT created = files->CreateDirectory(settings.DownloadDirectory.c_str());
        if (FAILED(created)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Failed to create download directory.(0x%08X) : Path=%s", Code(created),
                       settings.DownloadDirectory.c_str());
            return CORVANE_E_INVALID_SETTINGS;
        }
        if (files->DirectoryExists(settings.DownloadDirectory.c_str()) != S_OK) return CORVANE_E_INVALID_SETTINGS;
        settings_ = settings;
        return S_OK;
    });
}

HRESULT ProxyDownloadManager::SetEventListener(IProxyDownloadEventListener* listener) {
    return WhileStopped([&] {
        listener_ = listener;
        return S_OK;
    });
}

HRESULT ProxyDownloadManager::SetRepository(IUnknown* repository) {
    ComPtr<Repository::IProxyRepository> previous;
    return WhileStopped([&] {
        previous = std::move(repository_);
        if (repository == nullptr) return S_OK;
        return quenna::QueryInterfaceAs(repository, repository_.Put());
    });
}

HRESULT ProxyDownloadManager::SetWebService(SDK::IWebService* webService) {
    webService_.Set(webService);
    return S_OK;
}

HRESULT ProxyDownloadManager::SetClipTaskFactory(ClipDownloadTaskFactory factory) {
    return WhileStopped([&] {
        clipTaskFactory_ = std::move(factory);
        return S_OK;
    });
}

HRESULT ProxyDownloadManager::SetLoginPace(const quenna::net::RetryPace& pace) {
    return WhileStopped([&] {
        loginPace_ = pace;
        return S_OK;
    });
}

HRESULT ProxyDownloadManager::ReadOwnShots(std::vector<ComPtr<IProxyShotData>>& out) {
    ComPtr<IRepositoryDataList> list;
    const HRESULT listed = repository_->GetAllShots(list.Put());
    if (FAILED(listed)) return listed;
    const std::string prefix = MakeShotName(settings_.ServerUrl, "");
    out.clear();
    for (ComPtr<IProxyShotData>& shot : Records<IProxyShotData>(list.Get())) {
        if (std::string_view(shot->GetName()).substr(0, prefix.size()) == prefix) out.push_back(std::move(shot));
    }
    return S_OK;
}

// --- Requests ---

void ProxyDownloadManager::NoteStatus(DownloadEvents& events, int64_t shotId, int32_t shotNumber, DownloadStatus status,
                                      bool flag) {
    events.Add(&IProxyDownloadEventListener::OnStatusChanged, shotId, shotNumber, static_cast<int32_t>(status), flag);
    Logger()
        .At(__FILE__, __LINE__)
        .Info("Shot download status updated. : ShotNumber=%d, Status=%s", static_cast<int>(shotNumber),
              StatusName(status));
}

ProxyDownloadManager::StatusSink ProxyDownloadManager::SinkInto(DownloadEvents& events) {
    return [this, &events](int64_t shotId, int32_t shotNumber, DownloadStatus status) {
        NoteStatus(events, shotId, shotNumber, status, true);
    };
}

HRESULT ProxyDownloadManager::RequestShotDownload(int32_t shotNumber, bool resume, bool priority) {
    DownloadEvents events(CurrentListener());
    return WhileRunning([&] {
        const std::string name = MakeShotName(settings_.ServerUrl, std::to_string(shotNumber));
        ComPtr<IProxyShotData> shot;
        const HRESULT found = repository_->GetShotByName(name.c_str(), shot.Put());
        if (FAILED(found)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("[0x%08X] Failed to query shot from database. : ShotNumber=%d, ShotName=%s", Code(found),
                       static_cast<int>(shotNumber), name.c_str());
            return found;
        }
        // A shot not registered whole yet (the shot-list thread stores the
        // shot's row first, then its clips) waits for that thread, as an
        // unknown one does: dispatched now, it would be downloaded without
        // the clips still to come, and marked downloaded all the same.
        if (found != S_OK || !IsRegisteredWhole(*shot)) {
            // A number asked for again while it waits (auto download asks
            // every second) is not announced again.
            if (newShots_.Push({shotNumber, resume, priority, 0})) {
                NoteStatus(events, -1, shotNumber, DownloadStatus::Requesting, true);
            }
            return S_OK;
        }
        const HRESULT added = AddShotRequest(*shot, resume, priority, SinkInto(events));
        if (FAILED(added)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("[0x%08X] Failed to add shot download request. : ShotNumber=%d, ShotName=%s", Code(added),
                       static_cast<int>(shotNumber), name.c_str());
            return added;
        }
        if (added == S_FALSE) {
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("Already downloaded : ShotNumber=%d, ShotName=%s", static_cast<int>(shotNumber), name.c_str());
            return S_FALSE;
        }
        WakePass();
        return S_OK;
    });
}

bool ProxyDownloadManager::IsRegisteredWhole(IProxyShotData& shot) const {
    int64_t count = 0;
    return repository_->IsShotRegisteredWhole(shot.GetName()) == S_OK &&
           SUCCEEDED(repository_->CountClips(shot.GetId(), &count)) && count > 0;
}

HRESULT ProxyDownloadManager::AddShotRequest(IProxyShotData& shot, bool resume, bool priority,
                                             const StatusSink& events) {
    if (resume && shot.GetStatus() != ShotStatus::None && !shot.GetSuspendFlag()) return S_FALSE;
    const int64_t shotId = shot.GetId();
    const int32_t shotNumber = ShotNumberOf(shot);
    events(shotId, shotNumber, DownloadStatus::Requesting);
    shot.SetStatus(ShotStatus::Requested);
    shot.SetSuspendFlag(false);
    const int32_t written[] = {ShotColumn::Status, ShotColumn::SuspendFlag};
    const HRESULT updated = repository_->UpdateShot(shotId, &shot, written, 2);
    if (FAILED(updated)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to add shot download request.(Failed to update shot status.(0x%08X)) : ShotID=%lld",
                   Code(updated), Id(shotId));
        return CORVANE_E_NOT_FOUND;
    }
    if (!resume) {
        std::vector<ComPtr<IProxyClipData>> clips;
        ReadClips(*repository_, shotId, clips);
        const int32_t cleared[] = {ClipColumn::Status, ClipColumn::AssetPath};
        for (const ComPtr<IProxyClipData>& clip : clips) {
            clip->SetStatus(ClipStatus::NotDownloaded);
            clip->SetAssetPath("");
            repository_->UpdateClip(clip->GetId(), clip.Get(), cleared, 2);
        }
    }
    events(shotId, shotNumber, DownloadStatus::Requested);
    shots_.Push({shotId, resume, priority, 0});
    return S_OK;
}

HRESULT ProxyDownloadManager::SuspendShotDownload(int32_t shotNumber) {
    DownloadEvents events(CurrentListener());
    return WithServiceLock([&] {
        const std::string name = MakeShotName(settings_.ServerUrl, std::to_string(shotNumber));
        ComPtr<IProxyShotData> shot;
        const HRESULT found =
            repository_ ? repository_->GetShotByName(name.c_str(), shot.Put()) : CORVANE_E_WRONG_STATE;
        if (FAILED(found)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("[0x%08X] Failed to query shot database. : ShotNumber=%d", Code(found),
                       static_cast<int>(shotNumber));
            return found;
        }
        if (found != S_OK) return CORVANE_E_NOT_FOUND;
        shot->SetSuspendFlag(true);
        const HRESULT updated = repository_->UpdateShotFields(shot->GetId(), shot.Get(), ShotColumn::SuspendFlag);
        if (FAILED(updated)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("[0x%08X] Failed to update shot status. : ShotID=%lld(%d)", Code(updated), Id(shot->GetId()),
                       static_cast<int>(shotNumber));
            return updated;
        }
        NoteStatus(events, shot->GetId(), shotNumber, DownloadStatus::Canceled, true);
        return S_OK;
    });
}

HRESULT ProxyDownloadManager::IsShotRequested(int32_t shotNumber, bool* found) {
    if (found == nullptr) return E_POINTER;
    *found = newShots_.SearchAndRestore(
        [shotNumber](const ShotDownloadRequest& request) { return request.shotKey == shotNumber; });
    return S_OK;
}

// --- Start and stop ---

HRESULT ProxyDownloadManager::OnStart() {
    if (!repository_) return CORVANE_E_WRONG_STATE;
    const auto files = GetModelService<quenna::io::IFileOperation>(LogManager().Get());
    const std::string& directory = settings_.DownloadDirectory;
    if (files->DirectoryExists(directory.c_str()) != S_OK) {
        const HRESULT created = files->CreateDirectory(directory.c_str());
        if (FAILED(created)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Failed to create download directory.(0x%08X) : Path=%s", Code(created), directory.c_str());
            return CORVANE_E_INVALID_SETTINGS;
        }
    }
    Logger()
        .At(__FILE__, __LINE__)
        .Info(
            "Limit download : MemoryLower=%d MB, QueueUpper=%d MB, QueueLower=%d MB, AppMemoryUpper=%d MB, "
            "AppMemoryLower=%d MB",
            static_cast<int>(settings_.MemoryLowerLimit), static_cast<int>(settings_.QueueUpperLimit),
            static_cast<int>(settings_.QueueLowerLimit), static_cast<int>(settings_.AppMemoryUpperLimit),
            static_cast<int>(settings_.AppMemoryLowerLimit));

    // Only the repository here: a request that comes as soon as Start has
    // returned finds these shots in their reset state.
    const HRESULT reset = ResetIncompleteShots();
    if (FAILED(reset)) {
        Logger().At(__FILE__, __LINE__).Warning("[0x%08X] Failed to request imcomplete shot.", Code(reset));
    }
    return S_OK;
}

HRESULT ProxyDownloadManager::OnStop() {
    webService_.ReleaseOwn();
    const auto files = GetModelService<quenna::io::IFileOperation>(LogManager().Get());
    const HRESULT deleted = files->DeleteDirectory(settings_.WorkDirectory.c_str());
    if (FAILED(deleted) && !settings_.WorkDirectory.empty()) {
        Logger()
            .At(__FILE__, __LINE__)
            .Warning("Failed to remove temporary directory.(0x%08X) : Path=%s", Code(deleted),
                     settings_.WorkDirectory.c_str());
    }
    return S_OK;
}

// --- The service thread ---

void ProxyDownloadManager::Run() {
    progress_.Clear();
    lastWaitingCheck_ = std::chrono::steady_clock::now();
    shotListQuit_ = false;
    troubles_ = quenna::net::TroubleWatch();
    accountRefused_ = false;
    {
        // The rule of the web service handed in, shared with the controller's
        // login; without one (a web service of its own is kept only once a
        // login succeeds) the login keeps its streak itself.
        ComPtr<quenna::net::IRetryBook> book;
        quenna::QueryInterfaceAs(CurrentWebService().Get(), book.Put());
        const quenna::net::RetryPace pace = loginPace_.value_or(quenna::net::RetryPace{
            FirstLoginDelay, std::max<std::chrono::milliseconds>(settings_.Period(), FirstLoginDelay)});
        login_ = std::make_unique<SDK::LoginRetry>(std::move(book),
                                                   SDK::LoginResource(settings_.ServerUrl, Credential().userId), pace);
    }
    if (!LogInUntilStopped()) {
        EndRun();
        return;
    }
    {
        // The web service's rule, once logged in: a web service of its own is made by the login.
        ComPtr<quenna::net::IRetryBook> book;
        quenna::QueryInterfaceAs(CurrentWebService().Get(), book.Put());
        uploadDates_ = std::make_unique<UploadDateFill>(
            *repository_, MakeShotName(settings_.ServerUrl, ""), Logger(), std::move(book),
            quenna::net::RetryPace{ShotListCycle,
                                   std::max<std::chrono::milliseconds>(settings_.Period(), ShotListCycle)});
    }
    ClipListGates resumeGates{RouteProbe(settings_.Period()), RouteProbe(settings_.Period())};
    RequestIncompleteShots(resumeGates);
    TrafficReportPacing reportPacing;
    reportPacing.longestDelay = settings_.Period();
    TrafficReporter trafficReporter(LogManager().Get(), TrafficReportSenders, reportPacing);
    KeptClipFiles keptFiles;
    const ClipDownloadContext context{settings_, repository_, CurrentWebService(), &trafficReporter, &keptFiles};
    RouteProbe scouts(settings_.Period());
    scoutsUnderWay_.clear();  // a run's own, like its scouts
    std::unique_ptr<ClipPool> pool;
    if (clipTaskFactory_) {
        pool = std::make_unique<ClipPool>(
            "ProxyClipDownloader", settings_.ParallelDownloadClips, LogManager().Get(),
            [&](std::string name) { return clipTaskFactory_(std::move(name), context); }, [this] { WakePass(); });
    } else {
        Logger().At(__FILE__, __LINE__).Warning("No clip downloader: clip requests wait.");
    }

    std::thread shotList([this] { ShotListThread(); });
    // The shot-list thread is joined on every way out of here.
    struct Joiner {
        std::thread& thread;
        std::atomic<bool>& quit;
        ~Joiner() {
            quit = true;
            if (thread.joinable()) thread.join();
        }
    } joiner{shotList, shotListQuit_};

    RunPasses(PassInterval, [&] {
        TellTroubles(true);
        RequestIncompleteShots(resumeGates);
        CheckWaitingShots();
        DispatchShotRequests();
        if (pool) {
            ReportProgress(*pool);
            // Ended clips before new ones: their workers take the next clips
            // in this pass rather than a pass later, and go on with them while
            // the finished shots are written.
            pool->CollectEnded([&](ClipDownloadTask& task) {
                // Its last figures, which may have come after this pass's report.
                NoteClipProgress(task);
                ActOnResult(task, false);
            });
            // A clip's file list and a finished shot's upload time need the
            // account: they wait while the service refuses it (the record
            // says so at the first refusal, whoever met it).
            if (!accountRefused_.load()) {
                StartClips(*pool, scouts);
                FinishEndedShots();
            }
        }
        events_.SendDue();
    });

    shotListQuit_ = true;
    shotList.join();
    events_.SendAll();
    if (pool) {
        pool->EndRunning([&](ClipDownloadTask& task) {
            if (task.HasEnded()) {
                ActOnResult(task, true);
            } else {
                task.Stop(-1);
            }
        });
        FinishEndedShots();
        pool.reset();
    }
    trafficReporter.Stop();
    EndRun();
}

void ProxyDownloadManager::EndRun() {
    ReconcileShots();
    events_.SendAll();
    newShots_.Clear();
    shots_.Clear();
    clips_.Clear();
    waitingShots_.Clear();
    progress_.Clear();
    incompleteShots_.clear();
    uploadDates_.reset();
}

bool ProxyDownloadManager::LogInUntilStopped() {
    while (!IsStopRequested()) {
        // The account's login may be due later for a failure of another
        // caller that shares the web service.
        const std::chrono::milliseconds due = login_->DueIn();
        if (due > std::chrono::milliseconds::zero()) {
            if (SleepUnlessStopped(due)) break;
            continue;
        }
        if (LogIn()) return true;
        TellTroubles(false);
    }
    return false;
}

bool ProxyDownloadManager::LogIn() {
    std::string failure;
    const uint64_t since = SentSoFar();
    const HRESULT loggedIn =
        webService_.LogIn(Logger(), LogManager().Get(), settings_.ServerUrl, Credential(), ProxySettings(), failure);
    if (FAILED(loggedIn)) {
        NoteLoginFailure(loggedIn, failure, since);
        return false;
    }
    if (const int32_t failed = login_->Served(); failed > 0) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Logged in to Veltro server after %lld failed attempts.", static_cast<long long>(failed));
    }
    if (accountRefused_.exchange(false)) {
        Logger().At(__FILE__, __LINE__).Info("The Veltro server lets the account in again: reads and downloads go on.");
    }
    return true;
}

void ProxyDownloadManager::NoteLoginFailure(HRESULT result, const std::string& failure, uint64_t since) {
    const SDK::LoginRetry::Step step = login_->Failed(result);
    if (step.log) {
        const auto seconds = [](std::chrono::milliseconds delay) {
            return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(delay).count());
        };
        Logger()
            .At(__FILE__, __LINE__)
            .Error("%s Login is tried again in %lld s, then less often while it fails (every %lld s at most), "
                   "logged again when it succeeds.",
                   failure.c_str(), seconds(step.delay), seconds(login_->Pace().longest));
    }
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    if (!record) {
        // No record to decide it (no web service yet): said as the login's rule says.
        if (step.tell) {
            Tell(step.failure == SDK::LoginFailure::Outage ? CORVANE_E_SERVICE_UNREACHABLE : CORVANE_E_LOGIN_FAILED);
        }
        return;
    }
    // An outage and a refused account are the record's to decide, told by
    // the service thread once for all; another failure when it begins.
    if (step.failure == SDK::LoginFailure::Outage) {
        uint64_t outage = 0;
        record->NoteOutage(SDK::Route::Login, since, &outage);
    } else if (step.tell && !SDK::IsAccountRefusal(result)) {
        Tell(CORVANE_E_LOGIN_FAILED);
    }
}

void ProxyDownloadManager::Tell(HRESULT code) {
    if (IProxyDownloadEventListener* listener = CurrentListener()) listener->OnError(code);
}

quenna::ComPtr<quenna::net::IHttpAnswerRecord> ProxyDownloadManager::AnswerRecord() const {
    ComPtr<quenna::net::IHttpAnswerRecord> record;
    quenna::QueryInterfaceAs(CurrentWebService().Get(), record.Put());
    return record;
}

void ProxyDownloadManager::TellTroubles(bool posted) {
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    if (!record) return;
    // A refusal met by any request (a clip's file list, the controller's)
    // holds what needs the account here too, until the shot-list thread's
    // login (which logs it) is let in.
    if (quenna::net::ReadTroubles(record.Get()).refusalGoesOn) accountRefused_ = true;
    const quenna::net::TroubleWatch::Tellings tellings = troubles_.Look(record.Get());
    const auto tell = [&](HRESULT code) {
        if (posted) {
            PostError(code);
        } else {
            Tell(code);
        }
    };
    if (tellings.outage) tell(CORVANE_E_SERVICE_UNREACHABLE);
    if (tellings.refusal) tell(CORVANE_E_LOGIN_FAILED);
}

bool ProxyDownloadManager::AccountLetIn() {
    if (!accountRefused_.load()) return true;
    const std::chrono::milliseconds due = login_->DueIn();
    if (due > std::chrono::milliseconds::zero()) {
        SleepUnlessStopped(std::min<std::chrono::milliseconds>(due, ShotListCycle));
        return false;
    }
    return LogIn();
}

uint64_t ProxyDownloadManager::SentSoFar() const {
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    return record ? record->GetLastSendNumber() : 0;
}

void ProxyDownloadManager::NoteListingFailure(const char* kind, HRESULT result, uint64_t listingFrom) {
    if (SDK::IsAccountRefusal(result)) {
        // Its password changed on the service, say. Said once, however many
        // reads of this cycle meet it; the login tells when it is let in.
        if (accountRefused_.exchange(true)) return;
        NoteLoginFailure(result,
                         quenna::FormatText("[0x%08X] The Veltro server refuses the account for the %s.", Code(result),
                                            kind),
                         listingFrom);
        return;
    }
    if (listingFailures_.Fail()) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to get %s from Veltro server. Tried again, logged again when it succeeds.",
                   Code(result), kind);
    }
    // A listing fails only when no page of the feed answered, having asked
    // every page it could: with no page served since it began, as far as
    // the reads can tell the feed's pages fail as a whole, which the record
    // tells only once three pages failed (an idle feed may have one page,
    // read once an update period). A page served meanwhile (the service
    // answers again as a page's answer is still on its way) says it does not.
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    const quenna::net::RouteAnswers feed = quenna::net::ReadRouteAnswers(record.Get(), SDK::Route::ShotFeed);
    if (record && quenna::net::IsOutage(result) && feed.lastServed <= listingFrom) {
        uint64_t outage = 0;
        record->NoteOutage(SDK::Route::ShotFeed, listingFrom, &outage);
    }
}

void ProxyDownloadManager::NoteListingSuccess() {
    if (const int64_t failed = listingFailures_.Succeed(); failed > 0) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Veltro server answers again after %lld failed listings.", static_cast<long long>(failed));
    }
}

void ProxyDownloadManager::PostStatus(int64_t shotId, int32_t shotNumber, DownloadStatus status, bool flag,
                                      DeferredEvents::Clock::duration delay) {
    events_.AddAfter(delay, [this, shotId, shotNumber, status, flag] {
        DownloadEvents events(CurrentListener());
        NoteStatus(events, shotId, shotNumber, status, flag);
    });
}

void ProxyDownloadManager::PostProgress(int64_t shotId, int32_t shotNumber, const ShotDownloadProgress& progress) {
    LogProgress(Logger(), shotNumber, progress);
    events_.AddAfter(DeferredEvents::Clock::duration::zero(), [this, shotId, shotNumber, progress] {
        if (IProxyDownloadEventListener* listener = CurrentListener())
            listener->OnProgress(shotId, shotNumber, &progress);
    });
}

void ProxyDownloadManager::PostError(HRESULT code) {
    events_.AddAfter(DeferredEvents::Clock::duration::zero(), [this, code] {
        if (IProxyDownloadEventListener* listener = CurrentListener()) listener->OnError(code);
    });
}

void ProxyDownloadManager::CheckWaitingShots() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastWaitingCheck_ <= settings_.Period() || waitingShots_.Count() == 0) return;
    std::vector<ShotDownloadRequest> kept;
    while (!IsStopRequested()) {
        const std::optional<ShotDownloadRequest> request = waitingShots_.PopFront();
        if (!request) break;
        ComPtr<IProxyShotData> shot;
        // Counted, not read: every waiting shot comes here every period.
        int64_t clips = 0;
        if (repository_->GetShotById(request->shotKey, shot.Put()) != S_OK ||
            FAILED(repository_->CountClips(request->shotKey, &clips)) || clips == 0) {
            kept.push_back(*request);
        } else if (clips > request->clipCount || shot->GetPublished()) {
            shots_.Push(*request);
        } else {
            kept.push_back(*request);
        }
    }
    for (const ShotDownloadRequest& request : kept) waitingShots_.Push(request);
    lastWaitingCheck_ = now;
}

void ProxyDownloadManager::DispatchShotRequests() {
    while (!IsStopRequested()) {
        const std::optional<ShotDownloadRequest> request = shots_.PopFront();
        if (!request) return;
        const HRESULT dispatched = DispatchShot(*request);
        if (FAILED(dispatched)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("Failed to request shot download.(0x%08X) : ShotID=%lld", Code(dispatched),
                         Id(request->shotKey));
        } else if (dispatched == S_FALSE && FAILED(FinishShot(request->shotKey, request->resume))) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Failed to update shot database. : ShotID=%lld", Id(request->shotKey));
        }
    }
}

HRESULT ProxyDownloadManager::DispatchShot(const ShotDownloadRequest& request) {
    const int64_t shotId = request.shotKey;
    Logger()
        .At(__FILE__, __LINE__)
        .Info("Shot download request. : ShotID=%lld, Resume=%s, Priority=%s", Id(shotId), TrueFalse(request.resume),
              TrueFalse(request.priority));
    ComPtr<IProxyShotData> shot;
    const HRESULT found = repository_->GetShotById(shotId, shot.Put());
    if (FAILED(found)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to get shot data.(0x%08X) : ShotID=%lld", Code(found), Id(shotId));
        return found;
    }
    if (found != S_OK) {
        Logger().At(__FILE__, __LINE__).Error("Not found shot from database. : ShotID=%lld", Id(shotId));
        return CORVANE_E_NOT_FOUND;
    }
    const int32_t shotNumber = ShotNumberOf(*shot);
    std::vector<ComPtr<IProxyClipData>> clips;
    const HRESULT read = ReadClips(*repository_, shotId, clips);
    if (FAILED(read)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to get clips.(0x%08X) : Shot=%lld(%d)", Code(read), Id(shotId),
                   static_cast<int>(shotNumber));
        return read;
    }
    if (clips.empty()) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Not found clips. : Shot=%lld(%d)", Id(shotId), static_cast<int>(shotNumber));
        return CORVANE_E_NOT_FOUND;
    }
    if (!request.resume) {
        const int32_t cleared[] = {ClipColumn::Status, ClipColumn::DownloadSize, ClipColumn::ContentSize};
        for (const ComPtr<IProxyClipData>& clip : clips) {
            clip->SetStatus(ClipStatus::NotDownloaded);
            clip->SetDownloadSize(0);
            clip->SetContentSize(0);
            const HRESULT updated = repository_->UpdateClip(clip->GetId(), clip.Get(), cleared, 3);
            if (FAILED(updated)) {
                Logger()
                    .At(__FILE__, __LINE__)
                    .Warning("Failed to update clip.(0x%08X) : Shot=%lld(%d), Clip=%lld", Code(updated), Id(shotId),
                             static_cast<int>(shotNumber), Id(clip->GetId()));
            }
        }
    }
    if (shot->GetStatus() == ShotStatus::Downloaded) return S_FALSE;
    const int32_t total = static_cast<int32_t>(clips.size());
    int32_t downloaded = 0;
    for (const ComPtr<IProxyClipData>& clip : clips) downloaded += clip->GetStatus() == ClipStatus::Downloaded ? 1 : 0;
    if (downloaded >= total && shot->GetPublished()) return S_FALSE;

    PostProgress(shotId, shotNumber,
                 {total, downloaded, static_cast<float>(downloaded) / static_cast<float>(total), 0, 0});
    ShotProgressEntry& entry = progress_.entries[shotId];
    entry.shotNumber = shotNumber;
    for (const ComPtr<IProxyClipData>& clip : clips) {
        if (clip->GetStatus() == ClipStatus::NotDownloaded || !request.resume) {
            const ClipDownloadRequest clipRequest{shotId, clip->GetId(), request.resume};
            if (request.priority) {
                clips_.PushToFront(clipRequest);
            } else {
                clips_.Push(clipRequest);
            }
        }
        if (entry.clips.count(clip->GetId()) == 0) {
            ClipDownloadProgress initial;
            if (clip->GetStatus() == ClipStatus::Downloaded) {
                initial = {1.0F, clip->GetContentSize(), clip->GetDownloadSize(), 0, 1, 0};
            }
            entry.clips.emplace(clip->GetId(), initial);
        }
    }
    if (!shot->GetPublished()) {
        // A resumed shot still being recorded whose clips are all here starts
        // no clip task, which would mark it downloading: it is marked here, as
        // a run that was never interrupted has it while it waits.
        if (downloaded > 0 && shot->GetStatus() != ShotStatus::Downloading) {
            shot->SetStatus(ShotStatus::Downloading);
            if (SUCCEEDED(repository_->UpdateShotFields(shotId, shot.Get(), ShotColumn::Status))) {
                PostStatus(shotId, shotNumber, DownloadStatus::Downloading, true);
            }
        }
        waitingShots_.Push({shotId, request.resume, request.priority, total});
    }
    return S_OK;
}

void ProxyDownloadManager::StartClips(ClipPool& pool, RouteProbe& scouts) {
    const auto now = std::chrono::steady_clock::now();
    // While what a clip needs fails as a whole, only the clips that failed in
    // it are asked again, as they are due: they probe for its end. A clip
    // that has not failed yet starts only when nothing probes, or as a scout
    // once an update period, so that an outage costs a few requests, not one
    // for each clip queued. The scout is there for a few clips that fail on
    // their own and are all that is asked for: to the record of answers they
    // fail as a whole, and nothing but an ask of another clip can tell it so.
    const ComPtr<quenna::net::IHttpAnswerRecord> record = AnswerRecord();
    const bool fileListsFail = RouteFails(record.Get(), SDK::Route::FileList);
    const bool filesFail = RouteFails(record.Get(), SDK::Route::Files);
    if (!fileListsFail && !filesFail) scouts.Restart();
    if (!pool.HasIdleTask() || clips_.Count() == 0) return;
    // A clip deferred as its file list failed asks for no file before that
    // list answers: it probes the file lists, but not the files, whose
    // outage would never end while it alone were let in.
    const auto probes = [&](const ClipDownloadRequest& request) {
        return request.Deferred() && (fileListsFail || request.deferral != ClipDeferral::AtFileList);
    };
    while (pool.HasIdleTask() && !IsStopRequested()) {
        const bool probesOnly = (fileListsFail || filesFail) && (pool.HasRunningTask() || clips_.Contains(probes));
        const bool untriedLetIn = !probesOnly || scouts.Lets();
        const std::optional<ClipDownloadRequest> request = clips_.TakeFirst([&](const ClipDownloadRequest& waiting) {
            return waiting.due <= now && (waiting.Deferred() || untriedLetIn);
        });
        if (!request) return;
        const bool scout = probesOnly && !request->Deferred();
        if (scout) scouts.Asked();
        const HRESULT started = pool.StartNext([&](ClipDownloadTask& task) { return PrepareClip(task, *request); });
        if (scout && started == S_OK) scoutsUnderWay_.insert(request->clipId);
        if (started == CORVANE_E_SHOT_SUSPENDED) {
            Logger()
                .At(__FILE__, __LINE__)
                .Info("Clip download has been suspended. : ShotID=%lld, ClipID=%lld", Id(request->shotId),
                      Id(request->clipId));
            return;
        }
        if (started != S_OK) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Failed to start clip download. : ShotID=%lld, ClipID=%lld", Id(request->shotId),
                       Id(request->clipId));
        }
    }
}

bool ProxyDownloadManager::RouteFails(quenna::net::IHttpAnswerRecord* record, const char* route) {
    return quenna::net::ReadRouteAnswers(record, route).outageSince != 0;
}

HRESULT ProxyDownloadManager::PrepareClip(ClipDownloadTask& task, const ClipDownloadRequest& request) {
    const int64_t shotId = request.shotId;
    ComPtr<IProxyShotData> shot;
    const HRESULT found = repository_->GetShotById(shotId, shot.Put());
    if (FAILED(found)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to query shot data.(0x%08X) : ShotID=%lld", Code(found), Id(shotId));
        return found;
    }
    if (found != S_OK) {
        Logger().At(__FILE__, __LINE__).Error("Not found shot data. : ShotID=%lld", Id(shotId));
        return CORVANE_E_NOT_FOUND;
    }
    if (shot->GetSuspendFlag()) {
        Logger().At(__FILE__, __LINE__).Info("Shot download has been suspended. : ShotID=%lld", Id(shotId));
        return CORVANE_E_SHOT_SUSPENDED;
    }
    if (shot->GetStatus() == ShotStatus::Error) {
        // A clip of the shot could not be had: the rest waits for a new request.
        Logger().At(__FILE__, __LINE__).Info("Shot download has ended in error. : ShotID=%lld", Id(shotId));
        return CORVANE_E_SHOT_SUSPENDED;
    }
    const std::array<int32_t, 3> levels = {settings_.Level1Kind, settings_.Level2Kind, settings_.Level3Kind};
    shot->SetAssetPath(ShotFolder(*repository_, *shot, levels).c_str());
    std::vector<int32_t> written = {ShotColumn::AssetPath};
    if (shot->GetStatus() != ShotStatus::Downloading) {
        shot->SetStatus(ShotStatus::Downloading);
        written.push_back(ShotColumn::Status);
        PostStatus(shotId, ShotNumberOf(*shot), DownloadStatus::Downloading, true);
    }
    const HRESULT updated =
        repository_->UpdateShot(shotId, shot.Get(), written.data(), static_cast<int32_t>(written.size()));
    if (FAILED(updated)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to update shot database.(0x%08X) : ShotID=%lld, ClipID=%lld", Code(updated), Id(shotId),
                   Id(request.clipId));
        return updated;
    }
    // The shot's upload time is asked for once, when its last clip is in.
    task.SetJob({shotId, request.clipId, request.resume});
    return S_OK;
}

void ProxyDownloadManager::ReportProgress(const ClipPool& pool) {
    std::set<int64_t> running;
    pool.ForEachRunning([&](const ClipDownloadTask& task) {
        if (NoteClipProgress(task)) running.insert(task.Job().shotId);
    });
    // Only these can have news: a shot neither running nor last told of bytes
    // arriving receives nothing. The many shots that wait for the service to
    // publish them cost nothing here.
    std::set<int64_t> looked = running;
    looked.insert(progress_.toldArriving.begin(), progress_.toldArriving.end());
    const SDK::ByteArrivals::Clock::time_point now = SDK::ByteArrivals::Clock::now();
    for (const int64_t shotId : looked) {
        const auto found = progress_.entries.find(shotId);
        if (found == progress_.entries.end()) continue;
        ShotProgressEntry& entry = found->second;
        entry.arrivals.Count(ArrivedBytes(entry.clips), now);
        // Whatever its clips wait for (a file, a file list, the service, a
        // free worker), a shot that receives nothing has no speed and no
        // time left, though its clips' last figures still tell of some.
        const bool quiet = entry.arrivals.Quiet(now);
        const bool toldQuiet = progress_.toldArriving.count(shotId) == 0;
        // A shot whose clips wait their turn is told so once.
        if (running.count(shotId) == 0 && (!quiet || toldQuiet)) continue;
        ShotDownloadProgress figures = ShotFigures(entry.clips);
        if (quiet) {
            figures.Speed = 0;
            figures.RemainingSeconds = -1;
            progress_.toldArriving.erase(shotId);
        } else {
            progress_.toldArriving.insert(shotId);
        }
        PostProgress(shotId, entry.shotNumber, figures);
    }
}

bool ProxyDownloadManager::NoteClipProgress(const ClipDownloadTask& task) {
    const ClipDownloadJob& job = task.Job();
    if (job.shotId < 0 || job.clipId < 0) return false;
    const auto shot = progress_.entries.find(job.shotId);
    if (shot == progress_.entries.end()) return false;
    const auto clip = shot->second.clips.find(job.clipId);
    if (clip == shot->second.clips.end()) return false;
    clip->second = task.Progress();
    return true;
}

void ProxyDownloadManager::ActOnResult(const ClipDownloadTask& task, bool atStop) {
    const HRESULT result = task.Result();
    const ClipDownloadJob& job = task.Job();
    const bool scouted = scoutsUnderWay_.erase(job.clipId) != 0;
    if (result == S_OK) {
        downloadedClips_.push_back(job);
        return;
    }
    if (result == SDK::CORVANE_E_DOWNLOAD_DEFERRED) {
        // Not given up: the clip waits in the queue, its shot as it was and
        // its bytes on disk for the resume, until it is due; the workers take
        // other clips meanwhile. Behind them: a clip not tried yet tells
        // whether its kind fails as a whole, which two clips taking turns
        // never would. A scout that failed goes back among those: it scouts
        // again in its turn, and the probes stay the clips that were under
        // way as the outage began, however long it lasts. A stop leaves it
        // to what is on disk.
        if (!atStop) {
            ClipDownloadRequest again{job.shotId, job.clipId, job.resume};
            again.deferral = scouted ? ClipDeferral::None : task.WhereDeferred();
            again.due = std::chrono::steady_clock::now() + task.DueIn();
            clips_.PushOrMoveToBack(again);
        }
        return;
    }
    const auto entry = progress_.entries.find(job.shotId);
    const int32_t shotNumber = entry != progress_.entries.end() ? entry->second.shotNumber : 0;
    if (!FAILED(result) || result == CORVANE_E_SHOT_SUSPENDED) return;
    if (result == SDK::CORVANE_E_DOWNLOAD_REFUSED || result == SDK::CORVANE_E_DOWNLOAD_NO_PROGRESS) {
        // This shot cannot be had now; the network is fine, so the others go on.
        MarkShotError(job.shotId, shotNumber, job.clipId, result);
        return;
    }
    const bool database = IsFacility(result, 0xA0040000u);
    const bool network = SDK::IsNetworkFailure(result);
    if (atStop && database) return;
    if (atStop && network)
        Logger().At(__FILE__, __LINE__).Error("Err MAKE_QEN_NETWORK_E_HRESULT(0x%08X)", Code(result));
    if (result == CORVANE_E_MEMORY_LOW) {
        PostError(result);
    } else if (result == CORVANE_E_NO_DOWNLOAD_DIRECTORY) {
        Logger()
            .At(__FILE__, __LINE__)
            .Warning("Download directory is None. : Directory=%s", settings_.DownloadDirectory.c_str());
        PostError(result);
    } else {
        // A disk that is full, a database or network failure, and any failure
        // the task did not expect: the clip is given up, which the user must see.
        PostStatus(job.shotId, shotNumber, DownloadStatus::Canceled, true);
        if (result == CORVANE_E_DOWNLOAD_DISK_FULL)
            Logger().At(__FILE__, __LINE__).Warning("Insufficient drive space.");
        PostError(result);
    }
}

void ProxyDownloadManager::FinishEndedShots() {
    std::vector<ClipDownloadJob> downloaded;
    downloaded.swap(downloadedClips_);
    for (const ClipDownloadJob& job : downloaded) {
        if (SUCCEEDED(FinishShot(job.shotId, job.resume))) continue;
        const auto entry = progress_.entries.find(job.shotId);
        const int32_t shotNumber = entry != progress_.entries.end() ? entry->second.shotNumber : 0;
        ComPtr<IProxyClipData> clip;
        repository_->GetClipById(job.clipId, clip.Put());
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to update shot database. : Shot=%lld(%d), Clip=%lld(%d)", Id(job.shotId),
                   static_cast<int>(shotNumber), Id(job.clipId),
                   static_cast<int>(clip ? ClipNumberFromName(clip->GetName()).value_or(0) : 0));
    }
}

void ProxyDownloadManager::MarkShotError(int64_t shotId, int32_t shotNumber, int64_t clipId, HRESULT result) {
    Logger()
        .At(__FILE__, __LINE__)
        .Error("Shot download failed: a clip cannot be downloaded.(0x%08X) : Shot=%lld(%d), ClipID=%lld", Code(result),
               Id(shotId), static_cast<int>(shotNumber), Id(clipId));
    progress_.Erase(shotId);
    ComPtr<IProxyShotData> shot;
    if (repository_->GetShotById(shotId, shot.Put()) == S_OK) {
        // The clips of the shot still queued see the state and end at once.
        StoreShotStatus(*shot, ShotStatus::Error);
    }
    PostStatus(shotId, shotNumber, DownloadStatus::Error, true);
}

HRESULT ProxyDownloadManager::StoreShotStatus(IProxyShotData& shot, ShotStatus status) {
    shot.SetStatus(status);
    // Downloaded goes with the step after the download due, in one write: a
    // run that ends before its "Downloaded" is heard leaves that step for the
    // next start to hand on.
    const int32_t column = ShotColumn::Status;
    const HRESULT updated =
        status == ShotStatus::Downloaded
            ? repository_->UpdateShotWithDueStep(shot.GetId(), &shot, &column, 1, Repository::EndedStep::Download)
            : repository_->UpdateShotFields(shot.GetId(), &shot, column);
    if (FAILED(updated)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to update shot data. : ShotID=%lld", Code(updated), Id(shot.GetId()));
    }
    return updated;
}

HRESULT ProxyDownloadManager::FinishShot(int64_t shotId, bool resume) {
    // The clips before the shot: a clip task writes what its clip file brings
    // into the shot before it marks the clip downloaded, so the shot read
    // after the clips carries it into the download record.
    std::vector<ComPtr<IProxyClipData>> clips;
    const HRESULT read = ReadClips(*repository_, shotId, clips);
    if (FAILED(read)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to get clip database. : ShotID=%lld", Code(read), Id(shotId));
        return read;
    }
    ComPtr<IProxyShotData> shot;
    const HRESULT found = repository_->GetShotById(shotId, shot.Put());
    if (FAILED(found)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to get shot database. : ShotID=%lld", Code(found), Id(shotId));
        return found;
    }
    if (found != S_OK) {
        Logger().At(__FILE__, __LINE__).Error("Not found shot. : ShotID=%lld", Id(shotId));
        return CORVANE_E_NOT_FOUND;
    }
    if (clips.empty()) {
        Logger().At(__FILE__, __LINE__).Error("Not found clips. : ShotID=%lld", Id(shotId));
        return CORVANE_E_NOT_FOUND;
    }
    if (shot->GetSuspendFlag() || !shot->GetPublished()) return S_FALSE;
    for (const ComPtr<IProxyClipData>& clip : clips) {
        if (clip->GetStatus() != ClipStatus::Downloaded) return S_FALSE;
    }
    // Clips that end in the same pass each finish their shot: the first one
    // did, and its download record (with what was combined since) stays.
    if (shot->GetStatus() == ShotStatus::Downloaded) return S_FALSE;

    // The download record before the shot's state: a run that ends between
    // the two leaves a shot that is not downloaded yet, which the next start
    // requests again and finishes, instead of a downloaded shot without its
    // record, which nothing would ever combine.
    ComPtr<IProxyDownloadShotData> download;
    const HRESULT stored = repository_->GetDownloadShotByShotId(shotId, download.Put());
    if (FAILED(stored)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to query download shot data. : ShotID=%lld", Code(stored), Id(shotId));
        return stored;
    }
    const bool exists = stored == S_OK;
    if (!exists) {
        const HRESULT created = repository_->CreateDataAs(Repository::ProxyDownloadShotType,
                                                          IProxyDownloadShotData::Iid, download.PutVoid());
        if (FAILED(created)) {
            Logger().At(__FILE__, __LINE__).Error("[0x%08X] Failed to create download shot data.", Code(created));
            return created;
        }
    }
    // Not held up by a look-up that fails: the record is written without the
    // time, which is looked up again later.
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    const UploadDateFill::Date uploadDate =
        webService ? uploadDates_->LookUp(*webService, *shot, clips) : UploadDateFill::Date();
    DateTimeOffset created = shot->GetCreateDateAndTime();
    ComPtr<Repository::IProxyMetadata> metadata;
    if (repository_->GetMetadataByShotId(shotId, metadata.Put()) == S_OK) {
        DateTimeOffset fromMetadata;
        if (ReadDateTimeLenient(metadata->GetCreateDate(), fromMetadata)) created = fromMetadata;
    }
    download->SetShotID(shotId);
    download->SetName(shot->GetName());
    download->SetUploadDate(uploadDate.value_or("").c_str());
    download->SetCreateDateAndTime(&created);
#define CORVANE_COPY_FROM_SHOT(name) download->Set##name(shot->Get##name());
    CORVANE_SHOT_DESCRIPTION_SHARED_WITH_DOWNLOAD(CORVANE_COPY_FROM_SHOT)
#undef CORVANE_COPY_FROM_SHOT
    download->SetStatus(ShotStatus::None);
    download->SetAssetPath(shot->GetAssetPath());
    download->SetSuspendFlag(shot->GetSuspendFlag());
    download->SetTranscodeFileName("");
    download->SetTranscodeType(0);
    download->SetTranscodeStatus(Repository::TranscodeStatus::None);
    if (exists) {
        const HRESULT updated = repository_->UpdateDownloadShot(shotId, download.Get(), nullptr, 0);
        if (FAILED(updated)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("[0x%08X] Failed to update download shot data. : ShotID=%lld", Code(updated), Id(shotId));
            return updated;
        }
    } else {
        const HRESULT saved = repository_->SaveDownloadShot(download.Get());
        if (FAILED(saved)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("[0x%08X] Failed to set download shot data. : ShotID=%lld", Code(saved), Id(shotId));
            return saved;
        }
    }
    // Before the shot's state: a run that ends in between finishes the shot
    // again, looking its time up anew.
    if (!uploadDate) uploadDates_->NoteUnknown(shotId);
    const HRESULT marked = StoreShotStatus(*shot, ShotStatus::Downloaded);
    if (FAILED(marked)) return marked;
    progress_.Erase(shotId);
    // The pause before "Downloaded" lets the shot's last progress show; it
    // holds up no pass.
    PostStatus(shotId, ShotNumberOf(*shot), DownloadStatus::Downloaded, resume, DownloadedEventDelay);
    return S_OK;
}

void ProxyDownloadManager::ReconcileShots() {
    std::vector<ComPtr<IProxyShotData>> shots;
    const HRESULT listed = ReadOwnShots(shots);
    if (FAILED(listed)) {
        Logger().At(__FILE__, __LINE__).Error("[0x%08X] Failed to get shot data.", Code(listed));
        return;
    }
    for (const ComPtr<IProxyShotData>& shot : shots) {
        const ShotStatus before = shot->GetStatus();
        // A shot in error stays so until it is asked for again.
        if (shot->GetSuspendFlag() || before == ShotStatus::None || before == ShotStatus::Downloaded ||
            before == ShotStatus::Error)
            continue;
        const int64_t shotId = shot->GetId();
        const int32_t shotNumber = ShotNumberOf(*shot);
        std::vector<ComPtr<IProxyClipData>> clips;
        const HRESULT read = ReadClips(*repository_, shotId, clips);
        bool missing = false;
        int64_t bytes = 0;
        for (size_t i = 0; SUCCEEDED(read) && i < clips.size() && !missing; ++i) {
            if (clips[i]->GetStatus() != ClipStatus::Downloaded) continue;
            const std::string path = Join(settings_.DownloadDirectory, clips[i]->GetAssetPath());
            if (!IsExistingFile(path)) {
                missing = true;
            } else {
                bytes += clips[i]->GetDownloadSize();
            }
        }
        const ShotDownloadProgress unknownProgress{std::max(static_cast<int32_t>(clips.size()), 1), 0, -1.0F, 0, 0};
        DownloadStatus event = DownloadStatus::Unknown;
        if (missing) {
            shot->SetStatus(ShotStatus::Error);
            event = DownloadStatus::Error;
        } else if (bytes > 0) {
            shot->SetStatus(ShotStatus::Downloading);
            PostProgress(shotId, shotNumber, unknownProgress);
            event = DownloadStatus::Downloading;
        } else {
            if (before == ShotStatus::Downloading) PostProgress(shotId, shotNumber, unknownProgress);
            shot->SetStatus(ShotStatus::None);
        }
        const HRESULT updated = repository_->UpdateShotFields(shotId, shot.Get(), ShotColumn::Status);
        if (FAILED(updated)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("Failed to get update shot status.(0x%08X) : ShotID=%lld", Code(updated), Id(shotId));
        }
        PostStatus(shotId, shotNumber, event, true);
    }
}

}  // namespace Corvane::Model::Service
