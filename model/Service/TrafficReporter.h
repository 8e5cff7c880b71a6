#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/logging/FailureStreak.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "model/Service/NamedLogging.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

// How long a traffic reporter's senders wait.
struct TrafficReportPacing {
    // Between two attempts of a report.
    std::chrono::milliseconds retryDelay{500};
    // After Stop, for the reports still waiting: none is begun later (an
    // attempt under way ends with the HTTP client's own time-out).
    std::chrono::milliseconds stopBound{10000};
};

// Sends the traffic reports of downloaded clips from threads of its own, so
// that a clip's worker goes on with its next clip instead of waiting for the
// service to take the report. A report is a small POST, which often waits
// for the service's delayed acknowledgement of the request's first packet:
// longer than a small clip takes to download.
//
// Threads: Send from any thread; Stop and the destructor from the owner.
class TrafficReporter {
public:
    struct Report {
        quenna::ComPtr<SDK::IWebService> webService;
        std::string localPath;  // the clip's main media; its size is reported
        std::string resourceName;
    };

    // Each report is tried this often, the pacing's retry delay apart, unless
    // the service answers with a 403.
    static constexpr int32_t Attempts = 3;

    // Starts `senders` threads (at least one), which log through logManager.
    TrafficReporter(quenna::logging::ILogManager* logManager, int32_t senders, TrafficReportPacing pacing = {});
    ~TrafficReporter();
    TrafficReporter(const TrafficReporter&) = delete;
    TrafficReporter& operator=(const TrafficReporter&) = delete;

    // The report waits its turn; after Stop it is dropped.
    void Send(Report report);
    // Returns once every sender has ended. The reports still waiting get one
    // attempt each, begun within the pacing's stop bound; a report in its
    // retry pause gets no further attempt. The reports not sent so are
    // counted in the log.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;

    void SendWaitingReports();
    // False when Stop cut the retries short.
    bool SendWithRetries(const Report& report, int32_t attempts);
    // True when Stop was called meanwhile.
    bool PauseUnlessStopping();

    const std::string name_ = "TrafficReporter";
    NamedLogging logging_{name_};
    const TrafficReportPacing pacing_;
    // The failed attempts in a row, of every sender.
    quenna::logging::FailureStreak failures_;

    std::mutex mutex_;
    // Idle senders wait for a report (or the stop) on one, senders in a
    // retry pause for the stop on the other: a new report never wakes a
    // sender that cannot take it.
    std::condition_variable reportWaiting_;
    std::condition_variable stopRequested_;
    std::deque<Report> waiting_;
    bool stopping_ = false;
    Clock::time_point stopDeadline_;
    int32_t cutShort_ = 0;  // reports whose retries Stop ended

    std::vector<std::thread> senders_;
};

}  // namespace Corvane::Model::Service
