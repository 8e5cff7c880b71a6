// Proxies: tinyproxy with Basic authentication, the system configuration,
// and when the client makes a new network access manager.

#include <cstdlib>
#include <tuple>

#include "tests/framework/net/HttpClientTestSupport.h"
#include "tests/support/TinyproxyInstance.h"

namespace corvane::test {
namespace {

using namespace quenna;
using namespace quenna::net;

class HttpProxyTest : public HttpClientTest {
protected:
    void SetUp() override {
        server_.SetRoute("/a", TextRoute("through"));
        ASSERT_EQ(S_OK, client_->GetNetworkProxySettings(settings_.Put()));
    }

    void UseProxy(const char* host, const char* user, const char* password) {
        ASSERT_EQ(S_OK, settings_->SetUseProxy(true));
        ASSERT_EQ(S_OK, settings_->SetUseSystemProxy(false));
        ASSERT_EQ(S_OK, settings_->SetHost(host));
        ASSERT_EQ(S_OK, settings_->SetPort(static_cast<uint32_t>(proxy_.Port())));
        ASSERT_EQ(S_OK, settings_->SetUserName(user));
        ASSERT_EQ(S_OK, settings_->SetPassword(password));
    }

    // tinyproxy names itself in the Via header of what it passes on.
    bool LastRequestCameThroughTheProxy() const {
        const auto requests = server_.Requests();
        return !requests.empty() && requests.back().Header("Via").find("tinyproxy") != std::string::npos;
    }

    TinyproxyInstance proxy_{"carol", "pr0xy"};
    ComPtr<INetworkProxySettings> settings_;
};

TEST_F(HttpProxyTest, TheProxyCredentialReachesTheProxy) {
    UseProxy("127.0.0.1", "carol", "pr0xy");
    const Answer answer = Get(server_.Url("/a"));
    EXPECT_EQ(S_OK, answer.result) << Hex(answer.result) << "\n" << proxy_.LogText();
    EXPECT_EQ("through", answer.body);
    EXPECT_TRUE(LastRequestCameThroughTheProxy());
}

TEST_F(HttpProxyTest, AProxyRefusesAWrongOrMissingCredential) {
    // tinyproxy answers a wrong password with 401, a missing one with 407. A
    // host without a user name still sets the proxy: no silent direct connection.
    const std::vector<std::tuple<const char*, const char*, HRESULT, int>> cases = {
        {"carol", "wrong", QUENNA_E_NET_AUTHENTICATION_REQUIRED, 401},
        {"", "", QUENNA_E_NET_PROXY_AUTHENTICATION_REQUIRED, 407}};
    for (const auto& [user, password, result, status] : cases) {
        UseProxy("127.0.0.1", user, password);
        const Answer answer = Get(server_.Url("/a"));
        EXPECT_EQ(result, answer.result) << "'" << user << "' " << Hex(answer.result);
        EXPECT_EQ(status, answer.status) << "'" << user << "'";
    }
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpProxyTest, ASystemProxyComesFromTheEnvironment) {
    const std::string proxyUrl = "http://carol:pr0xy@127.0.0.1:" + std::to_string(proxy_.Port());
    ASSERT_EQ(0, setenv("http_proxy", proxyUrl.c_str(), 1));
    ASSERT_EQ(S_OK, settings_->SetUseProxy(true));
    ASSERT_EQ(S_OK, settings_->SetUseSystemProxy(true));
    const Answer answer = Get(server_.Url("/a"));
    unsetenv("http_proxy");
    EXPECT_EQ(S_OK, answer.result) << Hex(answer.result);
    EXPECT_TRUE(LastRequestCameThroughTheProxy());

    // Proxy off: straight to the server, whatever the environment says.
    ASSERT_EQ(S_OK, settings_->SetUseProxy(false));
    ASSERT_EQ(0, setenv("http_proxy", proxyUrl.c_str(), 1));
    const Answer direct = Get(server_.Url("/a"));
    unsetenv("http_proxy");
    EXPECT_EQ(S_OK, direct.result);
    EXPECT_FALSE(LastRequestCameThroughTheProxy());
}

TEST_F(HttpProxyTest, ANewManagerOnlyWhenTheSettingsChange) {
    UseProxy("127.0.0.1", "carol", "pr0xy");
    EXPECT_EQ(S_OK, Get(server_.Url("/a")).result);
    EXPECT_EQ(S_OK, Get(server_.Url("/a")).result);
    EXPECT_EQ(1, client_->CreatedManagerCount());

    // The same proxy under another spelling of its address, so no name lookup is needed.
    ASSERT_EQ(S_OK, settings_->SetHost("::ffff:127.0.0.1"));
    EXPECT_EQ(S_OK, Get(server_.Url("/a")).result);
    EXPECT_EQ(2, client_->CreatedManagerCount());

    ComPtr<INetworkCredential> credential;
    ASSERT_EQ(S_OK, client_->GetNetworkCredential(credential.Put()));
    ASSERT_EQ(S_OK, credential->SetUserName("dave"));
    EXPECT_EQ(S_OK, Get(server_.Url("/a")).result);
    EXPECT_EQ(3, client_->CreatedManagerCount());
    EXPECT_EQ(S_OK, Get(server_.Url("/a")).result);
    EXPECT_EQ(3, client_->CreatedManagerCount());
}

}  // namespace
}  // namespace corvane::test
