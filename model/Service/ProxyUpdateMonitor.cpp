#include "model/Service/ProxyUpdateMonitor.h"

#include <ctime>

#include "framework/object/ComPtr.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/DataElementInterfaces.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;

namespace {

constexpr int32_t MaxOffsetMinutes = 14 * 60;

// Seconds since the epoch of the instant the fields name at their offset.
int64_t InstantOf(const ShotUpdateTime& time) {
    std::tm fields{};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    return static_cast<int64_t>(timegm(&fields)) - int64_t{time.offset} * 60;
}

}  // namespace

bool IsValidUpdateTime(const ShotUpdateTime& time) {
    return time.year >= 1 && time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31 && time.hour >= 0 &&
           time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 && time.second <= 59 &&
           time.offset >= -MaxOffsetMinutes && time.offset <= MaxOffsetMinutes;
}

int CompareUpdateTimes(const ShotUpdateTime& a, const ShotUpdateTime& b) {
    const int64_t first = InstantOf(a);
    const int64_t second = InstantOf(b);
    return first < second ? -1 : (first > second ? 1 : 0);
}

ProxyUpdateMonitor::ProxyUpdateMonitor() : CloudServiceOf("ProxyUpdateMonitor") {}

HRESULT ProxyUpdateMonitor::SetSettings(const ProxyUpdateMonitorSettings& settings) {
    return WhileStopped([&] {
        settings_ = settings;
        return S_OK;
    });
}

HRESULT ProxyUpdateMonitor::SetEventListener(IProxyUpdateMonitorEventListener* listener) {
    return WhileStopped([&] {
        listener_ = listener;
        return S_OK;
    });
}

HRESULT ProxyUpdateMonitor::OnStart() { return EnsureWebService(settings_.ServerUrl); }

void ProxyUpdateMonitor::Run() {
    const int64_t intervalMs = settings_.IntervalSeconds > 0 ? int64_t{settings_.IntervalSeconds} * 1000 : 0;
    bool first = true;
    RunPasses(std::chrono::milliseconds(intervalMs), [&] {
        Poll(first);
        first = false;
    });
}

void ProxyUpdateMonitor::Poll(bool first) {
    LatestShot latest;
    const HRESULT queried = QueryLatestShot(latest);
    if (queried != S_OK) {
        // An empty list too: the first of a streak is logged, then its end.
        if (failures_.Fail()) {
            Logger()
                .At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to get lastest shot update time. Tried again every %d s, logged again when "
                         "it succeeds.",
                         static_cast<uint32_t>(queried), settings_.IntervalSeconds);
        }
        return;
    }
    if (const int64_t failed = failures_.Succeed(); failed > 0) {
        Logger()
            .At(__FILE__, __LINE__)
            .Info("Got latest shot update time after %lld failed attempts.", static_cast<long long>(failed));
    }
    const bool later = !first && IsValidUpdateTime(latest.updated) && IsValidUpdateTime(lastUpdateTime_) &&
                       CompareUpdateTimes(latest.updated, lastUpdateTime_) > 0;
    lastUpdateTime_ = latest.updated;
    IProxyUpdateMonitorEventListener* listener = listener_.load();
    if (later && listener != nullptr) listener->OnShotListUpdated(latest.number, latest.published);
}

HRESULT ProxyUpdateMonitor::QueryLatestShot(LatestShot& out) {
    out = LatestShot{};
    const ComPtr<SDK::IWebService> webService = CurrentWebService();
    if (!webService) return CORVANE_E_WRONG_STATE;
    ComPtr<SDK::IDataElementList> shots;
    constexpr int32_t ByUploadTime = 1;
    constexpr int32_t Descending = 2;
    const HRESULT listed = webService->GetShotList(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, ByUploadTime,
                                                   Descending, nullptr, nullptr, shots.Put(), nullptr);
    if (FAILED(listed)) return listed;
    if (!shots || shots->GetCount() == 0) return S_FALSE;
    ComPtr<SDK::IShotEntryElement> entry;
    const HRESULT found = quenna::QueryInterfaceAs(shots->GetItem(0), entry.Put());
    if (FAILED(found)) return found;
    if (const SDK::AtomDateTime* updated = entry->GetUpdated()) out.updated = *updated;
    out.number = util::ReadShotNumber(entry->GetTitle());
    if (const SDK::AtomDateTime* published = entry->GetPublished()) {
        out.published = published->year != 0 || published->month != 0 || published->day != 0 || published->hour != 0 ||
                        published->minute != 0 || published->second != 0;
    }
    return S_OK;
}

}  // namespace Corvane::Model::Service
