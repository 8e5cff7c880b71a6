// A 2xx answer whose body is shorter than its Content-Length, reported by
// the HTTP client as a success: the downloader must not take the file as
// whole on the client's word. The client below refuses such a body itself;
// this checks the downloader's own guard behind it.

#include <atomic>

#include "framework/net/HttpResponse.h"
#include "framework/object/ResultCodes.h"
#include "tests/sdk/transfer/FileDownloadTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

constexpr uint64_t FileSize = 3000;
constexpr uint64_t DeliveredSize = 1200;

struct ShortBodyCase {
    const char* name;
    bool resumable;  // StartDownload; else a range download (StartRangeDownload)
    int32_t endState;
    int attempts;
    HRESULT code;
    uint64_t fileSize;  // what the file holds at the end
};

void PrintTo(const ShortBodyCase& c, std::ostream* out) { *out << c.name; }

class ShortBodyTest : public FileDownloadTest, public ::testing::WithParamInterface<ShortBodyCase> {};

TEST_P(ShortBodyTest, IsNeverTakenAsTheWholeFile) {
    const ShortBodyCase& c = GetParam();
    const std::string url = AddFile("short.bin", FileSize);
    // The first answer: 200 announcing the whole file, a part of its body,
    // and success. Later attempts go to the service.
    std::atomic<int> attempts{0};
    auto scripted = quenna::MakeObject<ForwardingHttpClient>(client_.Get());
    scripted->OnDownload([&](quenna::net::IHttpRequest* request, quenna::net::IHttpDownloadEventListener* listener,
                             quenna::net::IHttpResponse** response, int32_t timeoutMs) {
        if (attempts++ > 0) return client_->Download(request, listener, response, timeoutMs);
        const std::string body = Served(FileSize);
        listener->OnDataReceived(reinterpret_cast<const uint8_t*>(body.data()), int32_t{DeliveredSize}, 1);
        listener->OnProgress(int64_t{DeliveredSize}, int64_t{FileSize});
        auto answer = quenna::MakeObject<quenna::net::HttpResponse>();
        answer->SetStatusCode(200);
        *response = answer.Detach();
        return S_OK;
    });
    ASSERT_EQ(S_OK, service_->SetHttpClient(scripted.Get()));

    const std::string target = folder_.File("short.bin");
    auto downloader = NewDownloader();
    ASSERT_EQ(S_OK, c.resumable ? downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 10000)
                                : downloader->StartRangeDownload(url.c_str(), false, target.c_str(), nullptr, true));
    EXPECT_EQ(c.endState, WaitForEnd(downloader.Get()));
    EXPECT_EQ(c.attempts, attempts);
    EXPECT_EQ(c.code, downloader->GetFailureCode());
    const std::string written = ReadWholeFile(target);
    EXPECT_EQ(c.fileSize, written.size());
    EXPECT_TRUE(written == Served(FileSize).substr(0, written.size()));
    if (c.resumable) {
        // Asked again from the first byte that did not come.
        EXPECT_EQ(std::vector<std::string>{"bytes=" + std::to_string(DeliveredSize) + "-"}, RangesAsked(url));
        EXPECT_EQ(int64_t{FileSize}, downloader->GetProgress().writtenBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, ShortBodyTest,
    ::testing::Values(
        // Resumed from where the body stopped, until the file is whole.
        ShortBodyCase{"ResumableAsksForTheRest", true, FileDownloadCompleted, 2, S_OK, FileSize},
        // One request, no retry: the download fails as a transfer that broke off.
        ShortBodyCase{"RangeDownloadFails", false, FileDownloadFailed, 1, quenna::QUENNA_E_NET_REMOTE_HOST_CLOSED,
                      DeliveredSize}),
    [](const ::testing::TestParamInfo<ShortBodyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
