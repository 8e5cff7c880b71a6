// The web service itself against the fake cloud service over real HTTP: its
// export, the URL seam, network settings, login, the failure conversion and
// sharing one object across threads.

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/logging/LogManager.h"
#include "sdk/CorvaneSDK.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/sdk/webservice/WebServiceTestSupport.h"
#include "tests/support/TinyproxyInstance.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// Table rows and single calls drive a WebService, then check the result code, the requests the
// fake recorded, or the text read from the IErrorInfo. The fixture's service_ already holds
// client_ and settings for the fake's URL; tests that need another starting state make a fresh
// WebService. Faults set on fake_ stay in force until they are replaced or cleared, so they reach
// repeated calls too. A credential goes from the settings through the service into its HTTP
// client, which sends it only after a challenge.
TEST(WebServiceExport, CreatesTheWebServiceByItsClassId) {
    ComPtr<IWebService> service;
    ASSERT_EQ(S_OK, CorvaneSDK_CreateInstance(CLSID_WebService, IWebService::Iid, service.PutVoid()));
    ComPtr<quenna::logging::ISetLogManager> logging;
    EXPECT_EQ(S_OK, service.As(logging));
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(S_OK, service.As(unknown));
    ComPtr<IKeyValueCollection> notAnswered;
    // An interface the class does not implement is refused, and the out pointer has to stay null.
    EXPECT_EQ(E_NOINTERFACE, service.As(notAnswered));
    EXPECT_EQ(nullptr, notAnswered.Get());
}

// One base and path pair with the URL they must give. expectedUrl has to begin with the fake's
// base URL, because the test cuts that prefix off to get the request target.
struct SeamCase {
    const char* name;
    std::string base;  // "" leaves the base URL unset
    std::string path;
    bool absolute;
    std::string expectedUrl;
};

// Every row is checked twice: in the URL the request object reports, and in the target that
// arrives at the fake.
TEST_F(WebServiceTest, JoinsBaseAndPathWithExactlyOneSlash) {
    const std::string server = fake_.BaseUrl();
    // Plain concatenation of "S/" and "/rest/services" would give "S//rest/services", and "S" with
    // "rest/services" would lose the slash; both must become "S/rest/services". The base of the
    // absolute row differs from the fake's address, so a base that was wrongly put in front would
    // show.
    const std::vector<SeamCase> cases = {
        {"base without, path with", server, "/rest/services", false, server + "/rest/services"},
        {"base with, path with", server + "/", "/rest/services", false, server + "/rest/services"},
        {"base with, path without", server + "/", "rest/services", false, server + "/rest/services"},
        {"base without, path without", server, "rest/services", false, server + "/rest/services"},
        {"base with a folder", server + "/cloud/", "/rest/services", false, server + "/cloud/rest/services"},
        {"empty base", "", server + "/rest/services", false, server + "/rest/services"},
        {"absolute", "http://127.0.0.2:1/", server + "/rest/services", true, server + "/rest/services"},
    };
    for (const SeamCase& c : cases) {
        // A fresh service for each row, since the base URL of an earlier row would otherwise still
        // be set when the row with the empty base runs.
        const ComPtr<WebService> service = quenna::MakeObject<WebService>();
        ASSERT_EQ(S_OK, service->SetHttpClient(client_.Get()));
        // An empty URL is refused with E_INVALIDARG, so the row without a base leaves out the
        // settings call altogether.
        if (!c.base.empty()) {
            const WebServiceNetworkSettings settings = SettingsFor(c.base);
            ASSERT_EQ(S_OK, service->SetNetworkSettings(&settings));
        }
        ComPtr<quenna::net::IHttpRequest> request;
        ASSERT_EQ(S_OK,
                  service->CreateHttpRequest(quenna::net::HttpMethodGet, c.path.c_str(), c.absolute, request.Put()))
            << c.name;
        std::string url;
        quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return request->GetUrl(b, n, o); }, url);
        EXPECT_EQ(c.expectedUrl, url) << c.name;

        // Without this, a request that never arrived could pass unnoticed on the record of an
        // earlier row.
        fake_.ClearRequests();
        ComPtr<quenna::net::IHttpResponse> response;
        // The result is left unchecked: what counts is the target that the fake recorded.
        client_->SendRequest(request.Get(), response.Put(), 0);
        const auto requests = fake_.Requests();
        ASSERT_FALSE(requests.empty()) << c.name;
        EXPECT_EQ(c.expectedUrl.substr(server.size()), requests.back().target) << c.name;
    }
}

// Settings alone do not make the service ready. Building a request and logging in both end with
// the wrong-state code, and nothing goes out on the network.
TEST_F(WebServiceTest, RequestsWaitForAnHttpClient) {
    const ComPtr<WebService> service = quenna::MakeObject<WebService>();
    ASSERT_EQ(S_OK, service->SetNetworkSettings(&settings_));
    ComPtr<quenna::net::IHttpRequest> request;
    EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE,
              service->CreateHttpRequest(quenna::net::HttpMethodGet, "/rest/services", false, request.Put()));
    EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, service->Login(nullptr));
    EXPECT_TRUE(fake_.Requests().empty());
}

// One edit to otherwise valid settings and the result it must lead to, so a refusal can only come
// from that edit.
struct SettingsCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(WebServiceNetworkSettings&);
    HRESULT expected;
};

// The service first takes settings for ".../first" and is then given the edited ones for
// ".../next". The URL of a request made afterwards tells which of the two is in force.
TEST_F(WebServiceTest, ChecksNetworkSettingsAndKeepsThePreviousOnRefusal) {
    // For a proxy of its own the host must not be empty and the port must fit: 0 and 65536 are
    // refused, 65535 passes. User and password may be empty.
    const std::vector<SettingsCase> cases = {
        {"empty URL", [](WebServiceNetworkSettings& s) { s.URL.clear(); }, E_INVALIDARG},
        {"own proxy without host", [](WebServiceNetworkSettings& s) { s.Proxy.HostName.clear(); }, E_INVALIDARG},
        {"own proxy on port 0", [](WebServiceNetworkSettings& s) { s.Proxy.PortNumber = 0; }, E_INVALIDARG},
        {"own proxy on port 65536", [](WebServiceNetworkSettings& s) { s.Proxy.PortNumber = 65536; }, E_INVALIDARG},
        {"own proxy on port 65535", [](WebServiceNetworkSettings& s) { s.Proxy.PortNumber = 65535; }, S_OK},
        {"own proxy without user", [](WebServiceNetworkSettings& s) { s.Proxy.UserID.clear(); }, S_OK},
        {"own proxy without password", [](WebServiceNetworkSettings& s) { s.Proxy.Password.clear(); }, S_OK},
        {"system proxy without host and port",
         [](WebServiceNetworkSettings& s) {
             // With the system's proxy chosen, an empty host and port 0 are accepted, though
             // either would be refused for an own proxy.
             s.Proxy.UseSystemSetting = true;
             s.Proxy.HostName.clear();
             s.Proxy.PortNumber = 0;
         },
         S_OK},
        {"no proxy with a port beyond range",
         [](WebServiceNetworkSettings& s) {
             // With the proxy switched off, its port is not checked, so even 70000 passes.
             s.Proxy.Use = false;
             s.Proxy.PortNumber = 70000;
         },
         S_OK},
    };
    for (const SettingsCase& c : cases) {
        WebServiceNetworkSettings settings = SettingsFor("https://cloud.invalid/next");
        // A complete own proxy: in use, not the system's, then host, port, user and password.
        // Every edit starts from this valid state.
        settings.Proxy = {true, false, "proxy.invalid", 3128, "carol", "pr0xy"};
        c.change(settings);
        const ComPtr<WebService> service = quenna::MakeObject<WebService>();
        ASSERT_EQ(S_OK, service->SetHttpClient(client_.Get()));
        const WebServiceNetworkSettings first = SettingsFor("https://cloud.invalid/first");
        ASSERT_EQ(S_OK, service->SetNetworkSettings(&first));
        EXPECT_EQ(c.expected, service->SetNetworkSettings(&settings)) << c.name;

        ComPtr<quenna::net::IHttpRequest> request;
        // The relative path "x" shows the base: the request reads ".../next/x" after an accepted
        // change and ".../first/x" after a refused one.
        ASSERT_EQ(S_OK, service->CreateHttpRequest(quenna::net::HttpMethodGet, "x", false, request.Put()));
        std::string url;
        quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return request->GetUrl(b, n, o); }, url);
        EXPECT_EQ(c.expected == S_OK ? "https://cloud.invalid/next/x" : "https://cloud.invalid/first/x", url) << c.name;
    }
    EXPECT_EQ(E_POINTER, service_->SetNetworkSettings(nullptr));
}

// Reads back the user name that the client holds. The client must have been given a credential,
// because the pointer is used without a check.
std::string CredentialUser(quenna::net::IHttpClient* client) {
    ComPtr<quenna::net::INetworkCredential> credential;
    client->GetNetworkCredential(credential.Put());
    std::string user;
    quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return credential->GetUserName(b, n, o); }, user);
    return user;
}

// The same for the proxy host; the client must already have proxy settings.
std::string ProxyHost(quenna::net::IHttpClient* client) {
    ComPtr<quenna::net::INetworkProxySettings> proxy;
    client->GetNetworkProxySettings(proxy.Put());
    std::string host;
    quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return proxy->GetHost(b, n, o); }, host);
    return host;
}

// Covers both orders: settings that wait in the service until a client arrives, and settings that
// are passed on at once to a client already held.
TEST_F(WebServiceTest, SettingsGivenBeforeTheClientReachItWithTheClient) {
    const ComPtr<WebService> service = quenna::MakeObject<WebService>();
    WebServiceNetworkSettings settings = SettingsFor(fake_.BaseUrl());
    settings.UserID = "dora";
    settings.Proxy = {true, false, "proxy.invalid", 3128, "", ""};
    ASSERT_EQ(S_OK, service->SetNetworkSettings(&settings));
    // A client of its own rather than client_, which the fixture has already configured: here
    // "dora" and the proxy host can only have come through this service.
    const ComPtr<quenna::net::QtHttpClient> client = quenna::MakeObject<quenna::net::QtHttpClient>();
    ASSERT_EQ(S_OK, service->SetHttpClient(client.Get()));
    EXPECT_EQ("dora", CredentialUser(client.Get()));
    EXPECT_EQ("proxy.invalid", ProxyHost(client.Get()));

    // Later settings reach the client that is held.
    settings.UserID = "erik";
    settings.Proxy.HostName = "other.invalid";
    ASSERT_EQ(S_OK, service->SetNetworkSettings(&settings));
    EXPECT_EQ("erik", CredentialUser(client.Get()));
    EXPECT_EQ("other.invalid", ProxyHost(client.Get()));
    // Null is a valid argument here and is answered with S_OK.
    EXPECT_EQ(S_OK, service->SetHttpClient(nullptr));
}

TEST_F(WebServiceTest, LogsInWithTheRightPasswordOnly) {
    EXPECT_EQ(S_OK, service_->Login(nullptr));
    // No credential of its own in any request: the client answers the challenge.
    const auto requests = fake_.Requests();
    ASSERT_FALSE(requests.empty());
    // The front record is the first attempt, made before any challenge, so it must carry no
    // Authorization header.
    EXPECT_EQ("", requests.front().Header("Authorization"));

    WebServiceNetworkSettings wrong = settings_;
    wrong.Password = "guess";
    // The new settings replace the credential in the client, so the next login answers the
    // challenge with the wrong password.
    ASSERT_EQ(S_OK, service_->SetNetworkSettings(&wrong));
    const Failure failure = RunWithErrorInfo([&](quenna::IErrorInfo** info) { return service_->Login(info); });
    EXPECT_EQ(quenna::QUENNA_E_NET_AUTHENTICATION_REQUIRED, failure.result) << Hex(failure.result);
    // The description is built from the result code in brackets, the step that failed and the HTTP
    // status; the source names the operation.
    EXPECT_EQ("[0xA0050016] Failed to send HTTP request. : 401 Unauthorized", failure.description);
    EXPECT_EQ("WebService::Login()", failure.source);
}

// Two separate credentials are in play: carol's for the proxy and the account's for the service
// behind it. Login succeeds only if each goes to the side that asks for it.
TEST_F(WebServiceTest, LogsInThroughAProxyThatAsksForItsOwnCredential) {
    TinyproxyInstance proxy("carol", "pr0xy");
    WebServiceNetworkSettings settings = settings_;
    settings.Proxy = {true, false, "127.0.0.1", proxy.Port(), "carol", "pr0xy"};
    ASSERT_EQ(S_OK, service_->SetNetworkSettings(&settings));
    EXPECT_EQ(S_OK, service_->Login(nullptr)) << proxy.LogText();
    const auto requests = AnsweredRequests();
    ASSERT_FALSE(requests.empty());
    // The Via header is added by the proxy, so it proves that the request did not go to the fake
    // directly.
    EXPECT_NE(std::string::npos, requests.back().Header("Via").find("tinyproxy"));

    // A proxy without a user name is one without authentication: accepted,
    // and this proxy then refuses the request.
    settings.Proxy.UserID.clear();
    settings.Proxy.Password.clear();
    ASSERT_EQ(S_OK, service_->SetNetworkSettings(&settings));
    // A refusal by the proxy has a result code of its own, distinct from the one for a refusal by
    // the service.
    EXPECT_EQ(quenna::QUENNA_E_NET_PROXY_AUTHENTICATION_REQUIRED, service_->Login(nullptr));
}

TEST_F(WebServiceTest, LoginHasTenSecondsWhateverTheClientsDefault) {
    // The client's own limit is shorter than the answer: only a request that
    // brings its own, longer limit gets the answer.
    client_->SetDefaultLimits(std::chrono::milliseconds(1000), std::chrono::milliseconds(1000));
    FakeFault slow;
    slow.delay = std::chrono::milliseconds(4000);
    fake_.SetFault({FakeRoute::Services}, slow);
    // The same delay on a second route gives the comparison: without it, a default limit that had
    // no effect would go unnoticed.
    fake_.SetFault({FakeRoute::DeleteShot}, slow);
    EXPECT_EQ(S_OK, service_->Login(nullptr));
    EXPECT_EQ(quenna::QUENNA_E_NET_REQUEST_TIMEOUT, service_->DeleteShot(1001, nullptr));

    // And a longer default does not stretch Login's limit: a service that
    // answers only after a minute ends the login with the time-out.
    client_->SetDefaultLimits(std::chrono::minutes(5), std::chrono::minutes(5));
    slow.delay = std::chrono::minutes(1);
    fake_.SetFault({FakeRoute::Services}, slow);
    EXPECT_EQ(quenna::QUENNA_E_NET_REQUEST_TIMEOUT, service_->Login(nullptr));
}

// Each settings call is judged by how many records it adds to the collector. "Once" means once per
// call: the last row repeats the URL of the first and must warn again.
TEST_F(WebServiceTest, WarnsOnceWhenThePasswordWouldCrossThePlainNetwork) {
    const ComPtr<quenna::logging::LogManager> manager = quenna::MakeObject<quenna::logging::LogManager>();
    RecordCollector collector;
    ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));
    ASSERT_EQ(S_OK, service_->SetLogManager(manager.Get()));

    struct Case {
        std::string url;
        std::string password;
        size_t warnings;
    };
    const std::vector<Case> cases = {
        {fake_.BaseUrl(), "s3cret", 1},
        {"HTTP://cloud.invalid", "s3cret", 1},
        {"https://cloud.invalid", "s3cret", 0},
        {fake_.BaseUrl(), "", 1},  // the user name alone is a credential too
    };
    for (const Case& c : cases) {
        WebServiceNetworkSettings settings = SettingsFor(c.url);
        settings.Password = c.password;
        // The count is taken before each call, so only records added by this row's settings are
        // compared.
        const size_t before = collector.Count();
        ASSERT_EQ(S_OK, service_->SetNetworkSettings(&settings));
        EXPECT_EQ(c.warnings, collector.Count() - before) << c.url;
    }
    // Without a user name and a password there is nothing to give away, so plain HTTP brings no
    // warning.
    WebServiceNetworkSettings anonymous = SettingsFor(fake_.BaseUrl());
    anonymous.UserID.clear();
    anonymous.Password.clear();
    const size_t before = collector.Count();
    ASSERT_EQ(S_OK, service_->SetNetworkSettings(&anonymous));
    EXPECT_EQ(before, collector.Count());

    // Every collected record must be at level 3 and must not contain the password or the user name
    // in its message.
    for (const RecordCollector::Record& record : collector.Records()) {
        EXPECT_EQ(3u, record.level);
        // find returns 0 only if the category starts with "WebService"; the same text further
        // along would give another position.
        EXPECT_EQ(0u, record.category.find("WebService"));
        EXPECT_EQ(std::string::npos, record.message.find("s3cret"));
        EXPECT_EQ(std::string::npos, record.message.find("alice"));
    }
    // The service outlives this test body, so it lets go of the log manager before the local
    // collector is destroyed.
    EXPECT_EQ(S_OK, service_->SetLogManager(nullptr));
}

// One broken route and one operation that depends on it. The fault has to be set on the route the
// operation really requests, or the call would succeed.
struct FailureCase {
    const char* name;
    FakeRoute route;
    FakeFault fault;
    HRESULT (*run)(IWebService&, quenna::IErrorInfo**);
    HRESULT expected;
    std::string description;
    std::string source;
};

// Each row runs twice, with and without an error out pointer, and must give the same code both
// times.
TEST_F(WebServiceTest, FailuresBecomeTheirCodeAndAnErrorObject) {
    // The number in brackets is the expected code in hexadecimal. A refused request adds the HTTP
    // status, as in "503 Service Unavailable"; content that cannot be parsed gives E_FAIL,
    // 0x80004005, and no status.
    const std::vector<FailureCase> cases = {
        {"Login refused", FakeRoute::Services, StatusFault(503),
         [](IWebService& s, quenna::IErrorInfo** e) { return s.Login(e); }, quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE,
         "[0xA0050020] Failed to send HTTP request. : 503 Service Unavailable", "WebService::Login()"},
        {"Login not XML", FakeRoute::Services, UnparsableFault(),
         [](IWebService& s, quenna::IErrorInfo** e) { return s.Login(e); }, E_FAIL,
         "[0x80004005] Failed to parse XML content.", "WebService::Login()"},
        {"DeleteShot of no shot", FakeRoute::DeleteShot, StatusFault(404),
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteShot(1001, e); },
         quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, "[0xA0050015] Failed to send HTTP request. : 404 Not Found",
         "WebService::DeleteShot()"},
        // A status outside 2xx that the client does not fail is checked by the web service.
        {"DeleteShot answered 304", FakeRoute::DeleteShot, StatusFault(304),
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteShot(1001, e); }, E_FAIL,
         "[0x80004005] HTTP Response : 304 Not Modified", "WebService::DeleteShot()"},
        {"SendTrafficReport refused", FakeRoute::TrafficReport, StatusFault(500),
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SendTrafficReport(1, "T", "", e); },
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR,
         "[0xA005001E] Failed to send HTTP request. : 500 Internal Server Error", "WebService::SendTrafficReport()"},
        {"GetShotNumber refused", FakeRoute::ShotFeed, StatusFault(500),
         [](IWebService& s, quenna::IErrorInfo** e) {
             // A real out pointer is needed: with null the call would return E_POINTER before it
             // sent anything, and the fault would never be met.
             ComPtr<IShotNumberElement> number;
             return s.GetShotNumber(nullptr, number.Put(), e);
         },
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR,
         "[0xA005001E] Failed to send HTTP request. : 500 Internal Server Error", "WebService::GetShotNumber()"},
        {"GetShotList not XML", FakeRoute::ShotFeed, UnparsableFault(),
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> shots;
             return s.GetShotList(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                  shots.Put(), e);
         },
         E_FAIL, "[0x80004005] Failed to parse XML content.", "WebService::GetShotList()"},
        {"GetClipList refused", FakeRoute::ClipFeed, StatusFault(403),
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> clips;
             return s.GetClipList(nullptr, 1001, clips.Put(), e);
         },
         quenna::QUENNA_E_NET_CONTENT_ACCESS_DENIED, "[0xA0050013] Failed to send HTTP request. : 403 Forbidden",
         "WebService::GetClipList()"},
        {"GetClipFiles not XML", FakeRoute::FileFeed, UnparsableFault(),
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IClipFilesElement> files;
             return s.GetClipFiles(nullptr, 5001, files.Put(), e);
         },
         E_FAIL, "[0x80004005] Failed to parse XML content.", "WebService::GetClipFiles()"},
    };
    for (const FailureCase& c : cases) {
        // Faults stay set, and several rows share a route or break another one, so each row starts
        // from a clean fake.
        fake_.ClearFaults();
        fake_.SetFault({c.route}, c.fault);
        const Failure failure = RunWithErrorInfo([&](quenna::IErrorInfo** info) { return c.run(*service_, info); });
        EXPECT_EQ(c.expected, failure.result) << c.name << " " << Hex(failure.result);
        EXPECT_EQ(c.description, failure.description) << c.name;
        EXPECT_EQ(c.source, failure.source) << c.name;
        // Without an out pointer the code is the same and nothing is made.
        EXPECT_EQ(c.expected, c.run(*service_, nullptr)) << c.name;
    }
}

// A call that is turned away before any request must not write to the error pointer at all, not
// even null. That holds for a service without a client and for bad arguments given to a connected
// one.
TEST_F(WebServiceTest, EarlyReturnsLeaveTheErrorPointerAsItWas) {
    const ComPtr<WebService> unconnected = quenna::MakeObject<WebService>();
    const auto withoutClient = [&](auto&& operation) {
        // The address 0x1 serves only as a mark and is never followed. Starting from null would
        // not reveal an operation that writes null.
        quenna::IErrorInfo* sentinel = reinterpret_cast<quenna::IErrorInfo*>(0x1);
        EXPECT_EQ(quenna::QUENNA_E_WRONG_STATE, operation(&sentinel));
        EXPECT_EQ(reinterpret_cast<quenna::IErrorInfo*>(0x1), sentinel);
    };
    withoutClient([&](quenna::IErrorInfo** e) { return unconnected->Login(e); });
    withoutClient([&](quenna::IErrorInfo** e) { return unconnected->DeleteShot(1, e); });
    withoutClient([&](quenna::IErrorInfo** e) { return unconnected->SendTrafficReport(1, "T", nullptr, e); });
    withoutClient([&](quenna::IErrorInfo** e) {
        ComPtr<IDataElementList> shots;
        return unconnected->GetShotList(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                        shots.Put(), e);
    });

    struct Case {
        const char* name;
        HRESULT expected;
        HRESULT (*run)(IWebService&, quenna::IErrorInfo**);
    };
    // A missing required pointer gives E_POINTER, a value out of range E_INVALIDARG. In each row
    // everything else is valid, so the code can only come from that one argument.
    const std::vector<Case> cases = {
        {"null traffic type", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SendTrafficReport(1, nullptr, nullptr, e); }},
        {"null shot number out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.GetShotNumber(nullptr, nullptr, e); }},
        {"null shot list out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) {
             return s.GetShotList(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr,
                                  e);
         }},
        {"sort item 5", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> shots;
             const HRESULT result = s.GetShotList(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 5, 0, nullptr,
                                                  nullptr, shots.Put(), e);
             // A refused listing hands out no list either.
             EXPECT_EQ(nullptr, shots.Get());
             return result;
         }},
        {"negative shot number", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IDataElementList> clips;
             return s.GetClipList(nullptr, -1, clips.Put(), e);
         }},
        {"null clip files out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.GetClipFiles(nullptr, 1, nullptr, e); }},
    };
    for (const Case& c : cases) {
        quenna::IErrorInfo* sentinel = reinterpret_cast<quenna::IErrorInfo*>(0x1);
        EXPECT_EQ(c.expected, c.run(*service_, &sentinel)) << c.name;
        EXPECT_EQ(reinterpret_cast<quenna::IErrorInfo*>(0x1), sentinel) << c.name;
    }
    // service_ is connected to the fake, so an operation that checked its arguments only after
    // sending would leave a record here.
    EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(WebServiceTest, ServesThreadsWhileItIsReconfigured) {
    // Listings on four threads while a fifth hands over a new client and
    // rewrites the settings again and again (the same service under two
    // spellings of its URL): nothing a running request uses goes away, the
    // credential keeps answering the service, and every listing succeeds.
    const ComPtr<quenna::net::QtHttpClient> other = quenna::MakeObject<quenna::net::QtHttpClient>();
    // Shared between the threads without a lock, hence atomic: done ends the writer's loop and
    // failures gathers what the readers see.
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    // Four threads with five listings each make 20 listings that overlap with the changes.
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                ComPtr<IDataElementList> shots;
                const HRESULT result = service_->GetShotList(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                                             nullptr, nullptr, shots.Put(), nullptr);
                // 12 is the shotCount the fixture gives the fake, so a smaller count means a
                // listing was cut short. The pointer is tested before GetCount is called on it.
                if (FAILED(result) || !shots || shots->GetCount() != 12) failures.fetch_add(1);
            }
        });
    }
    std::thread writer([&] {
        // Both spellings lead to the same request URLs, so a reader succeeds whichever one is in
        // force, while each round still changes the stored settings.
        const WebServiceNetworkSettings spellings[] = {settings_, SettingsFor(fake_.BaseUrl() + "/")};
        for (int round = 0; !done.load(); ++round) {
            // The client is exchanged once, after ten rounds of settings; from then on the
            // settings go to the new client.
            if (round == 10) service_->SetHttpClient(other.Get());
            service_->SetNetworkSettings(&spellings[round % 2]);
            std::this_thread::yield();
        }
    });
    // The readers are joined first, so the writer keeps changing things for as long as a listing
    // runs. Only then is done set, without which joining the writer would never return.
    for (std::thread& reader : readers) reader.join();
    done = true;
    writer.join();
    EXPECT_EQ(0, failures.load());
    // Puts the fixture's client back before the local one goes out of scope.
    service_->SetHttpClient(client_.Get());
}

// A file entry points to a second server, and its URL is requested through the same client that
// holds the account's credential. The second server must see only requests without it.
TEST_F(WebServiceTest, TheAccountCredentialStaysWithTheService) {
    ComPtr<quenna::net::INetworkCredential> credential;
    ASSERT_EQ(S_OK, client_->GetNetworkCredential(credential.Put()));
    ComPtr<quenna::net::INetworkCredentialOrigins> origins;
    ASSERT_EQ(S_OK, credential.As(origins));

    // A clip whose file the service's entries place on another server, which
    // challenges: it must get no credential.
    HttpTestServer elsewhere;
    int32_t clipNumber = 0;
    std::string fileName;
    // The change has to come before GetClipFiles, which reads the file's address from the entries
    // the fake then serves.
    fake_.ChangeData([&](FakeCloudData& data) {
        FakeClip& clip = data.shots.front().clips.front();
        clip.MainMedia()->urlBase = elsewhere.BaseUrl();
        clipNumber = clip.number;
        fileName = clip.MainMedia()->name;
    });
    HttpRoute challenging;
    challenging.body = "media";
    // The second server would accept exactly this credential. If the client gave it away, the
    // request would succeed instead of ending with the authentication code.
    challenging.user = User;
    challenging.password = Password;
    // The route must equal the path in the file's URL, for example "/files/7/a.mp4" for clip 7 and
    // a file "a.mp4"; otherwise the request would not meet the challenge.
    elsewhere.SetRoute("/files/" + std::to_string(clipNumber) + "/" + fileName, challenging);

    ComPtr<IClipFilesElement> files;
    ASSERT_EQ(S_OK, service_->GetClipFiles(nullptr, clipNumber, files.Put(), nullptr));
    // Takes the proxy file if the clip has one, otherwise the video.
    IFileEntryElement* media = files->GetProxy() != nullptr ? files->GetProxy() : files->GetVideo();
    ASSERT_NE(nullptr, media);
    const std::string url = media->GetContentSrc();
    // Makes sure the URL really leads to the second server; without that the checks below would
    // prove nothing.
    ASSERT_EQ(elsewhere.BaseUrl(), url.substr(0, elsewhere.BaseUrl().size()));

    ComPtr<quenna::net::IHttpRequest> request;
    // true marks the URL as absolute, so the service's own base is not put in front of it.
    ASSERT_EQ(S_OK, service_->CreateHttpRequest(quenna::net::HttpMethodGet, url.c_str(), true, request.Put()));
    ComPtr<quenna::net::IHttpResponse> response;
    EXPECT_EQ(quenna::QUENNA_E_NET_AUTHENTICATION_REQUIRED, client_->SendRequest(request.Get(), response.Put(), 0));
    const auto requests = elsewhere.Requests();
    ASSERT_FALSE(requests.empty());
    // Looks at every recorded request, because a credential would be sent in a repeat after the
    // challenge, not in the first attempt.
    for (const RecordedRequest& recorded : requests) EXPECT_EQ("", recorded.Header("Authorization"));

    // The service itself still gets it.
    EXPECT_EQ(S_OK, service_->Login(nullptr));
}

}  // namespace
}  // namespace corvane::test
