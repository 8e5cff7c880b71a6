// The two shot lists: a page of cloud shots for the status monitor, every
// downloaded shot for the download monitor, and the reset of queued shots
// after a download stop.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "app/core/AppController.h"
#include "app/core/AppResultCodes.h"
#include "app/core/CloudShotEntries.h"
#include "sdk/webservice/ServiceRoutes.h"
#include "app/core/RecordLists.h"
#include "app/core/ShotMetadataReader.h"
#include "app/core/ShotNames.h"
#include "app/core/ShotStatusRules.h"
#include "app/core/StoredPaths.h"
#include "framework/logging/FailureStreak.h"
#include "framework/net/NetworkFailures.h"
#include "framework/object/ResultCodes.h"
#include "model/Service/DateTimeText.h"
#include "model/Service/PathText.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/LoginRetry.h"

namespace Corvane {
namespace {

using Model::Repository::ClipStatus;
using Model::Repository::IProxyClipData;
using Model::Repository::IProxyDownloadShotData;
using Model::Repository::IProxyMetadata;
using Model::Repository::IProxyShotData;
using Model::Repository::IRepositoryDataList;
using Model::Service::Join;
using quenna::ComPtr;

// Service pages behind one page of the status monitor (100 shots).
constexpr int32_t PagesPerListPage = 5;
// Used after a failed listing and after a shot row that could not be filled; both waits end early
// when the token is cancelled.
constexpr std::chrono::milliseconds RetryPause{1000};

// Waits for pause, or less when the token is cancelled meanwhile.
void PauseUnlessCancelled(const util::StdCancellationToken& token, std::chrono::milliseconds pause) {
    // Sleeping in slices of 10 ms rather than once for the whole pause lets a cancelled update end
    // within about one slice instead of up to a second later.
    constexpr std::chrono::milliseconds Step{10};
    // The steady clock is not moved by changes of the system time, so a clock adjustment can
    // neither stretch nor cut the pause.
    const auto end = std::chrono::steady_clock::now() + pause;
    while (!token.IsCancelled() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(Step);
}

// An HTTP time-out has waited already; anything else waits before the next try.
bool PausesBeforeRetry(HRESULT result) { return result != quenna::QUENNA_E_NET_REQUEST_TIMEOUT; }

// What the view is told of a listing that the service failed: a network
// failure paused no download, so it hears that the service could not be
// reached. A listing without a usable answer is an outage, told as such.
HRESULT ListFailureMessage(HRESULT result) {
    return SDK::IsNetworkFailure(result) ? CORVANE_E_NETWORK_SETTINGS : result;
}

// The service pages of a status-monitor page with its filters, as GetShotList takes them.
class ShotListQuery {
public:
    // Turns a one-based list page into the first of its five service pages: page 1 starts at 1,
    // page 2 at 6, page 3 at 11, and a page of 0 or below falls back to 1. A sort key outside 1 to
    // 4 or an order other than 1 or 2 becomes 0, so no other value reaches the service.
    explicit ShotListQuery(const ShotListRequest& request)
        : firstPage_(std::max(0, (request.page - 1) * PagesPerListPage) + 1),
          user_(request.user),
          media_(request.media),
          sortItem_(request.sortKey >= 1 && request.sortKey <= 4 ? request.sortKey : 0),
          sortOrder_(request.sortOrder == 1 || request.sortOrder == 2 ? request.sortOrder : 0) {
        // A date whose switch is off leaves its optional empty, and Run then passes a null pointer
        // in place of that limit.
        if (request.isStartDateEnabled) from_ = DayOf(request.startDate);
        if (request.isEndDateEnabled) to_ = DayOf(request.endDate);
    }

    // Changes nothing in the query, so a retry loop can call it again and again for the same
    // pages. The caller must check both the result and shots.
    HRESULT Run(SDK::IWebService& web, int32_t& total, ComPtr<SDK::IDataElementList>& shots) const {
        bool hasNextPage = false;
        // Drops the list of an earlier try first, so that after a failure the caller cannot take
        // old shots for the new answer.
        shots.Reset();
        // The date and text pointers lead into this object's own members, so the query must
        // outlive the call. hasNextPage is received but not passed on; callers get only the total
        // and the entries.
        return web.GetShotList(firstPage_, PagesPerListPage, nullptr, from_ ? &*from_ : nullptr,
                               to_ ? &*to_ : nullptr, TextOrNull(user_), TextOrNull(media_), sortItem_, sortOrder_,
                               &hasNextPage, &total, shots.Put(), nullptr);
    }

private:
    // Keeps the calendar day and drops the time and the offset without converting between time
    // zones.
    static SDK::CalendarDate DayOf(const Model::DateTimeOffset& date) { return {date.year, date.month, date.day}; }
    // An empty filter is passed as null. The returned pointer belongs to text and holds only as
    // long as that string lives unchanged.
    static const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

    int32_t firstPage_;
    std::optional<SDK::CalendarDate> from_;
    std::optional<SDK::CalendarDate> to_;
    std::string user_;
    std::string media_;
    int32_t sortItem_;
    int32_t sortOrder_;
};

Model::DateTimeOffset DateTimeOf(const SDK::AtomDateTime& value) {
    return {value.year, value.month, value.day, value.hour, value.minute, value.second, value.offset};
}

}  // namespace

// The name is built from the service URL in the settings at the moment of the call, so the same
// shot number gives another repository name once that URL has changed.
std::string AppController::ShotNameOf(int32_t shotNum) { return CloudShotName(networkSettings_.Get()->veltroURL, shotNum); }

// Without a download manager nothing is queued, and that counts as success. When the manager
// fails, the answer is false and the failure is left in result, which is overwritten in every
// case.
bool AppController::IsQueued(int32_t shotNum, HRESULT& result) {
    bool queued = false;
    result = downloadManager_ ? downloadManager_->IsShotRequested(shotNum, &queued) : S_OK;
    return SUCCEEDED(result) && queued;
}

// Brackets one load: the view's list is disabled before the first request and gets its enabling
// call after the last row was posted. Both go through viewUpdates_ like the rows themselves, so
// these posts must stay around the load.
void AppController::UpdateShotList(const ShotListRequest& request, util::StdCancellationToken& token) {
    logger_.At(__FILE__, __LINE__).Info("Shot list update start.");
    viewUpdates_.Post([](IViewController& view) { view.DisableShotList(); });
    isShotListUpdating_ = true;
    const bool result = LoadCloudShotList(request, token);
    viewUpdates_.Post([result](IViewController& view) { view.SetShotListUpdateEnable(result ? 1 : 0); });
    isShotListUpdating_ = false;
    logger_.At(__FILE__, __LINE__).Info("Shot list update finished.");
}

// Repeats the listing until it succeeds or the token is cancelled, then posts the rows one by one.
// It returns true only when cancellation cuts the row loop short; a missing service, cancellation
// while still retrying, an empty page and a completed pass all return false.
bool AppController::LoadCloudShotList(const ShotListRequest& request, util::StdCancellationToken& token) {
    if (!webService_) return false;
    const ShotListQuery query(request);
    ComPtr<SDK::IDataElementList> shots;
    int32_t total = 0;
    bool toldView = false;
    quenna::logging::FailureStreak failures;
    for (;;) {
        if (token.IsCancelled()) return false;
        // Taken anew before each try, because TellServiceUnreachable needs the mark from before
        // the request that failed.
        const uint64_t since = SentSoFar();
        const HRESULT result = WithWebService([&](SDK::IWebService& web) { return query.Run(web, total, shots); });
        // Both conditions are needed: a success code without a list would otherwise reach the
        // GetCount call below with a null pointer.
        if (SUCCEEDED(result) && shots) break;
        // The first failure is logged; the retries go on quietly.
        if (failures.Fail()) {
            logger_.At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to get shot list from Veltro server. Tried again, logged again when it "
                         "succeeds.",
                         static_cast<unsigned>(result));
        }
        // The view hears it once per list; the retries go on quietly until
        // the service answers. An outage and a refused account are each told
        // once, whichever of the controller and the services notices it first.
        if (!toldView) {
            // The order decides the message: an outage first, then a refused account, and only
            // what is left becomes a popup with the code from ListFailureMessage.
            if (quenna::net::IsOutage(result)) {
                TellServiceUnreachable(SDK::Route::ShotFeed, since);
            } else if (SDK::IsAccountRefusal(result)) {
                TellAccountRefused();
            } else {
                viewUpdates_.Post([shown = ListFailureMessage(result)](IViewController& view) {
                    view.SetPopupMessage(shown);
                });
            }
        }
        // Set after whichever branch ran, so a later failure of another kind in the same load is
        // not shown either.
        toldView = true;
        if (PausesBeforeRetry(result)) PauseUnlessCancelled(token, RetryPause);
    }
    // A first try that succeeds gives 0 and logs nothing; after three failed tries the line
    // reports 3, closing the warning logged at the first of them.
    if (const int64_t failed = failures.Succeed(); failed > 0) {
        logger_.At(__FILE__, __LINE__)
            .Info("Got shot list from Veltro server after %lld failed attempts.", static_cast<long long>(failed));
    }

    // total is the figure the service reports for the listing, while count below is the number of
    // entries in this answer. The total is posted even when the page turns out to be empty.
    viewUpdates_.Post([total](IViewController& view) { view.SetTotalShotCount(total); });
    const int32_t count = shots->GetCount();
    if (count == 0) return false;
    for (int32_t index = 0; index < count; ++index) {
        // Checked before each row, since filling one row reads the repository and the disk and may
        // call the service again for the location.
        if (token.IsCancelled()) return true;
        const ComPtr<SDK::IShotEntryElement> entry = ElementAt<SDK::IShotEntryElement>(shots.Get(), index);
        if (!entry) continue;
        // A negative number marks an entry whose title does not name a shot. The row is left out,
        // and the warning is written only for titles that refusedShotTitles_ reports as new, so
        // that repeated list updates do not fill the log.
        if (ShotNumberOfEntry(entry.Get()) < 0) {
            const char* title = entry->GetTitle() != nullptr ? entry->GetTitle() : "";
            if (refusedShotTitles_.IsNew(title)) {
                logger_.At(__FILE__, __LINE__)
                    .Warning("Skipped a shot entry whose title is not a shot number. : Title=%s",
                             util::PrintableExcerpt(title).c_str());
            }
            continue;
        }
        ShotInfo info;
        const HRESULT result = FillCloudShotInfo(*entry, info);
        if (FAILED(result)) {
            logger_.At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to get shot information.", static_cast<unsigned>(result));
            // This row is not tried again: after the pause the loop goes on with the next entry,
            // and the shot stays out of the list until another update.
            if (PausesBeforeRetry(result)) PauseUnlessCancelled(token, RetryPause);
            continue;
        }
        // The lambda takes a copy of info because it may run after this pass of the loop has
        // ended, and because the thumbnail request below still reads the original.
        viewUpdates_.Post([info](IViewController& view) { view.AddShot(info); });
        RequestThumbnailOf(*entry, info);
    }
    return false;
}

// Uses a new metadata record only as a carrier: the entry is written into it and then read out
// into info.metadata, the same form that stored shots are read from. The steps depend on one
// another, as the location overwrites what was read from the entry and the status needs the
// creation date.
HRESULT AppController::FillCloudShotInfo(SDK::IShotEntryElement& entry, ShotInfo& info) {
    if (!repository_) return CORVANE_E_WRONG_STATE;
    ComPtr<IProxyMetadata> metadata;
    const HRESULT created = repository_->CreateDataAs(Model::Repository::ProxyMetadataType, IProxyMetadata::Iid,
                                                      metadata.PutVoid());
    if (FAILED(created)) return created;
    FillMetadataFromEntry(entry, *metadata, 0);

    info = ShotInfo();
    // Stays -1 for a shot that the repository does not know; CompleteCloudShotStatus replaces it
    // with the stored id.
    info.shotID = -1;
    info.shotNum = ShotNumberOfEntry(&entry);
    SDK::IClipContentElement* content = entry.GetContent();
    SDK::IClipElement* clip = content != nullptr ? content->GetClip() : nullptr;
    info.globalClipID = clip != nullptr ? clip->GetGlobalClipID() : "";
    info.uploadDate = Model::Service::FormatIsoDateTime(DateTimeOf(*entry.GetUpdated()));
    // A year of 0 in the published time is taken as not published.
    info.isPublished = entry.GetPublished()->year != 0;
    ReadShotMetadata(*metadata, info.metadata);
    // Costs extra service calls for each row, so it runs only when the location is displayed. It
    // must follow ReadShotMetadata, which would otherwise overwrite the service's values.
    if (applicationSettings_.Get()->isDisplayLocation) ReadLocationFromService(info);

    const std::string thumbnailName = ThumbnailFileNameOf(entry);
    if (!thumbnailName.empty() && fileOperation_) {
        const std::string path = Join(startInfo_.thumbnailDirectory, thumbnailName);
        // Compared with S_OK because S_FALSE is a success code too and would pass a SUCCEEDED
        // test. The path stays empty when the file is absent, which RequestThumbnailOf reads as
        // nothing on disk yet.
        if (fileOperation_->FileExists(path.c_str()) == S_OK) info.thumbnailPath = path;
    }
    CompleteCloudShotStatus(info);  // a row without its stored state still shows the shot
    return S_OK;
}

// Best effort: each failure returns quietly and leaves the location as the shot entry gave it.
void AppController::ReadLocationFromService(ShotInfo& info) {
    std::vector<int32_t> clipNumbers;
    if (FAILED(GetClipNumbers(info.shotNum, clipNumbers))) return;
    ComPtr<SDK::IClipMetadata> clipMetadata;
    // The first clip number stands for the whole shot; the other clips are not asked.
    const HRESULT result =
        WithWebService([&](SDK::IWebService& web) { return web.GetClipMetadata(clipNumbers.front(), clipMetadata.Put()); });
    if (FAILED(result) || !clipMetadata) return;
    // A field the service leaves null keeps its earlier value, so a place name can be replaced
    // while the altitude stays.
    const auto replace = [](std::string& field, const char* text) {
        if (text != nullptr) field = text;
    };
    replace(info.metadata.place, clipMetadata->GetPlaceName());
    replace(info.metadata.latitude, clipMetadata->GetLatitude());
    replace(info.metadata.longitude, clipMetadata->GetLongitude());
    replace(info.metadata.altitude, clipMetadata->GetAltitude());
}

// Needs a repository, which FillCloudShotInfo has checked before the call. It may fill part of
// info and still return a failure or CORVANE_E_SHOT_NOT_FOUND, so the status is worth showing
// whatever the result.
HRESULT AppController::CompleteCloudShotStatus(ShotInfo& info) {
    ComPtr<IProxyShotData> shot;
    HRESULT result = repository_->GetShotByName(ShotNameOf(info.shotNum).c_str(), shot.Put());
    if (FAILED(result)) return result;
    // Read once, so that every decision in this call goes by the same answer even if the manager
    // starts or stops meanwhile.
    const bool managerRunning = IsDownloadRunning();
    // Held for the whole call: the GUI thread may replace the settings meanwhile.
    const auto heldSettings = applicationSettings_.Get();
    const ApplicationSettings& settings = *heldSettings;

    if (result == S_FALSE || !shot) {
        Model::DateTimeOffset created;
        // A shot without a stored row already shows as requested when auto-download would take it:
        // the manager runs, the option is on, the creation date can be read and lies in the
        // configured range. Failing that, only the manager's queue can make it requested.
        if (managerRunning && settings.isAutoDownloadEnabled &&
            Model::Service::ReadDateTimeLenient(info.metadata.createDate, created) &&
            IsInAutoDownloadRange(created, settings.startDate, settings.endDate)) {
            info.status = ShotStatus::Requested;
        }
        if (info.status == ShotStatus::None && IsQueued(info.shotNum, result)) info.status = ShotStatus::Requested;
        return CORVANE_E_SHOT_NOT_FOUND;
    }

    info.shotID = shot->GetId();
    info.status = ShotStatus::None;
    ComPtr<IRepositoryDataList> clips;
    result = repository_->GetClipsByShotId(info.shotID, clips.Put());
    if (FAILED(result)) return result;
    const std::string& downloads = settings.downloadDirectoryPath;
    info.totalClips = clips->GetCount();
    info.downloadedClips = 0;
    info.progress = -1.0f;
    info.folderPath = StoredPathBelow(downloads, shot->GetAssetPath()).value_or("");

    int64_t downloadedBytes = 0;
    bool clipMissing = false;
    ForEachRecord<IProxyClipData>(*clips, [&](IProxyClipData& clip) {
        // Added before the status test, so the bytes of clips that are only partly downloaded
        // count as well. With one finished clip of 500 bytes and one stopped at 200, the status
        // rule is given 700.
        downloadedBytes += clip.GetDownloadSize();
        if (clip.GetStatus() != ClipStatus::Downloaded) return true;
        std::optional<std::string> path = StoredPathBelow(downloads, clip.GetAssetPath());
        // A refused stored path, a missing file service and an absent file all count as missing.
        // Returning false then ends the walk, so a later clip that is present cannot clear the
        // flag again.
        clipMissing = !path || !fileOperation_ || fileOperation_->FileExists(path->c_str()) != S_OK;
        if (!clipMissing) info.clipFilePaths.push_back(std::move(*path));
        return !clipMissing;
    });
    // A finished clip whose file has gone outweighs the stored status. Paths collected before the
    // missing clip remain in clipFilePaths.
    if (clipMissing) {
        info.status = ShotStatus::Error;
        return S_OK;
    }
    info.status = StatusOfStoredCloudShot(shot->GetStatus(), shot->GetSuspendFlag(), managerRunning, downloadedBytes);
    // The queue is asked only when the stored state gave no status, so it never replaces one. A
    // failing question ends up in result and is returned, with info already filled.
    if (info.status == ShotStatus::None && managerRunning && IsQueued(info.shotNum, result)) {
        info.status = ShotStatus::Requested;
    }
    return SUCCEEDED(result) ? S_OK : result;
}

// Asks for a thumbnail unless a file with content is already there. The early returns come before
// the deletion, so an empty file is removed only when a new request follows at once.
void AppController::RequestThumbnailOf(SDK::IShotEntryElement& entry, const ShotInfo& info) {
    if (!info.thumbnailPath.empty()) {
        std::error_code error;
        // The overload with an error code does not throw. On failure it returns the largest
        // possible value, so error has to be tested before the size.
        const auto size = std::filesystem::file_size(info.thumbnailPath, error);
        if (!error && size > 0) return;
    }
    if (!thumbnailManager_) return;
    const std::string fileName = ThumbnailFileNameOf(entry);
    if (fileName.empty()) {
        // An entry without any clip id is passed over silently; the warning is for an id that
        // exists but yields no file name.
        if (!info.globalClipID.empty()) {
            logger_.At(__FILE__, __LINE__)
                .Warning("Skipped the thumbnail of shot %d: its clip id is not a plain file name.", info.shotNum);
        }
        return;
    }
    // A file of 0 bytes is what a broken download left behind.
    if (!info.thumbnailPath.empty() && fileOperation_ && fileOperation_->FileExists(info.thumbnailPath.c_str()) == S_OK) {
        fileOperation_->DeleteFile(info.thumbnailPath.c_str());
    }
    SDK::IEntryLinkElement* icon = entry.GetIcon();
    thumbnailManager_->RequestThumbnailDownload(info.shotNum, icon != nullptr ? icon->GetHref() : "",
                                                fileName.c_str());
}

// Builds all rows first and posts them as one list, so the view replaces its contents in a single
// update. A failure on the way posts nothing and leaves the shown list alone.
HRESULT AppController::LoadDownloadedShotList() {
    if (!repository_) return CORVANE_E_WRONG_STATE;
    int64_t count = 0;
    HRESULT result = repository_->CountDownloadShots(&count);
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to get download shot count.", static_cast<unsigned>(result));
        return result;
    }
    ComPtr<IRepositoryDataList> shots;
    result = repository_->GetDownloadShotsAll(shots.Put());
    if (FAILED(result)) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to get downloaded shot list.", static_cast<unsigned>(result));
        return result;
    }
    std::vector<ShotInfo> rows;
    // The count only sizes the buffer, so rows added since it was taken still fit through
    // push_back. Without the lower bound, a count of -1 would turn into a huge size_t and reserve
    // would throw.
    rows.reserve(static_cast<size_t>(std::max<int64_t>(count, 0)));
    ForEachRecord<IProxyDownloadShotData>(*shots, [&](IProxyDownloadShotData& shot) {
        rows.push_back(DownloadedShotInfo(shot));
        return true;
    });
    // The vector moves into the lambda, and the view gets a pointer to it that is valid only
    // during this call.
    viewUpdates_.Post([rows = std::move(rows)](IViewController& view) { view.UpdateDownloadedShotList(&rows); });
    return S_OK;
}

// Serves both the full list and a shot that has just finished. With justDownloaded set it returns
// before the transcode state and the clip files are looked at. The repository must exist;
// LoadDownloadedShotList checks it first.
ShotInfo AppController::DownloadedShotInfo(IProxyDownloadShotData& shot, bool justDownloaded) {
    const auto settings = applicationSettings_.Get();  // held: the GUI thread may replace it meanwhile
    const std::string& downloads = settings->downloadDirectoryPath;
    ShotInfo info;
    info.shotID = shot.GetShotID();
    info.shotNum = ShotNumberOfShotName(shot.GetName());
    info.totalClips = -1;
    info.downloadedClips = -1;
    info.progress = 1.0f;
    info.globalClipID = shot.GetGlobalClipID();
    info.uploadDate = shot.GetUploadDate();
    const DownloadedShotPaths paths(downloads, shot);
    info.folderPath = paths.Folder().value_or("");
    ComPtr<IProxyMetadata> metadata;
    if (repository_->GetMetadataByShotId(info.shotID, metadata.Put()) == S_OK && metadata) {
        ReadShotMetadata(*metadata, info.metadata);
    }
    // An empty path counts as absent, which lets callers turn a refused path into an empty string
    // and pass it straight in.
    const auto exists = [this](const std::string& path) {
        return !path.empty() && fileOperation_ && fileOperation_->FileExists(path.c_str()) == S_OK;
    };

    // The stored id becomes part of a path here, so one that is not a plain file name is not
    // looked up and the row has no thumbnail. The first extension found wins, with .jpg before
    // .bmp before .png.
    if (IsPlainFileName(info.globalClipID)) {
        for (const char* extension : {".jpg", ".bmp", ".png"}) {
            const std::string path = Join(startInfo_.thumbnailDirectory, info.globalClipID + extension);
            if (exists(path)) {
                info.thumbnailPath = path;
                break;
            }
        }
    }
    const auto combine = shot.GetStatus();
    // Only a combined shot gets a file path; for others it stays empty and combineStatus keeps its
    // default, so the missing-file test below does not apply to them.
    if (combine == Model::Repository::ShotStatus::Combined) {
        info.combinedFilePath = paths.CombinedFile().value_or("");
        info.combineStatus = exists(info.combinedFilePath);
    }
    if (justDownloaded) {
        const bool combinedFileMissing = !info.combinedFilePath.empty() && !info.combineStatus;
        info.status = combinedFileMissing ? ShotStatus::Error : StatusOfNewlyDownloadedShot(combine);
        return info;
    }
    info.transcodeStatus = shot.GetTranscodeStatus() == Model::Repository::TranscodeStatus::Transcoded;

    ComPtr<IRepositoryDataList> clips;
    // Unlike FileCheck::ClipsPresent, a failed read or a shot without clip rows counts as not
    // present here and gives the row the error status.
    bool clipsPresent = SUCCEEDED(repository_->GetClipsByShotId(info.shotID, clips.Put())) && clips->GetCount() > 0;
    if (clipsPresent) {
        ForEachRecord<IProxyClipData>(*clips, [&](IProxyClipData& clip) {
            // A clip without a file yet (its shot is being downloaded anew) has nothing to miss.
            clipsPresent = *clip.GetAssetPath() == '\0' ||
                           exists(StoredPathBelow(downloads, clip.GetAssetPath()).value_or(""));
            return clipsPresent;
        });
    }
    info.status = clipsPresent ? StatusOfDownloadedShot(combine, shot.GetTranscodeStatus()) : ShotStatus::Error;
    return info;
}

// Makes a single attempt without retries and returns false when the list cannot be had. True means
// that the rows were gone through, even if none needed a reset.
bool AppController::ResetShotStatusesAfterStop() {
    if (!webService_ || !repository_) return false;
    // The pages the status monitor shows, so that every row it holds is looked at.
    const ShotListQuery query(shotListMailbox_.Latest());
    ComPtr<SDK::IDataElementList> shots;
    int32_t total = 0;
    const HRESULT result = WithWebService([&](SDK::IWebService& web) { return query.Run(web, total, shots); });
    if (FAILED(result) || !shots) {
        logger_.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to get shot list from server.", static_cast<unsigned>(result));
        return false;
    }
    for (int32_t index = 0; index < shots->GetCount(); ++index) {
        const int32_t shotNum = ShotNumberOfEntry(ElementAt<SDK::IShotEntryElement>(shots.Get(), index).Get());
        if (shotNum < 0) continue;
        ComPtr<IProxyShotData> shot;
        // A shot that the repository does not know, or cannot read, skips this block and is reset,
        // since no stored state speaks for keeping its row.
        if (repository_->GetShotByName(ShotNameOf(shotNum).c_str(), shot.Put()) == S_OK && shot) {
            const auto stored = shot->GetStatus();
            // Suspended, downloading or downloaded shots keep what the view shows.
            if (shot->GetSuspendFlag() || stored == Model::Repository::ShotStatus::Downloaded ||
                stored == Model::Repository::ShotStatus::Downloading) {
                continue;
            }
        }
        // Through the download listener, behind the events the stopped manager sent last.
        OnStatusChanged(-1, shotNum, 0, true);
    }
    return true;
}

}  // namespace Corvane
