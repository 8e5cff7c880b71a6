#include "model/Service/TrafficReporter.h"

#include <algorithm>
#include <utility>

#include "framework/object/ErrorInfoHelper.h"
#include "model/Service/SystemUtilities.h"

namespace Corvane::Model::Service {

TrafficReporter::TrafficReporter(quenna::logging::ILogManager* logManager, int32_t senders) {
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
    changed_.notify_one();
}

void TrafficReporter::Stop() {
    std::deque<Report> givenUp;  // released outside the lock
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        std::swap(givenUp, waiting_);
    }
    changed_.notify_all();
    for (std::thread& sender : senders_) {
        if (sender.joinable()) sender.join();
    }
    if (!givenUp.empty()) {
        logging_.Logger()
            .At(__FILE__, __LINE__)
            .Warning("Traffic reports not sent at stop. : Count=%d", static_cast<int>(givenUp.size()));
    }
}

void TrafficReporter::SendWaitingReports() {
    for (;;) {
        Report report;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            report = std::move(waiting_.front());
            waiting_.pop_front();
        }
        SendWithRetries(report);
    }
}

void TrafficReporter::SendWithRetries(const Report& report) {
    for (int32_t attempts = Attempts; attempts > 0; --attempts) {
        const int64_t size = LocalFileSize(report.localPath);
        if (size < 1) continue;
        quenna::ComPtr<quenna::IErrorInfo> error;
        if (report.webService->SendTrafficReport(size, "TYPE_API_PROXY_DOWNLOAD", report.resourceName.c_str(),
                                                 error.Put()) == S_OK) {
            return;
        }
        logging_.Logger().At(__FILE__, __LINE__).Warning("Filed to send traffic report.");
        const std::string description = quenna::ErrorInfoHelper::GetDescriptionOrEmpty(error.Get()).substr(0, 1024);
        if (description.find("403") != std::string::npos) {
            logging_.Logger().At(__FILE__, __LINE__).Warning("%s", description.c_str());
            return;
        }
        if (attempts > 1 && SleepUnlessStopping(RetryDelay)) return;
    }
}

bool TrafficReporter::SleepUnlessStopping(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return stopping_; });
}

}  // namespace Corvane::Model::Service
