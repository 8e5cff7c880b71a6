/*
 * Checks the value-holding objects of the HTTP layer without any network traffic: requests,
 * responses, proxy settings and credentials. The tests set values through the interfaces, read
 * them back and compare result codes, including the order in which bad arguments are refused.
 * Further tests cover what is derived from those values: the origins a credential allows, the
 * final URL with its encoded query, the forms of a URL used for comparing and for logging, and the
 * first byte of a range. Tables of cases feed the origin and URL tests, one test per row.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/net/HttpRequest.h"
#include "framework/net/HttpRequestHelper.h"
#include "framework/net/HttpResponse.h"
#include "framework/net/NetworkCredential.h"
#include "framework/net/NetworkOrigin.h"
#include "framework/net/NetworkProxySettings.h"
#include "framework/net/UrlForLog.h"
#include "framework/object/ComPtr.h"
#include "framework/object/QuennaException.h"
#include "framework/object/TextBuffer.h"

namespace {

using quenna::ComPtr;
using quenna::MakeObject;
using namespace quenna::net;

// Copies the pairs in index order into strings of its own, so a test can compare names, values and
// order at once and keep the list after the request changes.
std::vector<std::pair<std::string, std::string>> Headers(IHttpRequest* request) {
    std::vector<std::pair<std::string, std::string>> headers;
    int32_t count = 0;
    EXPECT_EQ(S_OK, request->GetHeaderCount(&count));
    for (int32_t i = 0; i < count; ++i) {
        HttpNameValue pair{};
        EXPECT_EQ(S_OK, request->GetHeader(i, &pair));
        headers.emplace_back(pair.name, pair.value);
    }
    return headers;
}

TEST(HttpRequestRecord, SettingANameAgainReplacesItsValueInPlace) {
    auto request = MakeObject<HttpRequest>(HttpMethodGet);
    ASSERT_EQ(S_OK, request->SetHeader("Range", "bytes=0-"));
    ASSERT_EQ(S_OK, request->SetHeader("Accept", "*/*"));
    // Overwrites entry 0 rather than appending, so Range stays ahead of Accept. The lower-case
    // name that follows matches no entry and becomes a third one.
    ASSERT_EQ(S_OK, request->SetHeader("Range", "bytes=100-"));
    ASSERT_EQ(S_OK, request->SetHeader("range", "bytes=5-"));  // names are compared case-sensitively

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Range", "bytes=100-"}, {"Accept", "*/*"}, {"range", "bytes=5-"}};
    EXPECT_EQ(expected, Headers(request.Get()));

    EXPECT_EQ(S_OK, request->RemoveHeader("Range"));
    // A name that is no longer there gives S_FALSE, a success code, not an error. The lower-case
    // entry survives because removal compares case as well.
    EXPECT_EQ(S_FALSE, request->RemoveHeader("Range"));
    const std::vector<std::pair<std::string, std::string>> rest = {{"Accept", "*/*"}, {"range", "bytes=5-"}};
    EXPECT_EQ(rest, Headers(request.Get()));
    EXPECT_EQ(S_OK, request->ClearHeaders());
    // Clearing an empty list is still S_OK, unlike removing a missing name.
    EXPECT_EQ(S_OK, request->ClearHeaders());
    EXPECT_TRUE(Headers(request.Get()).empty());
}

TEST(HttpRequestRecord, RefusesBadArgumentsInArgumentOrder) {
    auto request = MakeObject<HttpRequest>(HttpMethodPost);
    // One query parameter and no header: index 0 is then valid for parameters but out of range for
    // headers.
    ASSERT_EQ(S_OK, request->SetQueryParameter("page", "1"));
    HttpNameValue pair{};
    // Both arguments are bad here, and the index is reported first. With parameter index 0, which
    // is valid, the null pointer is what gets reported.
    EXPECT_EQ(E_INVALIDARG, request->GetHeader(-1, nullptr));
    EXPECT_EQ(E_INVALIDARG, request->GetHeader(0, &pair));
    EXPECT_EQ(E_INVALIDARG, request->GetQueryParameter(1, nullptr));
    EXPECT_EQ(E_POINTER, request->GetQueryParameter(0, nullptr));
    EXPECT_EQ(E_POINTER, request->SetHeader(nullptr, "x"));
    EXPECT_EQ(E_POINTER, request->SetHeader("x", nullptr));
    EXPECT_EQ(E_INVALIDARG, request->SetHeader("", "x"));
    EXPECT_EQ(E_INVALIDARG, request->SetQueryParameter("x", ""));
    EXPECT_EQ(E_INVALIDARG, request->RemoveQueryParameter(""));
    EXPECT_EQ(E_POINTER, request->SetUrl(nullptr));
    EXPECT_EQ(E_INVALIDARG, request->SetUrl(""));
    EXPECT_EQ(E_POINTER, request->GetMethod(nullptr));
    // There are no files, so index 0 is out of range too, yet the null pointer wins. GetFile
    // checks in the opposite order to GetHeader and GetQueryParameter.
    EXPECT_EQ(E_POINTER, request->GetFile(0, nullptr));
    EXPECT_EQ(E_POINTER, request->AddFile(nullptr));

    int32_t method = 0;
    // The method given at construction is still there after all the refused calls.
    ASSERT_EQ(S_OK, request->GetMethod(&method));
    EXPECT_EQ(HttpMethodPost, method);
}

TEST(HttpRequestRecord, TextAndByteGettersFollowTheBufferConvention) {
    auto request = MakeObject<HttpRequest>(HttpMethodGet);
    ASSERT_EQ(S_OK, request->SetUrl("http://127.0.0.1/a"));
    EXPECT_EQ(E_POINTER, request->GetUrl(nullptr, 0, nullptr));
    int32_t length = 0;
    ASSERT_EQ(S_OK, request->GetUrl(nullptr, 0, &length));
    EXPECT_EQ(18, length);
    // Filled with 'x' so that the string comparison below passes only if the getter writes a
    // terminator itself.
    std::string buffer(32, 'x');
    EXPECT_EQ(E_OUTOFMEMORY, request->GetUrl(buffer.data(), length - 1, &length));
    ASSERT_EQ(S_OK, request->GetUrl(buffer.data(), length, &length));
    EXPECT_STREQ("http://127.0.0.1/a", buffer.c_str());

    // The zero byte in the middle shows that the body's size comes from the length argument and
    // not from a search for a terminator.
    const char body[] = {'a', '\0', 'b'};
    ASSERT_EQ(S_OK, request->SetBody(body, 3));
    ASSERT_EQ(S_OK, request->GetBody(nullptr, 0, &length));
    EXPECT_EQ(3, length);
    char read[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(E_OUTOFMEMORY, request->GetBody(read, 2, &length));
    ASSERT_EQ(S_OK, request->GetBody(read, 5, &length));
    // Only three bytes are stored, but the buffer holds five: the last two change from 'x' to
    // zero, so the getter clears what it does not fill.
    EXPECT_EQ(std::string("a\0b\0\0", 5), std::string(read, 5));
    // Length 0 empties the body even though the pointer is valid.
    ASSERT_EQ(S_OK, request->SetBody(body, 0));
    ASSERT_EQ(S_OK, request->GetBody(nullptr, 0, &length));
    EXPECT_EQ(0, length);
}

TEST(HttpRequestRecord, KeepsFilesAsGiven) {
    auto request = MakeObject<HttpRequest>(HttpMethodPost);
    ASSERT_EQ(S_OK, request->AddFile("/tmp/a.mov"));
    // Neither an empty path nor a repeated one is refused or merged, so three calls give three
    // entries. Index 3 is then the first one out of range.
    ASSERT_EQ(S_OK, request->AddFile(""));
    ASSERT_EQ(S_OK, request->AddFile("/tmp/a.mov"));
    int32_t count = 0;
    ASSERT_EQ(S_OK, request->GetFileCount(&count));
    EXPECT_EQ(3, count);
    const char* path = nullptr;
    EXPECT_EQ(E_INVALIDARG, request->GetFile(3, &path));
    ASSERT_EQ(S_OK, request->GetFile(2, &path));
    EXPECT_STREQ("/tmp/a.mov", path);
    ASSERT_EQ(S_OK, request->ClearFiles());
    ASSERT_EQ(S_OK, request->GetFileCount(&count));
    EXPECT_EQ(0, count);
}

TEST(HttpRecords, AnswerTheirOwnInterfaceAndIUnknownOnly) {
    auto request = MakeObject<HttpRequest>(HttpMethodGet);
    auto response = MakeObject<HttpResponse>();
    // A request must not pass for a response, though both are HTTP records. Asking for its own
    // interface or for IUnknown succeeds.
    ComPtr<IHttpResponse> wrong;
    EXPECT_EQ(E_NOINTERFACE, request.As(wrong));
    ComPtr<IHttpRequest> same;
    EXPECT_EQ(S_OK, request.As(same));
    ComPtr<IUnknown> identity;
    EXPECT_EQ(S_OK, response.As(identity));
    ComPtr<INetworkCredential> credential;
    EXPECT_EQ(E_NOINTERFACE, response.As(credential));
}

TEST(HttpResponseRecord, KeepsStatusReasonAndBody) {
    auto response = MakeObject<HttpResponse>();
    int32_t status = -1;
    ASSERT_EQ(S_OK, response->GetStatusCode(&status));
    // A new response reports 0 until a status is set. A negative status is refused.
    EXPECT_EQ(0, status);
    EXPECT_EQ(E_INVALIDARG, response->SetStatusCode(-1));
    ASSERT_EQ(S_OK, response->SetStatusCode(206));
    ASSERT_EQ(S_OK, response->GetStatusCode(&status));
    EXPECT_EQ(206, status);

    ASSERT_EQ(S_OK, response->SetReasonPhrase("Partial Content"));
    std::string reason;
    ASSERT_EQ(S_OK, quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return response->GetReasonPhrase(b, n, o); },
                                     reason));
    EXPECT_EQ("Partial Content", reason);
    // Null is accepted here and empties the phrase, while a request's SetUrl answers null with
    // E_POINTER.
    ASSERT_EQ(S_OK, response->SetReasonPhrase(nullptr));
    ASSERT_EQ(S_OK, quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return response->GetReasonPhrase(b, n, o); },
                                     reason));
    EXPECT_EQ("", reason);
}

TEST(NetworkProxySettingsRecord, KeepsThePortWithinRange) {
    auto settings = MakeObject<NetworkProxySettings>();
    ASSERT_EQ(S_OK, settings->SetPort(65535));
    // 65535 is the highest port that fits in 16 bits. The refused value leaves the earlier one in
    // place, as the read below shows.
    EXPECT_EQ(E_INVALIDARG, settings->SetPort(65536));
    int32_t port = 0;
    ASSERT_EQ(S_OK, settings->GetPort(&port));
    EXPECT_EQ(65535, port);
    EXPECT_EQ(E_POINTER, settings->GetUseProxy(nullptr));
    EXPECT_EQ(E_POINTER, settings->GetUseSystemProxy(nullptr));
}

TEST(NetworkRecords, HandOutACopyOfTheirValues) {
    auto settings = MakeObject<NetworkProxySettings>();
    ASSERT_EQ(S_OK, settings->SetUseProxy(true));
    ASSERT_EQ(S_OK, settings->SetHost("proxy.example"));
    ASSERT_EQ(S_OK, settings->SetPort(3128));
    ASSERT_EQ(S_OK, settings->SetUserName("alice"));
    ASSERT_EQ(S_OK, settings->SetPassword("secret"));
    NetworkProxyValues expected;
    expected.useProxy = true;
    expected.host = "proxy.example";
    expected.port = 3128;
    expected.userName = "alice";
    expected.password = "secret";
    EXPECT_EQ(expected, settings->Values());
    // An empty host is a valid value that replaces the old one; it is not refused the way an empty
    // URL is.
    ASSERT_EQ(S_OK, settings->SetHost(""));
    EXPECT_EQ("", settings->Values().host);

    auto credential = MakeObject<NetworkCredential>();
    ASSERT_EQ(S_OK, credential->SetUserName("bob"));
    ASSERT_EQ(S_OK, credential->SetPassword("pw"));
    // The outer parentheses keep the preprocessor from taking the commas inside the braces for
    // macro argument separators.
    EXPECT_EQ((NetworkCredentialValues{"bob", "pw", {}}), credential->Values());
    // A null password is stored as an empty one and leaves the user name alone.
    ASSERT_EQ(S_OK, credential->SetPassword(nullptr));
    EXPECT_EQ((NetworkCredentialValues{"bob", "", {}}), credential->Values());
}

// One row of the origin table: allowed goes to AllowOrigin, server is the URL asked about, and
// answered says whether the credential should apply to it.
struct OriginCase {
    const char* name;
    const char* allowed;
    const char* server;
    bool answered;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.name; }

class CredentialOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(CredentialOrigin, AllowsTheSchemeHostAndPortOfTheUrl) {
    const OriginCase& origin = GetParam();
    auto credential = MakeObject<NetworkCredential>();
    // A new credential allows no origin; each has to be added by name.
    EXPECT_TRUE(credential->Values().allowedOrigins.empty());
    ASSERT_EQ(S_OK, credential->AllowOrigin(origin.allowed));
    const std::optional<NetworkOrigin> server = OriginOf(std::string(origin.server));
    // Has to be an ASSERT: the optional is dereferenced below, which is undefined when it is
    // empty.
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(origin.answered, credential->Values().Allows(*server));
    ASSERT_EQ(S_OK, credential->ClearAllowedOrigins());
    // After clearing, even the origin that has just matched is refused.
    EXPECT_FALSE(credential->Values().Allows(*server));
}

INSTANTIATE_TEST_SUITE_P(
    Origins, CredentialOrigin,
    ::testing::Values(
        OriginCase{"PathAndQueryDoNotMatter", "http://example.com/api/?page=2", "http://example.com/other", true},
        OriginCase{"DefaultHttpPort", "http://example.com", "http://example.com:80/", true},
        OriginCase{"DefaultHttpsPort", "https://example.com:443/", "https://example.com/", true},
        OriginCase{"CaseOfSchemeAndHost", "HTTPS://Example.COM", "https://example.com", true},
        OriginCase{"UserInformation", "http://user:pw@example.com/", "http://example.com/", true},
        OriginCase{"Ipv6Literal", "http://[::1]:8080/", "http://[0:0::1]:8080/a", true},
        OriginCase{"OtherScheme", "http://example.com", "https://example.com", false},
        OriginCase{"OtherPort", "http://example.com", "http://example.com:8080", false},
        OriginCase{"OtherHost", "http://example.com", "http://example.org", false},
        OriginCase{"Subdomain", "http://example.com", "http://api.example.com", false},
        OriginCase{"OtherIpv6Address", "http://[::1]:8080/", "http://[::2]:8080/", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CredentialOrigin, RefusesWhatIsNotAnAbsoluteHttpUrl) {
    auto credential = MakeObject<NetworkCredential>();
    for (const char* url : {"ftp://example.com/", "file:///etc/hostname", "data:text/plain,abc", "example.com:80",
                            "//example.com/a", "http:///a", "http:a", "/a", "", "http://exa mple.com/",
                            "http://example.com:99999/"}) {
        EXPECT_EQ(E_INVALIDARG, credential->AllowOrigin(url)) << url;
    }
    EXPECT_EQ(E_POINTER, credential->AllowOrigin(nullptr));
    // None of the refused URLs may leave an entry behind.
    EXPECT_TRUE(credential->Values().allowedOrigins.empty());
}

// One row of the URL table: the base URL, the parameters in the order they are set, and the full
// text BuildUrl should give.
struct UrlCase {
    const char* url;
    std::vector<std::pair<std::string, std::string>> parameters;
    const char* expected;
};

void PrintTo(const UrlCase& c, std::ostream* out) { *out << c.url << " " << c.expected; }

class RequestUrlText : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RequestUrlText, EncodesNamesAndValuesAndJoinsTheQuery) {
    const UrlCase& urlCase = GetParam();
    auto request = MakeObject<HttpRequest>(HttpMethodGet);
    ASSERT_EQ(S_OK, request->SetUrl(urlCase.url));
    // Parameters are set in row order, and the expected text relies on that order being kept.
    for (const auto& [name, value] : urlCase.parameters) {
        ASSERT_EQ(S_OK, request->SetQueryParameter(name.c_str(), value.c_str()));
    }
    EXPECT_EQ(urlCase.expected, HttpRequestHelper(request.Get()).BuildUrl());
}

// Characters with a meaning in a query are escaped, so "a&b=c" becomes a%26b%3Dc and stays one
// value. A plus becomes %2B and a space %20, never a plus. Text is escaped byte by byte as UTF-8,
// while "-._~" stays as it is. An existing query is continued with "&", a bare trailing "?" is not
// doubled, and a fragment stays behind the query.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestUrlText,
    ::testing::Values(
        UrlCase{"http://127.0.0.1/rest/shots/atom", {}, "http://127.0.0.1/rest/shots/atom"},
        UrlCase{"http://h/a", {{"page", "2"}, {"preview", "true"}, {"fromdate", "20240131"}},
                "http://h/a?page=2&preview=true&fromdate=20240131"},
        UrlCase{"http://h/a", {{"q", "a&b=c"}}, "http://h/a?q=a%26b%3Dc"},
        UrlCase{"http://h/a", {{"q", "#top"}, {"p", "100%"}}, "http://h/a?q=%23top&p=100%25"},
        UrlCase{"http://h/a", {{"q", "1+1 2"}}, "http://h/a?q=1%2B1%202"},
        UrlCase{"http://h/a", {{"my name", "x"}}, "http://h/a?my%20name=x"},
        UrlCase{"http://h/a", {{"q", "caf\xC3\xA9"}}, "http://h/a?q=caf%C3%A9"},
        UrlCase{"http://h/a", {{"q", "-._~"}}, "http://h/a?q=-._~"},
        UrlCase{"http://h/a?page=1", {{"q", "x"}}, "http://h/a?page=1&q=x"},
        UrlCase{"http://h/a?", {{"q", "x"}}, "http://h/a?q=x"},
        UrlCase{"http://h/a#part", {{"q", "x"}}, "http://h/a?q=x#part"}),
    [](const auto& info) {
        // The expected text, its letters and digits only, and the row number.
        std::string name;
        for (const char* c = info.param.expected + std::strlen("http://"); *c != '\0'; ++c) {
            // The cast matters because isalnum is undefined for negative char values other than
            // EOF.
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        }
        return name + "_" + std::to_string(info.index);
    });

TEST(RequestUrlText, EmptyUrlIsRefused) {
    // No URL is ever set, and SetUrl refuses an empty one, so this is how a request comes to have
    // none.
    auto request = MakeObject<HttpRequest>(HttpMethodGet);
    try {
        HttpRequestHelper(request.Get()).BuildUrl();
        // Reached only if BuildUrl returns normally, which would otherwise let the test pass
        // without checking anything.
        FAIL() << "no exception";
    } catch (const quenna::net::NetworkException& error) {
        EXPECT_EQ(E_INVALIDARG, error.GetResult());
        EXPECT_STREQ("URL is empty.", error.what());
    }
}

// What of a URL names its resource (compared, never logged) and what of it
// is logged: neither keeps user information.
TEST(RequestUrlText, TheResourceKeepsTheQueryAndTheLogLeavesItOut) {
    // Both results drop user information and the fragment; only the resource keeps the query. User
    // information ends at the last "@" before the path or query, so "user:p@ss@h" leaves just h.
    // The final row shows that a URL without a scheme is handled the same way.
    const struct {
        const char* url;
        const char* resource;
        const char* forLog;
    } cases[] = {
        {"http://h/a?page=3", "http://h/a?page=3", "http://h/a"},
        {"https://h:8443/a?page=1&preview=true#top", "https://h:8443/a?page=1&preview=true", "https://h:8443/a"},
        {"http://user:pw@h/a?page=3#top", "http://h/a?page=3", "http://h/a"},
        {"http://user:p@ss@h/a", "http://h/a", "http://h/a"},
        // An "@" after the host belongs to the path or the query.
        {"http://h?mail=a@b", "http://h?mail=a@b", "http://h"},
        {"http://user:pw@h?mail=a@b", "http://h?mail=a@b", "http://h"},
        {"http://h/a@b?mail=c@d", "http://h/a@b?mail=c@d", "http://h/a@b"},
        {"h/a?page=3", "h/a?page=3", "h/a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.resource, ResourceUrl(c.url)) << c.url;
        EXPECT_EQ(c.forLog, UrlForLog(c.url)) << c.url;
    }
}

TEST(RequestData, FindsTheFirstByteOfARange) {
    // -1 means that no first byte is known: there is no header, the unit is not bytes, or the
    // range is a suffix such as "-500", which counts from the end. The header name matches in any
    // case here, although SetHeader treats "Range" and "range" as two names.
    const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, int64_t>> cases = {
        {{}, -1},
        {{{"Range", "bytes=100-"}}, 100},
        {{{"range", "bytes=7-9"}}, 7},
        {{{"Range", "bytes=0-"}}, 0},
        {{{"Range", "bytes=-500"}}, -1},
        {{{"Range", "items=5-"}}, -1},
    };
    for (const auto& [headers, expected] : cases) {
        HttpRequestData data;
        data.headers = headers;
        // The first row has no headers, and calling front() on an empty vector is undefined, hence
        // the test before it.
        EXPECT_EQ(expected, data.RangeStart()) << (headers.empty() ? "none" : headers.front().second);
    }
}

TEST(RequestData, ReadsWhatTheRequestHolds) {
    auto request = MakeObject<HttpRequest>(HttpMethodPut);
    ASSERT_EQ(S_OK, request->SetUrl("http://h/a"));
    ASSERT_EQ(S_OK, request->SetHeader("Content-Type", "application/xml"));
    ASSERT_EQ(S_OK, request->SetBody("<a/>", 4));
    const HttpRequestData data = HttpRequestHelper(request.Get()).Read();
    EXPECT_EQ(HttpMethodPut, data.method);
    EXPECT_EQ("http://h/a", data.url);
    // Stops the test before headers[0] is read from an empty list.
    ASSERT_EQ(1u, data.headers.size());
    EXPECT_EQ("application/xml", data.headers[0].second);
    EXPECT_EQ("<a/>", data.body);
}

}  // namespace
