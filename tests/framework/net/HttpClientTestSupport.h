/*
 * Runs a real HTTP client against a loopback server and turns what comes back into plain values a
 * test can compare. The fixture builds requests, sends them and passes each result and response
 * through ReadAnswer, which copies the contents before the response is released. The two listeners
 * take the transfer callbacks, count them and answer with results chosen by the test, for instance
 * to stop a download. Their state is guarded by a mutex or held in atomics, because callbacks can
 * arrive on another thread while the test reads it.
 */
#pragma once

// Fixture and fakes of the HTTP client tests.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/net/NetInterfaces.h"
#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextBuffer.h"
#include "tests/support/HttpTestServer.h"

namespace corvane::test {

// What a send handed back, read out of its response.
struct Answer {
    // The defaults are values a good send does not leave behind: without a response, status stays
    // -1 and both texts stay empty.
    HRESULT result = E_UNEXPECTED;
    bool hasResponse = false;
    int32_t status = -1;
    std::string reason;
    std::string body;
};

inline Answer ReadAnswer(HRESULT result, quenna::net::IHttpResponse* response) {
    Answer answer;
    answer.result = result;
    answer.hasResponse = response != nullptr;
    if (response == nullptr) return answer;
    response->GetStatusCode(&answer.status);
    quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return response->GetReasonPhrase(b, n, o); },
                     answer.reason);
    // The first call passes no buffer and only asks for the size; the second copies the bytes. An
    // empty body skips the second call.
    int32_t size = 0;
    response->GetBody(nullptr, 0, &size);
    answer.body.resize(static_cast<size_t>(size));
    if (size > 0) response->GetBody(answer.body.data(), size, &size);
    return answer;
}

// A download listener that keeps what it is given and answers as told.
class RecordingDownloadListener final : public quenna::Implements<quenna::net::IHttpDownloadEventListener> {
public:
    // Result of the data call with that number (from 1), 0 for all others.
    void AnswerData(int call, HRESULT result) {
        // Set this before the download starts, as the fields are written without the mutex. The
        // default call number 0 matches no call, since counting starts at 1.
        dataCall_ = call;
        dataResult_ = result;
    }
    void AnswerProgress(int call, HRESULT result) {
        // Progress calls have a count of their own, so call 2 here is the second progress call,
        // however many data calls came before it.
        progressCall_ = call;
        progressResult_ = result;
    }
    // Runs on the network thread with every data call, before it answers.
    void OnData(std::function<void(uint64_t requestId)> action) { onData_ = std::move(action); }

    HRESULT OnDataReceived(const uint8_t* data, int32_t length, uint64_t requestId) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tested before this call is answered, so the call that first answers non-zero is not
        // counted, only those after it.
        if (answeredNonZero_) ++callsAfterStop_;
        data_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        // The mutex is held here and is not recursive: an action that calls Data() or another
        // getter of this listener would deadlock.
        if (onData_) onData_(requestId);
        return Answered(++dataCalls_ == dataCall_ ? dataResult_ : S_OK);
    }
    HRESULT OnProgress(int64_t received, int64_t total) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (answeredNonZero_) ++callsAfterStop_;
        lastProgress_ = {received, total};
        return Answered(++progressCalls_ == progressCall_ ? progressResult_ : S_OK);
    }

    std::string Data() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return data_;
    }
    int CallsAfterStop() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return callsAfterStop_;
    }
    int ProgressCalls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return progressCalls_;
    }
    std::pair<int64_t, int64_t> LastProgress() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastProgress_;
    }

private:
    // Callers hold the mutex. The flag is shared by data and progress calls and is never reset, so
    // after a stop from either kind, further calls of both kinds count as late. S_FALSE also
    // counts as non-zero.
    HRESULT Answered(HRESULT result) {
        if (result != S_OK) answeredNonZero_ = true;
        return result;
    }

    mutable std::mutex mutex_;
    std::string data_;
    int dataCalls_ = 0;
    int progressCalls_ = 0;
    int dataCall_ = 0;
    int progressCall_ = 0;
    HRESULT dataResult_ = S_OK;
    HRESULT progressResult_ = S_OK;
    bool answeredNonZero_ = false;
    int callsAfterStop_ = 0;
    std::pair<int64_t, int64_t> lastProgress_{0, 0};
    std::function<void(uint64_t)> onData_;
};

// An upload listener; it cannot name a size unless told one.
class RecordingUploadListener final : public quenna::Implements<quenna::net::IHttpUploadEventListener> {
public:
    explicit RecordingUploadListener(HRESULT progressResult = S_OK, HRESULT sizeResult = E_NOTIMPL)
        : progressResult_(progressResult), sizeResult_(sizeResult) {}

    HRESULT ReadData(void* buffer, int64_t maxLength, uint32_t* bytesRead, uint32_t* totalSize) override {
        // A null buffer is a question about the size, not a read. 42 is written whatever
        // sizeResult_ says, so by default the caller gets a number along with E_NOTIMPL.
        if (buffer == nullptr) {
            sizeAsked_ = true;
            if (totalSize != nullptr) *totalSize = 42;
            return sizeResult_;
        }
        // The device reads through here; hand out "abc" once.
        const std::string source = "abc";
        // Takes the smaller of what is left and what fits. With maxLength 2 the calls yield 2, 1
        // and then 0 bytes, as served_ goes 0, 2, 3. The inner min keeps the unsigned subtraction
        // from wrapping below zero.
        const size_t count = std::min<size_t>(source.size() - std::min(source.size(), served_),
                                              static_cast<size_t>(maxLength));
        std::copy_n(source.data() + served_, count, static_cast<char*>(buffer));
        served_ += count;
        if (bytesRead != nullptr) *bytesRead = static_cast<uint32_t>(count);
        return S_OK;
    }
    HRESULT OnProgress(int64_t /*sent*/, int64_t total) override {
        progressCalls_.fetch_add(1);
        if (total <= 0) zeroTotalSeen_ = true;
        return progressResult_;
    }

    bool SizeAsked() const { return sizeAsked_.load(); }
    int ProgressCalls() const { return progressCalls_.load(); }
    bool ZeroTotalSeen() const { return zeroTotalSeen_.load(); }

private:
    HRESULT progressResult_;
    HRESULT sizeResult_;
    // Atomic so that the test can poll these while a transfer is still calling the listener.
    std::atomic<bool> sizeAsked_{false};
    std::atomic<int> progressCalls_{0};
    std::atomic<bool> zeroTotalSeen_{false};
    size_t served_ = 0;
};

// A client and a loopback server for each test.
class HttpClientTest : public ::testing::Test {
protected:
    quenna::ComPtr<quenna::net::IHttpRequest> MakeRequest(uint32_t method, const std::string& url) {
        quenna::ComPtr<quenna::net::IHttpRequest> request;
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns one. On failure the caller may get a null request.
        EXPECT_EQ(S_OK, client_->CreateRequest(method, request.Put()));
        if (request) {
            EXPECT_EQ(S_OK, request->SetUrl(url.c_str()));
        }
        return request;
    }

    Answer Send(quenna::net::IHttpRequest* request, uint32_t timeoutMs = 0) {
        quenna::ComPtr<quenna::net::IHttpResponse> response;
        const HRESULT result = client_->SendRequest(request, response.Put(), timeoutMs);
        return ReadAnswer(result, response.Get());
    }
    Answer Get(const std::string& url, uint32_t timeoutMs = 0) {
        // The temporary pointer lives until the end of the full expression, so the request
        // outlasts the send.
        return Send(MakeRequest(quenna::net::HttpMethodGet, url).Get(), timeoutMs);
    }

    Answer Download(quenna::net::IHttpRequest* request, quenna::net::IHttpDownloadEventListener* listener,
                    int32_t timeoutMs = 0) {
        quenna::ComPtr<quenna::net::IHttpResponse> response;
        const HRESULT result = client_->Download(request, listener, response.Put(), timeoutMs);
        return ReadAnswer(result, response.Get());
    }

    Answer Upload(quenna::net::IHttpRequest* request, quenna::net::IHttpUploadEventListener* listener) {
        quenna::ComPtr<quenna::net::IHttpResponse> response;
        const HRESULT result = client_->Upload(request, listener, response.Put());
        return ReadAnswer(result, response.Get());
    }

    static HttpRoute TextRoute(const std::string& body, int status = 200) {
        HttpRoute route;
        route.status = status;
        route.contentType = "text/plain";
        route.body = body;
        return route;
    }
    static HttpRoute GeneratedRoute(uint64_t size) {
        HttpRoute route;
        route.generatedSize = size;
        return route;
    }

    // Must stay declared ahead of client_, because members are destroyed in reverse order of
    // declaration.
    HttpTestServer server_;
    // Goes before the server, closing its connections.
    quenna::ComPtr<quenna::net::QtHttpClient> client_ = quenna::MakeObject<quenna::net::QtHttpClient>();
};

// Waits until the condition holds, or gives up after a minute; true when it holds.
inline bool WaitUntil(const std::function<bool()>& condition) {
    // The steady clock does not jump when the system time is changed. The condition is tested
    // before the deadline, so it runs at least once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Formats a result code for failure messages.
inline std::string Hex(HRESULT result) {
    char text[16];
    // The cast to unsigned prints a negative code as its eight hex digits: -1 gives 0xFFFFFFFF.
    // That takes 11 bytes with the terminator.
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(result));
    return text;
}

}  // namespace corvane::test
