// The download manager's shot-list thread: the repository's shots kept in
// step with the service, requests for shots not stored yet, auto download;
// and the shots requested again when the service starts.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/net/IRetryBook.h"
#include "model/Service/EntryNames.h"
#include "model/Service/LogArguments.h"
#include "model/Service/PathText.h"
#include "model/Service/ProxyDownloadManager.h"
#include "model/Service/ServiceEntryRegistrar.h"
#include "model/Service/ShotFeedReading.h"
#include "platform/ThreadName.h"
#include "sdk/webservice/ServiceRoutes.h"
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

}  // namespace

void ProxyDownloadManager::ShotListThread() {
    platform::NameCurrentThread("ShotListUpdate");
    const std::chrono::milliseconds interval = settings_.Period();
    // A shot still recording is looked at once an update.
    ShotListPace pace;
    pace.firstPause = interval;
    pace.updatePeriod = interval;
    // A page of the feed that failed is asked for again at the reader's own
    // cadence at first, then less and less often, up to the update period.
    const quenna::net::RetryPace cyclePace{ShotListCycle, std::max<std::chrono::milliseconds>(interval, ShotListCycle)};
    // What the reads of the feed remember in memory holds for this run only;
    // a page that failed is one for all three.
    const FeedReaders readers;
    titleReader_ = std::make_unique<ShotTitleReader>(Logger());
    shotListUpdate_ =
        std::make_unique<ShotListUpdate>(*repository_, settings_.ServerUrl, Logger(), *titleReader_, pace, readers);
    newShotScan_ = std::make_unique<NewShotScan>(Logger(), *titleReader_, cyclePace, readers);
    requestedShots_ = std::make_unique<RequestedShotRegistration>(
        *shotListUpdate_, *titleReader_, Logger(), [this](int32_t number) { return IsStoredWhole(number); },
        cyclePace, readers);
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
        // Nothing is read while the service refuses the account.
        if (!AccountLetIn()) continue;
        // A failure of the auto-download listing is noted where it lists.
        if (settings_.AutoDownload != 0) RequestAutoDownloadShots();
        // The shots asked for are registered by a read of their own: one the
        // service no longer lists holds no update at every cycle.
        const bool updateDue = first || std::chrono::steady_clock::now() - last > interval;
        if (updateDue) {
            note("Start update shot list.");
            const uint64_t listingFrom = SentSoFar();
            const HRESULT updated = UpdateShotList();
            if (FAILED(updated)) {
                NoteListingFailure("shot list", updated, listingFrom);
            } else if (updated == S_FALSE) {
                // Cut short: by the stop request, an ordinary stop, no
                // failure; or by the refused account, held below.
                if (ShotListStopRequested()) {
                    Logger().At(__FILE__, __LINE__).Info("Shot list update stopped.");
                    return;
                }
            } else {
                if (shotListUpdate_->Answered()) NoteListingSuccess();
                note("Finish update shot list.");
            }
        }
        if (ShotListStopRequested()) break;
        // The account refused (met by the update, or by any request) ends
        // the cycle's work: nothing more is read until the login lets it in.
        if (accountRefused_.load()) continue;
        if (updateDue || newShots_.Count() > 0) ResolveNewShotRequests();
        if (updateDue) last = std::chrono::steady_clock::now();
        FillUploadDates();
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
    // The account refused meanwhile cuts the update short as a stop does.
    const auto cutShort = [this] { return ShotListStopRequested() || accountRefused_.load(); };
    return shotListUpdate_->Run(
        *webService, cutShort,
        [&] {
            // A long list holds up neither the shots asked for nor auto
            // download: a batch of the registration of the shots asked for
            // comes between entries, and a read of auto download once a cycle.
            if (cutShort()) return;
            if (newShots_.Count() > 0) RegisterRequestedShots(WaitingNumbers());
            // The registration may have met the account refused: nothing more is read.
            if (cutShort()) return;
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
    // The archive of a first run is handed on as fast as it is downloaded:
    // what is published meanwhile is found at once and queued behind little.
    const uint64_t listingFrom = SentSoFar();
    const HRESULT read = newShotScan_->Read(
        *webService, from ? &*from : nullptr, to ? &*to : nullptr,
        [&](int32_t number, SDK::IShotEntryElement& entry) { return RequestAutoDownloadShot(*webService, number, entry); },
        [this] { return DownloadQueueIsShort(); }, [this] { return ShotListStopRequested(); });
    if (ShotListStopRequested()) return read;  // a read cut short tells nothing of the service
    if (FAILED(read)) {
        NoteListingFailure("shot list for auto download", read, listingFrom);
    } else if (newShotScan_->Answered()) {
        NoteListingSuccess();  // every second: the streak ends as soon as the service answers
    }
    return read;
}

NewShotScan::Handed ProxyDownloadManager::RequestAutoDownloadShot(SDK::IWebService& webService, int32_t number,
                                                   SDK::IShotEntryElement& entry) {
    ComPtr<IProxyShotData> shot;
    HRESULT found = FindOwnShot(number, shot);
    // Not stored whole: registered from the entry in hand, which spares a
    // read of the feed for it. One that fails is asked for all the same and
    // waits for the update, which registers it again.
    if (!FAILED(found) && (found != S_OK || !IsRegisteredWhole(*shot))) {
        const ServiceEntryRegistrar::Outcome registered =
            shotListUpdate_->Register(webService, entry, number, [this] { return ShotListStopRequested(); });
        if (registered.step == ServiceEntryRegistrar::Step::Stopped) return {false};
        // The service's trouble stops the scan; this shot waits for the update, which registers it again.
        if (registered.stopsWork) return {false, registered.code};
        found = FindOwnShot(number, shot);
    }
    // Never requested, or reset since: a shot the user suspended is left alone.
    if (found != S_OK || (!shot->GetSuspendFlag() && shot->GetStatus() == ShotStatus::None)) {
        return {SUCCEEDED(RequestShotDownload(number, true, false))};
    }
    return {};
}

void ProxyDownloadManager::FillUploadDates() {
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    if (!webService) return;
    uploadDates_->FillSome(
        *webService, [this] { return ShotListStopRequested(); },
        [this](int64_t shotId, int32_t shotNumber) {
            if (IProxyDownloadEventListener* listener = CurrentListener()) {
                listener->OnUploadDateFilled(shotId, shotNumber);
            }
        });
}

HRESULT ProxyDownloadManager::FindOwnShot(int32_t number, ComPtr<IProxyShotData>& shot) const {
    return repository_->GetShotByName(MakeShotName(settings_.ServerUrl, std::to_string(number)).c_str(), shot.Put());
}

bool ProxyDownloadManager::IsStoredWhole(int32_t number) const {
    ComPtr<IProxyShotData> shot;
    return FindOwnShot(number, shot) == S_OK && IsRegisteredWhole(*shot);
}

bool ProxyDownloadManager::DownloadQueueIsShort() const {
    const size_t clipTasks = static_cast<size_t>(std::max(settings_.ParallelDownloadClips, 1));
    return shots_.Count() + clips_.Count() < std::max(ClipsWaitingForMore, 2 * clipTasks);
}

HRESULT ProxyDownloadManager::ResolveNewShotRequests() {
    // A shot not registered whole (its registration was cut short) is
    // registered again once; one whose registration ended with no clips is
    // dispatched and refused there. One that is still not registered (its
    // registration failed, or did not reach it: its page fails, say) waits
    // for a later cycle: dispatched, it would be refused and left requested.
    const std::set<int32_t> waiting = TakeUpStoredShots([](int32_t) { return true; }, Stored::Whole);
    if (!waiting.empty()) RegisterRequestedShots(waiting);
    TakeUpStoredShots([](int32_t) { return true; }, Stored::Registered);
    return S_OK;
}

bool ProxyDownloadManager::IsStored(IProxyShotData& shot, Stored needed) const {
    switch (needed) {
        case Stored::Row: return true;
        case Stored::Registered: return repository_->IsShotRegisteredWhole(shot.GetName()) == S_OK;
        case Stored::Whole: return IsRegisteredWhole(shot);
    }
    return false;
}

std::set<int32_t> ProxyDownloadManager::TakeUpStoredShots(const std::function<bool(int32_t number)>& picked,
                                                          Stored needed) {
    std::set<int32_t> notStored;
    // The shots of the requests to take out of the queue; none for a request
    // whose look-up failed, which is dropped: it would be looked up at every cycle.
    std::map<int32_t, ComPtr<IProxyShotData>> stored;
    for (const ShotDownloadRequest& request : newShots_.Waiting()) {
        // The rest wait: a stop clears the queue.
        if (ShotListStopRequested()) break;
        const int32_t shotNumber = static_cast<int32_t>(request.shotKey);
        if (!picked(shotNumber)) continue;
        ComPtr<IProxyShotData> shot;
        const HRESULT found = FindOwnShot(shotNumber, shot);
        if (FAILED(found)) {
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("Failed to query shot data.(0x%08X) : ShotNumber=%d", Code(found), static_cast<int>(shotNumber));
        } else if (found != S_OK || !IsStored(*shot, needed)) {
            notStored.insert(shotNumber);
            continue;
        }
        stored[shotNumber] = found == S_OK ? shot : nullptr;
    }
    // Taken out of the queue only now: a look at it from another thread
    // (IsShotRequested) finds every request until it is taken up.
    const std::vector<ShotDownloadRequest> taken = newShots_.TakeAll([&](const ShotDownloadRequest& request) {
        return stored.count(static_cast<int32_t>(request.shotKey)) != 0;
    });
    for (const ShotDownloadRequest& request : taken) {
        if (const ComPtr<IProxyShotData>& shot = stored[static_cast<int32_t>(request.shotKey)]) {
            TakeUpShotRequest(request, *shot);
        }
    }
    return notStored;
}

void ProxyDownloadManager::TakeUpShotRequest(const ShotDownloadRequest& request, IProxyShotData& shot) {
    DownloadEvents events(CurrentListener());
    const HRESULT added = AddShotRequest(shot, request.resume, request.priority, SinkInto(events));
    if (FAILED(added)) {
        Logger()
            .At(__FILE__, __LINE__)
            .Warning("Failed to add shot download request.(0x%08X) : Shot=%lld(%lld)", Code(added),
                     Id(shot.GetId()), static_cast<long long>(request.shotKey));
    }
}

void ProxyDownloadManager::TakeUpRegisteredShots(std::vector<int32_t>& numbers) {
    if (numbers.empty()) return;
    const std::set<int32_t> registered(numbers.begin(), numbers.end());
    TakeUpStoredShots([&](int32_t number) { return registered.count(number) != 0; }, Stored::Row);
    numbers.clear();
}

std::set<int32_t> ProxyDownloadManager::WaitingNumbers() const {
    std::set<int32_t> numbers;
    for (const ShotDownloadRequest& request : newShots_.Waiting()) numbers.insert(static_cast<int32_t>(request.shotKey));
    return numbers;
}

HRESULT ProxyDownloadManager::RegisterRequestedShots(const std::set<int32_t>& waiting) {
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    if (!webService) return CORVANE_E_WRONG_STATE;
    // Newest first, a batch at a time, and the shots registered are queued
    // as they come: the others wait for the next batch.
    const uint64_t listingFrom = SentSoFar();
    const RequestedShotRegistration::Outcome outcome = requestedShots_->Run(
        *webService, waiting, [this] { return ShotListStopRequested(); },
        [this](std::vector<int32_t>& numbers) { TakeUpRegisteredShots(numbers); });
    EndUnlistedRequests(outcome.notListed, {"is not listed by the service", "are not listed by the service"});
    EndUnlistedRequests(outcome.notFound,
                        {"was not found on the pages of the shot list that answered, and a page that may hold it "
                         "was given up: it kept failing",
                         "were not found on the pages of the shot list that answered, and a page that may hold "
                         "them was given up: it kept failing"});
    if (FAILED(outcome.read)) NoteListingFailure("shot list for requested shots", outcome.read, listingFrom);
    return outcome.read;
}

namespace {

// "1, 2 and 3"
std::string NumberList(const std::vector<int32_t>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace

void ProxyDownloadManager::EndUnlistedRequests(const std::vector<int32_t>& numbers, const Why& why) {
    if (numbers.empty()) return;
    const std::set<int32_t> unlisted(numbers.begin(), numbers.end());
    // Registered since by the update, which reads the feed too.
    TakeUpStoredShots([&](int32_t number) { return unlisted.count(number) != 0; }, Stored::Whole);
    const std::vector<ShotDownloadRequest> ended = newShots_.TakeAll([&](const ShotDownloadRequest& request) {
        return unlisted.count(static_cast<int32_t>(request.shotKey)) != 0;
    });
    if (ended.empty()) return;
    std::vector<int32_t> endedNumbers;
    for (const ShotDownloadRequest& request : ended) endedNumbers.push_back(static_cast<int32_t>(request.shotKey));
    // Once for the batch: a page given up can hold every shot asked for.
    if (endedNumbers.size() == 1) {
        Logger()
            .At(__FILE__, __LINE__)
            .Warning("Shot %d asked for %s: its request is dropped.", static_cast<int>(endedNumbers[0]), why.one);
    } else {
        Logger()
            .At(__FILE__, __LINE__)
            .Warning("Shots %s asked for %s: their requests are dropped.", NumberList(endedNumbers).c_str(), why.many);
    }
    DownloadEvents events(CurrentListener());
    // Announced as requesting while they waited: no longer.
    for (const int32_t number : endedNumbers) NoteStatus(events, -1, number, DownloadStatus::Unknown, true);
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

void ProxyDownloadManager::RequestIncompleteShots(ClipListGates& gates) {
    // The first scout of an outage comes a period after it began.
    const bool clipListsFail = RouteFails(AnswerRecord().Get(), SDK::Route::ClipList);
    if (!clipListsFail) gates.scout.Restart();
    if (incompleteShots_.empty() || accountRefused_.load()) return;
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    // The service thread sends these in its first pass, ahead of its own.
    const StatusSink events = [this](int64_t shotId, int32_t shotNumber, DownloadStatus status) {
        PostStatus(shotId, shotNumber, status, true);
    };
    const quenna::net::RetryPace pace{ShotListCycle,
                                      std::max<std::chrono::milliseconds>(settings_.Period(), ShotListCycle)};
    // Those whose clip list could not be had now: asked again at the rule's
    // pace in a later pass, so that the service's trouble loses no download.
    std::vector<int64_t> waiting;
    for (size_t i = 0; i < incompleteShots_.size(); ++i) {
        const int64_t shotId = incompleteShots_[i];
        if (IsStopRequested() || !webService) {
            waiting.insert(waiting.end(), incompleteShots_.begin() + static_cast<std::ptrdiff_t>(i),
                           incompleteShots_.end());
            break;
        }
        std::string number;
        WithServiceLock([&] {
            ComPtr<IProxyShotData> shot;
            if (repository_->GetShotById(shotId, shot.Put()) != S_OK) return S_FALSE;
            const std::vector<std::string> pieces = Split(shot->GetName(), "/");
            if (!pieces.empty()) number = pieces.back();
            return S_OK;
        });
        if (number.empty()) continue;
        // Under the rule of the web service, whoever asks for the shot's clip list.
        const int32_t shotNumber = util::ReadLeadingNumber(number);
        quenna::net::ResourceRetry retry(quenna::net::RetryBookOf(webService.Get()),
                                         ServiceEntryRegistrar::ClipListResource(shotNumber), SDK::Route::ClipList,
                                         pace);
        if (retry.DueIn() > std::chrono::milliseconds::zero()) {
            waiting.push_back(shotId);
            continue;
        }
        // While the clip lists fail as a whole, one shot that failed in it
        // probes a period and one that did not scouts one, as in the
        // registration: asked as each came due, the outage would cost a
        // request a shot every period.
        RouteProbe& gate = retry.Streak().failures > 0 ? gates.probe : gates.scout;
        if (clipListsFail && !gate.Lets()) {
            waiting.push_back(shotId);
            continue;
        }
        if (clipListsFail) gate.Asked();
        // The service must still list the shot's clips for its download to go
        // on; asked without the service mutex, which the window's requests take.
        ComPtr<SDK::IDataElementList> listedClips;
        const HRESULT clipsListed =
            webService->GetClipList(nullptr, shotNumber, listedClips.Put(), nullptr);
        if (FAILED(clipsListed)) {
            const quenna::net::RetryStep step = retry.Failed(SDK::RetryStatusOf(clipsListed));
            if (step.refused || step.next == quenna::net::RetryStep::Next::GiveUp) {
                Logger()
                    .At(__FILE__, __LINE__)
                    .Error("Failed to get clip entries.(0x%08X) : Shot=%lld(%s)", Code(clipsListed), Id(shotId),
                           number.c_str());
                continue;
            }
            if (step.tells) {
                Logger()
                    .At(__FILE__, __LINE__)
                    .Warning("Failed to get clip entries.(0x%08X) : Shot=%lld(%s) (asked again)", Code(clipsListed),
                             Id(shotId), number.c_str());
            }
            waiting.push_back(shotId);
            if (step.routeFails || step.routeOutage || step.accountRefused) {
                // The service's trouble, told once where it is noted: the rest wait without asking.
                waiting.insert(waiting.end(), incompleteShots_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                               incompleteShots_.end());
                break;
            }
            continue;
        }
        retry.Served();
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
    incompleteShots_ = std::move(waiting);
}

}  // namespace Corvane::Model::Service
