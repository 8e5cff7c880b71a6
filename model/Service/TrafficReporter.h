#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "model/Service/NamedLogging.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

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

    // Each report is tried this often, RetryDelay apart, unless the service
    // answers with a 403.
    static constexpr int32_t Attempts = 3;
    static constexpr std::chrono::milliseconds RetryDelay{500};

    // Starts `senders` threads (at least one), which log through logManager.
    TrafficReporter(quenna::logging::ILogManager* logManager, int32_t senders);
    ~TrafficReporter();
    TrafficReporter(const TrafficReporter&) = delete;
    TrafficReporter& operator=(const TrafficReporter&) = delete;

    // The report waits its turn; after Stop it is dropped.
    void Send(Report report);
    // Returns once every sender has ended: a report being sent gets no
    // further attempt, and those still waiting are given up.
    void Stop();

private:
    void SendWaitingReports();
    void SendWithRetries(const Report& report);
    // True when Stop was called meanwhile.
    bool SleepUnlessStopping(std::chrono::milliseconds duration);

    const std::string name_ = "TrafficReporter";
    NamedLogging logging_{name_};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Report> waiting_;
    bool stopping_ = false;

    std::vector<std::thread> senders_;
};

}  // namespace Corvane::Model::Service
