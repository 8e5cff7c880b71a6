// Downloads and uploads: listener results, ranges, aborts, the multipart form.

#include <algorithm>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/QtUploadEventCallback.h"
#include "framework/net/RetryBook.h"
#include "tests/framework/net/HttpClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ThreadTestSupport.h"

namespace corvane::test {
namespace {

using namespace quenna;
using namespace quenna::net;
using namespace std::chrono_literals;

// Runs downloads and uploads of the HTTP client against a test server whose routes can be told to
// throttle, stall, cut or misanswer. A test sets its route, sends a request through the fixture's
// helpers, and then compares two records: the Answer with its result, status and body, and what
// the recording listener was handed. Both fixtures set a sound default route, which a test
// replaces under the same path before it sends. Tests with a second thread or an async download
// first wait for data or progress, so that what they do next meets a transfer truly under way.
constexpr uint64_t FileSize = 4 * 1024 * 1024;

class HttpDownloadTest : public HttpClientTest {
protected:
    void SetUp() override { server_.SetRoute("/file", GeneratedRoute(FileSize)); }

    // The file, with a fault after that many bytes.
    static HttpRoute FaultyFile(HttpFault fault, uint64_t afterBytes = 0) {
        // The route still describes the full 4 MiB file; the fault only changes how it is sent.
        // With afterBytes at 5000, for example, 5000 bytes of the body come before the fault sets
        // in.
        HttpRoute route = GeneratedRoute(FileSize);
        route.fault = fault;
        route.faultAfterBytes = afterBytes;
        return route;
    }

    // A null range leaves the Range header out altogether, which is a different request from
    // "bytes=0-". The header is checked with EXPECT, not ASSERT, because gtest's ASSERT macros can
    // only be used in functions that return void.
    Answer DownloadFile(RecordingDownloadListener* listener, const char* range = nullptr, int32_t timeoutMs = 0) {
        auto request = MakeRequest(HttpMethodGet, server_.Url("/file"));
        if (range != nullptr) {
            EXPECT_EQ(S_OK, request->SetHeader("Range", range));
        }
        return Download(request.Get(), listener, timeoutMs);
    }
};

TEST_F(HttpDownloadTest, HandsTheBodyToTheListenerOnly) {
    auto listener = MakeObject<RecordingDownloadListener>();
    const Answer answer = DownloadFile(listener.Get());
    EXPECT_EQ(S_OK, answer.result) << Hex(answer.result);
    EXPECT_EQ(200, answer.status);
    // The body went to the listener piece by piece, so the answer must not hold a second copy of
    // it.
    EXPECT_EQ("", answer.body);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 4 MiB.
    EXPECT_TRUE(listener->Data() == HttpTestServer::GeneratedBytes(0, FileSize));
    EXPECT_GT(listener->ProgressCalls(), 0);
    EXPECT_EQ((std::pair<int64_t, int64_t>(FileSize, FileSize)), listener->LastProgress());
}

// One answer a listener gives and the result the download must then end with. A positive answer,
// here 1, comes back unchanged, while a failure code is not passed on: E_FAIL turns into the
// canceled code.
struct ListenerCase {
    const char* name;
    bool onData;  // else on progress
    HRESULT answer;
    HRESULT result;
};

// gtest finds this by argument lookup and prints the case's name in messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const ListenerCase& c, std::ostream* out) { *out << c.name; }

class DownloadListenerResultTest : public HttpDownloadTest, public ::testing::WithParamInterface<ListenerCase> {};

TEST_P(DownloadListenerResultTest, EndsTheTransferAndIsNotCalledAgain) {
    const ListenerCase& listenerCase = GetParam();
    // Slow enough that the first answer comes long before the end.
    HttpRoute route = GeneratedRoute(FileSize);
    // 4 MiB in chunks of 64 KiB are 64 pieces, and at 50 ms each the whole takes about 3.2
    // seconds.
    route.fault = HttpFault::Throttle;
    route.throttleChunk = 64 * 1024;
    route.delay = 50ms;
    server_.SetRoute("/file", route);
    auto listener = MakeObject<RecordingDownloadListener>();
    if (listenerCase.onData) {
        listener->AnswerData(1, listenerCase.answer);
    } else {
        listener->AnswerProgress(1, listenerCase.answer);
    }
    const Answer answer = DownloadFile(listener.Get());
    EXPECT_EQ(listenerCase.result, answer.result) << Hex(answer.result);
    // The status was received before the listener ended the transfer, so it stays 200 although the
    // result is no plain success.
    EXPECT_EQ(200, answer.status);
    EXPECT_EQ(0, listener->CallsAfterStop());
    // Less than the whole file shows that the transfer was really ended and not just reported as
    // ended.
    EXPECT_LT(listener->Data().size(), FileSize);
}

// The last argument makes the test names from the case names, so these must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadListenerResultTest,
    ::testing::Values(ListenerCase{"DataStop", true, 1, 1},
                      ListenerCase{"DataFailure", true, E_FAIL, QUENNA_E_NET_OPERATION_CANCELED},
                      ListenerCase{"ProgressStop", false, 1, 1},
                      ListenerCase{"ProgressFailure", false, E_UNEXPECTED, QUENNA_E_NET_OPERATION_CANCELED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpDownloadTest, DeliversTheRangeAskedFor) {
    // Each case holds the range, its first byte and its length. Both ends of a range count, so
    // "bytes=100-199" is 199 - 100 + 1 = 100 bytes; the open range runs to the end, 4194304 -
    // 1000000 = 3194304 bytes.
    const std::vector<std::tuple<const char*, uint64_t, uint64_t>> cases = {
        {"bytes=1000000-", 1000000, FileSize - 1000000}, {"bytes=100-199", 100, 100}};
    for (const auto& [range, first, length] : cases) {
        auto listener = MakeObject<RecordingDownloadListener>();
        const Answer answer = DownloadFile(listener.Get(), range);
        EXPECT_EQ(S_OK, answer.result) << range << " " << Hex(answer.result);
        EXPECT_EQ(206, answer.status) << range;
        EXPECT_TRUE(listener->Data() == HttpTestServer::GeneratedBytes(first, length)) << range;
    }
}

TEST_F(HttpDownloadTest, ServesAFileRoute) {
    TemporaryDirectory directory;
    const std::string content = HttpTestServer::GeneratedBytes(5, 300000);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the server reads it. Binary mode keeps line-end bytes from being translated on
    // Windows.
    std::ofstream(directory.File("clip.mp4"), std::ios::binary) << content;
    HttpRoute route;
    route.file = directory.File("clip.mp4");
    server_.SetRoute("/clip", route);
    auto listener = MakeObject<RecordingDownloadListener>();
    auto request = MakeRequest(HttpMethodGet, server_.Url("/clip"));
    ASSERT_EQ(S_OK, request->SetHeader("Range", "bytes=1000-"));
    const Answer answer = Download(request.Get(), listener.Get());
    EXPECT_EQ(S_OK, answer.result) << Hex(answer.result);
    EXPECT_EQ(206, answer.status);
    // The range skips 1000 of the 300000 bytes, so 299000 are expected.
    EXPECT_TRUE(listener->Data() == content.substr(1000));
}

TEST_F(HttpDownloadTest, AWholeAnswerToARangeDeliversNothing) {
    server_.SetRoute("/file", FaultyFile(HttpFault::IgnoreRange));
    auto listener = MakeObject<RecordingDownloadListener>();
    const Answer answer = DownloadFile(listener.Get(), "bytes=1000-");
    // Taking a 200 here would put byte 0 of the file where the caller expects byte 1000, so the
    // client has to fail before it hands on the first piece.
    EXPECT_EQ(QUENNA_E_NET_RANGE_IGNORED, answer.result) << Hex(answer.result);
    EXPECT_EQ(200, answer.status);
    EXPECT_EQ("", listener->Data());
    EXPECT_EQ(0, listener->ProgressCalls());

    // From byte 0 the whole answer is what was asked for.
    const Answer fromStart = DownloadFile(listener.Get(), "bytes=0-");
    EXPECT_EQ(S_OK, fromStart.result);
    // The listener is the one from the refused download. The size comes out as exactly FileSize
    // only because that download left nothing in it.
    EXPECT_EQ(FileSize, listener->Data().size());
}

TEST_F(HttpDownloadTest, ARangeFromAnotherFirstByteDeliversNothing) {
    // A server that answers every range with the bytes from 500 on.
    HttpRoute route;
    route.status = 206;
    route.body = HttpTestServer::GeneratedBytes(500, 500);
    route.headers = {{"Content-Range", "bytes 500-999/1000"}};
    server_.SetRoute("/file", route);
    // The three ranges begin after, at zero and before the 500 the server answers with. Even
    // "bytes=0-" fails here, unlike with a whole 200 answer, because a 206 that begins at 500
    // lacks the first 500 bytes.
    for (const char* range : {"bytes=600-", "bytes=0-", "bytes=400-"}) {
        auto listener = MakeObject<RecordingDownloadListener>();
        const Answer answer = DownloadFile(listener.Get(), range);
        EXPECT_EQ(QUENNA_E_NET_RANGE_IGNORED, answer.result) << range << " " << Hex(answer.result);
        EXPECT_EQ(206, answer.status) << range;
        EXPECT_EQ("", listener->Data()) << range;
    }
    auto listener = MakeObject<RecordingDownloadListener>();
    // The same fixed answer is accepted once the first byte asked for matches its Content-Range.
    EXPECT_EQ(S_OK, DownloadFile(listener.Get(), "bytes=500-").result);
    EXPECT_TRUE(listener->Data() == route.body);
}

TEST_F(HttpDownloadTest, TheAnswersHeaderFieldsComeWithTheResponse) {
    auto listener = MakeObject<RecordingDownloadListener>();
    ComPtr<IHttpResponse> response;
    auto request = MakeRequest(HttpMethodGet, server_.Url("/file"));
    // The last byte of the file is FileSize - 1, so a range from FileSize on begins just past the
    // end and cannot be served.
    ASSERT_EQ(S_OK, request->SetHeader("Range", ("bytes=" + std::to_string(FileSize) + "-").c_str()));
    // The result is not looked at, since this test is about the response, which must be there with
    // its header fields even when no data can be delivered.
    client_->Download(request.Get(), listener.Get(), response.Put(), 0);
    ComPtr<IHttpResponseHeaders> headers;
    ASSERT_EQ(S_OK, response.As(headers));
    // Reads one header field by way of ReadText, which calls GetHeader with a buffer, its size and
    // a place for the length, and leaves the text in value.
    const auto header = [&](const char* name, std::string& value) {
        return ReadText([&](char* b, int32_t n, int32_t* o) { return headers->GetHeader(name, b, n, o); }, value);
    };
    std::string value;
    // Asked for in lower case, since HTTP field names do not depend on case.
    EXPECT_EQ(S_OK, header("content-range", value));
    EXPECT_EQ("bytes */" + std::to_string(FileSize), value);
    // A field that is not there gives S_FALSE, not a failure. The string still held the
    // Content-Range text, so finding it empty shows that the old value does not linger.
    EXPECT_EQ(S_FALSE, header("X-None", value));
    EXPECT_EQ("", value);
    EXPECT_EQ("", listener->Data());
}

TEST_F(HttpDownloadTest, AnErrorPageNeverReachesTheListener) {
    server_.SetRoute("/file", TextRoute("<html><body>Not here</body></html>", 404));
    auto listener = MakeObject<RecordingDownloadListener>();
    const Answer answer = DownloadFile(listener.Get());
    EXPECT_EQ(QUENNA_E_NET_CONTENT_NOT_FOUND, answer.result);
    EXPECT_EQ(404, answer.status);
    EXPECT_EQ("Not Found", answer.reason);
    // The page is kept in the answer, where a caller can read it, while the body of a successful
    // download is not. A listener writing to a file would otherwise store the page as the file.
    EXPECT_EQ("<html><body>Not here</body></html>", answer.body);
    EXPECT_EQ("", listener->Data());
    EXPECT_EQ(0, listener->ProgressCalls());
}

TEST_F(HttpDownloadTest, TheLimitCountsFromTheLastData) {
    // 30 pieces 100 ms apart: beyond the limit in all, never silent that long.
    HttpRoute throttled = GeneratedRoute(30 * 1024);
    throttled.fault = HttpFault::Throttle;
    throttled.delay = 100ms;
    server_.SetRoute("/file", throttled);
    auto steady = MakeObject<RecordingDownloadListener>();
    // The pieces take about 3 seconds in all against a limit of 2000 ms, but each gap is only
    // about 100 ms. A limit on the whole transfer would fail here.
    const Answer steadyAnswer = DownloadFile(steady.Get(), nullptr, 2000);
    EXPECT_EQ(S_OK, steadyAnswer.result) << Hex(steadyAnswer.result);
    EXPECT_EQ(30u * 1024, steady->Data().size());

    server_.SetRoute("/file", FaultyFile(HttpFault::Stall, 10000));
    auto listener = MakeObject<RecordingDownloadListener>();
    const Answer answer = DownloadFile(listener.Get(), nullptr, 2000);
    EXPECT_EQ(QUENNA_E_NET_REQUEST_TIMEOUT, answer.result) << Hex(answer.result);
    // What arrived before the silence stays with the listener; the time-out does not take it back.
    EXPECT_EQ(HttpTestServer::GeneratedBytes(0, 10000), listener->Data());
}

// The end of a cut body must never pass for the end of the file: no success,
// and no progress that counts the bytes received as all there are.
void ExpectCut(const Answer& answer, const RecordingDownloadListener& listener, const std::string& sent) {
    // Checks a cut download against the bytes the server sent before the cut, all of which must
    // still have reached the listener.
    EXPECT_EQ(QUENNA_E_NET_REMOTE_HOST_CLOSED, answer.result) << Hex(answer.result);
    EXPECT_TRUE(listener.Data() == sent) << listener.Data().size() << " bytes of " << sent.size();
    // A last progress of 5000 out of 4194304 passes, while 5000 out of 5000 would tell the
    // listener that the file is complete.
    const auto [received, total] = listener.LastProgress();
    EXPECT_LT(received, total);
}

TEST_F(HttpDownloadTest, ADroppedConnectionFails) {
    server_.SetRoute("/file", FaultyFile(HttpFault::DropConnection, 5000));
    auto listener = MakeObject<RecordingDownloadListener>();
    ExpectCut(DownloadFile(listener.Get()), *listener, HttpTestServer::GeneratedBytes(0, 5000));
}

// A transfer counts as served as soon as its data begins; one cut off in the
// middle is a failure of its file all the same: three files under way cut
// as the service goes away are the file store failing as a whole.
TEST_F(HttpDownloadTest, FilesCutOffInTheirBodyAreFailuresOfTheirKind) {
    // The record is another interface of the same client, so it tells of the sends these downloads
    // make.
    ComPtr<IHttpAnswerRecord> record;
    ASSERT_EQ(S_OK, QueryInterfaceAs(client_.Get(), record.Put()));
    HttpRoute slow = GeneratedRoute(FileSize);
    // 4 MiB in chunks of 16 KiB are 256 pieces, about 12.8 seconds at 50 ms each, so all three
    // downloads are still running when the server stops.
    slow.fault = HttpFault::Throttle;
    slow.throttleChunk = 16 * 1024;
    slow.delay = 50ms;
    // Declared before the futures on purpose: a future from std::async waits for its task when
    // destroyed, and the futures go first, so the listeners outlive the downloads even if an
    // assertion leaves the test early.
    std::vector<ComPtr<RecordingDownloadListener>> listeners;
    std::vector<std::future<HRESULT>> downloads;
    for (const std::string path : {"/a", "/b", "/c"}) {
        server_.SetRoute(path, slow);
        listeners.push_back(MakeObject<RecordingDownloadListener>());
        // The raw pointer stays good when the vector grows, as only the ComPtr elements move, not
        // the listeners they own.
        RecordingDownloadListener* listener = listeners.back().Get();
        // The path is captured by value because the loop variable is gone before the task may have
        // used it.
        downloads.push_back(std::async(std::launch::async, [this, path, listener] {
            return Download(MakeRequest(HttpMethodGet, server_.Url(path)).Get(), listener).result;
        }));
    }
    // Waits until each of the three has data. Only then does the check that follows prove that
    // beginning data keeps the outage at 0.
    ASSERT_TRUE(Eventually([&] {
        return std::all_of(listeners.begin(), listeners.end(), [](const auto& l) { return !l->Data().empty(); });
    }));
    EXPECT_EQ(0u, ReadRouteAnswers(record.Get(), DefaultRoute(SendKind::Transfer)).outageSince) << "their data came";
    server_.StopAnswering();
    for (std::future<HRESULT>& download : downloads) EXPECT_TRUE(FAILED(download.get()));
    EXPECT_NE(0u, ReadRouteAnswers(record.Get(), DefaultRoute(SendKind::Transfer)).outageSince);
    // The two kinds are kept apart: failing transfers must not make ordinary calls look as if
    // their service were out.
    EXPECT_EQ(0u, ReadRouteAnswers(record.Get(), DefaultRoute(SendKind::Call)).outageSince);

    server_.AnswerAgain();
    auto whole = MakeObject<RecordingDownloadListener>();
    // Uses the "/file" route from SetUp, a path that did not take part in the failures; one
    // success of the kind is enough to end the outage.
    ASSERT_EQ(S_OK, DownloadFile(whole.Get()).result);
    EXPECT_EQ(0u, ReadRouteAnswers(record.Get(), DefaultRoute(SendKind::Transfer)).outageSince) << "a file served ends it";
}

TEST_F(HttpDownloadTest, ABodyShorterThanItsContentLengthFails) {
    // Whether Qt reports such a close as an error or as the end of the body
    // depends on timing: it took it for the end in a third or more of these
    // rounds here.
    constexpr int Rounds = 50;
    constexpr uint64_t Sent = 70000;
    HttpRoute cut = GeneratedRoute(256 * 1024);
    // The route announces 262144 bytes, and the connection is closed after 70000 of them.
    cut.fault = HttpFault::DropConnection;
    cut.faultAfterBytes = Sent;
    server_.SetRoute("/cut", cut);
    server_.SetRoute("/small", TextRoute("small"));
    for (int round = 0; round < Rounds; ++round) {
        // A kept-alive connection, as a cut transfer mostly finds one.
        ASSERT_EQ(S_OK, Get(server_.Url("/small")).result);
        auto listener = MakeObject<RecordingDownloadListener>();
        ExpectCut(Download(MakeRequest(HttpMethodGet, server_.Url("/cut")).Get(), listener.Get()), *listener,
                  HttpTestServer::GeneratedBytes(0, Sent));

        ASSERT_EQ(S_OK, Get(server_.Url("/small")).result);
        // The same cut on a plain request: it has no listener that was already handed the pieces,
        // so the partial body is dropped and not returned beside the failure.
        const Answer plain = Get(server_.Url("/cut"));
        EXPECT_EQ(QUENNA_E_NET_REMOTE_HOST_CLOSED, plain.result) << Hex(plain.result);
        EXPECT_TRUE(plain.body.empty()) << plain.body.size() << " bytes";
        // One failing round is enough; going on could repeat the same message up to 50 times.
        if (HasFailure()) break;
    }
}

TEST_F(HttpDownloadTest, ARangeCutBeforeItsContentRangeEndFails) {
    // The server's Content-Length agrees with the short body: only the
    // Content-Range tells that it is cut.
    server_.SetRoute("/file", FaultyFile(HttpFault::CutRange, 5000));
    auto listener = MakeObject<RecordingDownloadListener>();
    const Answer answer = DownloadFile(listener.Get(), "bytes=1000-");
    EXPECT_EQ(206, answer.status);
    ExpectCut(answer, *listener, HttpTestServer::GeneratedBytes(1000, 5000));
    // The total comes from the range, not from the short Content-Length: 4194304 - 1000 = 4193304
    // bytes, of which 5000 arrive.
    EXPECT_EQ(FileSize - 1000, listener->LastProgress().second);

    auto request = MakeRequest(HttpMethodGet, server_.Url("/file"));
    // The rule holds for plain requests too: 10000 bytes are asked for, 5000 come, and the partial
    // body is not returned.
    ASSERT_EQ(S_OK, request->SetHeader("Range", "bytes=0-9999"));
    const Answer plain = Send(request.Get());
    EXPECT_EQ(QUENNA_E_NET_REMOTE_HOST_CLOSED, plain.result) << Hex(plain.result);
    EXPECT_TRUE(plain.body.empty()) << plain.body.size() << " bytes";
}

TEST_F(HttpDownloadTest, AnAnswerBehindARedirectIsMeasuredByItsOwnLength) {
    // The redirect has a body, and Qt may keep its Content-Length beside the answer's.
    HttpRoute moved = TextRoute("moved", 302);
    // The body "moved" is 5 bytes long. Measuring the 4 MiB behind the redirect by that length
    // would give a wrong total or a false cut.
    moved.headers = {{"Location", server_.Url("/file")}};
    server_.SetRoute("/moved", moved);
    auto whole = MakeObject<RecordingDownloadListener>();
    const Answer answer = Download(MakeRequest(HttpMethodGet, server_.Url("/moved")).Get(), whole.Get());
    EXPECT_EQ(S_OK, answer.result) << Hex(answer.result);
    EXPECT_TRUE(whole->Data() == HttpTestServer::GeneratedBytes(0, FileSize)) << whole->Data().size();
    EXPECT_EQ((std::pair<int64_t, int64_t>(FileSize, FileSize)), whole->LastProgress());

    server_.SetRoute("/file", FaultyFile(HttpFault::CutRange, 5000));
    auto listener = MakeObject<RecordingDownloadListener>();
    auto request = MakeRequest(HttpMethodGet, server_.Url("/moved"));
    // The expected data begin at byte 1000, so the Range header has to be sent again to the
    // redirect's target, and the check against Content-Range has to work there as well.
    ASSERT_EQ(S_OK, request->SetHeader("Range", "bytes=1000-"));
    ExpectCut(Download(request.Get(), listener.Get()), *listener, HttpTestServer::GeneratedBytes(1000, 5000));
}

TEST_F(HttpDownloadTest, ManyThreadsWhileTheServerCutsHalfTheTransfers) {
    constexpr int Threads = 8;
    constexpr int TransfersEach = 20;
    constexpr uint64_t Size = 1024 * 1024;
    constexpr uint64_t Sent = 100000;
    server_.SetRoute("/whole", GeneratedRoute(Size));
    HttpRoute cut = GeneratedRoute(Size);
    cut.fault = HttpFault::DropConnection;
    cut.faultAfterBytes = Sent;
    server_.SetRoute("/cut", cut);
    const std::string whole = HttpTestServer::GeneratedBytes(0, Size);

    std::mutex mutex;
    std::vector<std::string> wrong;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < TransfersEach; ++n) {
                // Each thread alternates between the two routes, and neighbouring threads begin
                // with different ones. Of the 160 transfers 80 are cut, and the two sorts overlap.
                const bool isCut = (t + n) % 2 == 1;
                auto listener = MakeObject<RecordingDownloadListener>();
                const Answer answer =
                    Download(MakeRequest(HttpMethodGet, server_.Url(isCut ? "/cut" : "/whole")).Get(), listener.Get());
                const auto [received, total] = listener->LastProgress();
                // Without a single progress call nothing was told, so the counts are compared only
                // after at least one.
                const bool toldWhole = listener->ProgressCalls() > 0 && received >= total;
                // A cut transfer may fail with whichever code but must not have reported the full
                // size; a whole one needs S_OK and every byte.
                const bool right = isCut ? FAILED(answer.result) && !toldWhole
                                         : answer.result == S_OK && listener->Data() == whole;
                if (right) continue;
                // The mutex guards only the list of wrong results. The main thread reads the list
                // without it, after all threads have been joined.
                std::lock_guard<std::mutex> lock(mutex);
                wrong.push_back(std::string(isCut ? "cut" : "whole") + " " + Hex(answer.result) + " status " +
                                std::to_string(answer.status) + ", " + std::to_string(listener->Data().size()) +
                                " bytes, progress " + std::to_string(received) + "/" + std::to_string(total));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first: " << (wrong.empty() ? "" : wrong.front());
}

// What the retry rule learns from the client's record: a long transfer
// serves its kind as soon as its data begins, not when it ends, so that the
// failures of another file that begin meanwhile count against that file;
// and the wait that a failed answer's Retry-After asks of its kind.
TEST_F(HttpDownloadTest, ATransferServesItsKindAsItsDataBeginsAndAFailedAnswersRetryAfterIsKept) {
    HttpRoute busy = TextRoute("busy", 503);
    // Retry-After counts in seconds, while the record gives the wait in milliseconds.
    busy.headers.emplace_back("Retry-After", "7");
    server_.SetRoute("/busy", busy);
    // Stalls after a first piece until released: under way for as long as the test needs.
    server_.SetRoute("/file", FaultyFile(HttpFault::Stall, 64 * 1024));
    ComPtr<IHttpAnswerRecord> record;
    ASSERT_EQ(S_OK, client_.As(record));
    // Reads the record anew at each call, so a later call sees what happened in between;
    // afterFailure, by contrast, is a snapshot.
    const auto transfers = [&] { return ReadRouteAnswers(record.Get(), DefaultRoute(SendKind::Transfer)); };
    // The book keeps the failures itself but asks the record through this function, so it can see
    // whether something else of the same kind was served meanwhile.
    RetryBook book([&](const std::string& route) { return ReadRouteAnswers(record.Get(), route); });
    const RetryPace pace{1s, 60s};
    // Fails one download with 503 and then reports it to the book. The order matters: by the time
    // the book asks the record, the record must already hold this answer and its Retry-After.
    const auto failBusy = [&] {
        auto listener = MakeObject<RecordingDownloadListener>();
        const Answer answer = Download(MakeRequest(HttpMethodGet, server_.Url("/busy")).Get(), listener.Get());
        EXPECT_EQ(503, answer.status);
        EXPECT_EQ("", listener->Data());
        return book.Failed("/busy", DefaultRoute(SendKind::Transfer), pace, answer.status);
    };

    const RetryStep first = failBusy();
    EXPECT_TRUE(first.streakBegins);
    const RouteAnswers afterFailure = transfers();
    // Zero means that no transfer has been served yet; the 503 does not count as one.
    EXPECT_EQ(0u, afterFailure.lastServed);
    // Of the 7000 ms asked for, some have passed by the time they are read. The lower bound leaves
    // a slow machine about 2 seconds, the upper one a single millisecond of slack.
    EXPECT_GT(afterFailure.retryAfterMs, 5000);
    EXPECT_LE(afterFailure.retryAfterMs, 7001);
    EXPECT_GE(first.delay, 5s) << "the service's wait before the rule's first delay";
    EXPECT_EQ(0, ReadRouteAnswers(record.Get(), DefaultRoute(SendKind::Call)).retryAfterMs) << "asked of transfers only";

    auto listener = MakeObject<RecordingDownloadListener>();
    const auto longRequest = MakeRequest(HttpMethodGet, server_.Url("/file"));
    // Runs beside the test and uses its request and listener by reference. Both are declared
    // earlier, so they still exist while the future's destructor waits, should an assertion leave
    // the test first.
    std::future<Answer> longTransfer =
        std::async(std::launch::async, [&] { return Download(longRequest.Get(), listener.Get()); });
    ASSERT_TRUE(WaitUntil([&] { return !listener->Data().empty(); }));
    // Compared with the failed download's send: the long transfer, though unfinished, must be
    // recorded as served after it.
    EXPECT_GT(transfers().lastServed, afterFailure.lastSend) << "served as its data began";

    const RetryStep second = failBusy();
    EXPECT_FALSE(second.routeFails);
    // This is the second failure of "/busy", yet the count is 1 and not 2, because the long
    // transfer began to deliver between the two.
    EXPECT_EQ(1, second.counted) << "another file was served since its first failure";
    EXPECT_EQ(0u, transfers().outageSince);
    EXPECT_EQ(1u, server_.StalledAnswerCount()) << "the long transfer was under way throughout";
    // Has to come before the get below, which waits until the stalled download has ended.
    server_.DropStalledConnections();
    EXPECT_TRUE(FAILED(longTransfer.get().result));
}

TEST_F(HttpDownloadTest, AbortFromAnotherThreadEndsTheDownload) {
    HttpRoute route = GeneratedRoute(FileSize);
    route.fault = HttpFault::Throttle;
    // 4 MiB in chunks of 1024 bytes are 4096 pieces, about 82 seconds at 20 ms each, so the abort
    // comes long before the end.
    route.throttleChunk = 1024;
    route.delay = 20ms;
    server_.SetRoute("/file", route);
    auto listener = MakeObject<RecordingDownloadListener>();
    std::promise<uint64_t> started;
    // The callback runs for each piece of data, but a promise can be set only once; a second
    // set_value would throw.
    std::once_flag once;
    listener->OnData([&](uint64_t id) { std::call_once(once, [&] { started.set_value(id); }); });

    // The future is moved into the thread's closure, which has to be mutable because get changes
    // the future. The promise is fulfilled by the downloading side, so this thread must be started
    // before the download, which blocks.
    std::thread aborter([&, id = started.get_future()]() mutable {
        // ASSERT returns from this lambda only. If no data come within 60 seconds, the thread ends
        // without an abort and can still be joined.
        ASSERT_EQ(std::future_status::ready, id.wait_for(60s));
        EXPECT_EQ(S_OK, client_->Abort(id.get()));
    });
    const Answer answer = DownloadFile(listener.Get());
    aborter.join();
    EXPECT_EQ(QUENNA_E_NET_OPERATION_CANCELED, answer.result) << Hex(answer.result);
    EXPECT_LT(listener->Data().size(), FileSize);
    EXPECT_EQ(S_OK, client_->Abort(999999));  // unknown: nothing to do
}

TEST_F(HttpDownloadTest, AListenerCannotSendThroughItsOwnClient) {
    server_.SetRoute("/small", TextRoute("x"));
    auto listener = MakeObject<RecordingDownloadListener>();
    // S_OK also stands for "not tried yet": once a nested send has been refused, later pieces of
    // data skip the attempt.
    HRESULT nested = S_OK;
    listener->OnData([&](uint64_t) {
        if (nested != S_OK) return;
        ComPtr<IHttpResponse> response;
        nested = client_->SendRequest(MakeRequest(HttpMethodGet, server_.Url("/small")).Get(), response.Put(), 0);
    });
    // The refusal stays inside the callback: the outer download goes on and succeeds.
    EXPECT_EQ(S_OK, DownloadFile(listener.Get()).result);
    EXPECT_EQ(E_UNEXPECTED, nested);
}

class HttpUploadTest : public HttpClientTest {
protected:
    void SetUp() override { server_.SetRoute("POST", "/upload", TextRoute("stored")); }

    // Writes the file and closes it before the path is returned, as the stream lives only for that
    // one statement.
    std::string MakeFile(const std::string& name, const std::string& content) {
        const std::string path = directory_.File(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    ComPtr<IHttpRequest> UploadRequest(const std::vector<std::string>& files, const std::string& path = "/upload") {
        auto request = MakeRequest(HttpMethodPost, server_.Url(path));
        // Adds as many files as it is given, none or several included, so that tests can build
        // requests which the upload must refuse.
        for (const std::string& file : files) EXPECT_EQ(S_OK, request->AddFile(file.c_str()));
        return request;
    }

    // gtest makes a new fixture object for each test, so no test sees the files of another.
    TemporaryDirectory directory_;
};

TEST_F(HttpUploadTest, SendsTheFileAsOneFormPartTypedBySuffix) {
    // The suffix is matched without regard to case. One that is not known, as in "clip.mxf", and a
    // name with no suffix both fall back to video/mp4.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"clip.mov", "video/quicktime"},
        {"CLIP.MOV", "video/quicktime"},
        {"clip.mxf", "video/mp4"},
        {"clip", "video/mp4"}};
    for (const auto& [name, contentType] : cases) {
        // The server collects its requests; without this the second round would find two and the
        // count of 1 would fail.
        server_.ClearRequests();
        const std::string content = "content of " + name;
        auto listener = MakeObject<RecordingUploadListener>();
        const Answer answer = Upload(UploadRequest({MakeFile(name, content)}).Get(), listener.Get());
        EXPECT_EQ(S_OK, answer.result) << name << " " << Hex(answer.result);
        EXPECT_EQ(200, answer.status);
        // The answer to an upload is not kept.
        EXPECT_EQ("", answer.body);
        EXPECT_TRUE(listener->SizeAsked());
        EXPECT_FALSE(listener->ZeroTotalSeen());
        const auto requests = server_.Requests();
        ASSERT_EQ(1u, requests.size());
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means "begins with". The boundary after the prefix is left open.
        EXPECT_EQ(0u, requests[0].Header("Content-Type").rfind("multipart/form-data; boundary=", 0));
        ASSERT_EQ(1u, requests[0].parts.size()) << name;
        EXPECT_EQ("file", requests[0].parts[0].name);
        EXPECT_EQ(name, requests[0].parts[0].fileName);
        EXPECT_EQ(contentType, requests[0].parts[0].contentType) << name;
        EXPECT_EQ(content, requests[0].parts[0].content);
    }
}

TEST_F(HttpUploadTest, EscapesQuoteAndBackslashInTheFileName) {
    auto listener = MakeObject<RecordingUploadListener>();
    const Answer answer = Upload(UploadRequest({MakeFile("say \"hi\\there\".mov", "x")}).Get(), listener.Get());
    ASSERT_EQ(S_OK, answer.result) << Hex(answer.result);
    const auto requests = server_.Requests();
    ASSERT_EQ(1u, requests.size());
    ASSERT_EQ(1u, requests[0].parts.size());
    // The server gives the name as it was sent, escapes included. A bare quote would end the
    // quoted file name early, so each quote and each backslash gets a backslash before it.
    EXPECT_EQ("say \\\"hi\\\\there\\\".mov", requests[0].parts[0].fileName);
}

TEST_F(HttpUploadTest, SendsNothingWithoutExactlyOneReadableFile) {
    const std::string file = MakeFile("a.mov", "a");
    // No file, two files, a missing one, a directory in place of a file, and a name with a line
    // break, which would split the part's header line. Misuse gives E_INVALIDARG, while a path
    // that cannot be read as a file gives the file error.
    const std::vector<std::pair<std::vector<std::string>, HRESULT>> cases = {
        {{}, E_INVALIDARG},
        {{file, file}, E_INVALIDARG},
        {{directory_.File("missing.mov")}, QUENNA_E_FILE_OPERATION},
        {{directory_.Path()}, QUENNA_E_FILE_OPERATION},
        {{MakeFile("line\nbreak.mov", "a")}, E_INVALIDARG},
    };
    for (const auto& [files, expected] : cases) {
        auto listener = MakeObject<RecordingUploadListener>();
        const Answer answer = Upload(UploadRequest(files).Get(), listener.Get());
        EXPECT_EQ(expected, answer.result) << Hex(answer.result);
        // The caller gets a response object even though nothing was sent; its status 0 marks that
        // no server answered.
        EXPECT_TRUE(answer.hasResponse);
        EXPECT_EQ(0, answer.status);
    }
    // Checked once after the loop, so it covers all five cases together.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpUploadTest, TheListenerCanStopTheUpload) {
    // 8 MiB are far more than one small write, so an upload that went on after the stop would be
    // expected to report progress again.
    const std::string file = MakeFile("big.mov", std::string(8 * 1024 * 1024, 'b'));
    auto listener = MakeObject<RecordingUploadListener>(1);
    const Answer answer = Upload(UploadRequest({file}).Get(), listener.Get());
    EXPECT_EQ(1, answer.result) << Hex(answer.result);
    EXPECT_EQ(1, listener->ProgressCalls());
}

TEST_F(HttpUploadTest, ASilentServerEndsTheUploadWithTheTimeOutCode) {
    // Silent far longer than the limit; the server's stop ends the wait.
    HttpRoute silent = TextRoute("late");
    silent.fault = HttpFault::SlowHeaders;
    silent.delay = 600s;
    server_.SetRoute("POST", "/silent", silent);
    // The upload names no limit of its own, so the default of 300 ms applies, against the 600
    // seconds the server stays silent. The first limit keeps its usual value.
    client_->SetDefaultLimits(QtHttpClient::DefaultRequestLimit, 300ms);
    auto listener = MakeObject<RecordingUploadListener>();
    const Answer answer = Upload(UploadRequest({MakeFile("a.mov", "abc")}, "/silent").Get(), listener.Get());
    EXPECT_EQ(QUENNA_E_NET_REQUEST_TIMEOUT, answer.result) << Hex(answer.result);
}

TEST_F(HttpUploadTest, AbortEndsAnUpload) {
    HttpRoute silent = TextRoute("late");
    silent.fault = HttpFault::SlowHeaders;
    silent.delay = 600s;
    server_.SetRoute("POST", "/silent", silent);
    auto listener = MakeObject<RecordingUploadListener>();
    std::thread aborter([&] {
        // Ids count from 1 in each client; abort once the body is out.
        WaitUntil([&] { return listener->ProgressCalls() > 0; });
        // The id is 1 because this client has sent nothing before in this test; a send added ahead
        // of the upload would shift it.
        client_->Abort(1);
    });
    const Answer answer = Upload(UploadRequest({MakeFile("a.mov", "abc")}, "/silent").Get(), listener.Get());
    aborter.join();
    EXPECT_EQ(QUENNA_E_NET_OPERATION_CANCELED, answer.result) << Hex(answer.result);
}

TEST(QtUploadEventCallback, ReadsThroughTheListener) {
    auto listener = MakeObject<RecordingUploadListener>(S_OK, S_OK);
    QtUploadEventCallback device(listener.Get());
    // Only plain reading is accepted: ReadWrite is refused although it includes reading. The
    // refused attempts leave the device closed, so the third open can succeed.
    EXPECT_FALSE(device.open(QIODevice::WriteOnly));
    EXPECT_FALSE(device.open(QIODevice::ReadWrite));
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_TRUE(device.isSequential());
    EXPECT_EQ(42, device.size());
    // Ten bytes are asked for and three come: a short read returns what the listener gave and is
    // no error, even though the size told was 42.
    EXPECT_EQ("abc", device.read(10).toStdString());
    // Writing and reading by line both fail with -1; the device offers its data only through plain
    // reads.
    EXPECT_EQ(-1, device.write("x", 1));
    char line[8];
    EXPECT_EQ(-1, device.readLine(line, sizeof(line)));

    // A listener that cannot tell its size does not keep the device from opening; the size is then
    // reported as 0, not as an error.
    auto unsized = MakeObject<RecordingUploadListener>(S_OK, E_NOTIMPL);
    QtUploadEventCallback unknownSize(unsized.Get());
    ASSERT_TRUE(unknownSize.open(QIODevice::ReadOnly));
    EXPECT_EQ(0, unknownSize.size());
}

}  // namespace
}  // namespace corvane::test
