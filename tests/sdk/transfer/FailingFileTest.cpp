// One file that keeps failing while the service answers the rest ends after
// a few attempts, so that it holds no download slot for ever; a service that
// answers nothing usable (503 everywhere) is waited for without limit.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/logging/LogManager.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/sdk/transfer/FileDownloadTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

constexpr uint64_t Size = 64 * 1024;
constexpr uint64_t Piece = 16 * 1024;
constexpr size_t Bound = static_cast<size_t>(DownloadAttemptsWithoutProgress);

// Another caller of the same web service, as the download manager's feed
// reads are: asks for the shot count every few milliseconds while it lives.
class OtherRequests {
public:
    explicit OtherRequests(WebService& service) : thread_([this, &service] { Run(service); }) {}
    ~OtherRequests() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // The requests that were asked and those that were answered well.
    size_t Asked() const { return asked_.load(); }
    size_t Answered() const { return answered_.load(); }

private:
    void Run(WebService& service) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            ComPtr<IShotNumberElement> counters;
            answered_ += service.GetShotNumber(nullptr, counters.Put(), nullptr) == S_OK ? 1 : 0;
            ++asked_;
            lock.lock();
            wake_.wait_for(lock, 20ms, [this] { return stopping_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<size_t> asked_{0};
    std::atomic<size_t> answered_{0};
    std::thread thread_;  // last: starts once the rest is there
};

// A downloader with a log of its own.
struct LoggedDownloader {
    explicit LoggedDownloader(ComPtr<FileDownloader> made) : downloader(std::move(made)) {
        EXPECT_EQ(S_OK, manager->AddSink(records.NewSink().Get(), 0));
        downloader->SetLogManager(manager.Get());
    }

    size_t Lines(uint32_t level) const {
        size_t count = 0;
        for (const RecordCollector::Record& record : records.Records()) count += record.level == level ? 1 : 0;
        return count;
    }

    RecordCollector records;
    ComPtr<quenna::logging::LogManager> manager = quenna::MakeObject<quenna::logging::LogManager>();
    // Last: stopped before the log it writes to goes.
    ComPtr<FileDownloader> downloader;
};

TEST_F(FileDownloadTest, AFileThatKeepsFailingWhileTheServiceAnswersTheRestEndsAfterTheBoundOfAttempts) {
    struct FailingCase {
        const char* name;
        int status;          // of every answer to the file (after the first, with pieceFirst)
        uint64_t onDisk;     // bytes of the file from an earlier download, resumed from
        bool pieceFirst;     // the first answer brings a piece, then breaks off
        size_t warnings;     // the downloader's WARN lines
    };
    const FailingCase cases[] = {
        {"503", 503, 0, false, 1},
        {"504", 504, 0, false, 1},
        {"500", 500, 0, false, 1},
        {"503 to a resumed file", 503, Piece, false, 1},
        // One line for the piece that broke off, one as the 503 answers begin.
        {"503 after a piece", 503, 0, true, 2},
    };
    // The cases side by side: each is the others' neighbour, and the shot
    // count is asked for throughout.
    OtherRequests others(*service_);
    std::vector<std::unique_ptr<LoggedDownloader>> downloads;
    std::vector<std::string> urls;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FailingCase& c = cases[i];
        const std::string name = "failing" + std::to_string(i) + ".bin";
        urls.push_back(AddFile(name, Size));
        if (c.pieceFirst) {
            fake_.SetFault({FakeRoute::FtpFile, 0, name}, TransferFault(HttpFault::DropConnection, Piece, 1));
            // After the place's own fault is spent.
            fake_.SetFault({FakeRoute::FtpFile}, StatusFault(c.status));
        } else {
            fake_.SetFault({FakeRoute::FtpFile, 0, name}, StatusFault(c.status));
        }
        if (c.onDisk > 0) WriteWholeFile(folder_.File(name), Served(c.onDisk));
        downloads.push_back(std::make_unique<LoggedDownloader>(NewDownloader()));
        ASSERT_EQ(S_OK, downloads.back()->downloader->StartDownload(urls.back().c_str(), false,
                                                                    folder_.File(name).c_str(), true,
                                                                    static_cast<int64_t>(c.onDisk), 10000));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FailingCase& c = cases[i];
        SCOPED_TRACE(c.name);
        FileDownloader& downloader = *downloads[i]->downloader;
        EXPECT_EQ(FileDownloadFailed, WaitForEnd(&downloader));
        EXPECT_EQ(CORVANE_E_DOWNLOAD_NO_PROGRESS, downloader.GetFailureCode());
        EXPECT_NE(std::string::npos, ErrorDescription(&downloader).find("answered " + std::to_string(c.status)))
            << ErrorDescription(&downloader);
        // The attempts that met the status; a connection that broke may have
        // been asked once more by the HTTP client itself, without a Range.
        const std::string range = c.onDisk > 0 || c.pieceFirst ? "bytes=" + std::to_string(Piece) + "-" : "";
        const std::vector<std::string> ranges = RangesAsked(urls[i]);
        EXPECT_EQ(Bound, static_cast<size_t>(std::count(ranges.begin(), ranges.end(), range)));
        // What did arrive stays, for a resume.
        const std::string written = ReadWholeFile(folder_.File("failing" + std::to_string(i) + ".bin"));
        EXPECT_TRUE(written == Served(c.onDisk > 0 || c.pieceFirst ? Piece : 0)) << written.size();
        // The first failure and the end: a few lines, not a line per attempt.
        EXPECT_EQ(c.warnings, downloads[i]->Lines(quenna::logging::LogLevelWarn));
        EXPECT_EQ(1u, downloads[i]->Lines(quenna::logging::LogLevelError));
        EXPECT_LT(downloads[i]->records.Count(), Bound) << "fewer than the attempts";
    }
    EXPECT_GT(others.Answered(), 0u);
}

TEST_F(FileDownloadTest, AServiceThatAnswers503ToEverythingIsWaitedForAndTheFileComesWhenItServesAgain) {
    const std::string url = AddFile("maintenance.bin", Size);
    fake_.SetFaultOnEveryRoute(StatusFault(503));
    OtherRequests others(*service_);
    LoggedDownloader download(NewDownloader());
    // An attempt about once a second rather than once every half minute:
    // more of them than the bound within seconds.
    download.downloader->SetOutagePauseLimit(1ms);
    const std::string target = folder_.File("maintenance.bin");
    ASSERT_EQ(S_OK, download.downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    ASSERT_TRUE(WaitUntil([&] {
        return RequestsFor(url).size() > Bound + 1 || !IsUnderWay(download.downloader->GetState());
    }));
    ASSERT_EQ(FileDownloadRunning, download.downloader->GetState()) << ErrorDescription(download.downloader.Get());
    EXPECT_GT(others.Asked(), 0u);
    EXPECT_EQ(0u, others.Answered()) << "nothing was answered well";

    fake_.ClearFaults();
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(download.downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(Size));
    EXPECT_EQ(1u, download.Lines(quenna::logging::LogLevelWarn)) << "the first 503";
    EXPECT_EQ(0u, download.Lines(quenna::logging::LogLevelError));
    EXPECT_LT(download.records.Count(), Bound);
}

}  // namespace
}  // namespace corvane::test
