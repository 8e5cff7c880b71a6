#include "model/Service/ProxyClipDownloader.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "framework/io/IFileOperation.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/IRetryBook.h"
#include "framework/object/ErrorInfoHelper.h"
#include "framework/object/ResultCodes.h"
#include "model/ModelResultCodes.h"
#include "model/Service/DownloadTree.h"
#include "model/Service/EntryNames.h"
#include "model/Service/LogArguments.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/PathText.h"
#include "model/Service/ServiceEntryConversion.h"
#include "model/Service/SystemUtilities.h"
#include "sdk/clipxml/IClipSerializer.h"
#include "sdk/webservice/ServiceRoutes.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using Repository::ClipColumn;
using Repository::ClipStatus;
using Repository::IProxyClipData;
using Repository::IProxyShotData;
using Repository::IRepositoryDataList;
using Repository::ShotColumn;
using Repository::ShotStatus;

namespace {

constexpr std::chrono::milliseconds PollInterval{200};
constexpr int32_t StopCheckIntervalMs = 10;
constexpr int32_t TransferTimeoutMs = 10000;
// A file list or a file that failed is asked for again after this at first;
// the delay grows up to about the update period.
constexpr std::chrono::milliseconds FirstRetryDelay{1000};

std::chrono::milliseconds LongestRetryDelay(const ProxyDownloadSettings& settings) {
    return settings.Period();
}

// A clip whose file or file list is asked for again later: not a failure to tell.
bool IsDeferral(HRESULT result) { return result == SDK::CORVANE_E_DOWNLOAD_DEFERRED; }

// The main files whose name a task is choosing right now: a name is held
// here from the moment a task looks at it until the clip's AssetPath holds
// it, so that two tasks never take one name. The lock guards the set only.
class NameClaim {
public:
    explicit NameClaim(std::string path) : path_(std::move(path)) {
        std::lock_guard<std::mutex> lock(Mutex());
        held_ = Claimed().insert(path_).second;
    }
    ~NameClaim() {
        if (!held_) return;
        std::lock_guard<std::mutex> lock(Mutex());
        Claimed().erase(path_);
    }
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;

    // False while another task is choosing the same name.
    bool Held() const { return held_; }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::set<std::string>& Claimed() {
        static std::set<std::string> claimed;
        return claimed;
    }

    std::string path_;
    bool held_ = false;
};

// A file of the list "counts" when it is there with an address.
const char* SourceOf(SDK::IFileEntryElement* file) {
    if (file == nullptr) return nullptr;
    const char* source = file->GetContentSrc();
    return source != nullptr && *source != '\0' ? source : nullptr;
}

// The files of a clip named name in the shot folder, in download order;
// empty when the list has neither a proxy with its clip document nor a video
// with its clip document.
std::vector<DownloadFileEntry> ListFiles(SDK::IClipFilesElement& list, const std::string& shotFolder,
                                         const std::string& name, const std::string& format) {
    std::vector<DownloadFileEntry> files;
    const char* clipXml = SourceOf(list.GetClip());
    const char* proxy = SourceOf(list.GetProxy());
    const char* video = SourceOf(list.GetVideo());
    if (clipXml == nullptr || (proxy == nullptr && video == nullptr)) return files;
    files.push_back({DownloadFileKind::ClipXml, clipXml, ClipXmlPath(shotFolder, name)});
    if (const char* icon = SourceOf(list.GetIcon())) {
        const char* type = list.GetIcon()->GetContentType();
        const std::string path = IconPath(shotFolder, name, type != nullptr ? type : "");
        if (type != nullptr && *type != '\0' && !path.empty()) files.push_back({DownloadFileKind::Icon, icon, path});
    }
    if (proxy != nullptr) {
        if (const char* bin = SourceOf(list.GetBin()))
            files.push_back({DownloadFileKind::ProxyBin, bin, ProxyBinPath(shotFolder, name)});
        files.push_back({DownloadFileKind::ProxyVideo, proxy, ProxyVideoPath(shotFolder, name, format)});
    } else {
        files.push_back({DownloadFileKind::AvClip, video, AvClipVideoPath(shotFolder, name, format)});
    }
    return files;
}

const DownloadFileEntry* MainMediaOf(const std::vector<DownloadFileEntry>& files) {
    for (const DownloadFileEntry& file : files) {
        if (IsMainMedia(file.kind)) return &file;
    }
    return nullptr;
}

// Whether a clip other than clipId has its files at path.
bool AnotherClipHasPath(Repository::IProxyRepository& repository, int64_t clipId, const std::string& path) {
    ComPtr<IRepositoryDataList> clips;
    if (repository.GetClipsByAssetPath(path.c_str(), clips.Put()) != S_OK || !clips) return false;
    for (int32_t k = 0; k < clips->GetCount(); ++k) {
        ComPtr<IProxyClipData> clip;
        if (SUCCEEDED(quenna::QueryInterfaceAs(clips->GetAt(k), clip.Put())) && clip->GetId() != clipId) return true;
    }
    return false;
}

}  // namespace

ProxyClipDownloader::ProxyClipDownloader(std::string name, const ClipDownloadContext& context)
    : ClipDownloadTask(name.empty() ? "ProxyClipDownloader" : std::move(name)),
      settings_(context.settings),
      repository_(context.repository),
      webService_(context.webService),
      trafficReporter_(context.trafficReporter),
      keptFiles_(context.keptFiles) {}

ProxyClipDownloader::~ProxyClipDownloader() { StopBeforeDestruction(); }

std::unique_ptr<ClipDownloadTask> ProxyClipDownloader::Create(std::string name, const ClipDownloadContext& context) {
    return std::make_unique<ProxyClipDownloader>(std::move(name), context);
}

HRESULT ProxyClipDownloader::OnStart() {
    current_ = Current{};
    // A deferred attempt before this one may have brought some side files in whole.
    wholeSideFiles_ = keptFiles_ != nullptr ? keptFiles_->Take(Job().clipId) : std::set<std::string>{};
    SetDueIn(std::chrono::milliseconds::zero());
    progress_ = ClipDownloadProgress{};
    ReportProgress(progress_);
    return S_OK;
}

HRESULT ProxyClipDownloader::Run() {
    const int64_t clipId = Job().clipId;
    Logger().At(__FILE__, __LINE__).Info("Start clip download. : ClipID=%lld", Id(clipId));
    const HRESULT result = DownloadClip(clipId);
    const Current& c = current_;
    if (IsDeferral(result)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Defer clip download : Shot=%lld(%d), Clip=%lld(%d), DueInMs=%lld", Id(c.shotId), c.shotNumber,
                  Id(c.clipId), c.clipNumber, static_cast<long long>(DueIn().count()));
    } else if (FAILED(result)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to download clip.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d)", Code(result), Id(c.shotId),
                   c.shotNumber, Id(c.clipId), c.clipNumber);
    } else if (result == S_FALSE) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Cancel to clip download : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId), c.shotNumber, Id(c.clipId),
                  c.clipNumber);
    } else {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Finish to clip download : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId), c.shotNumber, Id(c.clipId),
                  c.clipNumber);
    }
    return result;
}

HRESULT ProxyClipDownloader::DownloadClip(int64_t clipId) {
    if (!repository_ || !webService_) return CORVANE_E_WRONG_STATE;
    ComPtr<IProxyClipData> clip;
    const HRESULT clipFound = repository_->GetClipById(clipId, clip.Put());
    if (FAILED(clipFound)) {
        Logger().At(__FILE__, __LINE__).Error("Failed to query clip.(0x%08X) : ClipID=%lld", Code(clipFound), Id(clipId));
        return clipFound;
    }
    if (clipFound != S_OK) {
        Logger().At(__FILE__, __LINE__).Error("Not found clip. : ClipID=%lld", Id(clipId));
        return CORVANE_E_NOT_FOUND;
    }
    const int64_t shotId = clip->GetShotID();
    ComPtr<IProxyShotData> shot;
    const HRESULT shotFound = repository_->GetShotById(shotId, shot.Put());
    if (FAILED(shotFound)) {
        Logger().At(__FILE__, __LINE__).Error("Failed to query shot.(0x%08X) : ShotID=%lld", Code(shotFound), Id(shotId));
        return shotFound;
    }
    if (shotFound != S_OK) {
        Logger().At(__FILE__, __LINE__).Error("Not found shot. : ShotID=%lld", Id(shotId));
        return CORVANE_E_NOT_FOUND;
    }
    current_ = {shotId, ShotNumberFromName(shot->GetName()).value_or(-1), clipId,
                ClipNumberFromName(clip->GetName()).value_or(-1)};
    const Current& c = current_;

    if (shot->GetStatus() == ShotStatus::Error) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Shot download failed because shot's status is error. : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId),
                  c.shotNumber, Id(c.clipId), c.clipNumber);
        return S_FALSE;
    }
    if (GetAvailablePhysicalMemoryMB() < settings_.MemoryLowerLimit) return CORVANE_E_MEMORY_LOW;
    if (shot->GetSuspendFlag()) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Shot download suspended. : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId), c.shotNumber, Id(c.clipId),
                  c.clipNumber);
        return S_FALSE;
    }
    if (clip->GetStatus() == ClipStatus::Downloaded) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Already downloaded. : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId), c.shotNumber, Id(c.clipId),
                  c.clipNumber);
        return S_OK;
    }
    if (clip->GetStatus() == ClipStatus::Downloading) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Already downloading. : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId), c.shotNumber, Id(c.clipId),
                   c.clipNumber);
        return CORVANE_E_WRONG_STATE;
    }
    clip->SetStatus(ClipStatus::Downloading);
    const HRESULT marked = repository_->UpdateClipFields(clipId, clip.Get(), ClipColumn::Status);
    if (FAILED(marked)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to update clip status.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d)", Code(marked), Id(c.shotId),
                   c.shotNumber, Id(c.clipId), c.clipNumber);
        return marked;
    }

    // From here on every way out writes the clip back: Status 2 when all its
    // files are in, else 0, so that a resume takes the clip up again.
    std::vector<DownloadFileEntry> files;
    std::vector<int32_t> shotColumns;
    const HRESULT result = DownloadFiles(*clip, *shot, files, shotColumns);
    if (result == S_OK) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Completed to clip download. : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId), c.shotNumber,
                  Id(c.clipId), c.clipNumber);
        clip->SetStatus(ClipStatus::Downloaded);
        progress_.progress = 1.0F;
        ReportProgress(progress_);
        SendTrafficReport(files);
    } else {
        if (IsDeferral(result)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Info("Deferred clip download. Run clean up. : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId),
                      c.shotNumber, Id(c.clipId), c.clipNumber);
        } else if (FAILED(result)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("Failed to clip download. Run clean up.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d)", Code(result),
                         Id(c.shotId), c.shotNumber, Id(c.clipId), c.clipNumber);
        } else {
            Logger()
                .At(__FILE__, __LINE__)
                .Info("Canceled to clip download. Run clean up. : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId),
                      c.shotNumber, Id(c.clipId), c.clipNumber);
        }
        clip->SetStatus(ClipStatus::NotDownloaded);
        CleanUp(files, IsDeferral(result));
    }
    const HRESULT written = WriteBack(*clip, *shot, shotColumns);
    return FAILED(written) ? written : result;
}

HRESULT ProxyClipDownloader::DownloadFiles(IProxyClipData& clip, IProxyShotData& shot,
                                           std::vector<DownloadFileEntry>& files, std::vector<int32_t>& shotColumns) {
    const Current& c = current_;
    std::string shotFolder;
    const HRESULT created = CreateShotDirectories(shot.GetAssetPath(), shotFolder);
    if (FAILED(created)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to create download directory.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d)", Code(created),
                   Id(c.shotId), c.shotNumber, Id(c.clipId), c.clipNumber);
        return created;
    }
    const HRESULT listed = GetDownloadFiles(shotFolder, clip, shot.GetFormat(), files);
    if (IsDeferral(listed)) return listed;
    if (FAILED(listed)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to get download files.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d)", Code(listed), Id(c.shotId),
                   c.shotNumber, Id(c.clipId), c.clipNumber);
        return listed;
    }
    if (listed == S_FALSE) return S_FALSE;
    if (MainMediaOf(files) == nullptr) {
        // A clip without its media is not downloaded, whatever else the service lists.
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Not found clip files. : Shot=%lld(%d), Clip=%lld(%d)", Id(c.shotId), c.shotNumber, Id(c.clipId),
                   c.clipNumber);
        return CORVANE_E_NOT_FOUND;
    }
    for (DownloadFileEntry& entry : files) entry.path = Join(settings_.DownloadDirectory, entry.path);

    HRESULT result = S_OK;
    for (const DownloadFileEntry& entry : files) {
        const bool kept = !IsMainMedia(entry.kind) && wholeSideFiles_.count(entry.path) != 0 &&
                          IsExistingFile(entry.path);
        if (!kept) wholeSideFiles_.erase(entry.path);
        result = kept ? S_OK : DownloadClipFile(clip, entry);
        if (result == S_OK && !IsMainMedia(entry.kind)) wholeSideFiles_.insert(entry.path);
        if (IsDeferral(result)) return result;
        if (FAILED(result)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Failed to download file.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d), URL=%s, FileName=%s",
                       Code(result), Id(c.shotId), c.shotNumber, Id(c.clipId), c.clipNumber, entry.url.c_str(),
                       entry.path.c_str());
            return result;
        }
        if (result == S_FALSE) {
            Logger()
                .At(__FILE__, __LINE__)
                .Info("File download canceled. : Shot=%lld(%d), Clip=%lld(%d), URL=%s, FileName=%s", Id(c.shotId),
                      c.shotNumber, Id(c.clipId), c.clipNumber, entry.url.c_str(), entry.path.c_str());
            return IsExistingDirectory(Utf8ToAnsi(settings_.DownloadDirectory)) ? S_FALSE
                                                                                : CORVANE_E_NO_DOWNLOAD_DIRECTORY;
        }
        if (entry.kind == DownloadFileKind::ClipXml) {
            result = ReadClipFile(clip, shot, entry, shotColumns);
            if (FAILED(result)) return result;
        }
    }
    return result;
}

HRESULT ProxyClipDownloader::CreateShotDirectories(const std::string& assetPath, std::string& shotFolder) {
    shotFolder = Join(assetPath, "original");
    const std::string base = Join(settings_.DownloadDirectory, shotFolder);
    const auto fileOperation = GetModelService<quenna::io::IFileOperation>(LogManager().Get());
    for (const std::string& folder :
         {base, ContentsFolder(base), AudioFolder(base), AvClipFolder(base), ClipFolder(base), IconFolder(base),
          ProxyFolder(base), VideoFolder(base), VoiceFolder(base)}) {
        const HRESULT created = fileOperation->CreateDirectory(folder.c_str());
        if (FAILED(created)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Failed to create directory.(0x%08X) : %s", Code(created), folder.c_str());
            return created;
        }
    }
    return S_OK;
}

HRESULT ProxyClipDownloader::GetDownloadFiles(const std::string& shotFolder, IProxyClipData& clip,
                                              const std::string& format, std::vector<DownloadFileEntry>& files) {
    files.clear();
    const int32_t clipNumber = ClipNumberFromName(clip.GetName()).value_or(0);
    const Current& c = current_;
    ComPtr<SDK::IClipFilesElement> list;
    // Asked again by the retry rule of the web service, as a file is: the
    // first failure is logged, then how the asking ended.
    quenna::net::ResourceRetry retry(quenna::net::RetryBookOf(webService_.Get()), "clip files " + std::to_string(clipNumber),
                                     SDK::Route::FileList, {FirstRetryDelay, LongestRetryDelay(settings_)});
    int32_t failures = 0;
    while (!IsStopRequested()) {
        list = nullptr;
        ComPtr<quenna::IErrorInfo> error;
        const HRESULT got = webService_->GetClipFiles(nullptr, clipNumber, list.Put(), error.Put());
        if (SUCCEEDED(got) && list) break;
        const quenna::net::RetryStep step = retry.Failed(SDK::RetryStatusOf(got));
        failures = step.failures;
        // An outage of the file lists and a refused account are the
        // service's, logged and told once for all: not once a clip.
        if (step.tells) {
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("Failed to get clip files from Veltro server.(0x%08X) : ClipNumber=%d%s", Code(got),
                         clipNumber, step.refused ? "" : " (asked again; logged again when it ends)");
        }
        if (step.refused) {
            // A clip the service no longer has, or refuses: asking again cannot change it.
            Logger()
                .At(__FILE__, __LINE__)
                .Error("The service refuses the clip's file list.(%s) : Shot=%lld(%d), Clip=%lld(%d)",
                       quenna::ErrorInfoHelper::GetDescriptionOrEmpty(error.Get()).c_str(), Id(c.shotId),
                       c.shotNumber, Id(c.clipId), c.clipNumber);
            return SDK::CORVANE_E_DOWNLOAD_REFUSED;
        }
        if (step.next == quenna::net::RetryStep::Next::GiveUp) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("The service answers, yet the clip's file list failed %d times in a row, %d of them while "
                       "it answered others.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d)",
                       static_cast<int>(step.failures), static_cast<int>(step.counted), Code(got), Id(c.shotId),
                       c.shotNumber, Id(c.clipId), c.clipNumber);
            return SDK::CORVANE_E_DOWNLOAD_NO_PROGRESS;
        }
        if (step.routeFails || step.routeOutage || step.accountRefused) {
            // Nothing else of its route is answered either, or the account
            // is refused: the clip makes way for others and is asked for
            // again once it is due.
            const std::chrono::milliseconds due = retry.DueIn();
            SetDueIn(due, ClipDeferral::AtFileList);
            Logger()
                .At(__FILE__, __LINE__)
                .Info("Clip files deferred after %d failed attempts.(0x%08X) : ClipNumber=%d, DueInMs=%lld",
                      static_cast<int>(step.failures), Code(got), clipNumber, static_cast<long long>(due.count()));
            return SDK::CORVANE_E_DOWNLOAD_DEFERRED;
        }
        if (SleepUnlessStopped(step.delay)) break;
    }
    if (!list) {
        if (failures > 0) {
            Logger()
                .At(__FILE__, __LINE__)
                .Info("Stopped asking for clip files after %lld failed attempts. : ClipNumber=%d",
                      static_cast<long long>(failures), clipNumber);
        }
        return S_FALSE;
    }
    if (const int32_t failed = retry.ServedEndingToldStreak(); failed > 0) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Got clip files from Veltro server after %lld failed attempts. : ClipNumber=%d",
                  static_cast<long long>(failed), clipNumber);
    }
    if (IsStopRequested()) return S_FALSE;
    const std::string name = clip.GetClipName();
    const std::string numbered = name.empty() ? std::to_string(clipNumber) : name + "_" + std::to_string(clipNumber);
    std::vector<DownloadFileEntry> plain = ListFiles(*list, shotFolder, name.empty() ? numbered : name, format);
    const DownloadFileEntry* main = MainMediaOf(plain);
    if (main == nullptr) return S_OK;

    // The clip's files get the clip number in their name when their usual
    // name is already another clip's (clip names repeat between cards).
    // The clip's files have their own folder path in their name, so a clip
    // whose AssetPath is the same path lies in the same folder.
    const NameClaim claim(main->path);
    const std::string own = clip.GetAssetPath();
    if (own != main->path && !name.empty()) {
        std::vector<DownloadFileEntry> withNumber = ListFiles(*list, shotFolder, numbered, format);
        const bool taken = own == MainMediaOf(withNumber)->path || !claim.Held() ||
                           AnotherClipHasPath(*repository_, current_.clipId, main->path);
        if (taken) plain = std::move(withNumber);
    }
    files = std::move(plain);
    return ClaimFileNames(clip, files);
}

HRESULT ProxyClipDownloader::ClaimFileNames(IProxyClipData& clip, const std::vector<DownloadFileEntry>& files) {
    const DownloadFileEntry* main = MainMediaOf(files);
    clip.SetAssetPath(main->path.c_str());
    const int32_t column = ClipColumn::AssetPath;
    const HRESULT updated = repository_->UpdateClip(current_.clipId, &clip, &column, 1);
    if (FAILED(updated)) {
        const Current& c = current_;
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to update asset path.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d), FileName=%s", Code(updated),
                   Id(c.shotId), c.shotNumber, Id(c.clipId), c.clipNumber, main->path.c_str());
    }
    return updated;
}

HRESULT ProxyClipDownloader::DownloadClipFile(IProxyClipData& clip, const DownloadFileEntry& entry) {
    ComPtr<SDK::IFileDownloader> downloader;
    const HRESULT made = webService_->CreateFileDownloader(downloader.Put());
    if (FAILED(made)) return made;
    downloader->SetLogManager(LogManager().Get());
    downloader->SetQueueLimit(settings_.QueueUpperLimit, settings_.QueueLowerLimit);
    downloader->SetAppMemoryLimit(settings_.AppMemoryUpperLimit, settings_.AppMemoryLowerLimit);
    // A file that fails while no other file comes does not hold this task:
    // the clip makes way for others and is asked for again once it is due.
    SDK::FileRetryRule retryRule;
    retryRule.longestDelayMs = static_cast<int32_t>(
        std::min<int64_t>(LongestRetryDelay(settings_).count(), std::numeric_limits<int32_t>::max()));
    retryRule.deferWhenRouteFails = true;
    retryRule.route = SDK::Route::Files;
    downloader->SetRetryRule(retryRule);

    int64_t offset = 0;
    const int64_t stored = clip.GetDownloadSize();
    const int64_t total = clip.GetContentSize();
    if (IsMainMedia(entry.kind) && stored > 0 && stored < total) {
        const int64_t size = LocalFileSize(entry.path);
        if (size == stored) {
            offset = stored;
            Logger()
                .At(__FILE__, __LINE__)
                .Info("Resume download : Start=%lld, Total=%lld, ", Id(stored), Id(total));
        } else {
            if (size > 0) {
                offset = size;
                clip.SetDownloadSize(size);
                const int32_t column = ClipColumn::DownloadSize;
                repository_->UpdateClip(current_.clipId, &clip, &column, 1);
            }
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("File size mismatch. : Storage=%lld, DB=%lld, ", Id(size), Id(stored));
        }
    }
    const HRESULT started =
        downloader->StartDownload(entry.url.c_str(), true, entry.path.c_str(), true, offset, TransferTimeoutMs);
    if (FAILED(started)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to start download.(0x%08X) : FileName=%s, URL=%s", Code(started), entry.path.c_str(),
                   entry.url.c_str());
        return started;
    }

    HRESULT result = S_OK;
    bool stopped = IsStopRequested();
    // The shot was read as the clip began: it is read again from the second
    // pass on, so that a suspend is seen within a pass, and not at all for a
    // file that comes whole within its first pass (most side files do).
    bool lookAtShot = false;
    while (!stopped) {
        const int32_t state = downloader->GetState();
        if (state == SDK::FileDownloadCompleted) break;
        if (lookAtShot && IsShotHalted()) break;
        lookAtShot = true;
        if (state == SDK::FileDownloadFailed) {
            ComPtr<quenna::IErrorInfo> error;
            downloader->GetErrorInfo(error.Put());
            const std::string description = quenna::ErrorInfoHelper::GetDescriptionOrEmpty(error.Get());
            const HRESULT code = downloader->GetFailureCode();
            if (IsDeferral(code)) {
                SetDueIn(std::chrono::milliseconds(downloader->GetDueInMs()));
                Logger()
                    .At(__FILE__, __LINE__)
                    .Info("File download deferred.(%s) : FileName=%s", description.c_str(), entry.path.c_str());
                result = code;
                break;
            }
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Download error.(%s) : FileName=%s, URL=%s", description.c_str(), entry.path.c_str(),
                       entry.url.c_str());
            if (code == SDK::CORVANE_E_DOWNLOAD_REFUSED || code == SDK::CORVANE_E_DOWNLOAD_NO_PROGRESS) {
                // This file is not to be had now; the other clips and shots go on.
                const Current& c = current_;
                Logger()
                    .At(__FILE__, __LINE__)
                    .Error("The clip's file cannot be downloaded.(%s) : Shot=%lld(%d), Clip=%lld(%d), URL=%s",
                           description.c_str(), Id(c.shotId), c.shotNumber, Id(c.clipId), c.clipNumber,
                           entry.url.c_str());
                result = code;
            } else {
                result = E_FAIL;
            }
            break;
        }
        if (!SDK::IsUnderWay(state)) break;
        const SDK::FileDownloadProgress progress = downloader->GetProgress();
        const int64_t remaining = progress.totalBytes - progress.receivedBytes;
        if (remaining > 0 && GetFreeDiskSpace(entry.path) < static_cast<uint64_t>(remaining) * 2) {
            SuspendShot(current_.shotId);
            result = CORVANE_E_DOWNLOAD_DISK_FULL;
            break;
        }
        UpdateClipProgress(clip, entry, *downloader);
        stopped = WaitForPass(*downloader);
    }
    if (stopped) result = S_FALSE;
    downloader->Stop();
    if (FAILED(result)) return result;
    UpdateClipProgress(clip, entry, *downloader);
    const SDK::FileDownloadProgress progress = downloader->GetProgress();
    return progress.totalBytes != 0 && progress.writtenBytes >= progress.totalBytes ? S_OK : S_FALSE;
}

bool ProxyClipDownloader::IsShotHalted() {
    ComPtr<IProxyShotData> shot;
    return repository_->GetShotById(current_.shotId, shot.Put()) == S_OK &&
           (shot->GetSuspendFlag() || shot->GetStatus() == ShotStatus::Error);
}

bool ProxyClipDownloader::WaitForPass(SDK::IFileDownloader& downloader) {
    // The repository and the shot are looked at once a pass; a download that
    // ends meanwhile (most side files take a few milliseconds) is taken up at
    // once. The stop request is looked at between short waits.
    const auto end = std::chrono::steady_clock::now() + PollInterval;
    while (std::chrono::steady_clock::now() < end) {
        if (IsStopRequested()) return true;
        if (!SDK::IsUnderWay(downloader.WaitForEnd(StopCheckIntervalMs))) return false;
    }
    return IsStopRequested();
}

void ProxyClipDownloader::UpdateClipProgress(IProxyClipData& clip, const DownloadFileEntry& entry,
                                             SDK::IFileDownloader& downloader) {
    if (!IsMainMedia(entry.kind)) return;
    const SDK::FileDownloadProgress read = downloader.GetProgress();
    progress_ = {read.percent / 100.0F * 0.99F, read.totalBytes, read.writtenBytes, read.receivedBytes,
                 read.bytesPerSecond, read.remainingSeconds};
    ReportProgress(progress_);
    // A size the answer has not named yet is not a size to resume against.
    if (read.totalBytes < 0) return;
    if (clip.GetContentSize() == read.totalBytes && clip.GetDownloadSize() == read.writtenBytes) return;
    clip.SetContentSize(read.totalBytes);
    clip.SetDownloadSize(read.writtenBytes);
    const int32_t columns[] = {ClipColumn::ContentSize, ClipColumn::DownloadSize};
    const HRESULT updated = repository_->UpdateClip(current_.clipId, &clip, columns, 2);
    if (FAILED(updated)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to update clip database. : FileName=%s, URL=%s", Code(updated),
                     entry.path.c_str(), entry.url.c_str());
    }
}

void ProxyClipDownloader::SuspendShot(int64_t shotId) {
    ComPtr<IProxyShotData> shot;
    if (repository_->GetShotById(shotId, shot.Put()) != S_OK) return;
    shot->SetSuspendFlag(true);
    const int32_t column = ShotColumn::SuspendFlag;
    repository_->UpdateShot(shotId, shot.Get(), &column, 1);
}

HRESULT ProxyClipDownloader::ReadClipFile(IProxyClipData& clip, IProxyShotData& shot, const DownloadFileEntry& entry,
                                          std::vector<int32_t>& shotColumns) {
    const auto serializer = GetModelService<SDK::IClipSerializer>(LogManager().Get());
    ComPtr<SDK::IClipElement> tree;
    HRESULT result = serializer->Deserialize(true, entry.path.c_str(), tree.Put(), nullptr);
    if (FAILED(result) || !tree) {
        if (SUCCEEDED(result)) result = E_FAIL;
        const Current& c = current_;
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to deserialize clip file.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d), FileName=%s",
                   Code(result), Id(c.shotId), c.shotNumber, Id(c.clipId), c.clipNumber, entry.path.c_str());
        return result;
    }
    if (SDK::IRelationElement* relation = tree->GetRelation()) {
        if (SDK::IConnectionElement* next = relation->GetNext()) clip.SetNextGlobalClipID(next->GetGlobalClipID());
        clip.SetOffsetInShot(relation->GetOffsetInShot());
    }
    if (std::string_view(clip.GetGlobalClipID()) == shot.GetGlobalClipID()) {
        ApplyClipFileToShot(shot, *tree);
        shotColumns.assign(std::begin(ClipFileShotColumns), std::end(ClipFileShotColumns));
    }
    return S_OK;
}

void ProxyClipDownloader::SendTrafficReport(const std::vector<DownloadFileEntry>& files) {
    const DownloadFileEntry* main = MainMediaOf(files);
    if (main == nullptr || trafficReporter_ == nullptr) return;
    const std::vector<std::string> parts = Split(main->url, "/");
    trafficReporter_->Send({webService_, main->path, parts.size() >= 2 ? parts.back() : ""});
}

void ProxyClipDownloader::CleanUp(const std::vector<DownloadFileEntry>& files, bool deferred) {
    // Whole side files stay for the next attempt of a deferred clip.
    std::set<std::string> kept;
    if (deferred) {
        for (const std::string& path : wholeSideFiles_) {
            if (IsExistingFile(path)) kept.insert(path);
        }
    }
    std::set<std::string> deleted;
    for (const DownloadFileEntry& entry : files) {
        if (!IsMainMedia(entry.kind)) deleted.insert(entry.path);
    }
    // Those an earlier attempt kept, should this one not have listed them.
    deleted.insert(wholeSideFiles_.begin(), wholeSideFiles_.end());
    const auto fileOperation = GetModelService<quenna::io::IFileOperation>(LogManager().Get());
    for (const std::string& path : deleted) {
        if (kept.count(path) != 0 || !IsExistingFile(path)) continue;
        if (FAILED(fileOperation->DeleteFile(path.c_str()))) {
            const Current& c = current_;
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("Failed to delete file. : Shot=%lld(%d), Clip=%lld(%d), File=%s", Id(c.shotId), c.shotNumber,
                         Id(c.clipId), c.clipNumber, path.c_str());
        }
    }
    if (keptFiles_ != nullptr) keptFiles_->Keep(Job().clipId, std::move(kept));
}

HRESULT ProxyClipDownloader::WriteBack(IProxyClipData& clip, IProxyShotData& shot,
                                       const std::vector<int32_t>& shotColumns) {
    const Current& c = current_;
    // The shot first: once this clip reads downloaded, another clip's end may
    // finish the shot and copy it into its download record, which must then
    // find what this clip's file brought. Only the columns the clip file
    // filled: the shot's state, its suspension and its entry columns belong
    // to the manager and the shot list, which may have written them meanwhile.
    if (!shotColumns.empty()) {
        const HRESULT shotWritten =
            repository_->UpdateShot(c.shotId, &shot, shotColumns.data(), static_cast<int32_t>(shotColumns.size()));
        if (FAILED(shotWritten)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Failed to update clip database.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d)", Code(shotWritten),
                       Id(c.shotId), c.shotNumber, Id(c.clipId), c.clipNumber);
        }
    }
    const HRESULT clipWritten = repository_->UpdateClip(c.clipId, &clip, nullptr, 0);
    if (FAILED(clipWritten)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Error("Failed to update clip database.(0x%08X) : Shot=%lld(%d), Clip=%lld(%d)", Code(clipWritten),
                   Id(c.shotId), c.shotNumber, Id(c.clipId), c.clipNumber);
    }
    return clipWritten;
}

}  // namespace Corvane::Model::Service
