#include "model/Service/ShotFeedReading.h"

#include <set>
#include <vector>

#include "framework/object/TextFormat.h"
#include "model/Service/EntryNames.h"
#include "model/Service/LogArguments.h"
#include "model/Service/ServiceEntryConversion.h"
#include "model/Service/ServiceEntryRegistrar.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;

namespace {

constexpr int32_t ByUploadTime = 1;
constexpr int32_t Descending = 2;

ComPtr<SDK::IShotEntryElement> ShotEntryAt(SDK::IDataElementList* list, int32_t index) {
    ComPtr<SDK::IShotEntryElement> entry;
    if (list != nullptr) quenna::QueryInterfaceAs(list->GetItem(index), entry.Put());
    return entry;
}

// An update time that tells one state of an entry from the next; an entry
// without one counts as changed at every read.
bool IsUsableUpdateTime(const SDK::AtomDateTime* time) { return time != nullptr && time->year >= 1; }

// An update time as the repository keeps it, "2024-05-01T10:20:30+540" (the
// offset in minutes): every field in decimal, so that two texts are equal
// exactly when the times are.
std::string EntryTimeText(const SDK::AtomDateTime& time) {
    return quenna::FormatText("%04d-%02d-%02dT%02d:%02d:%02d%+d", time.year, time.month, time.day, time.hour,
                              time.minute, time.second, time.offset);
}

}  // namespace

int32_t ShotTitleReader::NumberOf(SDK::IShotEntryElement& entry) {
    const char* title = entry.GetTitle();
    // Requests by number take only numbers above 0: a shot "0" could never be asked for.
    const int32_t number = util::ReadWholeNumber(title);
    if (number > 0) return number;
    if (refused_.IsNew(title != nullptr ? title : "")) {
        logger_.At(__FILE__, __LINE__)
            .Warning("Skipped a shot entry whose title is not a shot number. : Title=%s",
                     util::PrintableExcerpt(title != nullptr ? title : "").c_str());
    }
    return -1;
}

HRESULT ReadShotFeedPage(SDK::IWebService& webService, int32_t page, const SDK::CalendarDate* from,
                         const SDK::CalendarDate* to, bool& hasNextPage, ComPtr<SDK::IDataElementList>& out) {
    hasNextPage = false;
    out.Reset();
    return webService.GetShotList(page, 1, nullptr, from, to, nullptr, nullptr, ByUploadTime, Descending, &hasNextPage,
                                  nullptr, out.Put(), nullptr);
}

HRESULT ShotListUpdate::Run(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                            const std::function<void()>& betweenEntries) {
    ServiceEntryRegistrar registrar(repository_, webService, serverUrl_, logger_);
    ServiceEntryRegistrar quiet(repository_, webService, serverUrl_, quiet_);
    std::set<int32_t> registered;
    keptTimeFailureNoted_ = false;
    int64_t entries = 0;
    bool wholeFeed = false;
    // Page by page: only one page of entries is held at a time.
    for (int32_t page = 1; !wholeFeed; ++page) {
        if (stopRequested()) return S_FALSE;
        bool hasNextPage = false;
        ComPtr<SDK::IDataElementList> list;
        const HRESULT read = ReadShotFeedPage(webService, page, nullptr, nullptr, hasNextPage, list);
        if (FAILED(read)) return read;  // the caller notes it, once for a run of failures
        wholeFeed = !hasNextPage;
        bool pageHeldShots = false;
        bool pageHeldNews = false;
        const int32_t count = list ? list->GetCount() : 0;
        for (int32_t i = 0; i < count; ++i) {
            if (stopRequested()) return S_FALSE;
            if (entries > 0 && entries % EntriesBetweenRequests == 0) betweenEntries();
            ++entries;
            const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(list.Get(), i);
            if (!entry) continue;
            const int32_t number = titles_.NumberOf(*entry);
            if (number < 0) continue;
            pageHeldShots = true;
            if (IsSettled(number, entry->GetUpdated())) continue;
            pageHeldNews = true;
            registered.insert(number);
            if (!Register(registrar, quiet, *entry, number, stopRequested)) return S_FALSE;
        }
        // Newest first: once a whole read has been made, a page where nothing
        // changed means the older pages did not change either.
        if (wholeFeedRead_ && pageHeldShots && !pageHeldNews) break;
    }
    if (wholeFeed) wholeFeedRead_ = true;

    // The shots to try again that no page of this update held.
    std::vector<int32_t> again;
    for (const auto& [number, unsettled] : unsettled_) {
        if (registered.count(number) == 0) again.push_back(number);
    }
    for (const int32_t number : again) {
        if (stopRequested()) return S_FALSE;
        ComPtr<SDK::IShotEntryElement> entry = unsettled_[number].entry;
        if (ListedAgain(webService, number, entry) == S_FALSE) {
            logger_.At(__FILE__, __LINE__).Info("Shot %d is no longer listed by the service.", static_cast<int>(number));
            unsettled_.erase(number);
            continue;
        }
        if (!Register(registrar, quiet, *entry, number, stopRequested)) return S_FALSE;
    }
    return S_OK;
}

HRESULT ShotListUpdate::ListedAgain(SDK::IWebService& webService, int32_t number,
                                    ComPtr<SDK::IShotEntryElement>& entry) {
    SDK::IClipElement* clip = ContentClip(entry->GetContent());
    SDK::IRelationElement* relation = clip != nullptr ? clip->GetRelation() : nullptr;
    const char* globalShotId = relation != nullptr ? relation->GetGlobalShotID() : nullptr;
    if (globalShotId == nullptr || *globalShotId == '\0') return E_FAIL;
    ComPtr<SDK::IDataElementList> list;
    const HRESULT read = webService.GetShotList(1, 1, globalShotId, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr,
                                                nullptr, list.Put(), nullptr);
    if (FAILED(read)) return read;
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        const ComPtr<SDK::IShotEntryElement> listed = ShotEntryAt(list.Get(), i);
        if (listed && util::ReadWholeNumber(listed->GetTitle()) == number) {
            entry = listed;
            return S_OK;
        }
    }
    return S_FALSE;
}

bool ShotListUpdate::Register(ServiceEntryRegistrar& registrar, ServiceEntryRegistrar& quiet,
                              SDK::IShotEntryElement& entry, int32_t number,
                              const std::function<bool()>& stopRequested) {
    const auto known = unsettled_.find(number);
    const int32_t failuresBefore = known != unsettled_.end() ? known->second.failures : 0;
    // A shot that failed before is not logged again at every update.
    const ServiceEntryRegistrar::Outcome outcome =
        (failuresBefore > 0 ? quiet : registrar).Register(entry, number, stopRequested);
    if (outcome.step == ServiceEntryRegistrar::Step::Stopped) return false;

    const bool failed =
        outcome.step != ServiceEntryRegistrar::Step::Registered || outcome.clipFailed || outcome.otherFailed;
    const SDK::AtomDateTime* updated = entry.GetUpdated();
    if (!failed && outcome.published && IsUsableUpdateTime(updated)) {
        KeepSettled(number, updated);
        if (failuresBefore > 0) {
            logger_.At(__FILE__, __LINE__)
                .Info("Shot %d is registered after %d failed updates.", static_cast<int>(number),
                      static_cast<int>(failuresBefore));
        }
        unsettled_.erase(number);
        return true;
    }
    KeepSettled(number, nullptr);
    Unsettled& unsettled = unsettled_[number];
    unsettled.entry = ComPtr<SDK::IShotEntryElement>(&entry);
    if (!failed) {
        unsettled.failures = 0;
        return true;
    }
    if (unsettled.failures == 0) {
        logger_.At(__FILE__, __LINE__)
            .Warning("Shot %d could not be registered; it is tried again at every update.", static_cast<int>(number));
    }
    ++unsettled.failures;
    return true;
}

bool ShotListUpdate::IsSettled(int32_t number, const SDK::AtomDateTime* updated) {
    // One this run failed to register is tried again, whatever a failed forget left behind.
    if (!IsUsableUpdateTime(updated) || unsettled_.count(number) != 0) return false;
    const HRESULT kept = repository_.IsShotEntryTimeKept(ShotName(number).c_str(), EntryTimeText(*updated).c_str());
    if (FAILED(kept)) NoteKeptTimeFailure(kept, number);
    return kept == S_OK;
}

void ShotListUpdate::KeepSettled(int32_t number, const SDK::AtomDateTime* updated) {
    const std::string time = updated != nullptr ? EntryTimeText(*updated) : std::string();
    const HRESULT kept =
        repository_.KeepShotEntryTime(ShotName(number).c_str(), updated != nullptr ? time.c_str() : nullptr);
    if (FAILED(kept)) NoteKeptTimeFailure(kept, number);
}

std::string ShotListUpdate::ShotName(int32_t number) const {
    return MakeShotName(serverUrl_, std::to_string(number));
}

void ShotListUpdate::NoteKeptTimeFailure(HRESULT code, int32_t number) {
    if (keptTimeFailureNoted_) return;
    keptTimeFailureNoted_ = true;
    logger_.At(__FILE__, __LINE__)
        .Warning("Failed to read or keep the registered state of shot %d.(0x%08X) : such shots are registered "
                 "again at the next update.",
                 static_cast<int>(number), Code(code));
}

HRESULT NewShotScan::Read(SDK::IWebService& webService, const SDK::CalendarDate* from, const SDK::CalendarDate* to,
                          const std::function<bool(int32_t number)>& onShot) {
    bool wholeRange = false;
    bool anyEntry = false;
    for (int32_t page = 1; !wholeRange; ++page) {
        bool hasNextPage = false;
        ComPtr<SDK::IDataElementList> list;
        const HRESULT read = ReadShotFeedPage(webService, page, from, to, hasNextPage, list);
        if (FAILED(read)) return read;  // the caller notes it, once for a run of failures
        wholeRange = !hasNextPage;
        bool pageHeldNews = false;
        const int32_t count = list ? list->GetCount() : 0;
        anyEntry = anyEntry || count > 0;
        for (int32_t i = 0; i < count; ++i) {
            const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(list.Get(), i);
            if (!entry) continue;
            const int32_t number = titles_.NumberOf(*entry);
            if (number < 0 || handled_.count(number) != 0) continue;
            pageHeldNews = true;
            if (onShot(number)) handled_.insert(number);
        }
        // Newest first: a page without a shot not handed on yet ends the read.
        if (wholeRangeRead_ && !pageHeldNews) break;
    }
    if (wholeRange) wholeRangeRead_ = true;
    return anyEntry ? S_OK : S_FALSE;
}

}  // namespace Corvane::Model::Service
