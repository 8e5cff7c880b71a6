// The resumable download over a link scripted attempt by attempt: pieces
// that break off, answers that stall after their head, and outages without
// any answer or with 503, each as a real one ends, but in the order a test
// sets, while other files come between the attempts (as the record of
// answers tells the retry rule). Every attempt ends at once (its silence
// taken as the time-out), so no test waits but for the pause after a 503.

#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>

#include "framework/logging/LogManager.h"
#include "framework/net/RetryBook.h"
#include "framework/net/HttpResponse.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/sdk/transfer/FileDownloadTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

constexpr uint64_t Piece = 16 * 1024;

// How one attempt of the scripted link ends.
enum class Step {
    Piece,    // the head, a piece of the file, then silence
    Stall,    // the head, then silence
    Silence,  // no answer at all
    Unavailable,  // 503: the service is in maintenance
    Rest,     // the head and every byte still missing
};

// Answers the downloader's attempts, the next step each, with the generated
// bytes of a file of `size` from where the attempt's "Range" asks.
class ScriptedLink {
public:
    ScriptedLink(uint64_t size, std::vector<Step> steps) : size_(size), steps_(std::move(steps)) {}

    HRESULT Download(quenna::net::IHttpRequest* request, quenna::net::IHttpDownloadEventListener* listener,
                     quenna::net::IHttpResponse** response) {
        Step step = Step::Rest;
        uint64_t attempt = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (played_ < steps_.size()) step = steps_[played_];
            attempt = ++played_;
        }
        if (step == Step::Silence) return quenna::QUENNA_E_NET_REQUEST_TIMEOUT;
        const uint64_t from = RangeStart(*request);
        auto answer = quenna::MakeObject<quenna::net::HttpResponse>();
        answer->SetStatusCode(step == Step::Unavailable ? 503 : from > 0 ? 206 : 200);
        *response = ComPtr<quenna::net::IHttpResponse>(answer).Detach();
        if (step == Step::Unavailable) return quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE;
        const uint64_t announced = size_ - from;
        const uint64_t length = step == Step::Rest ? announced : step == Step::Piece ? Piece : 0;
        const std::string bytes = HttpTestServer::GeneratedBytes(from, static_cast<size_t>(length));
        listener->OnProgress(0, static_cast<int64_t>(announced));
        if (length > 0) {
            listener->OnDataReceived(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(length),
                                     attempt);
            listener->OnProgress(static_cast<int64_t>(length), static_cast<int64_t>(announced));
        }
        return step == Step::Rest ? S_OK : quenna::QUENNA_E_NET_REQUEST_TIMEOUT;
    }

    size_t Played() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return played_;
    }

private:
    static uint64_t RangeStart(quenna::net::IHttpRequest& request) {
        int32_t count = 0;
        request.GetHeaderCount(&count);
        for (int32_t i = 0; i < count; ++i) {
            quenna::net::HttpNameValue header{};
            if (FAILED(request.GetHeader(i, &header)) || std::strcmp(header.name, "Range") != 0) continue;
            const std::string_view value = header.value;
            constexpr std::string_view prefix = "bytes=";
            uint64_t start = 0;
            std::from_chars(value.data() + prefix.size(), value.data() + value.size(), start);
            return start;
        }
        return 0;
    }

    const uint64_t size_;
    const std::vector<Step> steps_;
    mutable std::mutex mutex_;
    size_t played_ = 0;
};

class FlakyLinkTest : public FileDownloadTest {
protected:
    // Downloads a file of `size` over the link; the state it ended in.
    int32_t DownloadOver(ScriptedLink& link, uint64_t size, quenna::logging::ILogManager* logManager = nullptr) {
        auto scripted = quenna::MakeObject<ForwardingHttpClient>(client_.Get());
        scripted->OnDownload([&](quenna::net::IHttpRequest* request, quenna::net::IHttpDownloadEventListener* listener,
                                 quenna::net::IHttpResponse** response,
                                 int32_t) { return link.Download(request, listener, response); });
        // Another file is served with every attempt.
        scripted->OnRouteAnswers([&](const std::string&) {
            quenna::net::RouteAnswers answers;
            answers.lastSend = answers.lastServed = link.Played();
            return answers;
        });
        EXPECT_EQ(S_OK, service_->SetHttpClient(scripted.Get()));
        const std::string target = folder_.File("flaky.bin");
        auto downloader = NewDownloader();
        static_cast<ILogCtrl*>(downloader.Get())->SetLogManager(logManager);
        downloader->SetRetryRule(QuickRule());
        EXPECT_EQ(S_OK, downloader->StartDownload("/ftproot/flaky.bin", false, target.c_str(), true, 0, 10000));
        const int32_t state = WaitForEnd(downloader.Get());
        EXPECT_EQ(S_OK, downloader->Stop());
        static_cast<ILogCtrl*>(downloader.Get())->SetLogManager(nullptr);
        if (state == FileDownloadCompleted) {
            EXPECT_TRUE(ReadWholeFile(target) == Served(size));
        }
        return state;
    }
};

TEST_F(FlakyLinkTest, AttemptsWithoutANewByteEndTheDownloadOnlyWhenTheyComeInARow) {
    // The attempt that brings a piece and then stalls is the first failure
    // of its streak; the rule counts those after it while other files come.
    constexpr int Bound = quenna::net::RetryBook::GiveUpAfter;
    // Fewer stalls in a row than the bound, more of them in all: every piece
    // that comes begins the count again.
    constexpr int StallsPerPiece = Bound / 2 + 1;
    static_assert(StallsPerPiece < Bound);
    static_assert(2 * StallsPerPiece >= Bound);
    std::vector<Step> steps{Step::Piece};
    for (int piece = 0; piece < 2; ++piece) {
        steps.insert(steps.end(), StallsPerPiece, Step::Stall);
        steps.push_back(piece == 0 ? Step::Piece : Step::Rest);
    }
    ScriptedLink link(3 * Piece, steps);
    EXPECT_EQ(FileDownloadCompleted, DownloadOver(link, 3 * Piece));
    EXPECT_EQ(steps.size(), link.Played());

    // The stalls do count: as many in a row as the bound end the download.
    std::vector<Step> stuck{Step::Piece};
    stuck.insert(stuck.end(), Bound, Step::Stall);
    ScriptedLink stuckLink(3 * Piece, stuck);
    EXPECT_EQ(FileDownloadFailed, DownloadOver(stuckLink, 3 * Piece));
    EXPECT_EQ(stuck.size(), stuckLink.Played());
}

class FlakyLinkOutageTest : public FlakyLinkTest, public ::testing::WithParamInterface<Step> {};

TEST_P(FlakyLinkOutageTest, EachOutageOfOneDownloadIsLoggedAtItsStartAndItsEnd) {
    const auto manager = quenna::MakeObject<quenna::logging::LogManager>();
    RecordCollector collector;
    ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));
    constexpr int Outages = 2;
    constexpr int SilentAttempts = 3;
    std::vector<Step> steps;
    for (int outage = 0; outage < Outages; ++outage) {
        steps.push_back(Step::Piece);
        steps.insert(steps.end(), SilentAttempts, GetParam());
    }
    steps.push_back(Step::Rest);
    ScriptedLink link(4 * Piece, steps);
    EXPECT_EQ(FileDownloadCompleted, DownloadOver(link, 4 * Piece, manager.Get()));

    int began = 0;
    int ended = 0;
    int warnings = 0;
    for (const RecordCollector::Record& record : collector.Records()) {
        began += record.message.find("logged again when it goes on") != std::string::npos ? 1 : 0;
        // The piece's own silence and the three after it.
        ended += record.message.find("Download goes on after 4 failed attempts.") != std::string::npos ? 1 : 0;
        warnings += record.level == quenna::logging::LogLevelWarn ? 1 : 0;
    }
    EXPECT_EQ(Outages, began);
    EXPECT_EQ(Outages, ended);
    EXPECT_EQ(Outages, warnings) << "one line as the piece breaks off, none for the attempts after it";
}

INSTANTIATE_TEST_SUITE_P(Outages, FlakyLinkOutageTest, ::testing::Values(Step::Silence, Step::Unavailable),
                         [](const ::testing::TestParamInfo<Step>& info) {
                             return info.param == Step::Silence ? std::string("NoAnswer") : std::string("Answer503");
                         });

}  // namespace
}  // namespace corvane::test
