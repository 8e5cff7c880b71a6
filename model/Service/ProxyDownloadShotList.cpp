// The download manager's shot-list thread: the repository's shots kept in
// step with the service, requests for shots not stored yet, auto download;
// and the shots requested again when the service starts.

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/Service/EntryNames.h"
#include "model/Service/LogArguments.h"
#include "model/Service/PathText.h"
#include "model/Service/ProxyDownloadManager.h"
#include "model/Service/ServiceEntryRegistrar.h"
#include "model/Service/ShotFeedReading.h"
#include "platform/ThreadName.h"
#include "util/NumberText.h"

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

// A day of the auto-download range; nothing for a date that leaves that end open.
std::optional<SDK::CalendarDate> RangeDay(const DateTimeOffset& date) {
    const bool valid = date.year >= 1 && date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 &&
                       date.hour >= 0 && date.hour <= 23 && date.minute >= 0 && date.minute <= 59 && date.second >= 0 &&
                       date.second <= 59 && date.offsetMinutes >= 0;
    if (!valid) return std::nullopt;
    return SDK::CalendarDate{date.year, date.month, date.day};
}

ComPtr<SDK::IShotEntryElement> ShotEntryAt(SDK::IDataElementList& list, int32_t index) {
    ComPtr<SDK::IShotEntryElement> entry;
    quenna::QueryInterfaceAs(list.GetItem(index), entry.Put());
    return entry;
}

}  // namespace

void ProxyDownloadManager::ShotListThread() {
    platform::NameCurrentThread("ShotListUpdate");
    const std::chrono::milliseconds interval(std::max(settings_.UpdatePeriod, 1) * 1000LL);
    // A shot still recording is looked at once an update.
    ShotListPace pace;
    pace.firstPause = interval;
    // What the reads of the feed remember in memory holds for this run only.
    titleReader_ = std::make_unique<ShotTitleReader>(Logger());
    shotListUpdate_ =
        std::make_unique<ShotListUpdate>(*repository_, settings_.ServerUrl, Logger(), *titleReader_, pace);
    newShotScan_ = std::make_unique<NewShotScan>(Logger(), *titleReader_);
    requestedShotPages_ = std::make_unique<PassedOverPages>(Logger(), "shot list for requested shots");
    // A web service of its own numbers its sends afresh.
    listingOutage_ = quenna::net::PacedOutageTelling();
    auto last = std::chrono::steady_clock::now();
    bool first = true;
    // The first update belongs to the start; later ones are idle passes, which say nothing at Info level.
    const auto note = [&](const char* text) {
        if (first) {
            Logger().At(__FILE__, __LINE__).Info("%s", text);
        } else {
            Logger().At(__FILE__, __LINE__).Debug("%s", text);
        }
    };
    while (!ShotListStopRequested()) {
        listingOutage_.BeginPass();
        // A failure of the auto-download listing is noted where it lists.
        if (settings_.AutoDownload != 0) RequestAutoDownloadShots();
        if (first || std::chrono::steady_clock::now() - last > interval || newShots_.Count() > 0) {
            note("Start update shot list.");
            const HRESULT updated = UpdateShotList();
            if (FAILED(updated)) {
                NoteListingFailure("shot list", updated);
            } else if (updated == S_FALSE) {
                Logger().At(__FILE__, __LINE__).Error("Failed to update shot list.");
                return;
            } else {
                NoteListingSuccess();
                note("Finish update shot list.");
            }
            ResolveNewShotRequests();
            last = std::chrono::steady_clock::now();
        }
        first = false;
        SleepUnlessStopped(ShotListCycle);
    }
}

HRESULT ProxyDownloadManager::UpdateShotList() {
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    if (!webService) return CORVANE_E_WRONG_STATE;
    // Auto download looks for new shots once a cycle, as between updates: an
    // update that reads pages faster than that does not read page 1 with each.
    auto lastAutoDownload = std::chrono::steady_clock::now();
    return shotListUpdate_->Run(
        *webService, [this] { return ShotListStopRequested(); },
        [&] {
            // A long list holds up neither the shots asked for by number nor auto download.
            if (newShots_.Count() > 0) ResolveNewShotRequests();
            if (settings_.AutoDownload == 0 || std::chrono::steady_clock::now() - lastAutoDownload < ShotListCycle) {
                return;
            }
            // A failure of the auto-download listing is noted where it lists.
            RequestAutoDownloadShots();
            lastAutoDownload = std::chrono::steady_clock::now();
        });
}

HRESULT ProxyDownloadManager::RequestAutoDownloadShots() {
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    if (!webService) return CORVANE_E_WRONG_STATE;
    const std::optional<SDK::CalendarDate> from = RangeDay(settings_.StartDate);
    const std::optional<SDK::CalendarDate> to = RangeDay(settings_.EndDate);
    const HRESULT read = newShotScan_->Read(*webService, from ? &*from : nullptr, to ? &*to : nullptr, [this](int32_t number) {
        const std::string name = MakeShotName(settings_.ServerUrl, std::to_string(number));
        ComPtr<IProxyShotData> shot;
        const HRESULT found = repository_->GetShotByName(name.c_str(), shot.Put());
        // Never requested, or reset since: a shot the user suspended is left alone.
        if (found != S_OK || (!shot->GetSuspendFlag() && shot->GetStatus() == ShotStatus::None)) {
            return SUCCEEDED(RequestShotDownload(number, true, false));
        }
        return true;
    });
    if (FAILED(read)) {
        NoteListingFailure("shot list for auto download", read);
    } else {
        NoteListingSuccess();  // every second: the streak ends as soon as the service answers
    }
    return read;
}

HRESULT ProxyDownloadManager::ResolveNewShotRequests() {
    for (int pass = 0; pass < 2; ++pass) {
        std::deque<ShotDownloadRequest> pending;
        while (const std::optional<ShotDownloadRequest> request = newShots_.PopFront()) {
            // A shot stored without its clips (its registration was cut
            // short) is registered again once; one that still has none is
            // dispatched and refused there.
            if (!TakeUpNewShotRequest(*request, pass == 0)) pending.push_back(*request);
        }
        for (const ShotDownloadRequest& request : pending) newShots_.Push(request);
        if (pass == 0 && !pending.empty()) RegisterNewShots(pending);
    }
    return S_OK;
}

bool ProxyDownloadManager::TakeUpNewShotRequest(const ShotDownloadRequest& request, bool clipsRequired) {
    const int32_t shotNumber = static_cast<int32_t>(request.shotKey);
    const std::string number = std::to_string(shotNumber);
    ComPtr<IProxyShotData> shot;
    const HRESULT found = repository_->GetShotByName(MakeShotName(settings_.ServerUrl, number).c_str(), shot.Put());
    if (FAILED(found)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Warning("Failed to query shot data.(0x%08X) : ShotNumber=%d", Code(found), static_cast<int>(shotNumber));
        return true;
    }
    if (found != S_OK || (clipsRequired && !HasStoredClips(shot->GetId()))) return false;
    DownloadEvents events(CurrentListener());
    const HRESULT added = AddShotRequest(*shot, request.resume, request.priority, SinkInto(events));
    if (FAILED(added)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Warning("Failed to add shot download request.(0x%08X) : Shot=%lld(%s)", Code(added),
                     Id(shot->GetId()), number.c_str());
    }
    return true;
}

void ProxyDownloadManager::TakeUpRegisteredShots(std::vector<int32_t>& numbers) {
    if (numbers.empty()) return;
    const std::vector<ShotDownloadRequest> taken = newShots_.TakeAll([&](const ShotDownloadRequest& request) {
        return std::find(numbers.begin(), numbers.end(), request.shotKey) != numbers.end();
    });
    for (const ShotDownloadRequest& request : taken) {
        if (!TakeUpNewShotRequest(request, false)) newShots_.Push(request);
    }
    numbers.clear();
}

HRESULT ProxyDownloadManager::RegisterNewShots(const std::deque<ShotDownloadRequest>& pending) {
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    if (!webService) return CORVANE_E_WRONG_STATE;
    const auto stopRequested = [this] { return ShotListStopRequested(); };
    std::unordered_set<int32_t> wanted;
    for (const ShotDownloadRequest& request : pending) wanted.insert(static_cast<int32_t>(request.shotKey));
    // Newest first, a page at a time, and the shots registered are queued
    // batch by batch: on a new database auto download asks for the whole
    // archive, whose older shots are registered while the newer ones download.
    std::vector<int32_t> registered;
    requestedShotPages_->BeginRead();
    for (int32_t page = 1; !wanted.empty(); ++page) {
        if (ShotListStopRequested()) return S_FALSE;
        bool hasNextPage = false;
        ComPtr<SDK::IDataElementList> list;
        const HRESULT listed = ReadShotFeedPage(*webService, page, nullptr, nullptr, hasNextPage, list);
        if (FAILED(listed)) {
            // Passed over: the shots on the pages after it are registered all the same.
            if (requestedShotPages_->Failed(page, listed)) continue;
            break;
        }
        requestedShotPages_->Answered(page);
        for (int32_t i = 0; list && i < list->GetCount() && !wanted.empty(); ++i) {
            if (ShotListStopRequested()) return S_FALSE;
            const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(*list, i);
            if (!entry) continue;
            const int32_t number = titleReader_->NumberOf(*entry);
            // Each once: a shot that fails waits in the queue for the next update.
            if (number <= 0 || wanted.erase(number) == 0) continue;
            // Registered as an update registers, so that the next update leaves it alone.
            const ServiceEntryRegistrar::Outcome outcome =
                shotListUpdate_->Register(*webService, *entry, number, stopRequested);
            if (outcome.step == ServiceEntryRegistrar::Step::ShotFailed ||
                outcome.step == ServiceEntryRegistrar::Step::ClipListFailed) {
                continue;
            }
            // The remaining requests wait for the next update.
            if (outcome.step == ServiceEntryRegistrar::Step::Stopped || outcome.clipFailed) return S_FALSE;
            registered.push_back(number);
            if (registered.size() >= static_cast<size_t>(ShotListUpdate::EntriesBetweenRequests)) {
                TakeUpRegisteredShots(registered);
            }
        }
        TakeUpRegisteredShots(registered);
        if (!hasNextPage) break;
    }
    const HRESULT read = requestedShotPages_->EndRead();
    if (FAILED(read)) NoteListingFailure("shot list for requested shots", read);
    return read;
}

HRESULT ProxyDownloadManager::ResetIncompleteShots() {
    incompleteShots_.clear();
    std::vector<ComPtr<IProxyShotData>> shots;
    const HRESULT listed = ReadOwnShots(shots);
    if (FAILED(listed)) {
        Logger().At(__FILE__, __LINE__).Error("Failed to get shot data.(0x%08X)", Code(listed));
        return listed;
    }
    for (const ComPtr<IProxyShotData>& shot : shots) {
        const int64_t shotId = shot->GetId();
        if (shot->GetStatus() == ShotStatus::Downloaded || shot->GetSuspendFlag()) continue;
        if (shot->GetStatus() != ShotStatus::None) {
            shot->SetStatus(ShotStatus::None);
            const HRESULT updated = repository_->UpdateShotFields(shotId, shot.Get(), ShotColumn::Status);
            if (FAILED(updated)) {
                Logger()
                    .At(__FILE__, __LINE__)
                    .Warning("Failed to get update shot status.(0x%08X) : ShotID=%lld", Code(updated), Id(shotId));
            }
        }
        ComPtr<IRepositoryDataList> clips;
        const HRESULT read = repository_->GetClipsByShotId(shotId, clips.Put());
        if (FAILED(read)) {
            Logger().At(__FILE__, __LINE__).Error("Failed to get shot data.(0x%08X)", Code(read));
            continue;
        }
        int64_t bytes = 0;
        for (int32_t k = 0; k < clips->GetCount(); ++k) {
            ComPtr<IProxyClipData> clip;
            if (FAILED(quenna::QueryInterfaceAs(clips->GetAt(k), clip.Put()))) continue;
            const ClipStatus status = clip->GetStatus();
            if (status != ClipStatus::NotDownloaded && status != ClipStatus::Downloaded) {
                clip->SetStatus(ClipStatus::NotDownloaded);
                const HRESULT updated = repository_->UpdateClipFields(clip->GetId(), clip.Get(), ClipColumn::Status);
                if (FAILED(updated)) {
                    Logger()
                        .At(__FILE__, __LINE__)
                        .Warning("Failed to get update clip status.(0x%08X) : ShotID=%lld, ClipID=%lld", Code(updated),
                                 Id(shotId), Id(clip->GetId()));
                }
            }
            bytes += clip->GetDownloadSize();
        }
        if (bytes > 0) incompleteShots_.push_back(shotId);
    }
    return S_OK;
}

void ProxyDownloadManager::RequestIncompleteShots() {
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    // The service thread sends these in its first pass, ahead of its own.
    const StatusSink events = [this](int64_t shotId, int32_t shotNumber, DownloadStatus status) {
        PostStatus(shotId, shotNumber, status, true);
    };
    for (const int64_t shotId : incompleteShots_) {
        if (IsStopRequested() || !webService) break;
        std::string number;
        WithServiceLock([&] {
            ComPtr<IProxyShotData> shot;
            if (repository_->GetShotById(shotId, shot.Put()) != S_OK) return S_FALSE;
            const std::vector<std::string> pieces = Split(shot->GetName(), "/");
            if (!pieces.empty()) number = pieces.back();
            return S_OK;
        });
        if (number.empty()) continue;
        // The service must still list the shot's clips for its download to go
        // on; asked without the service mutex, which the window's requests take.
        ComPtr<SDK::IDataElementList> listedClips;
        const HRESULT clipsListed =
            webService->GetClipList(nullptr, util::ReadLeadingNumber(number), listedClips.Put(), nullptr);
        if (FAILED(clipsListed)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Error("Failed to get clip entries.(0x%08X) : Shot=%lld(%s)", Code(clipsListed), Id(shotId),
                       number.c_str());
            continue;
        }
        // A request or suspension of the window since Start has its own way:
        // this adds the shot only while it is still None and not suspended.
        WithServiceLock([&] {
            ComPtr<IProxyShotData> shot;
            if (repository_->GetShotById(shotId, shot.Put()) != S_OK || shot->GetSuspendFlag()) return S_FALSE;
            const HRESULT added = AddShotRequest(*shot, true, false, events);
            if (FAILED(added)) {
                Logger()
                    .At(__FILE__, __LINE__)
                    .Warning("Failed to add shot download request.(0x%08X): ShotID=%lld", Code(added), Id(shotId));
            }
            return added;
        });
    }
    incompleteShots_.clear();
}

}  // namespace Corvane::Model::Service
