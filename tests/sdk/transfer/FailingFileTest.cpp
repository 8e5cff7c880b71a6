// A file that keeps failing, by the retry rule of the web service: given up
// after the rule's bound while other files come, so that it holds no
// download slot for ever; waited for without limit while no file comes at
// all (the file store is down); and, for a caller that asked for it, ended
// as deferred rather than waited for, with the time it is due again.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/logging/LogManager.h"
#include "framework/net/RetryBook.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/sdk/transfer/FileDownloadTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;
using quenna::net::RetryBook;

constexpr uint64_t Size = 64 * 1024;
constexpr uint64_t Piece = 16 * 1024;

// The attempts at a file that fails from its first answer on: the first of
// its streak, then those that count.
constexpr size_t Bound = static_cast<size_t>(RetryBook::GiveUpAfter) + 1;

// Other files of the same web service, as other clips are: one downloaded
// whole after the other while it lives.
class OtherFiles {
public:
    OtherFiles(ComPtr<FileDownloader> downloader, std::string url, std::string target)
        : downloader_(std::move(downloader)), url_(std::move(url)), target_(std::move(target)),
          thread_([this] { Run(); }) {}
    ~OtherFiles() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        downloader_->Stop();
        thread_.join();
    }

    size_t Served() const { return served_.load(); }

private:
    void Run() {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_) return;
                if (downloader_->StartDownload(url_.c_str(), false, target_.c_str(), true, 0, 10000) != S_OK) return;
            }
            served_ += WaitForEnd(downloader_.Get()) == FileDownloadCompleted ? 1 : 0;
            downloader_->Stop();
        }
    }

    ComPtr<FileDownloader> downloader_;
    const std::string url_;
    const std::string target_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::atomic<size_t> served_{0};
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

class FailingFileTest : public FileDownloadTest {
protected:
    // Other files come from now on, until the test ends.
    void LetOtherFilesCome() {
        const std::string url = AddFile("other.bin", 4096);
        others_ = std::make_unique<OtherFiles>(NewDownloader(), url, folder_.File("other.bin"));
        ASSERT_TRUE(WaitUntil([&] { return others_->Served() > 0; }));
    }

    void TearDown() override { others_.reset(); }

    std::unique_ptr<OtherFiles> others_;
};

TEST_F(FailingFileTest, AFileThatKeepsFailingWhileOtherFilesComeEndsAfterTheBoundOfAttempts) {
    struct FailingCase {
        const char* name;
        FakeFault fault;    // of every answer to the file
        uint64_t onDisk;    // bytes of the file from an earlier download, resumed from
        bool deferrable;    // the caller asked for deferral: other files come, so it is not deferred
        const char* said;   // in the error's description
        size_t most;        // attempts on the wire at most
    };
    const FailingCase cases[] = {
        {"503", StatusFault(503), 0, false, "answered 503", Bound + 2},
        {"504", StatusFault(504), 0, false, "answered 504", Bound + 2},
        {"500", StatusFault(500), 0, true, "answered 500", Bound + 2},
        {"503 to a resumed file", StatusFault(503), Piece, true, "answered 503", Bound + 2},
        // Each answer breaks off at the byte it resumes from: no new byte. The
        // HTTP client may send an attempt again whose connection closed before
        // its body, so each may be on the wire twice.
        {"a resumed file that breaks off where it resumes", TransferFault(HttpFault::BreakAtByte, Piece, 0), Piece,
         false, "broke off", 2 * Bound},
    };
    LetOtherFilesCome();
    // The cases side by side: each is the others' neighbour.
    std::vector<std::unique_ptr<LoggedDownloader>> downloads;
    std::vector<std::string> urls;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FailingCase& c = cases[i];
        const std::string name = "failing" + std::to_string(i) + ".bin";
        urls.push_back(AddFile(name, Size));
        fake_.SetFault({FakeRoute::FtpFile, 0, name}, c.fault);
        if (c.onDisk > 0) WriteWholeFile(folder_.File(name), Served(c.onDisk));
        downloads.push_back(std::make_unique<LoggedDownloader>(NewDownloader()));
        downloads.back()->downloader->SetRetryRule(QuickRule(c.deferrable));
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
        EXPECT_NE(std::string::npos, ErrorDescription(&downloader).find(c.said)) << ErrorDescription(&downloader);
        // The first failure, then those that count; one that found no other
        // file served since the last (a slow machine) does not count.
        const std::vector<std::string> ranges = RangesAsked(urls[i]);
        EXPECT_GE(ranges.size(), Bound);
        EXPECT_LE(ranges.size(), c.most);
        const std::string range = c.onDisk > 0 ? "bytes=" + std::to_string(Piece) + "-" : "";
        EXPECT_EQ(ranges.size(), static_cast<size_t>(std::count(ranges.begin(), ranges.end(), range)));
        // What did arrive stays, for a resume.
        const std::string written = ReadWholeFile(folder_.File("failing" + std::to_string(i) + ".bin"));
        EXPECT_TRUE(written == Served(c.onDisk)) << written.size();
        // The first failure and the end: a few lines, not a line per attempt.
        EXPECT_EQ(1u, downloads[i]->Lines(quenna::logging::LogLevelWarn));
        EXPECT_EQ(1u, downloads[i]->Lines(quenna::logging::LogLevelError));
        EXPECT_LT(downloads[i]->records.Count(), Bound) << "fewer than the attempts";
    }
}

TEST_F(FailingFileTest, AFileStoreThatAnswers503ToEveryFileIsWaitedForAndTheFileComesWhenItServesAgain) {
    const std::string url = AddFile("maintenance.bin", Size);
    fake_.SetFault({FakeRoute::FtpFile}, StatusFault(503));
    LoggedDownloader download(NewDownloader());
    download.downloader->SetRetryRule(QuickRule());
    const std::string target = folder_.File("maintenance.bin");
    ASSERT_EQ(S_OK, download.downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    // More attempts than a file that fails while others come gets.
    ASSERT_TRUE(WaitUntil([&] {
        return RequestsFor(url).size() > Bound + 1 || !IsUnderWay(download.downloader->GetState());
    }));
    ASSERT_EQ(FileDownloadRunning, download.downloader->GetState()) << ErrorDescription(download.downloader.Get());

    fake_.ClearFaults();
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(download.downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(Size));
    EXPECT_EQ(0, download.downloader->GetDueInMs());
    EXPECT_EQ(1u, download.Lines(quenna::logging::LogLevelWarn)) << "the first 503";
    EXPECT_EQ(0u, download.Lines(quenna::logging::LogLevelError));
    EXPECT_LT(download.records.Count(), Bound);
}

// A caller that asked for it (the clip downloader, which has other clips
// to go on with) gets the file back, not given up, when it fails again while
// no other file comes, or when the file server refuses the account; a
// refusal of the file itself still ends it at once.
TEST_F(FailingFileTest, ADeferrableFileEndsDeferredWhileNoOtherFileComes) {
    struct DeferCase {
        const char* name;
        int status;
        size_t attempts;
        HRESULT code;
    };
    const DeferCase cases[] = {
        {"503", 503, 2, CORVANE_E_DOWNLOAD_DEFERRED},
        {"500", 500, 2, CORVANE_E_DOWNLOAD_DEFERRED},
        {"the account refused", 401, 1, CORVANE_E_DOWNLOAD_DEFERRED},
        {"gone", 404, 1, CORVANE_E_DOWNLOAD_REFUSED},
    };
    for (const DeferCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "deferred" + std::to_string(c.status) + ".bin";
        const std::string url = AddFile(name, Size);
        const std::string target = folder_.File(name);
        WriteWholeFile(target, Served(Piece));
        fake_.SetFault({FakeRoute::FtpFile, 0, name}, StatusFault(c.status));
        LoggedDownloader download(NewDownloader());
        download.downloader->SetRetryRule(QuickRule(true));
        ASSERT_EQ(S_OK, download.downloader->StartDownload(url.c_str(), false, target.c_str(), true,
                                                           static_cast<int64_t>(Piece), 10000));
        EXPECT_EQ(FileDownloadFailed, WaitForEnd(download.downloader.Get()));
        EXPECT_EQ(c.code, download.downloader->GetFailureCode()) << ErrorDescription(download.downloader.Get());
        EXPECT_EQ(c.attempts, RequestsFor(url).size());
        EXPECT_TRUE(ReadWholeFile(target) == Served(Piece)) << "kept for the resume";
        if (c.code == CORVANE_E_DOWNLOAD_DEFERRED) {
            // Due within the rule's longest delay, and said without a failure's line.
            const int64_t due = download.downloader->GetDueInMs();
            EXPECT_GT(due, 0);
            EXPECT_LE(due, QuickRule().longestDelayMs);
            EXPECT_EQ(0u, download.Lines(quenna::logging::LogLevelError));
        }

        // The streak goes on with whoever asks next: a file that answers
        // again ends it with one line, and no new warning.
        fake_.ClearFaults();
        const size_t warnings = download.Lines(quenna::logging::LogLevelWarn);
        download.downloader->Stop();
        ASSERT_EQ(S_OK, download.downloader->StartDownload(url.c_str(), false, target.c_str(), true,
                                                           static_cast<int64_t>(Piece), 10000));
        EXPECT_EQ(FileDownloadCompleted, WaitForEnd(download.downloader.Get()));
        EXPECT_TRUE(ReadWholeFile(target) == Served(Size));
        EXPECT_EQ(warnings, download.Lines(quenna::logging::LogLevelWarn));
        download.downloader->Stop();
    }
}

}  // namespace
}  // namespace corvane::test
