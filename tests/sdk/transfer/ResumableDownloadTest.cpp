// The resumable download against the fake cloud service: every case is
// judged by the file it leaves, byte for byte against what the fake serves.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"
#include "framework/net/RetryBook.h"
#include "tests/sdk/transfer/FileDownloadTestSupport.h"
#include "tests/sdk/webservice/RefusalStatuses.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// Runs a downloader against a fake HTTP service and checks the file left on disk, the Range
// headers the fake received, the progress counts and the failure code. The usual path is to
// register a file and perhaps a fault for it, create the downloader, start it, wait for an end
// state and compare. Transfers and writes go on behind the test's back, so hooks, faults and
// replacement clients are put in place before the start they are meant for. Where a test has to
// look at a download midway, a write gate, a throttled answer or a lasting fault keeps it from
// ending first.
constexpr uint64_t MiB = 1024 * 1024;

// The extra 17 bytes make the size 3145745, which is no multiple of a power-of-two block, so a
// last block that is lost or padded out shows in the comparison.
TEST_F(FileDownloadTest, DownloadsAWholeFile) {
    const std::string url = AddFile("whole.bin", 3 * MiB + 17);
    const std::string target = folder_.File("whole.bin");
    auto downloader = NewDownloader();
    // The fourth argument decides the ignoreTraffic header, the fifth is the offset to go on from,
    // and the last is the time out in milliseconds that reaches the HTTP client.
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(3 * MiB + 17));

    const FileDownloadProgress progress = downloader->GetProgress();
    EXPECT_EQ(int64_t(3 * MiB + 17), progress.totalBytes);
    EXPECT_EQ(int64_t(3 * MiB + 17), progress.receivedBytes);
    EXPECT_EQ(int64_t(3 * MiB + 17), progress.writtenBytes);
    EXPECT_EQ(100.0f, progress.percent);
    const auto requests = RequestsFor(url);
    ASSERT_EQ(1u, requests.size());
    // A start at offset 0 asks without a Range header; a range of "bytes=0-" would fail here.
    EXPECT_EQ("", requests[0].Header("Range"));
    EXPECT_EQ("true", requests[0].Header("ignoreTraffic"));
    EXPECT_EQ(S_OK, downloader->Stop());
    // The first Stop succeeds even though the download has already completed; the second finds
    // nothing left to stop and says so with S_FALSE.
    EXPECT_EQ(S_FALSE, downloader->Stop());
}

// The values with each run of equal neighbours kept once.
template <class T>
std::vector<T> WithoutRepeats(std::vector<T> values) {
    // Only neighbours are merged, so the order of changes survives: 3000, 1000, 1000, 3000 becomes
    // 3000, 1000, 3000, and the second 3000 stays because it does not stand next to the first.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The connection drops after 1 MiB, so bytes 0 to 1048575 are on disk and the second request has
// to begin at 1048576. One byte less would repeat data, one more would leave a hole; either would
// also break the byte comparison.
TEST_F(FileDownloadTest, ABrokenTransferResumesFromTheFirstMissingByte) {
    const uint64_t size = 3 * MiB;
    const std::string url = AddFile("dropped.bin", size);
    fake_.SetFault({FakeRoute::FtpFile, 0, "dropped.bin"}, TransferFault(HttpFault::DropConnection, MiB));
    // Held by reference, because the counter goes on rising while the download runs and is read
    // only after the end.
    const std::atomic<int>& attempts = CountAttempts();
    const std::string target = folder_.File("dropped.bin");
    auto downloader = NewDownloader();
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), false, 0, 10000));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(size));
    // The downloader asks twice: the whole file, then from the first missing
    // byte. When a connection breaks, Qt's own HTTP channel may send the
    // broken request once more before it reports the failure; that copy's
    // answer never reaches the file, so on the wire repeats in a row count once.
    EXPECT_EQ(2, attempts);
    EXPECT_EQ((std::vector<std::string>{"", "bytes=1048576-"}), WithoutRepeats(RangesAsked(url)));
    // The counterpart of the whole-file test: with the fourth argument false the header is not
    // sent.
    EXPECT_EQ("", RequestsFor(url)[0].Header("ignoreTraffic"));
}

// Three attempts are expected. The first runs with the caller's 3000 ms and stalls at 262144
// bytes, the second asks for the rest with 1000 ms and breaks off at 524288, and the third goes
// back to 3000 ms and brings the remaining half. The short time out therefore belongs to the retry
// after a stall, not to retries in general.
TEST_F(FileDownloadTest, AStallIsRetriedAtOnceWithTheShortTimeOutAndAnotherFailureRestoresTheCallers) {
    const uint64_t size = MiB;
    const std::string url = AddFile("stalled.bin", size);
    // The first answer stalls after 256 KiB; the next one breaks off after 256 KiB more.
    fake_.SetFault({FakeRoute::FtpFile, 0, "stalled.bin"}, TransferFault(HttpFault::Stall, 256 * 1024));
    // Keyed by the route alone, so it stands beside the fault keyed by the file name. The expected
    // ranges and time outs hold only if the named fault is used up first.
    fake_.SetFault({FakeRoute::FtpFile}, TransferFault(HttpFault::DropConnection, 256 * 1024));
    std::mutex mutex;
    std::vector<int32_t> timeouts;
    // Wraps the fixture's client to see the time out of each attempt, which is an argument of the
    // call and cannot be read from the requests the fake records.
    auto recording = quenna::MakeObject<ForwardingHttpClient>(client_.Get());
    recording->OnDownload([&](quenna::net::IHttpRequest* request, quenna::net::IHttpDownloadEventListener* listener,
                              quenna::net::IHttpResponse** response, int32_t timeoutMs) {
        {
            // The callback runs outside the test's own flow of control. The lock covers just the
            // append and is released before Download, which does not return until the transfer is
            // over.
            std::lock_guard<std::mutex> lock(mutex);
            timeouts.push_back(timeoutMs);
        }
        return client_->Download(request, listener, response, timeoutMs);
    });
    ASSERT_EQ(S_OK, service_->SetHttpClient(recording.Get()));
    const std::string target = folder_.File("stalled.bin");
    auto downloader = NewDownloader();
    // 3000 ms differs from the short retry's 1000, so the two can be told apart in the record, and
    // it keeps the wait for the stall brief.
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 3000));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(size));
    // A busy machine can let the short retry itself run out before its first
    // byte: that is one more stall, asked again the same way, so repeats in a row count once.
    EXPECT_EQ((std::vector<int32_t>{3000, 1000, 3000}), WithoutRepeats(timeouts));
    EXPECT_EQ((std::vector<std::string>{"", "bytes=262144-", "bytes=524288-"}), WithoutRepeats(RangesAsked(url)));
}

// One start of a download over a given state of the target file. The download may go on from
// startOffset only if the file holds at least that many bytes; otherwise it starts from the
// beginning.
struct OffsetCase {
    const char* name;
    // A value below 0 counts as 0.
    int64_t startOffset;
    int64_t bytesOnDisk;  // of the served file's start; -1: no file
    bool garbageAfter;    // 500 bytes that are not the file's after them
    // Empty when the file is asked for from its beginning. It is compared with the whole list of
    // ranges, so it also states that exactly one request is made.
    const char* firstRange;
};

// GoogleTest picks this overload up for parameters in its messages; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const OffsetCase& c, std::ostream* out) { *out << c.name; }

class StartOffsetTest : public FileDownloadTest, public ::testing::WithParamInterface<OffsetCase> {};

// What lies beyond the offset must go before new bytes are added. With 1000 served bytes and 500
// of garbage on disk, the file is cut from 1500 to 1000 bytes and then filled from "bytes=1000-";
// plain appending would leave the garbage in the middle.
TEST_P(StartOffsetTest, TheFileGoesOnFromWhatItHolds) {
    const OffsetCase& c = GetParam();
    const uint64_t size = 256 * 1024;
    const std::string url = AddFile("offset.bin", size);
    const std::string target = folder_.File("offset.bin");
    if (c.bytesOnDisk >= 0) {
        // With -1 this is skipped and the target does not exist at all, which is a different case
        // from an empty file.
        WriteWholeFile(target, Served(c.bytesOnDisk) + (c.garbageAfter ? std::string(500, 'x') : ""));
    }
    auto downloader = NewDownloader();
    // After the downloader: opens before the downloader's destructor waits for the write-file thread.
    WriteGate gate;
    // Holds back the first write, so the progress read below shows the starting value. Without the
    // gate new bytes could already be counted in it.
    downloader->SetBeforeWrite(gate.Hook());
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, c.startOffset, 10000));
    // Checked only where the file can be continued. Offset -5 without a file passes the test, as
    // -1 >= -5, and expects 0; offset 1000 with 1000 bytes expects 1000; offset 1000 with 400
    // bytes or no file is left out, because the download starts again there.
    if (c.bytesOnDisk >= c.startOffset) {
        EXPECT_EQ(std::max<int64_t>(0, c.startOffset), downloader->GetProgress().writtenBytes);
    }
    gate.Open();
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(size));
    EXPECT_EQ(std::vector<std::string>{c.firstRange}, RangesAsked(url));
}

// The lambda makes the case name part of the test name, so the names have to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Offsets, StartOffsetTest,
                         ::testing::Values(OffsetCase{"Negative", -5, -1, false, ""},
                                           OffsetCase{"Zero", 0, 100, true, ""},
                                           OffsetCase{"Appends", 1000, 1000, false, "bytes=1000-"},
                                           OffsetCase{"CutsWhatFollowsTheOffset", 1000, 1000, true, "bytes=1000-"},
                                           // Appending would leave a gap: the file starts again.
                                           OffsetCase{"FileShorterThanTheOffset", 1000, 400, false, ""},
                                           OffsetCase{"NoFileAtAll", 1000, -1, false, ""}),
                         [](const ::testing::TestParamInfo<OffsetCase>& info) { return info.param.name; });

// One HTTP status answered to the first requests for a file, and how the download must end after
// it.
struct StatusCase {
    const char* name;
    int status;
    // How many requests get the status before the file is served; 0 puts no limit on it. The
    // permanent statuses use 0, so a downloader that wrongly asked again would be refused again
    // and show up in the request count.
    int times;
    int32_t endState;
    // For a status that passes this is times + 1: two answers of 503 and then the file make 3
    // requests. For a permanent status it is 1.
    size_t requests;
    HRESULT code;  // the failure's, as GetFailureCode gives it
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusAnswerTest : public FileDownloadTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusAnswerTest, PermanentStatusesFailPassingOnesAreAskedAgain) {
    const StatusCase& c = GetParam();
    const std::string url = AddFile("status.bin", 64 * 1024);
    FakeFault fault = StatusFault(c.status);
    fault.times = c.times;
    fake_.SetFault({FakeRoute::FtpFile, 0, "status.bin"}, fault);
    const std::string target = folder_.File("status.bin");
    auto downloader = NewDownloader();
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    EXPECT_EQ(c.endState, WaitForEnd(downloader.Get()));
    EXPECT_EQ(c.requests, RequestsFor(url).size());
    if (c.endState == FileDownloadCompleted) {
        EXPECT_TRUE(ReadWholeFile(target) == Served(64 * 1024));
        // The temporary pointer lives until the end of the whole statement, so the out argument
        // stays valid during the call. S_FALSE means that no error is kept, even though earlier
        // attempts were refused.
        EXPECT_EQ(S_FALSE, downloader->GetErrorInfo(ComPtr<quenna::IErrorInfo>().Put()));
    } else {
        // The error page never reaches the file.
        EXPECT_EQ("", ReadWholeFile(target));
        // The reason phrase the fake sends with the status. The last branch stands for 410, so
        // another permanent status in the table needs its own branch here.
        const std::string reason = c.status == 404   ? "Not Found"
                                   : c.status == 403 ? "Forbidden"
                                   : c.status == 401 ? "Unauthorized"
                                                     : "Gone";
        // The cast is there because HRESULT is signed while the format prints eight unsigned
        // hexadecimal digits. The blank after the status number belongs to the format, and the
        // reason follows it directly.
        EXPECT_EQ(quenna::FormatText("[0x%08X] HTTP Response : %d ", static_cast<uint32_t>(c.code), c.status) + reason,
                  ErrorDescription(downloader.Get()));
    }
    // The caller tells a refusal of the file from a network failure by this code, never by the text.
    EXPECT_EQ(c.code, downloader->GetFailureCode());
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusAnswerTest,
                         ::testing::Values(
                             StatusCase{"NotFound", 404, 0, FileDownloadFailed, 1, CORVANE_E_DOWNLOAD_REFUSED},
                             StatusCase{"Forbidden", 403, 0, FileDownloadFailed, 1, CORVANE_E_DOWNLOAD_REFUSED},
                             StatusCase{"Gone", 410, 0, FileDownloadFailed, 1, CORVANE_E_DOWNLOAD_REFUSED},
                             // A refused account is the settings' matter: asked again, never given up for.
                             StatusCase{"Unauthorized", 401, 2, FileDownloadCompleted, 3, S_OK},
                             StatusCase{"RequestTimeout", 408, 1, FileDownloadCompleted, 2, S_OK},
                             StatusCase{"TooManyRequests", 429, 1, FileDownloadCompleted, 2, S_OK},
                             StatusCase{"Unavailable", 503, 2, FileDownloadCompleted, 3, S_OK}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// The clip downloader ends a shot in error by this code, and by the same
// rule as for a clip's file list.
TEST_F(FileDownloadTest, AFileIsRefusedByTheStatusesThatRefuseAFileListAndNoOthers) {
    for (const RefusalStatus& c : RefusalStatuses) {
        // A file name of its own for each status keeps the fault and the request count of one
        // round apart from those of the others.
        const std::string name = "refusal" + std::to_string(c.status) + ".bin";
        const std::string url = AddFile(name, 4096);
        FakeFault fault = StatusFault(c.status);
        // Once is enough: a status that refuses must end the download at that first answer, and
        // after any other the next request is served, so the wait below can end.
        fault.times = 1;
        fake_.SetFault({FakeRoute::FtpFile, 0, name}, fault);
        const std::string target = folder_.File(name);
        auto downloader = NewDownloader();
        ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
        const int32_t state = WaitForEnd(downloader.Get());
        // Compares two truth values, so the check works in both directions: a refusing status must
        // give this code, and any other status must not.
        EXPECT_EQ(c.refuses, downloader->GetFailureCode() == CORVANE_E_DOWNLOAD_REFUSED) << c.status;
        if (c.refuses) {
            EXPECT_EQ(FileDownloadFailed, state) << c.status;
            EXPECT_EQ(1u, RequestsFor(url).size()) << c.status << ": not asked again";
        }
    }
}

// Every answer breaks off a piece after where it began: more attempts than
// the retry rule's bound, each one with new bytes, so none counts against
// the file. (One that breaks off where it resumes: FailingFileTest.)
TEST_F(FileDownloadTest, AnswersThatBreakOffAreAskedAgainWhileTheyBringNewBytes) {
    // The file is bound + 2 pieces long and each answer brings one piece, so it takes bound + 2
    // attempts. If the bound were 10, that would be 12 pieces of 16384 bytes, and a count that did
    // not start afresh with new bytes would give up before the end.
    constexpr uint64_t Piece = 16 * 1024;
    const auto bound = static_cast<uint64_t>(quenna::net::RetryBook::GiveUpAfter);
    const uint64_t size = (bound + 2) * Piece;
    const std::atomic<int>& attempts = CountAttempts();
    const std::string url = AddFile("pieces.bin", size);
    // The last 0 keeps the fault from running out, so the answer to every resumed request is cut
    // short as well.
    fake_.SetFault({FakeRoute::FtpFile, 0, "pieces.bin"}, TransferFault(HttpFault::DropConnection, Piece, 0));
    const std::string target = folder_.File("pieces.bin");
    auto downloader = NewDownloader();
    downloader->SetRetryRule(QuickRule());
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    // Counted where the downloader calls its client. The number of requests at the fake could be
    // higher, because Qt may repeat a broken one by itself.
    EXPECT_EQ(static_cast<int>(bound) + 2, attempts.load());
    EXPECT_EQ(S_OK, downloader->GetFailureCode());
    EXPECT_TRUE(ReadWholeFile(target) == Served(size));
}

// The file holds 1000 bytes and the rest is asked for, but the answer carries the whole file.
// Writing that body at offset 1000 would leave 525288 bytes instead of 524288, so it is dropped
// and the file is asked for again without a range.
TEST_F(FileDownloadTest, AWholeAnswerToARangeStartsTheFileAgain) {
    const uint64_t size = 512 * 1024;
    const std::string url = AddFile("ignored.bin", size);
    fake_.SetFault({FakeRoute::FtpFile, 0, "ignored.bin"}, TransferFault(HttpFault::IgnoreRange, 0));
    const std::string target = folder_.File("ignored.bin");
    WriteWholeFile(target, Served(1000));
    auto downloader = NewDownloader();
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 1000, 10000));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(size));
    EXPECT_EQ((std::vector<std::string>{"bytes=1000-", ""}), RangesAsked(url));
    // The count starts again with the file; the 1000 bytes that were on disk before are not added
    // to it.
    EXPECT_EQ(int64_t(size), downloader->GetProgress().writtenBytes);
}

// Going on from the end of a complete file asks for a range the server cannot satisfy, and it
// answers 416. With 204800 bytes on disk that matches the server's size and means done; with
// 204900 the file cannot be the server's, so the download fails. Neither case changes the file.
TEST_F(FileDownloadTest, ARangeBeyondTheEndCompletesOnlyAWholeFile) {
    const uint64_t size = 200 * 1024;
    const std::string url = AddFile("ended.bin", size);
    struct Case {
        const char* name;
        uint64_t onDisk;
        int32_t endState;
    };
    for (const Case& c : {Case{"whole file", size, FileDownloadCompleted},
                          Case{"longer than the server's", size + 100, FileDownloadFailed}}) {
        // Both cases use the same address, so the first one's request must be gone before the
        // ranges are compared.
        fake_.ClearRequests();
        const std::string target = folder_.File("ended.bin");
        // The subtraction is unsigned: a case with fewer bytes on disk than the file's size would
        // wrap round to a huge length.
        const std::string onDisk = Served(size) + std::string(c.onDisk - size, 'x');
        WriteWholeFile(target, onDisk);
        auto downloader = NewDownloader();
        ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, c.onDisk, 10000));
        EXPECT_EQ(c.endState, WaitForEnd(downloader.Get())) << c.name;
        EXPECT_TRUE(ReadWholeFile(target) == onDisk) << c.name;
        EXPECT_EQ(std::vector<std::string>{"bytes=" + std::to_string(c.onDisk) + "-"}, RangesAsked(url)) << c.name;
        if (c.endState == FileDownloadFailed) {
            EXPECT_EQ("[0xA1020001] HTTP Response : 416 Range Not Satisfiable", ErrorDescription(downloader.Get()));
        } else {
            // No file content came with the answer, yet the total is known and the progress stands
            // at 100 percent.
            EXPECT_EQ(int64_t(size), downloader->GetProgress().totalBytes);
            EXPECT_EQ(100.0f, downloader->GetProgress().percent);
        }
    }
}

TEST_F(FileDownloadTest, StopEndsATransferAndLeavesWhatWasWritten) {
    const uint64_t size = 4 * MiB;
    const std::string url = AddFile("slow.bin", size);
    // In chunks of 16 KiB with 20 ms between them, 4 MiB take 256 chunks or about five seconds,
    // which leaves plenty of time to stop the transfer midway.
    FakeFault throttled = TransferFault(HttpFault::Throttle, 0, 0);
    throttled.throttleChunk = 16 * 1024;
    throttled.delay = 20ms;
    fake_.SetFault({FakeRoute::FtpFile, 0, "slow.bin"}, throttled);
    const std::string target = folder_.File("slow.bin");
    auto downloader = NewDownloader();
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    // Waits for written bytes rather than received ones, so there is something on disk to compare
    // after the stop.
    ASSERT_TRUE(WaitUntil([&] { return downloader->GetProgress().writtenBytes >= 64 * 1024; }));
    EXPECT_EQ(S_OK, downloader->Stop());
    EXPECT_EQ(FileDownloadStopped, downloader->GetState());
    // Read after Stop has returned, when nothing is written any more. The count must match the
    // file exactly, since a later resume would start from it.
    const int64_t written = downloader->GetProgress().writtenBytes;
    EXPECT_LT(written, int64_t(size));
    EXPECT_TRUE(ReadWholeFile(target) == Served(static_cast<uint64_t>(written)));
    EXPECT_EQ(S_FALSE, downloader->Stop());
    EXPECT_EQ(S_FALSE, downloader->GetErrorInfo(ComPtr<quenna::IErrorInfo>().Put()));
}

// Neither a download between two attempts nor one held back for lack of memory has an end of its
// own here. Stop must end both with S_OK, in the stopped state and without an error left behind.
TEST_F(FileDownloadTest, StopWinsOverARetryAndOverASuspension) {
    const std::string url = AddFile("waiting.bin", 64 * 1024);
    fake_.SetFault({FakeRoute::FtpFile, 0, "waiting.bin"}, StatusFault(503));
    // The probe and its replacement are declared outside the loop, so they outlive the downloaders
    // created in it.
    TestSystemProbe probe;
    platform::ReplaceSystemProbe replaced(probe);
    struct Case {
        const char* name;
        bool suspended;
    };
    for (const Case& c : {Case{"retrying", false}, Case{"suspended", true}}) {
        auto downloader = NewDownloader();
        if (c.suspended) {
            // The process is reported at 900 MB against a limit of 800, so the download is
            // suspended from its start. The probe keeps this value, which does no harm because the
            // case without a limit runs first.
            downloader->SetAppMemoryLimit(800, 200);
            probe.SetPrivateMB(900);
        }
        const std::string target = folder_.File("waiting.bin");
        ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
        if (c.suspended) {
            // Read without waiting: the suspension has to be visible as soon as StartDownload
            // returns.
            EXPECT_EQ(FileDownloadSuspended, downloader->GetState()) << c.name;
        } else {
            // A second request proves that the first 503 has been handled and a retry has been
            // made. To the caller the state stays Running in between.
            ASSERT_TRUE(WaitUntil([&] { return RequestsFor(url).size() >= 2; })) << c.name;
            EXPECT_EQ(FileDownloadRunning, downloader->GetState()) << c.name;
        }
        EXPECT_EQ(S_OK, downloader->Stop()) << c.name;
        EXPECT_EQ(FileDownloadStopped, downloader->GetState()) << c.name;
        EXPECT_EQ(S_FALSE, downloader->GetErrorInfo(ComPtr<quenna::IErrorInfo>().Put())) << c.name;
    }
}

TEST_F(FileDownloadTest, AFailedWriteFailsTheDownloadAndSendsNothingMore) {
    const std::string url = AddFile("full.bin", MiB);
    auto downloader = NewDownloader();
    // On Linux /dev/full can be opened, but each write to it fails for lack of space, so the
    // download gets past the opening and fails at the first write.
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, "/dev/full", true, 0, 10000));
    EXPECT_EQ(FileDownloadFailed, WaitForEnd(downloader.Get()));
    EXPECT_EQ("[0xA0010106] Failed to write file : FileName=/dev/full", ErrorDescription(downloader.Get()));
    // Longer than a retry waits: no attempt follows.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(1u, RequestsFor(url).size());
    // Stop still has something to end after the failure and returns S_OK, but it does not
    // overwrite the failed state.
    EXPECT_EQ(S_OK, downloader->Stop());
    EXPECT_EQ(FileDownloadFailed, downloader->GetState());
}

TEST_F(FileDownloadTest, AFileThatCannotBeOpenedFailsWithoutARequest) {
    const std::string url = AddFile("unopened.bin", 1024);
    const std::string target = folder_.File("no-such-folder/unopened.bin");
    auto downloader = NewDownloader();
    // The folder does not exist and is not created. The start itself still returns S_OK; the
    // failure is reported through the state and the error object.
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    EXPECT_EQ(FileDownloadFailed, WaitForEnd(downloader.Get()));
    EXPECT_EQ("[0xA0010106] Failed to open file : FileName=" + target, ErrorDescription(downloader.Get()));
    EXPECT_EQ(0u, RequestsFor(url).size());
}

TEST_F(FileDownloadTest, StartsAgainAfterADownloadHasEndedButNotWhileOneIsInProgress) {
    const std::string first = AddFile("first.bin", 300 * 1024);
    const std::string second = AddFile("second.bin", 200 * 1024);
    auto downloader = NewDownloader();
    ASSERT_EQ(S_OK, downloader->StartDownload(first.c_str(), false, folder_.File("first.bin").c_str(), true, 0, 0));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    // No Stop in between: the ended threads are joined by the start.
    WriteGate gate;
    // Put in place between the two downloads, so only the second one is held back.
    downloader->SetBeforeWrite(gate.Hook());
    ASSERT_EQ(S_OK, downloader->StartDownload(second.c_str(), false, folder_.File("second.bin").c_str(), true, 0, 0));
    // Transferred means that everything has been received while writing is not finished; the
    // closed gate keeps the downloader in that state for the checks below.
    ASSERT_TRUE(WaitUntil([&] { return downloader->GetState() == FileDownloadTransferred; }));
    // While the last bytes wait to be written, every start is refused and changes nothing.
    EXPECT_EQ(S_FALSE, downloader->StartDownload(first.c_str(), false, folder_.File("third.bin").c_str(), true, 0, 0));
    EXPECT_EQ(S_FALSE,
              downloader->StartRangeDownload(first.c_str(), false, folder_.File("third.bin").c_str(), nullptr, true));
    EXPECT_EQ(S_FALSE,
              downloader->StartDownloadByPost(first.c_str(), false, folder_.File("third.bin").c_str(), nullptr));
    gate.Open();
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(folder_.File("first.bin")) == Served(300 * 1024));
    EXPECT_TRUE(ReadWholeFile(folder_.File("second.bin")) == Served(200 * 1024));
    // The word struct is needed because stat is also the name of the function called below.
    struct stat status {};
    // A result other than 0 means there is no third.bin, so the refused starts did not even create
    // their target.
    EXPECT_NE(0, stat(folder_.File("third.bin").c_str(), &status));
}

TEST_F(FileDownloadTest, ReleasingARunningDownloaderStopsIt) {
    const std::string url = AddFile("released.bin", 4 * MiB);
    FakeFault throttled = TransferFault(HttpFault::Throttle, 0, 0);
    throttled.throttleChunk = 16 * 1024;
    throttled.delay = 20ms;
    fake_.SetFault({FakeRoute::FtpFile, 0, "released.bin"}, throttled);
    ComPtr<IFileDownloader> downloader;
    ASSERT_EQ(S_OK, service_->CreateFileDownloader(downloader.Put()));
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, folder_.File("released.bin").c_str(), true, 0, 0));
    // Makes sure that data is flowing when the reference is dropped; the throttled 4 MiB cannot
    // have arrived completely by then.
    ASSERT_TRUE(WaitUntil([&] { return downloader->GetProgress().receivedBytes > 0; }));
    // The last reference: the destructor stops and joins; the live-object check sees it gone.
    downloader.Reset();
}

}  // namespace
}  // namespace corvane::test
