/*
 * Traffic reports queue up here and are sent by a pool of sender threads that share one deque, one
 * mutex and one condition variable. Send puts a report in. A sender takes the first one FirstDue
 * allows, moves it out of the deque and posts it in SendOnce with the lock released, then either
 * forgets it or hands it back to Keep with a later due time. Stop sets a flag and a deadline,
 * joins the senders and counts what is left over.
 */
#include "model/Service/TrafficReporter.h"

#include <algorithm>
#include <utility>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/object/ErrorInfoHelper.h"
#include "model/Service/SystemUtilities.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/ServiceRoutes.h"

namespace Corvane::Model::Service {

namespace {

// How often the senders look at the reports held while the account is refused.
constexpr std::chrono::seconds HeldLookInterval{1};

}  // namespace

TrafficReporter::TrafficReporter(quenna::logging::ILogManager* logManager, int32_t senders,
                                 TrafficReportPacing pacing)
    : pacing_(pacing) {
    // The log manager is set before the first thread starts, since senders log through it. A
    // sender count of 0 or less still gives one thread.
    logging_.SetManager(logManager);
    for (int32_t k = 0; k < std::max(senders, 1); ++k) senders_.emplace_back([this] { SendWaitingReports(); });
}

TrafficReporter::~TrafficReporter() { Stop(); }

void TrafficReporter::Send(Report report) {
    {
        // The stop flag and the queue share this lock, so no report can slip in once Stop has set
        // the flag.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        quenna::ComPtr<quenna::net::IRetryBook> book;
        quenna::QueryInterfaceAs(report.webService.Get(), book.Put());
        // Each report is a resource of its own: one the service keeps
        // failing while it takes others is given up, not the rest.
        auto retry = std::make_unique<quenna::net::ResourceRetry>(
            std::move(book), "traffic report " + std::to_string(++sent_), SDK::Route::TrafficReport,
            quenna::net::RetryPace{pacing_.retryDelay, pacing_.longestDelay});
        // The clock's epoch as due time lies in the past, so a new report may go out at once.
        Keep({std::move(report), std::move(retry), Clock::time_point{}});
    }
    reportWaiting_.notify_one();
}

void TrafficReporter::Stop() {
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second call, such as the destructor's after the owner's Stop, keeps the first
        // deadline, finds no thread left to join and logs nothing.
        if (!stopping_) {
            stopping_ = true;
            stopDeadline_ = Clock::now() + pacing_.stopBound;
            waiting = waiting_.size();
        }
    }
    reportWaiting_.notify_all();
    if (waiting > 0) {
        logging_.Logger()
            .At(__FILE__, __LINE__)
            .Info("Sending traffic reports before stop. : Count=%d, Within=%lld ms", static_cast<int>(waiting),
                  static_cast<long long>(pacing_.stopBound.count()));
    }
    // Joined without the lock, because a sender needs it to see the stop and leave.
    for (std::thread& sender : senders_) {
        if (sender.joinable()) sender.join();
    }
    std::deque<Waiting> givenUp;  // released outside the lock
    int32_t cutShort = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(givenUp, waiting_);
        std::swap(cutShort, cutShort_);
    }
    // Adds the reports still queued to those a sender held when their attempt failed during the
    // stop: 3 queued and 2 cut short are logged as 5.
    if (const int32_t unsent = static_cast<int32_t>(givenUp.size()) + cutShort; unsent > 0) {
        logging_.Logger()
            .At(__FILE__, __LINE__)
            .Warning("Traffic reports not sent at stop. : Count=%d", static_cast<int>(unsent));
    }
}

std::deque<TrafficReporter::Waiting>::iterator TrafficReporter::FirstDue(Clock::time_point now, bool atStop,
                                                                         bool& held) {
    // The search runs from the front, so a report in its pause or held is passed over and later
    // ones overtake it.
    return std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& waiting) {
        if (waiting.due > now || (atStop && waiting.tried)) return false;
        quenna::ComPtr<quenna::net::IHttpAnswerRecord> record;
        quenna::QueryInterfaceAs(waiting.report.webService.Get(), record.Put());
        const quenna::net::TroubleState troubles = quenna::net::ReadTroubles(record.Get());
        // A report waits while the account is refused: the login tells when it is let in.
        if (troubles.refusalGoesOn) {
            held = true;
            return false;
        }
        // What a stop sends goes out only to a service that answers.
        return !atStop ||
               quenna::net::ReadRouteAnswers(record.Get(), SDK::Route::TrafficReport).outageSince == 0;
    });
}

void TrafficReporter::Keep(Waiting waiting) {
    // Reports in a sender's hands do not count towards the bound. A bound of 0 is taken as 1, so
    // the deque is never empty when its front is dropped.
    if (waiting_.size() >= std::max<size_t>(pacing_.mostWaiting, 1)) {
        waiting_.pop_front();
        // Told once; the next report sent successfully clears the flag in SendOnce.
        if (!droppedForRoom_) {
            droppedForRoom_ = true;
            logging_.Logger()
                .At(__FILE__, __LINE__)
                .Warning("Too many traffic reports wait for the service: the oldest are dropped. : Kept=%d",
                         static_cast<int>(pacing_.mostWaiting));
        }
    }
    waiting_.push_back(std::move(waiting));
}

void TrafficReporter::SendWaitingReports() {
    for (;;) {
        std::optional<Waiting> taken;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                const Clock::time_point now = Clock::now();
                // What is left when the bound has passed, or waits, is given up by Stop.
                if (stopping_ && now >= stopDeadline_) return;
                bool held = false;
                if (const auto due = FirstDue(now, stopping_, held); due != waiting_.end()) {
                    // Moved out before the erase, so this sender alone owns the report while it is
                    // posted and no other can take it.
                    taken.emplace(std::move(*due));
                    waiting_.erase(due);
                    break;
                }
                if (stopping_) return;
                Clock::time_point until = Clock::time_point::max();
                for (const Waiting& waiting : waiting_) {
                    // A report already due but still here is one held for its account. Its past
                    // time is left out, as it would make the wait return at once, over and over.
                    // With reports due in 500 ms and 2 s, the wait is 500 ms.
                    if (waiting.due > now) until = std::min(until, waiting.due);
                }
                // A report held for its account is looked at again now and then.
                if (held) until = std::min(until, now + HeldLookInterval);
                if (until == Clock::time_point::max()) {
                    reportWaiting_.wait(lock);
                } else {
                    reportWaiting_.wait_until(lock, until);
                }
            }
        }
        // Called without the lock, so that Send and the other senders go on during the request.
        if (SendOnce(*taken)) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                ++cutShort_;
                continue;
            }
            Keep(std::move(*taken));
        }
        // An idle sender may be waiting without a time limit; waking it makes it work out its wait
        // again with this report's due time.
        reportWaiting_.notify_one();
    }
}

bool TrafficReporter::SendOnce(Waiting& waiting) {
    const Report& report = waiting.report;
    // Read anew at each attempt, so a file deleted during a retry pause ends its report.
    const int64_t size = LocalFileSize(report.localPath);
    // Nothing to report: the clip's file is gone.
    if (size < 1) return true;
    quenna::ComPtr<quenna::IErrorInfo> error;
    const HRESULT sent = report.webService->SendTrafficReport(size, "TYPE_API_PROXY_DOWNLOAD",
                                                             report.resourceName.c_str(), error.Put());
    if (sent == S_OK) {
        waiting.retry->Served();
        failureSaid_ = false;
        if (const int64_t failed = failures_.Succeed(); failed > 0) {
            logging_.Logger()
                .At(__FILE__, __LINE__)
                .Info("Traffic report sent after %lld failed attempts.", static_cast<long long>(failed));
        }
        // Taken only now because SendOnce runs unlocked; callers must not hold the mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        droppedForRoom_ = false;
        return true;
    }
    const quenna::net::RetryStep step = waiting.retry->Failed(SDK::RetryStatusOf(sent));
    failures_.Fail();
    // Once for a run of failures, at the first that is the reports' own: an
    // outage fails every attempt of every report, and is told once for all.
    if (step.tells && !failureSaid_.exchange(true)) {
        logging_.Logger().At(__FILE__, __LINE__).Warning("Filed to send traffic report.");
    }
    if (step.refused) {
        const std::string description = quenna::ErrorInfoHelper::GetDescriptionOrEmpty(error.Get()).substr(0, 1024);
        logging_.Logger().At(__FILE__, __LINE__).Warning("%s", description.c_str());
        return true;
    }
    if (step.next == quenna::net::RetryStep::Next::GiveUp) {
        logging_.Logger()
            .At(__FILE__, __LINE__)
            .Warning("A traffic report failed %d times while others were taken: it is dropped. : ResourceName=%s",
                     static_cast<int>(step.failures), report.resourceName.c_str());
        return true;
    }
    // The pause counts from the end of the failed attempt, and the tried mark keeps the report
    // from being sent during a stop.
    waiting.due = Clock::now() + step.delay;
    waiting.tried = true;
    return false;
}

}  // namespace Corvane::Model::Service
