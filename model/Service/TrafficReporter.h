#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/logging/FailureStreak.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/net/IRetryBook.h"
#include "framework/object/ComPtr.h"
#include "model/Service/NamedLogging.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

// How long a traffic reporter's senders wait.
struct TrafficReportPacing {
    // After a report's first failed attempt; the delay grows with its
    // failures up to the longest (the retry rule's, quenna::net::RetryBook).
    std::chrono::milliseconds retryDelay{500};
    std::chrono::milliseconds longestDelay{60000};
    // Reports kept waiting at most (an outage keeps them until the service
    // answers); beyond, the oldest is dropped.
    size_t mostWaiting = 1000;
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
// A report that fails is asked again by the retry rule of its web service,
// behind the others: an outage of the reports keeps them all until the
// service answers (up to a bound), a report that keeps failing while others
// are taken is given up, and one the service refuses for good is dropped.
//
// Threads: Send from any thread; Stop and the destructor from the owner.
class TrafficReporter {
public:
    struct Report {
        quenna::ComPtr<SDK::IWebService> webService;
        std::string localPath;  // the clip's main media; its size is reported
        std::string resourceName;
    };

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

    struct Waiting {
        Report report;
        std::unique_ptr<quenna::net::ResourceRetry> retry;
        Clock::time_point due{};  // not asked before (a failed report waits its delay)
        bool tried = false;       // an attempt failed
    };

    void SendWaitingReports();
    // Under the lock: the first report that may be sent now (of waiting_),
    // or none; atStop: only one never tried, and none while its service is
    // in trouble. held: set when a report waits for its account.
    std::deque<Waiting>::iterator FirstDue(Clock::time_point now, bool atStop, bool& held);
    // One attempt; true when the report is done with (sent, refused or
    // given up), false when it is to be asked again.
    bool SendOnce(Waiting& waiting);
    // Under the lock: keeps the report behind the others, dropping the oldest beyond the bound.
    void Keep(Waiting waiting);

    const std::string name_ = "TrafficReporter";
    NamedLogging logging_{name_};
    const TrafficReportPacing pacing_;
    // The failed attempts in a row, of every sender.
    quenna::logging::FailureStreak failures_;
    std::atomic<bool> failureSaid_{false};  // the streak's failure was logged

    std::mutex mutex_;
    // Idle senders wait for a report that is due, or the stop.
    std::condition_variable reportWaiting_;
    std::deque<Waiting> waiting_;
    uint64_t sent_ = 0;  // reports taken in, which names each for the retry rule
    bool stopping_ = false;
    Clock::time_point stopDeadline_;
    int32_t cutShort_ = 0;  // reports whose retries Stop ended
    bool droppedForRoom_ = false;  // the bound dropped a report since the last one was sent

    std::vector<std::thread> senders_;
};

}  // namespace Corvane::Model::Service
