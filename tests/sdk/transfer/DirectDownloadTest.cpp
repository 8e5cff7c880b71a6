// The range and POST downloads, the web service's DownloadFile and
// CreateFileDownloader, and what every downloader answers before, after and
// outside a download.

#include "framework/logging/LogManager.h"
#include "framework/net/HttpResponse.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/sdk/transfer/FileDownloadTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

constexpr uint64_t FileSize = 100 * 1000;

TEST_F(FileDownloadTest, ARangeDownloadWritesTheAnswerAsItComes) {
    const std::string url = AddFile("range.bin", FileSize);
    struct Case {
        const char* name;
        const char* range;
        bool ignoreTraffic;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no range", nullptr, true, Served(FileSize)},
        {"empty range", "", false, Served(FileSize)},
        {"a range", "bytes=100-199", true, Served(200, 100)},
    };
    for (const Case& c : cases) {
        fake_.ClearRequests();
        const std::string target = folder_.File("range.bin");
        WriteWholeFile(target, "what was there before");
        auto downloader = NewDownloader();
        ASSERT_EQ(S_OK, downloader->StartRangeDownload(url.c_str(), false, target.c_str(), c.range, c.ignoreTraffic));
        EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get())) << c.name;
        EXPECT_TRUE(ReadWholeFile(target) == c.expected) << c.name;
        const auto requests = RequestsFor(url);
        ASSERT_EQ(1u, requests.size()) << c.name;
        EXPECT_EQ(c.range != nullptr ? c.range : "", requests[0].Header("Range")) << c.name;
        EXPECT_EQ(c.ignoreTraffic ? "true" : "", requests[0].Header("ignoreTraffic")) << c.name;
        EXPECT_EQ(int64_t(c.expected.size()), downloader->GetProgress().writtenBytes) << c.name;
        EXPECT_EQ(S_FALSE, downloader->GetErrorInfo(ComPtr<quenna::IErrorInfo>().Put())) << c.name;
    }
}

TEST_F(FileDownloadTest, ARangeDownloadFailsOnceWithWhatWentWrong) {
    const std::string url = AddFile("failing.bin", FileSize);
    struct Case {
        const char* name;
        std::string path;
        std::string target;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"not found", "/ftproot/none.bin", folder_.File("none.bin"),
         "[0xA0050015] Failed to send HTTP request. : 404 Not Found"},
        {"full disk", url, "/dev/full", "[0xA0010106] Failed to write file : FileName=/dev/full"},
        {"no folder", url, folder_.File("none/failing.bin"),
         "[0xA0010106] Failed to open file : FileName=" + folder_.File("none/failing.bin")},
    };
    for (const Case& c : cases) {
        auto downloader = NewDownloader();
        ASSERT_EQ(S_OK, downloader->StartRangeDownload(c.path.c_str(), false, c.target.c_str(), nullptr, true));
        EXPECT_EQ(FileDownloadFailed, WaitForEnd(downloader.Get())) << c.name;
        EXPECT_EQ(c.description, ErrorDescription(downloader.Get())) << c.name;
        ComPtr<quenna::IErrorInfo> info;
        ASSERT_EQ(S_OK, downloader->GetErrorInfo(info.Put()));
        std::string source;
        quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetSource(b, n, o); }, source);
        EXPECT_EQ("FileDownloader::StartRangeDownload", source) << c.name;
    }
}

TEST_F(FileDownloadTest, APostDownloadSendsThePasswordAsAnXmlDocument) {
    const std::string url = "/rest/users/my_company/members/bob/zedranwcon.zip";
    struct Case {
        const char* name;
        const char* password;
        std::string body;
    };
    for (const Case& c : {Case{"password", "p<&>\"w",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><password>p&lt;&amp;&gt;\"w</password>"},
                          Case{"no password", nullptr, ""}}) {
        fake_.ClearRequests();
        const std::string target = folder_.File("profile.zip");
        auto downloader = NewDownloader();
        ASSERT_EQ(S_OK, downloader->StartDownloadByPost(url.c_str(), false, target.c_str(), c.password));
        EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get())) << c.name;
        EXPECT_TRUE(ReadWholeFile(target) == Served(2048)) << c.name;
        const auto requests = RequestsFor(url);
        ASSERT_EQ(1u, requests.size()) << c.name;
        EXPECT_EQ("POST", requests[0].method) << c.name;
        EXPECT_EQ(c.body, requests[0].body) << c.name;
        EXPECT_EQ("true", requests[0].Header("ignoreTraffic")) << c.name;
    }
}

TEST_F(FileDownloadTest, DownloadFileFetchesBelowTheFtpRootAndHandsOutTheDownloadersFailure) {
    AddFile("clips/day one.bin", FileSize);
    struct Case {
        const char* name;
        const char* remote;
        const char* range;
        HRESULT result;
        std::string content;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"whole", "clips/day one.bin", nullptr, S_OK, Served(FileSize), ""},
        {"empty range", "clips/day one.bin", "", S_OK, Served(FileSize), ""},
        {"range", "clips/day one.bin", "bytes=10-19", S_OK, Served(20, 10), ""},
        {"missing", "clips/none.bin", nullptr, E_FAIL, "", "[0x80004005] [0xA1020001] HTTP Response : 404 Not Found"},
        {"missing range", "clips/none.bin", "bytes=0-9", E_FAIL, "",
         "[0x80004005] [0xA0050015] Failed to send HTTP request. : 404 Not Found"},
    };
    for (const Case& c : cases) {
        fake_.ClearRequests();
        const std::string target = folder_.File("fetched.bin");
        const Failure failure = RunWithErrorInfo(
            [&](quenna::IErrorInfo** info) { return service_->DownloadFile(c.remote, target.c_str(), c.range, info); });
        EXPECT_EQ(c.result, failure.result) << c.name << " " << Hex(failure.result);
        EXPECT_EQ(c.description, failure.description) << c.name;
        if (c.result == S_OK) {
            EXPECT_FALSE(failure.handedOut) << c.name;
            EXPECT_TRUE(ReadWholeFile(target) == c.content) << c.name;
            const auto requests = RequestsFor("/ftproot/clips/day one.bin");
            ASSERT_EQ(1u, requests.size()) << c.name;
            EXPECT_EQ("/ftproot/clips/day%20one.bin", requests[0].target) << c.name;
        } else {
            EXPECT_EQ("WebService::DownloadFile()", failure.source) << c.name;
        }
    }
}

TEST_F(FileDownloadTest, DownloadFileFailsWhenTheTransferStopsBeforeTheFileIsWhole) {
    // A client that ends the transfer as stopped after half the bytes.
    auto scripted = quenna::MakeObject<ForwardingHttpClient>(client_.Get());
    const std::string body = Served(3000);
    scripted->OnDownload([&](quenna::net::IHttpRequest*, quenna::net::IHttpDownloadEventListener* listener,
                             quenna::net::IHttpResponse** response, int32_t) {
        listener->OnDataReceived(reinterpret_cast<const uint8_t*>(body.data()), 1500, 3000);
        listener->OnProgress(1500, 3000);
        auto answer = quenna::MakeObject<quenna::net::HttpResponse>();
        answer->SetStatusCode(200);
        *response = answer.Detach();
        return S_FALSE;
    });
    ASSERT_EQ(S_OK, service_->SetHttpClient(scripted.Get()));
    const std::string target = folder_.File("cut.bin");
    const Failure failure = RunWithErrorInfo(
        [&](quenna::IErrorInfo** info) { return service_->DownloadFile("cut.bin", target.c_str(), nullptr, info); });
    EXPECT_EQ(E_FAIL, failure.result) << Hex(failure.result);
    EXPECT_EQ("[0x80004005] The download ended before the file was complete.", failure.description);
    EXPECT_EQ("WebService::DownloadFile()", failure.source);
}

TEST_F(FileDownloadTest, DownloadFileRefusesWhatItCannotAskFor) {
    const std::string target = folder_.File("refused.bin");
    struct Case {
        const char* name;
        const char* remote;
        const char* local;
        HRESULT result;
    };
    for (const Case& c :
         {Case{"null remote", nullptr, target.c_str(), E_POINTER}, Case{"null local", "a.bin", nullptr, E_POINTER},
          Case{"empty remote", "", target.c_str(), E_INVALIDARG}, Case{"empty local", "a.bin", "", E_INVALIDARG},
          Case{"a step up", "../rest/services", target.c_str(), E_INVALIDARG}}) {
        const Failure failure = RunWithErrorInfo(
            [&](quenna::IErrorInfo** info) { return service_->DownloadFile(c.remote, c.local, nullptr, info); });
        EXPECT_EQ(c.result, failure.result) << c.name;
        EXPECT_FALSE(failure.handedOut) << c.name;
    }
    EXPECT_TRUE(fake_.Requests().empty());

    const ComPtr<WebService> unconnected = quenna::MakeObject<WebService>();
    EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, unconnected->DownloadFile("a.bin", target.c_str(), nullptr, nullptr));
}

TEST_F(FileDownloadTest, TheWebServiceMakesDownloadersOnlyWithAClient) {
    const ComPtr<WebService> unconnected = quenna::MakeObject<WebService>();
    EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, unconnected->CreateFileDownloader(nullptr));
    EXPECT_EQ(E_POINTER, service_->CreateFileDownloader(nullptr));

    ComPtr<IFileDownloader> downloader;
    ASSERT_EQ(S_OK, service_->CreateFileDownloader(downloader.Put()));
    ComPtr<quenna::net::IHttpDownloadEventListener> listener;
    EXPECT_EQ(S_OK, downloader.As(listener));
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(S_OK, downloader.As(unknown));
    ComPtr<IWebService> notAnswered;
    EXPECT_EQ(E_NOINTERFACE, downloader.As(notAnswered));
    EXPECT_EQ(E_POINTER, downloader->QueryInterface(IFileDownloader::Iid, nullptr));
    // Outside a download there is no file for data.
    const uint8_t byte = 1;
    EXPECT_EQ(E_UNEXPECTED, listener->OnDataReceived(&byte, 1, 1));
}

TEST_F(FileDownloadTest, AFreshDownloaderRefusesBadArgumentsAndHasNothingToStop) {
    auto downloader = NewDownloader();
    const std::string target = folder_.File("x.bin");
    using Start = std::function<HRESULT(const char* url, const char* path)>;
    const std::vector<std::pair<const char*, Start>> starts = {
        {"StartDownload",
         [&](const char* u, const char* p) { return downloader->StartDownload(u, false, p, true, 0, 0); }},
        {"StartRangeDownload",
         [&](const char* u, const char* p) { return downloader->StartRangeDownload(u, false, p, nullptr, true); }},
        {"StartDownloadByPost",
         [&](const char* u, const char* p) { return downloader->StartDownloadByPost(u, false, p, nullptr); }},
    };
    for (const auto& [name, start] : starts) {
        EXPECT_EQ(E_POINTER, start(nullptr, target.c_str())) << name;
        EXPECT_EQ(E_POINTER, start("/ftproot/x.bin", nullptr)) << name;
        EXPECT_EQ(E_INVALIDARG, start("", target.c_str())) << name;
        EXPECT_EQ(E_INVALIDARG, start("/ftproot/x.bin", "")) << name;
    }
    EXPECT_EQ(FileDownloadNone, downloader->GetState());
    EXPECT_EQ(E_POINTER, downloader->GetErrorInfo(nullptr));
    ComPtr<quenna::IErrorInfo> info;
    EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, downloader->GetErrorInfo(info.Put()));
    EXPECT_EQ(nullptr, info.Get());
    EXPECT_EQ(S_FALSE, downloader->Stop());
    EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(FileDownloadTest, AnAnswerOfUnknownSizeShowsNoPercentUntilItIsComplete) {
    const std::string body = Served(3000);
    auto scripted = quenna::MakeObject<ForwardingHttpClient>(client_.Get());
    ComPtr<FileDownloader> downloader = NewDownloader();
    FileDownloadProgress halfway;
    // An answer without a length, delivered in two halves.
    scripted->OnDownload([&](quenna::net::IHttpRequest*, quenna::net::IHttpDownloadEventListener* listener,
                             quenna::net::IHttpResponse** response, int32_t) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
        listener->OnDataReceived(bytes, 1500, 7);
        listener->OnProgress(1500, -1);
        halfway = downloader->GetProgress();
        listener->OnDataReceived(bytes + 1500, 1500, 7);
        listener->OnProgress(3000, -1);
        auto answer = quenna::MakeObject<quenna::net::HttpResponse>();
        answer->SetStatusCode(200);
        *response = answer.Detach();
        return S_OK;
    });
    ASSERT_EQ(S_OK, service_->SetHttpClient(scripted.Get()));
    const std::string target = folder_.File("unsized.bin");
    ASSERT_EQ(S_OK, downloader->StartDownload("/ftproot/unsized.bin", false, target.c_str(), true, 0, 0));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_EQ(-1, halfway.totalBytes);
    EXPECT_EQ(0.0f, halfway.percent);
    EXPECT_EQ(-1, halfway.remainingSeconds);
    EXPECT_EQ(1500, halfway.receivedBytes);
    const FileDownloadProgress done = downloader->GetProgress();
    EXPECT_EQ(3000, done.totalBytes);
    EXPECT_EQ(100.0f, done.percent);
    EXPECT_TRUE(ReadWholeFile(target) == body);
}

// A download whose bytes keep coming for longer than the quiet time shows
// a speed (and, where it tells one, a time left) right after each piece:
// only a silence makes its figures quiet.
TEST_F(FileDownloadTest, WhileBytesKeepArrivingTheFiguresShowASpeed) {
    struct Case {
        const char* name;
        std::function<HRESULT(FileDownloader& downloader, const char* target)> start;
        bool tellsTimeLeft;
    };
    const Case cases[] = {
        {"resumable",
         [](FileDownloader& downloader, const char* target) {
             return downloader.StartDownload("/ftproot/trickle.bin", false, target, true, 0, 0);
         },
         true},
        {"range",
         [](FileDownloader& downloader, const char* target) {
             return downloader.StartRangeDownload("/ftproot/trickle.bin", false, target, nullptr, true);
         },
         false},
    };
    constexpr int32_t Piece = 1000;
    const std::string body = Served(1000 * Piece);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scripted = quenna::MakeObject<ForwardingHttpClient>(client_.Get());
        ComPtr<FileDownloader> downloader = NewDownloader();
        std::vector<FileDownloadProgress> pastQuietTime;
        // A slow network: a piece every 50 ms until three pieces have come
        // after the quiet time, counted from after the start; then the rest.
        scripted->OnDownload([&](quenna::net::IHttpRequest*, quenna::net::IHttpDownloadEventListener* listener,
                                 quenna::net::IHttpResponse** response, int32_t) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
            const int64_t size = static_cast<int64_t>(body.size());
            const auto quietTimePassed = std::chrono::steady_clock::now() + ByteArrivals::QuietAfter;
            int64_t sent = 0;
            while (pastQuietTime.size() < 3 && sent + Piece < size) {
                listener->OnDataReceived(bytes + sent, Piece, 7);
                sent += Piece;
                listener->OnProgress(sent, size);
                if (std::chrono::steady_clock::now() >= quietTimePassed) {
                    pastQuietTime.push_back(downloader->GetProgress());
                }
                std::this_thread::sleep_for(50ms);
            }
            listener->OnDataReceived(bytes + sent, static_cast<int32_t>(size - sent), 7);
            listener->OnProgress(size, size);
            auto answer = quenna::MakeObject<quenna::net::HttpResponse>();
            answer->SetStatusCode(200);
            *response = answer.Detach();
            return S_OK;
        });
        ASSERT_EQ(S_OK, service_->SetHttpClient(scripted.Get()));
        const std::string target = folder_.File("trickle.bin");
        ASSERT_EQ(S_OK, c.start(*downloader, target.c_str()));
        ASSERT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
        ASSERT_EQ(3u, pastQuietTime.size());
        for (const FileDownloadProgress& progress : pastQuietTime) {
            EXPECT_GT(progress.bytesPerSecond, 0);
            if (c.tellsTimeLeft) {
                EXPECT_GE(progress.remainingSeconds, 0);
            }
        }
        EXPECT_TRUE(ReadWholeFile(target) == body);
    }
}

TEST_F(FileDownloadTest, LogsTheDownloadWithoutTheQueryOfItsUrl) {
    const std::string url = AddFile("logged.bin", FileSize) + "?token=t0ps3cret";
    const auto manager = quenna::MakeObject<quenna::logging::LogManager>();
    RecordCollector collector;
    ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));
    const std::string target = folder_.File("logged.bin");
    auto downloader = NewDownloader();
    ASSERT_EQ(S_OK, static_cast<ILogCtrl*>(downloader.Get())->SetLogManager(manager.Get()));
    ASSERT_EQ(S_OK, downloader->StartDownload(url.c_str(), false, target.c_str(), true, 0, 0));
    EXPECT_EQ(FileDownloadCompleted, WaitForEnd(downloader.Get()));
    EXPECT_EQ(S_OK, downloader->Stop());
    std::vector<std::string> messages;
    for (const RecordCollector::Record& record : collector.Records()) {
        EXPECT_EQ(0u, record.category.find("FileDownloader")) << record.category;
        EXPECT_EQ(std::string::npos, record.message.find("t0ps3cret")) << record.message;
        messages.push_back(record.message);
    }
    EXPECT_NE(messages.end(),
              std::find(messages.begin(), messages.end(),
                        "Start download thread : StartPos=0, URL=/ftproot/logged.bin, FileName=" + target));
    // The thread may log its end before or after Stop's line.
    EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), "Stop download : FileName=" + target));
    ASSERT_EQ(S_OK, static_cast<ILogCtrl*>(downloader.Get())->SetLogManager(nullptr));
}

}  // namespace
}  // namespace corvane::test
