// Plain requests: answers, time limits, authentication, TLS, several senders.

#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <ostream>
#include <thread>
#include <vector>

#include "framework/Quenna.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/NetworkFailures.h"
#include "tests/framework/logging/RecordingLogger.h"
#include "tests/framework/net/HttpClientTestSupport.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/TinyproxyInstance.h"

namespace corvane::test {
namespace {

using namespace quenna;
using namespace quenna::net;
using namespace std::chrono_literals;

TEST(QtHttpClientExport, IsRowOfTheQtClassTable) {
    ComPtr<IHttpClient> client;
    ASSERT_EQ(S_OK, Quenna_CreateInstance(CLSID_QtHttpClient, IHttpClient::Iid, client.PutVoid()));
    ComPtr<logging::ISetLogManager> logSetup;
    EXPECT_EQ(S_OK, client.As(logSetup));
    ComPtr<INetworkCredential> credential;
    ASSERT_EQ(S_OK, client->GetNetworkCredential(credential.Put()));
    ComPtr<INetworkCredential> again;
    ASSERT_EQ(S_OK, client->GetNetworkCredential(again.Put()));
    EXPECT_EQ(credential.Get(), again.Get());
    EXPECT_EQ(E_POINTER, client->GetNetworkProxySettings(nullptr));
}

TEST_F(HttpClientTest, RefusesBadArgumentsBeforeSending) {
    ComPtr<IHttpRequest> request;
    EXPECT_EQ(E_INVALIDARG, client_->CreateRequest(0, nullptr));
    EXPECT_EQ(E_INVALIDARG, client_->CreateRequest(5, request.Put()));
    EXPECT_EQ(E_POINTER, client_->CreateRequest(HttpMethodGet, nullptr));

    ComPtr<IHttpResponse> response;
    EXPECT_EQ(E_POINTER, client_->SendRequest(nullptr, response.Put(), 0));
    EXPECT_FALSE(response);
    auto put = MakeRequest(HttpMethodPut, server_.Url("/a"));
    auto listener = MakeObject<RecordingDownloadListener>();
    EXPECT_EQ(E_POINTER, client_->Download(put.Get(), nullptr, response.Put(), 0));
    EXPECT_EQ(E_INVALIDARG, client_->Download(put.Get(), listener.Get(), response.Put(), 0));
    EXPECT_FALSE(response);
    auto get = MakeRequest(HttpMethodGet, server_.Url("/a"));
    auto uploadListener = MakeObject<RecordingUploadListener>();
    EXPECT_EQ(E_INVALIDARG, client_->Upload(get.Get(), uploadListener.Get(), response.Put()));
    EXPECT_FALSE(response);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpClientTest, AnEmptyUrlFailsWithAResponseOfStatusZero) {
    ComPtr<IHttpRequest> request;
    ASSERT_EQ(S_OK, client_->CreateRequest(HttpMethodGet, request.Put()));
    const Answer answer = Send(request.Get());
    EXPECT_EQ(E_INVALIDARG, answer.result);
    EXPECT_TRUE(answer.hasResponse);
    EXPECT_EQ(0, answer.status);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/a", "data:text/plain,abc"}) {
        const Answer answer = Get(url);
        EXPECT_EQ(QUENNA_E_NET_PROTOCOL_UNKNOWN, answer.result) << url;
        EXPECT_EQ("", answer.body) << url;
    }
}

struct StatusCase {
    int status;
    HRESULT result;
    const char* reason;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.status << " " << c.reason; }

class HttpClientStatusTest : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpClientStatusTest, AnswersWithTheStatusCodeOfItsReply) {
    const StatusCase& statusCase = GetParam();
    const bool success = statusCase.status / 100 == 2;
    HttpRoute route = TextRoute(success ? "payload" : "<html><body>no</body></html>", statusCase.status);
    server_.SetRoute("/answer", route);

    const Answer answer = Get(server_.Url("/answer"));
    EXPECT_EQ(statusCase.result, answer.result) << Hex(answer.result);
    EXPECT_EQ(statusCase.status, answer.status);
    EXPECT_EQ(statusCase.reason, answer.reason);
    // The body of every answer: whole for success, for diagnostics otherwise.
    EXPECT_EQ(route.body, answer.body);
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpClientStatusTest,
                         ::testing::Values(StatusCase{200, S_OK, "OK"}, StatusCase{201, S_OK, "Created"},
                                           StatusCase{403, QUENNA_E_NET_CONTENT_ACCESS_DENIED, "Forbidden"},
                                           StatusCase{404, QUENNA_E_NET_CONTENT_NOT_FOUND, "Not Found"},
                                           StatusCase{405, QUENNA_E_NET_CONTENT_OPERATION_NOT_PERMITTED,
                                                      "Method Not Allowed"},
                                           StatusCase{409, QUENNA_E_NET_CONTENT_CONFLICT, "Conflict"},
                                           StatusCase{410, QUENNA_E_NET_CONTENT_GONE, "Gone"},
                                           StatusCase{500, QUENNA_E_NET_INTERNAL_SERVER_ERROR,
                                                      "Internal Server Error"},
                                           StatusCase{502, QUENNA_E_NET_BAD_GATEWAY, "Bad Gateway"},
                                           StatusCase{503, QUENNA_E_NET_SERVICE_UNAVAILABLE,
                                                      "Service Unavailable"},
                                           StatusCase{504, QUENNA_E_NET_GATEWAY_TIMEOUT, "Gateway Timeout"},
                                           StatusCase{505, QUENNA_E_NET_UNKNOWN_SERVER,
                                                      "HTTP Version Not Supported"}),
                         [](const auto& info) { return "Status" + std::to_string(info.param.status); });

// The connection closes before the end of an error body: a refusal for
// good is the status line's all the same, not a failure to ask again for
// ever. Qt reports such a close as the status's error or as the closed
// connection, as timing falls: hence the rounds.
class HttpClientCutRefusalTest : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpClientCutRefusalTest, IsTheRefusalOfItsStatus) {
    HttpRoute cut = TextRoute(std::string(4000, 'n'), GetParam().status);
    cut.fault = HttpFault::DropConnection;
    cut.faultAfterBytes = 0;
    server_.SetRoute("/gone", cut);
    server_.SetRoute("/small", TextRoute("small"));
    for (int round = 0; round < 20 && !HasFailure(); ++round) {
        // A kept-alive connection, as most calls find one.
        ASSERT_EQ(S_OK, Get(server_.Url("/small")).result);
        const Answer answer = Get(server_.Url("/gone"));
        EXPECT_EQ(GetParam().result, answer.result) << Hex(answer.result) << " in round " << round;
        EXPECT_EQ(GetParam().status, answer.status);
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpClientCutRefusalTest,
                         ::testing::Values(StatusCase{403, QUENNA_E_NET_CONTENT_ACCESS_DENIED, "Forbidden"},
                                           StatusCase{404, QUENNA_E_NET_CONTENT_NOT_FOUND, "Not Found"},
                                           StatusCase{410, QUENNA_E_NET_CONTENT_GONE, "Gone"}),
                         [](const auto& info) { return "Status" + std::to_string(info.param.status); });

TEST_F(HttpClientTest, ARedirectLoopEndsWithTooManyRedirects) {
    HttpRoute loop = TextRoute("moved", 302);
    loop.headers = {{"Location", server_.Url("/loop")}};
    server_.SetRoute("/loop", loop);
    const Answer answer = Get(server_.Url("/loop"));
    EXPECT_EQ(QUENNA_E_NET_TOO_MANY_REDIRECTS, answer.result) << Hex(answer.result);
    EXPECT_GT(server_.Requests().size(), 1u);
}

TEST_F(HttpClientTest, KeepsOnlyTheFirstBytesOfALongErrorPage) {
    server_.SetRoute("/big-error", TextRoute(std::string(200 * 1024, 'e'), 500));
    const Answer answer = Get(server_.Url("/big-error"));
    EXPECT_EQ(QUENNA_E_NET_INTERNAL_SERVER_ERROR, answer.result);
    EXPECT_EQ(std::string(QtNetworkAccessTask::DiagnosticBodyLimit, 'e'), answer.body);
}

TEST_F(HttpClientTest, SendsMethodHeadersBodyAndEncodedQuery) {
    for (const char* method : {"POST", "PUT", "DELETE"}) server_.SetRoute(method, "/items", TextRoute("done"));
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {HttpMethodPost, "POST"}, {HttpMethodPut, "PUT"}, {HttpMethodDelete, "DELETE"}};
    for (const auto& [method, name] : cases) {
        server_.ClearRequests();
        auto request = MakeRequest(method, server_.Url("/items?fixed=1"));
        ASSERT_EQ(S_OK, request->SetHeader("Content-Type", "application/xml"));
        ASSERT_EQ(S_OK, request->SetQueryParameter("q", "a&b #c"));
        ASSERT_EQ(S_OK, request->SetBody("<entry/>", 8));
        const Answer answer = Send(request.Get());
        ASSERT_EQ(S_OK, answer.result) << name << " " << Hex(answer.result);
        const auto requests = server_.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(name, requests[0].method);
        EXPECT_EQ("/items?fixed=1&q=a%26b%20%23c", requests[0].target);
        EXPECT_EQ("application/xml", requests[0].Header("Content-Type"));
        if (method != HttpMethodDelete) {
            EXPECT_EQ("<entry/>", requests[0].body) << name;
        }
    }
}

TEST_F(HttpClientTest, ASlowAnswerWithinTheTimeOutSucceeds) {
    HttpRoute route = TextRoute("late");
    route.fault = HttpFault::SlowHeaders;
    route.delay = 1500ms;
    server_.SetRoute("/slow", route);
    const Answer answer = Get(server_.Url("/slow"), 10000);
    EXPECT_EQ(S_OK, answer.result) << Hex(answer.result);
    EXPECT_EQ("late", answer.body);
}

TEST_F(HttpClientTest, AStalledAnswerEndsWithTheTimeOutCode) {
    HttpRoute route = GeneratedRoute(100000);
    route.fault = HttpFault::Stall;
    route.faultAfterBytes = 1000;
    server_.SetRoute("/stall", route);
    // Its own limit, then the default limit when the caller gives none; both
    // far above what a busy machine needs for the first bytes.
    client_->SetDefaultLimits(2000ms, 2000ms);
    for (const uint32_t timeoutMs : {2000u, 0u}) {
        const Answer answer = Get(server_.Url("/stall"), timeoutMs);
        EXPECT_EQ(QUENNA_E_NET_REQUEST_TIMEOUT, answer.result) << timeoutMs << " " << Hex(answer.result);
        EXPECT_EQ(200, answer.status);
        EXPECT_EQ("", answer.body);
    }
    // A fresh manager serves what follows.
    server_.SetRoute("/after", TextRoute("fine"));
    const int32_t managers = client_->CreatedManagerCount();
    EXPECT_EQ("fine", Get(server_.Url("/after")).body);
    EXPECT_EQ(managers + 1, client_->CreatedManagerCount());
}

TEST_F(HttpClientTest, RequestsWaitingForAConnectionDoNotTimeOut) {
    // Four rounds of slow answers to one host: six at a time get a connection,
    // so the last ones end long after their limit counted from the start,
    // while each answer leaves its limit a wide margin.
    HttpRoute route = TextRoute("slow");
    route.fault = HttpFault::SlowHeaders;
    route.delay = 1200ms;
    server_.SetRoute("/queued", route);
    std::vector<std::thread> senders;
    std::vector<Answer> answers(4 * QtNetworkAccessTask::ConnectionsPerHost);
    for (size_t i = 0; i < answers.size(); ++i) {
        senders.emplace_back([&, i] { answers[i] = Get(server_.Url("/queued"), 3600); });
    }
    for (auto& sender : senders) sender.join();
    for (const Answer& answer : answers) EXPECT_EQ(S_OK, answer.result) << Hex(answer.result);
}

TEST_F(HttpClientTest, AGetQueuedBehindABrokenConnectionIsSentAgain) {
    // Answers that hold every connection Qt opens to the server.
    HttpRoute held = GeneratedRoute(100000);
    held.fault = HttpFault::Stall;
    held.faultAfterBytes = 1000;
    server_.SetRoute("/held", held);
    server_.SetRoute("/ok", TextRoute("fine"));
    std::vector<std::thread> senders;
    std::vector<Answer> heldAnswers(QtNetworkAccessTask::ConnectionsPerHost);
    for (size_t i = 0; i < heldAnswers.size(); ++i) {
        senders.emplace_back([&, i] { heldAnswers[i] = Get(server_.Url("/held")); });
    }
    EXPECT_TRUE(WaitUntil([&] { return server_.StalledAnswerCount() == heldAnswers.size(); }));

    // These wait for a connection. When the held ones break, Qt mostly fails
    // them with the first break (it may also take a break for the end of a
    // body and send them on).
    std::vector<Answer> waiting(2);
    for (size_t i = 0; i < waiting.size(); ++i) {
        senders.emplace_back([&, i] { waiting[i] = Get(server_.Url("/ok")); });
    }
    const auto all = static_cast<int32_t>(heldAnswers.size() + waiting.size());
    EXPECT_TRUE(WaitUntil([&] { return client_->RunningTransferCount() == all; }));
    server_.DropStalledConnections();
    for (auto& sender : senders) sender.join();

    for (const Answer& answer : waiting) {
        EXPECT_EQ(S_OK, answer.result) << Hex(answer.result);
        EXPECT_EQ("fine", answer.body);
    }
    for (const Answer& answer : heldAnswers) {
        EXPECT_EQ(QUENNA_E_NET_REMOTE_HOST_CLOSED, answer.result) << Hex(answer.result);
        EXPECT_EQ(200, answer.status);
    }
}

TEST_F(HttpClientTest, ATransportFailureRenewsTheManagerOnlyForLaterRequests) {
    HttpRoute slow = GeneratedRoute(64 * 1024);
    slow.fault = HttpFault::Throttle;
    slow.throttleChunk = 4 * 1024;
    slow.delay = 50ms;
    server_.SetRoute("/slow", slow);
    server_.SetRoute("/ok", TextRoute("ok"));
    auto listener = MakeObject<RecordingDownloadListener>();
    Answer download;
    std::thread downloading(
        [&] { download = Download(MakeRequest(HttpMethodGet, server_.Url("/slow")).Get(), listener.Get()); });

    // A 404 is the server's answer, not a broken connection: nothing is renewed.
    EXPECT_EQ(QUENNA_E_NET_CONTENT_NOT_FOUND, Get(server_.Url("/missing")).result);
    EXPECT_EQ(S_OK, Get(server_.Url("/ok")).result);
    EXPECT_EQ(1, client_->CreatedManagerCount());

    // Nothing listens there: the next request starts on a new manager at once,
    // while the running download goes on on the old one.
    const std::string nobody = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
    EXPECT_EQ(QUENNA_E_NET_CONNECTION_REFUSED, Get(nobody).result);
    EXPECT_EQ(S_OK, Get(server_.Url("/ok")).result);
    EXPECT_EQ(2, client_->CreatedManagerCount());

    downloading.join();
    EXPECT_EQ(S_OK, download.result) << Hex(download.result);
    EXPECT_EQ(HttpTestServer::GeneratedBytes(0, 64 * 1024), listener->Data());
}

TEST_F(HttpClientTest, SeveralThreadsSendAtOnce) {
    for (int i = 0; i < 4; ++i) server_.SetRoute("/r" + std::to_string(i), TextRoute("body " + std::to_string(i)));
    std::vector<std::thread> senders;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&, t] {
            for (int n = 0; n < 10; ++n) {
                const int route = (t + n) % 4;
                const Answer answer = Get(server_.Url("/r" + std::to_string(route)));
                if (answer.result != S_OK || answer.body != "body " + std::to_string(route)) wrong.fetch_add(1);
            }
        });
    }
    for (auto& sender : senders) sender.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(1, client_->CreatedManagerCount());
}

class HttpClientAuthenticationTest : public HttpClientTest {
protected:
    void SetUp() override { server_.SetRoute("/private", LoginRoute("secret data")); }

    // A route that asks for alice's password.
    static HttpRoute LoginRoute(const std::string& body) {
        HttpRoute route = TextRoute(body);
        route.user = "alice";
        route.password = "s3cret";
        return route;
    }
    void SetCredential(const char* user, const char* password) {
        ComPtr<INetworkCredential> credential;
        ASSERT_EQ(S_OK, client_->GetNetworkCredential(credential.Put()));
        ASSERT_EQ(S_OK, credential->SetUserName(user));
        ASSERT_EQ(S_OK, credential->SetPassword(password));
    }
    ComPtr<INetworkCredentialOrigins> Origins() {
        ComPtr<INetworkCredential> credential;
        EXPECT_EQ(S_OK, client_->GetNetworkCredential(credential.Put()));
        ComPtr<INetworkCredentialOrigins> origins;
        EXPECT_EQ(S_OK, credential.As(origins));
        return origins;
    }
    static bool SentAuthorization(const HttpTestServer& server) {
        const auto requests = server.Requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const RecordedRequest& request) { return !request.Header("Authorization").empty(); });
    }
};

TEST_F(HttpClientAuthenticationTest, AnswersTheChallengeWithTheCredential) {
    ASSERT_EQ(S_OK, Origins()->AllowOrigin(server_.BaseUrl().c_str()));
    const Answer without = Get(server_.Url("/private"));
    EXPECT_EQ(QUENNA_E_NET_AUTHENTICATION_REQUIRED, without.result);
    EXPECT_EQ(401, without.status);

    SetCredential("alice", "wrong");
    EXPECT_EQ(QUENNA_E_NET_AUTHENTICATION_REQUIRED, Get(server_.Url("/private")).result);

    SetCredential("alice", "s3cret");
    const Answer with = Get(server_.Url("/private"));
    EXPECT_EQ(S_OK, with.result) << Hex(with.result);
    EXPECT_EQ("secret data", with.body);
}

TEST_F(HttpClientAuthenticationTest, OnlyAllowedOriginsGetTheCredential) {
    // A second server that asks for the same account, reached by an absolute URL.
    HttpTestServer foreign;
    foreign.SetRoute("/private", LoginRoute("foreign"));
    SetCredential("alice", "s3cret");

    // Nothing is allowed until the owner allows it.
    EXPECT_EQ(QUENNA_E_NET_AUTHENTICATION_REQUIRED, Get(server_.Url("/private")).result);
    EXPECT_FALSE(SentAuthorization(server_));

    ASSERT_EQ(S_OK, Origins()->AllowOrigin((server_.BaseUrl() + "/api/?page=1").c_str()));
    const Answer foreignAnswer = Get(foreign.Url("/private"));
    EXPECT_EQ(QUENNA_E_NET_AUTHENTICATION_REQUIRED, foreignAnswer.result) << Hex(foreignAnswer.result);
    EXPECT_EQ(401, foreignAnswer.status);
    ASSERT_FALSE(foreign.Requests().empty());
    EXPECT_FALSE(SentAuthorization(foreign));
    const Answer allowed = Get(server_.Url("/private"));
    EXPECT_EQ(S_OK, allowed.result) << Hex(allowed.result);
    EXPECT_EQ("secret data", allowed.body);

    // Withdrawn: not answered, and not sent on from an earlier login either.
    ASSERT_EQ(S_OK, Origins()->ClearAllowedOrigins());
    server_.ClearRequests();
    EXPECT_EQ(QUENNA_E_NET_AUTHENTICATION_REQUIRED, Get(server_.Url("/private")).result);
    EXPECT_FALSE(SentAuthorization(server_));
}

TEST_F(HttpClientAuthenticationTest, TheCredentialDoesNotFollowARedirectToAnotherServer) {
    HttpTestServer foreign;
    foreign.SetRoute("/private", LoginRoute("foreign"));
    HttpRoute away = TextRoute("moved", 302);
    away.headers = {{"Location", foreign.Url("/private")}};
    server_.SetRoute("/away", away);
    HttpRoute home = TextRoute("moved", 302);
    home.headers = {{"Location", server_.Url("/private")}};
    server_.SetRoute("/home", home);
    SetCredential("alice", "s3cret");
    // Even an allowed server gets the credential only for its own requests.
    ASSERT_EQ(S_OK, Origins()->AllowOrigin(server_.BaseUrl().c_str()));
    ASSERT_EQ(S_OK, Origins()->AllowOrigin(foreign.BaseUrl().c_str()));

    const Answer redirected = Get(server_.Url("/away"));
    EXPECT_EQ(QUENNA_E_NET_AUTHENTICATION_REQUIRED, redirected.result) << Hex(redirected.result);
    ASSERT_FALSE(foreign.Requests().empty());
    EXPECT_FALSE(SentAuthorization(foreign));

    // Within the same server the challenge is answered.
    const Answer within = Get(server_.Url("/home"));
    EXPECT_EQ(S_OK, within.result) << Hex(within.result) << " status " << within.status;
    EXPECT_EQ("secret data", within.body);
}

class HttpClientTlsTest : public HttpClientTest {
protected:
    static void TrustTestCertificate(const TestCertificate& certificate) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        const QString file = QString::fromStdString(certificate.CertificateFile());
        configuration.addCaCertificates(QSslCertificate::fromPath(file));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    TestCertificate certificate_;
    HttpTestServer secure_{HttpTestServer::Options{0, certificate_.CertificateFile(), certificate_.KeyFile()}};
};

TEST_F(HttpClientTlsTest, VerifiesThePeer) {
    secure_.SetRoute("/a", TextRoute("over tls"));
    const Answer untrusted = Get(secure_.Url("/a"));
    EXPECT_EQ(QUENNA_E_NET_SSL_HANDSHAKE_FAILED, untrusted.result) << Hex(untrusted.result);
    EXPECT_EQ("", untrusted.body);

    TrustTestCertificate(certificate_);
    const Answer trusted = Get(secure_.Url("/a"));
    EXPECT_EQ(S_OK, trusted.result) << Hex(trusted.result);
    EXPECT_EQ("over tls", trusted.body);
    // A trusted certificate that names another address than the one reached.
    TestCertificate otherAddress("127.0.0.2");
    TrustTestCertificate(otherAddress);
    HttpTestServer misnamed{HttpTestServer::Options{0, otherAddress.CertificateFile(), otherAddress.KeyFile()}};
    misnamed.SetRoute("/a", TextRoute("over tls"));
    const Answer otherName = Get(misnamed.Url("/a"));
    EXPECT_EQ(QUENNA_E_NET_SSL_HANDSHAKE_FAILED, otherName.result) << Hex(otherName.result);
    EXPECT_EQ("", otherName.body);
}

TEST_F(HttpClientTlsTest, ASendWithoutAnAnswerSaysWhyInItsReason) {
    secure_.SetRoute("/a", TextRoute("over tls"));
    HttpTestServer gone;
    gone.StopAnswering();
    const struct {
        const char* name;
        std::string url;
        HRESULT result;
        std::string reason;
    } cases[] = {
        {"untrusted certificate", secure_.Url("/a"), QUENNA_E_NET_SSL_HANDSHAKE_FAILED,
         "The certificate of 127.0.0.1 is not trusted: "},
        {"nobody listens", gone.Url("/a"), QUENNA_E_NET_CONNECTION_REFUSED, "Connection refused"},
    };
    for (const auto& c : cases) {
        const Answer answer = Get(c.url);
        EXPECT_EQ(c.result, answer.result) << c.name << " " << Hex(answer.result);
        EXPECT_EQ(0, answer.status) << c.name;
        EXPECT_EQ(0u, answer.reason.rfind(c.reason, 0)) << c.name << ": " << answer.reason;
    }
    EXPECT_TRUE(secure_.Requests().empty()) << "nothing went over the untrusted connection";
}

TEST_F(HttpClientTlsTest, DoesNotFollowARedirectFromHttpsToHttp) {
    TrustTestCertificate(certificate_);
    server_.SetRoute("/plain", TextRoute("plain"));
    HttpRoute down = TextRoute("moved", 302);
    down.headers = {{"Location", server_.Url("/plain")}};
    secure_.SetRoute("/down", down);
    const Answer answer = Get(secure_.Url("/down"));
    EXPECT_EQ(QUENNA_E_NET_INSECURE_REDIRECT, answer.result) << Hex(answer.result);
    EXPECT_TRUE(server_.Requests().empty());
}

// A log manager whose loggers all write into one recording logger.
class FakeLogManager final : public Implements<logging::ILogManager> {
public:
    HRESULT GetEnabled(bool* out) override { return *out = true, S_OK; }
    HRESULT SetEnabled(bool) override { return S_OK; }
    HRESULT GetLevel(int32_t* out) override { return *out = 0, S_OK; }
    HRESULT SetLevel(uint32_t) override { return S_OK; }
    HRESULT CreateLogger(const char* name, logging::ILogger** out, int32_t) override {
        names.push_back(name);
        return ComPtr<logging::ILogger>(logger).CopyTo(out);
    }
    HRESULT AddSink(logging::ILogSink*, int32_t) override { return S_OK; }
    HRESULT RemoveSink(logging::ILogSink*, int32_t) override { return S_OK; }
    HRESULT RemoveAllSinks(int32_t) override { return S_OK; }

    ComPtr<RecordingLogger> logger = MakeObject<RecordingLogger>();
    std::vector<std::string> names;
};

TEST_F(HttpClientTest, LogsAFailureWithoutCredentialsOrQuery) {
    auto manager = MakeObject<FakeLogManager>();
    ComPtr<logging::ISetLogManager> setup;
    ASSERT_EQ(S_OK, client_.As(setup));
    ASSERT_EQ(S_OK, setup->SetLogManager(manager.Get()));
    EXPECT_EQ(std::vector<std::string>{"QtHttpClient"}, manager->names);

    auto request = MakeRequest(HttpMethodGet, "http://user:pw@127.0.0.1:" + std::to_string(server_.Port()) + "/gone");
    ASSERT_EQ(S_OK, request->SetQueryParameter("token", "t0k3n"));
    EXPECT_EQ(QUENNA_E_NET_CONTENT_NOT_FOUND, Send(request.Get()).result);

    const auto records = manager->logger->Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(logging::LogLevelWarn, records[0].level);
    EXPECT_NE(std::string::npos, records[0].message.find("0xA0050015"));
    EXPECT_NE(std::string::npos, records[0].message.find("/gone"));
    EXPECT_EQ(std::string::npos, records[0].message.find("pw")) << records[0].message;
    EXPECT_EQ(std::string::npos, records[0].message.find("t0k3n")) << records[0].message;
    ASSERT_EQ(S_OK, setup->SetLogManager(nullptr));
}

// One send of a sequence: a path with its query, if any, and the status its
// route answers with (NoAnswer: the server refuses connections meanwhile).
struct Sent {
    const char* target;
    int status;
};
constexpr int NoAnswer = 0;

// A line the log is to hold, in order: its level and a part of its text.
struct LogLine {
    uint32_t level;
    const char* part;
};

struct SequenceCase {
    const char* name;
    std::vector<Sent> sends;
    std::vector<LogLine> lines;
    // The record of answers after the sequence.
    uint64_t lastAnswered;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

constexpr uint32_t Warn = logging::LogLevelWarn;
constexpr uint32_t Info = logging::LogLevelInfo;

const SequenceCase kSequenceCases[] = {
    {"NoAnswer",
     {{"/a", NoAnswer}, {"/a", NoAnswer}, {"/b", NoAnswer}, {"/a", NoAnswer}, {"/a", NoAnswer}, {"/a", 200}, {"/b", 200}},
     {{Warn, "Connection refused"}, {Info, "after 5 without a usable answer"}},
     7},
    // A service in maintenance, or a gateway without it: an outage as well.
    {"Answer503",
     {{"/a", 503}, {"/b", 503}, {"/a", 503}, {"/b", 503}, {"/a", 503}, {"/a", 200}, {"/b", 200}},
     {{Warn, "Status=503"}, {Info, "after 5 without a usable answer"}},
     7},
    {"Answer502And504", {{"/a", 502}, {"/b", 504}, {"/a", 200}}, {{Warn, "Status=502"}, {Info, "after 2 without"}}, 3},
    // What still fails when the service answers again begins no new outage.
    {"OneResourceKeepsAnswering503WhileTheRestAnswer",
     {{"/a", 503}, {"/b", 200}, {"/a", 503}, {"/b", 200}, {"/a", 503}, {"/b", 200}, {"/a", 503}},
     {{Warn, "Status=503"}, {Info, "after 1 without"}},
     6},
    // A failed answer hides no outage of its resource that follows.
    {"AnOutageAfterAFailedAnswer",
     {{"/a", 404}, {"/a", NoAnswer}, {"/a", NoAnswer}, {"/a", NoAnswer}, {"/a", 200}},
     {{Warn, "Status=404"}, {Warn, "Connection refused"}, {Info, "after 3 without"}},
     5},
    // The caller's retries say the rest; once answered well, a resource's
    // next failure is new.
    {"ARefusalIsLoggedOnceUntilItsResourceIsAnsweredWell",
     {{"/a", 403}, {"/a", 403}, {"/b", 404}, {"/a", 403}, {"/a", 200}, {"/a", 403}},
     {{Warn, "Status=403"}, {Warn, "Status=404"}, {Warn, "Status=403"}},
     6},
    // Each resource that failed in an outage outlasts it, not only the first.
    {"EveryResourceThatFailedInAnOutageKeepsFailingUnlogged",
     {{"/a", 503}, {"/b", 503}, {"/a", 200}, {"/b", 503}, {"/a", 200}, {"/b", 503}},
     {{Warn, "Status=503"}, {Info, "after 2 without"}},
     5},
    // Two pages of one feed are two resources: a good answer to one clears
    // nothing of the other.
    {"OnePageKeepsAnswering503WhileTheOthersAnswer",
     {{"/feed?page=1", 200},
      {"/feed?page=3", 503},
      {"/feed?page=1", 200},
      {"/feed?page=2", 200},
      {"/feed?page=3", 503},
      {"/feed?page=1", 200},
      {"/feed?page=3", 503}},
     {{Warn, "Status=503"}, {Info, "after 1 without"}},
     6},
    {"OnePageKeepsAnswering504WhileTheOthersAnswer",
     {{"/feed?page=3&preview=true", 504},
      {"/feed?page=1&preview=true", 200},
      {"/feed?page=3&preview=true", 504},
      {"/feed?page=1&preview=true", 200},
      {"/feed?page=3&preview=true", 504}},
     {{Warn, "Status=504"}, {Info, "after 1 without"}},
     4},
    {"APageThatFailsIsLoggedOnceWhileTheOthersAnswer",
     {{"/feed?page=3", 500}, {"/feed?page=1", 200}, {"/feed?page=3", 500}, {"/feed?page=1", 200},
      {"/feed?page=3", 500}},
     {{Warn, "Status=500"}},
     5},
};

class HttpClientSequenceTest : public HttpClientTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(HttpClientSequenceTest, LogsAnOutageAtItsStartAndEndAndAFailedAnswerOnceAndRecordsTheAnswers) {
    const SequenceCase& c = GetParam();
    auto manager = MakeObject<FakeLogManager>();
    ComPtr<logging::ISetLogManager> setup;
    ASSERT_EQ(S_OK, client_.As(setup));
    ASSERT_EQ(S_OK, setup->SetLogManager(manager.Get()));
    bool answering = true;
    for (const Sent& sent : c.sends) {
        if (answering != (sent.status != NoAnswer)) {
            answering = sent.status != NoAnswer;
            answering ? server_.AnswerAgain() : server_.StopAnswering();
        }
        const std::string target = sent.target;
        if (answering) server_.SetRoute(target.substr(0, target.find('?')), TextRoute("body", sent.status));
        Get(server_.Url(target));
    }

    const auto records = manager->logger->Records();
    ASSERT_EQ(c.lines.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(c.lines[i].level, records[i].level) << "line " << i;
        EXPECT_NE(std::string::npos, records[i].message.find(c.lines[i].part)) << records[i].message;
        EXPECT_EQ(std::string::npos, records[i].message.find('?')) << "a query in " << records[i].message;
    }
    ComPtr<net::IHttpAnswerRecord> record;
    ASSERT_EQ(S_OK, client_.As(record));
    EXPECT_EQ(c.sends.size(), record->GetLastSendNumber());
    EXPECT_EQ(c.lastAnswered, record->GetLastAnsweredSendNumber());
    ASSERT_EQ(S_OK, setup->SetLogManager(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Sequences, HttpClientSequenceTest, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
