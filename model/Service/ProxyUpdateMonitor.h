#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "framework/logging/FailureStreak.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/ServiceWebService.h"
#include "sdk/element/AtomValues.h"

namespace Corvane::Model::Service {

// The update time of a shot entry, with its offset from UTC in minutes.
using ShotUpdateTime = SDK::AtomDateTime;

// Whether the fields make a date-time: year from 1, month 1-12, day 1-31,
// hour 0-23, minute and second 0-59, and an offset within 14 hours either side.
bool IsValidUpdateTime(const ShotUpdateTime& time);
// -1, 0 or 1 as the instant of a is before, the same as or after that of b
// (each time taken at its own offset). Both must be valid.
int CompareUpdateTimes(const ShotUpdateTime& a, const ShotUpdateTime& b);

// The service that watches the cloud service for new or changed shots: at
// start and then every interval it asks for the newest shot (by upload
// time) and tells its listener when that shot's update time has moved
// forward. The first answer of a run only sets the baseline, which outlives
// a stop. A newest shot whose title is not a shot number as a whole is
// reported with the number -1: the list has changed all the same.
//
// Threads: interface callers (setters under the service mutex, only while
// stopped) and the service thread, which alone reads the settings, the
// listener and the baseline while running, and calls the listener without
// any lock held.
class ProxyUpdateMonitor final : public CloudServiceOf<IProxyUpdateMonitor> {
public:
    ProxyUpdateMonitor();
    ~ProxyUpdateMonitor() override { StopBeforeDestruction(); }

    HRESULT SetSettings(const ProxyUpdateMonitorSettings& settings) override;
    HRESULT SetEventListener(IProxyUpdateMonitorEventListener* listener) override;

protected:
    // Logs in with a web service of its own when none was handed in.
    HRESULT OnStart() override;
    void Run() override;

private:
    struct LatestShot {
        int32_t number = -1;
        ShotUpdateTime updated;
        bool published = false;
    };

    // S_OK with the newest shot; S_FALSE when the service has none; the failure of the request.
    HRESULT QueryLatestShot(LatestShot& out);
    void Poll(bool first);

    // Set while stopped; read by the service thread without a lock.
    ProxyUpdateMonitorSettings settings_;
    std::atomic<IProxyUpdateMonitorEventListener*> listener_{nullptr};

    // The service thread's own: the update time of the newest shot at the last answer.
    ShotUpdateTime lastUpdateTime_;
    // The service thread's own: the polls that failed in a row, logged at
    // the first and, with their count, at the next that succeeds.
    quenna::logging::FailureStreak failures_;
};

}  // namespace Corvane::Model::Service
