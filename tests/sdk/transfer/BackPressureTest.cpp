// A resumable download held back by memory (an injected system probe) and by
// a slow disk (an injected write hook), and resumed with a range.

#include "tests/sdk/transfer/FileDownloadTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;

constexpr uint64_t MiB = 1024 * 1024;

class BackPressureTest : public FileDownloadTest {
protected:
    TestSystemProbe probe_;
    platform::ReplaceSystemProbe replaced_{probe_};
};

TEST_F(BackPressureTest, ALimitTrippedAtTheStartHoldsTheFirstRequestBack) {
    const std::string url = AddFile("held.bin", 512 * 1024);
    const std::string target = folder_.File("held.bin");
    auto downloader = NewDownloader();
    downloader->SetQueueLimit(3000, 3500);
    probe_.SetAvailableMB(2900);
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    EXPECT_EQ(FileDownloadSuspended, downloader->GetState());
    // A held download is still this downloader's: a second start is refused, not begun beside it.
    EXPECT_EQ(S_FALSE, downloader->StartDownload(url.c_str(), false, folder_.File("other.bin").c_str(), true, 0, 10000));
    std::this_thread::sleep_for(300ms);
    // Past the upper value but not yet past the lower one: still held.
    probe_.SetAvailableMB(3200);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(FileDownloadSuspended, downloader->GetState());
    EXPECT_EQ(0u, RequestsFor(url).size());

    probe_.SetAvailableMB(3600);
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(512 * 1024));
    EXPECT_EQ(std::vector<std::string>{""}, RangesAsked(url));
}

TEST_F(BackPressureTest, ALimitTrippedMidFileResumesWithARangeFromTheBytesReceived) {
    const uint64_t size = 8 * MiB;
    const std::string url = AddFile("mid.bin", size);
    const std::string target = folder_.File("mid.bin");
    auto downloader = NewDownloader();
    downloader->SetAppMemoryLimit(800, 200);
    std::atomic<bool> recovered{false};
    FileDownloader* watched = downloader.Get();
    // The program "grows" once 1 MiB has arrived, until the test lets it recover.
    probe_.SetPrivateRule([&] {
        if (recovered) return 100 * TestSystemProbe::MB;
        return watched->GetProgress().receivedBytes >= int64_t(MiB) ? 900 * TestSystemProbe::MB
                                                                    : 100 * TestSystemProbe::MB;
    });
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    ASSERT_TRUE(WaitUntil([&] { return downloader->GetState() == FileDownloadSuspended; }));
    const int64_t received = downloader->GetProgress().receivedBytes;
    EXPECT_GE(received, int64_t(MiB));
    EXPECT_LT(received, int64_t(size));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(FileDownloadSuspended, downloader->GetState());
    EXPECT_EQ(1u, RequestsFor(url).size());

    recovered = true;
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(size));
    EXPECT_EQ((std::vector<std::string>{"", "bytes=" + std::to_string(received) + "-"}), RangesAsked(url));
}

TEST_F(BackPressureTest, TheChunkThatCompletesTheFileIsNeverHeldBack) {
    // Three pieces far apart, so that the answer's size is known before the last.
    const uint64_t size = 3 * 4096;
    const std::string url = AddFile("last.bin", size);
    FakeFault throttled = TransferFault(HttpFault::Throttle, 0, 0);
    throttled.throttleChunk = 4096;
    throttled.delay = 300ms;
    fake_.SetFault({FakeRoute::FtpFile, 0, "last.bin"}, throttled);
    const std::string target = folder_.File("last.bin");
    auto downloader = NewDownloader();
    downloader->SetAppMemoryLimit(800, 200);
    FileDownloader* watched = downloader.Get();
    // Past the limit exactly when the last byte has arrived.
    probe_.SetPrivateRule([&] {
        return watched->GetProgress().receivedBytes >= int64_t(size) ? 900 * TestSystemProbe::MB
                                                                     : 100 * TestSystemProbe::MB;
    });
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(size));
    EXPECT_EQ(std::vector<std::string>{""}, RangesAsked(url));
}

TEST_F(BackPressureTest, ASlowDiskKeepsTheWriteQueueUnderItsCap) {
    const uint64_t size = 96 * MiB;
    const std::string url = AddFile("queue.bin", size);
    const std::string target = folder_.File("queue.bin");
    auto downloader = NewDownloader();
    // After the downloader: opens before the downloader's destructor waits for the write-file thread.
    WriteGate gate;
    downloader->SetBeforeWrite(gate.Hook());
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000));
    ASSERT_TRUE(WaitUntil([&] { return downloader->GetState() == FileDownloadSuspended; }));
    const int64_t received = downloader->GetProgress().receivedBytes;
    // Past the cap by no more than the chunk that tripped it.
    EXPECT_GT(downloader->PeakQueuedBytes(), DownloadLimits::WriteQueueCapBytes);
    EXPECT_LE(downloader->PeakQueuedBytes(), DownloadLimits::WriteQueueCapBytes + int64_t(MiB));

    gate.Open();
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_TRUE(ReadWholeFile(target) == Served(size));
    const std::vector<std::string> ranges = RangesAsked(url);
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ("", ranges[0]);
    EXPECT_EQ("bytes=" + std::to_string(received) + "-", ranges[1]);
}

}  // namespace
}  // namespace corvane::test
