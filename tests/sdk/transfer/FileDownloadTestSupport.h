#pragma once

// The fixture of the file downloader tests: the fake cloud service with files
// below its FTP root, a web service on a real HTTP client, and the helpers
// that wait for a download and read what it left.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/net/IHttpAnswerRecord.h"
#include "platform/SystemProbe.h"
#include "sdk/transfer/FileDownloader.h"
#include "tests/sdk/webservice/WebServiceTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {

using namespace std::chrono_literals;

// Far beyond what any download of these tests needs on a busy machine.
constexpr std::chrono::seconds DownloadLimit{120};

// Waits until the download has left the states under way (or the limit has
// passed); the state it ended in.
inline int32_t WaitForEnd(Corvane::SDK::IFileDownloader* downloader) {
    return downloader->WaitForEnd(static_cast<int32_t>(std::chrono::milliseconds(DownloadLimit).count()));
}

// Polls until `done` holds (or the limit has passed); whether it held.
inline bool WaitUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + DownloadLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ErrorDescription(Corvane::SDK::IFileDownloader* downloader) {
    quenna::ComPtr<quenna::IErrorInfo> info;
    if (downloader->GetErrorInfo(info.Put()) != S_OK) return "<no error object>";
    std::string description;
    quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetDescription(b, n, o); }, description);
    return description;
}

// The retry rule at the pace of a test: a failed attempt is asked again after 1 s, never later.
inline Corvane::SDK::FileRetryRule QuickRule(bool deferWhenRouteFails = false) {
    Corvane::SDK::FileRetryRule rule;
    rule.longestDelayMs = 1000;
    rule.deferWhenRouteFails = deferWhenRouteFails;
    return rule;
}

inline FakeFault TransferFault(HttpFault kind, uint64_t afterBytes, int times = 1) {
    FakeFault fault;
    fault.transfer = kind;
    fault.afterBytes = afterBytes;
    fault.times = times;
    return fault;
}

// Memory figures that a test sets, or derives from what a download has received.
class TestSystemProbe final : public platform::SystemProbe {
public:
    static constexpr uint64_t MB = 1024 * 1024;

    uint64_t AvailablePhysicalMemory() override { return available_.load(); }
    uint64_t PrivateMemory() override {
        std::function<uint64_t()> rule;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            rule = privateRule_;
        }
        return rule ? rule() : private_.load();
    }
    uint64_t FreeDiskSpace(const std::string&) override { return 1024 * MB * 1024; }

    void SetAvailableMB(uint64_t megabytes) { available_ = megabytes * MB; }
    void SetPrivateMB(uint64_t megabytes) { private_ = megabytes * MB; }
    // Private memory as the rule says (called on the thread that checks).
    void SetPrivateRule(std::function<uint64_t()> rule) {
        std::lock_guard<std::mutex> lock(mutex_);
        privateRule_ = std::move(rule);
    }

private:
    std::atomic<uint64_t> available_{8192 * MB};
    std::atomic<uint64_t> private_{100 * MB};
    std::mutex mutex_;
    std::function<uint64_t()> privateRule_;
};

// Holds the write-file thread before each chunk until it is opened; opens
// itself when it goes, so that no test leaves a thread waiting (declare it
// after the downloader it holds).
class WriteGate {
public:
    ~WriteGate() { Open(); }

    std::function<void(size_t)> Hook() {
        return [this](size_t) {
            std::unique_lock<std::mutex> lock(mutex_);
            opened_.wait(lock, [this] { return open_; });
        };
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// An HTTP client that sends through a real one, except for the downloads and
// uploads a test takes over; its record of answers is the real one's, unless
// a test tells it what the record says.
class ForwardingHttpClient final
    : public quenna::Implements<quenna::net::IHttpClient, quenna::net::IHttpAnswerRecord> {
public:
    using DownloadHook = std::function<HRESULT(quenna::net::IHttpRequest*, quenna::net::IHttpDownloadEventListener*,
                                               quenna::net::IHttpResponse**, int32_t)>;

    using UploadHook = std::function<HRESULT(quenna::net::IHttpRequest*, quenna::net::IHttpUploadEventListener*,
                                             quenna::net::IHttpResponse**)>;
    using RecordHook = std::function<quenna::net::RouteAnswers(const std::string& route)>;

    explicit ForwardingHttpClient(quenna::net::IHttpClient* client) : client_(client) {
        quenna::QueryInterfaceAs(client, record_.Put());
    }
    // Before the client is handed to a web service.
    void OnDownload(DownloadHook hook) { download_ = std::move(hook); }
    void OnUpload(UploadHook hook) { upload_ = std::move(hook); }
    void OnRouteAnswers(RecordHook hook) { routeAnswers_ = std::move(hook); }

    HRESULT CreateRequest(uint32_t method, quenna::net::IHttpRequest** request) override {
        return client_->CreateRequest(method, request);
    }
    HRESULT SendRequest(quenna::net::IHttpRequest* request, quenna::net::IHttpResponse** response,
                        uint32_t timeoutMs) override {
        return client_->SendRequest(request, response, timeoutMs);
    }
    HRESULT Abort(uint64_t requestId) override { return client_->Abort(requestId); }
    HRESULT Download(quenna::net::IHttpRequest* request, quenna::net::IHttpDownloadEventListener* listener,
                     quenna::net::IHttpResponse** response, int32_t timeoutMs) override {
        return download_ ? download_(request, listener, response, timeoutMs)
                         : client_->Download(request, listener, response, timeoutMs);
    }
    HRESULT Upload(quenna::net::IHttpRequest* request, quenna::net::IHttpUploadEventListener* listener,
                   quenna::net::IHttpResponse** response) override {
        return upload_ ? upload_(request, listener, response) : client_->Upload(request, listener, response);
    }
    HRESULT GetNetworkCredential(quenna::net::INetworkCredential** credential) override {
        return client_->GetNetworkCredential(credential);
    }
    HRESULT GetNetworkProxySettings(quenna::net::INetworkProxySettings** settings) override {
        return client_->GetNetworkProxySettings(settings);
    }

    uint64_t GetLastSendNumber() override { return record_ ? record_->GetLastSendNumber() : 0; }
    uint64_t GetLastAnsweredSendNumber() override { return record_ ? record_->GetLastAnsweredSendNumber() : 0; }
    HRESULT GetRouteAnswers(const char* route, quenna::net::RouteAnswers* out) override {
        if (route == nullptr || out == nullptr) return E_POINTER;
        *out = routeAnswers_ ? routeAnswers_(route) : quenna::net::ReadRouteAnswers(record_.Get(), route);
        return S_OK;
    }
    HRESULT NoteOutage(const char* route, uint64_t since, uint64_t* number) override {
        if (number == nullptr) return E_POINTER;
        *number = 0;
        return record_ ? record_->NoteOutage(route, since, number) : S_OK;
    }
    HRESULT GetTroubles(quenna::net::TroubleState* out) override {
        if (out == nullptr) return E_POINTER;
        *out = quenna::net::ReadTroubles(record_.Get());
        return S_OK;
    }
    bool ClaimTelling(int32_t trouble, uint64_t number) override {
        return record_ && record_->ClaimTelling(trouble, number);
    }

private:
    quenna::ComPtr<quenna::net::IHttpClient> client_;
    quenna::ComPtr<quenna::net::IHttpAnswerRecord> record_;
    DownloadHook download_;
    UploadHook upload_;
    RecordHook routeAnswers_;
};

class FileDownloadTest : public WebServiceTest {
protected:
    // A file of `size` generated bytes at /ftproot/<name>; its path relative to the base URL.
    std::string AddFile(const std::string& name, uint64_t size) {
        fake_.ChangeData([&](FakeCloudData& data) {
            data.ftpFiles.push_back(GeneratedFile("FILE", "application/octet-stream", name, FakeTime{}, size));
        });
        return "/ftproot/" + name;
    }
    static std::string Served(uint64_t size, uint64_t from = 0) {
        return HttpTestServer::GeneratedBytes(from, static_cast<size_t>(size - from));
    }

    quenna::ComPtr<Corvane::SDK::FileDownloader> NewDownloader() {
        return quenna::MakeObject<Corvane::SDK::FileDownloader>(service_);
    }

    // The requests for path that reached its answer (with the credential), in order.
    std::vector<RecordedRequest> RequestsFor(const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : AnsweredRequests()) {
            if (request.path == path) found.push_back(request);
        }
        return found;
    }
    std::vector<std::string> RangesAsked(const std::string& path) const {
        std::vector<std::string> ranges;
        for (const RecordedRequest& request : RequestsFor(path)) ranges.push_back(request.Header("Range"));
        return ranges;
    }

    // The downloader's own attempts from here on: calls of its HTTP client's
    // Download. Qt's HTTP channel may send one of them twice on the wire when
    // a connection closes early, so the fake's count is no measure of them.
    const std::atomic<int>& CountAttempts() {
        auto counting = quenna::MakeObject<ForwardingHttpClient>(client_.Get());
        counting->OnDownload([this](quenna::net::IHttpRequest* request,
                                    quenna::net::IHttpDownloadEventListener* listener,
                                    quenna::net::IHttpResponse** response, int32_t timeoutMs) {
            ++attempts_;
            return client_->Download(request, listener, response, timeoutMs);
        });
        EXPECT_EQ(S_OK, service_->SetHttpClient(counting.Get()));
        return attempts_;
    }

    TemporaryDirectory folder_;
    std::atomic<int> attempts_{0};
};

}  // namespace corvane::test
