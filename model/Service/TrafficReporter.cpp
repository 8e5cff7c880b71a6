#include "model/Service/TrafficReporter.h"

#include <algorithm>
#include <utility>

#include "framework/object/ErrorInfoHelper.h"
#include "model/Service/SystemUtilities.h"

namespace Corvane::Model::Service {

TrafficReporter::TrafficReporter(quenna::logging::ILogManager* logManager, int32_t senders,
                                 TrafficReportPacing pacing)
    : pacing_(pacing) {
    logging_.SetManager(logManager);
    for (int32_t k = 0; k < std::max(senders, 1); ++k) senders_.emplace_back([this] { SendWaitingReports(); });
}

TrafficReporter::~TrafficReporter() { Stop(); }

void TrafficReporter::Send(Report report) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        waiting_.push_back(std::move(report));
    }
    reportWaiting_.notify_one();
}

void TrafficReporter::Stop() {
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            stopDeadline_ = Clock::now() + pacing_.stopBound;
            waiting = waiting_.size();
        }
    }
    reportWaiting_.notify_all();
    stopRequested_.notify_all();
    if (waiting > 0) {
        logging_.Logger()
            .At(__FILE__, __LINE__)
            .Info("Sending traffic reports before stop. : Count=%d, Within=%lld ms", static_cast<int>(waiting),
                  static_cast<long long>(pacing_.stopBound.count()));
    }
    for (std::thread& sender : senders_) {
        if (sender.joinable()) sender.join();
    }
    std::deque<Report> givenUp;  // released outside the lock
    int32_t cutShort = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(givenUp, waiting_);
        std::swap(cutShort, cutShort_);
    }
    if (const int32_t unsent = static_cast<int32_t>(givenUp.size()) + cutShort; unsent > 0) {
        logging_.Logger()
            .At(__FILE__, __LINE__)
            .Warning("Traffic reports not sent at stop. : Count=%d", static_cast<int>(unsent));
    }
}

void TrafficReporter::SendWaitingReports() {
    for (;;) {
        Report report;
        int32_t attempts = Attempts;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            reportWaiting_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) {
                // What is left when the bound has passed is given up by Stop.
                if (waiting_.empty() || Clock::now() >= stopDeadline_) return;
                attempts = 1;
            }
            report = std::move(waiting_.front());
            waiting_.pop_front();
        }
        if (!SendWithRetries(report, attempts)) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++cutShort_;
        }
    }
}

bool TrafficReporter::SendWithRetries(const Report& report, int32_t attempts) {
    for (int32_t left = attempts; left > 0; --left) {
        const int64_t size = LocalFileSize(report.localPath);
        if (size < 1) continue;
        quenna::ComPtr<quenna::IErrorInfo> error;
        if (report.webService->SendTrafficReport(size, "TYPE_API_PROXY_DOWNLOAD", report.resourceName.c_str(),
                                                 error.Put()) == S_OK) {
            if (const int64_t failed = failures_.Succeed(); failed > 0) {
                logging_.Logger()
                    .At(__FILE__, __LINE__)
                    .Info("Traffic report sent after %lld failed attempts.", static_cast<long long>(failed));
            }
            return true;
        }
        // Once for a run of failures: an outage fails every attempt of every report.
        if (failures_.Fail()) logging_.Logger().At(__FILE__, __LINE__).Warning("Filed to send traffic report.");
        const std::string description = quenna::ErrorInfoHelper::GetDescriptionOrEmpty(error.Get()).substr(0, 1024);
        if (description.find("403") != std::string::npos) {
            logging_.Logger().At(__FILE__, __LINE__).Warning("%s", description.c_str());
            return true;
        }
        if (left > 1 && PauseUnlessStopping()) return false;
    }
    return true;
}

bool TrafficReporter::PauseUnlessStopping() {
    std::unique_lock<std::mutex> lock(mutex_);
    return stopRequested_.wait_for(lock, pacing_.retryDelay, [this] { return stopping_; });
}

}  // namespace Corvane::Model::Service
