// What the fake cloud service receives: every request of the shot, clip and
// clip metadata operations, and outside text in paths, query items and form
// bodies arriving as exactly the text given.

#include <functional>

#include "sdk/webservice/UrlText.h"
#include "tests/sdk/webservice/WebServiceTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

struct RequestCase {
    const char* name;
    std::function<void(IWebService&)> run;
    std::string method;
    std::string path;
    QueryItemList query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

class RequestTest : public WebServiceTest {
protected:
    ComPtr<IKeyValueCollection> Query(const QueryItemList& pairs) {
        ComPtr<IKeyValueCollection> query;
        EXPECT_EQ(S_OK, service_->CreateKeyValueCollection(query.Put()));
        for (const auto& [key, value] : pairs) query->SetValue(key.c_str(), value.c_str());
        return query;
    }

    // Sends a request for the path through the web service and the client;
    // the fake's answer body.
    std::string SendPath(const std::string& path) {
        ComPtr<quenna::net::IHttpRequest> request;
        EXPECT_EQ(S_OK, service_->CreateHttpRequest(quenna::net::HttpMethodGet, path.c_str(), false, request.Put()));
        ComPtr<quenna::net::IHttpResponse> response;
        const HRESULT sent = client_->SendRequest(request.Get(), response.Put(), 0);
        if (FAILED(sent)) return "failed " + Hex(sent);
        return GetResponseContent(response.Get());
    }

    // A route that echoes the decoded path segments it matched, joined by "|".
    void EchoSegments(const std::string& pattern) {
        fake_.Server().SetHandler("GET", pattern, [](const RecordedRequest&, const std::vector<std::string>& matched) {
            HttpRoute route;
            route.contentType = "text/plain";
            for (const std::string& segment : matched) route.body += (route.body.empty() ? "" : "|") + segment;
            return route;
        });
    }
};

TEST_F(RequestTest, SendsEachRequestAsTheServiceExpectsIt) {
    const FakeShot shot = fake_.Data().shots.front();
    const std::string shotNumber = std::to_string(shot.number);
    const std::string clipNumber = std::to_string(shot.clips.front().number);
    const std::vector<RequestCase> cases = {
        {"Login", [](IWebService& s) { s.Login(nullptr); }, "GET", "/rest/services", {}, {}, ""},
        {"traffic report above the largest size",
         [](IWebService& s) { s.SendTrafficReport(1000000000000, "TYPE_API_PROXY_DOWNLOAD", "", nullptr); },
         "POST",
         "/rest/trafficreport",
         {},
         {{"Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"}},
         "size=999999999999&type=TYPE_API_PROXY_DOWNLOAD"},
        {"traffic report with a resource",
         [](IWebService& s) { s.SendTrafficReport(-5, "TYPE_API_PROXY_DOWNLOAD", "C0001S01.MP4", nullptr); },
         "POST",
         "/rest/trafficreport",
         {},
         {},
         "size=-5&type=TYPE_API_PROXY_DOWNLOAD&resourcename=C0001S01.MP4"},
        {"traffic report of the largest size",
         [](IWebService& s) { s.SendTrafficReport(999999999999, "T", nullptr, nullptr); },
         "POST",
         "/rest/trafficreport",
         {},
         {},
         "size=999999999999&type=T"},
        {"DeleteShot",
         [&](IWebService& s) { s.DeleteShot(shot.number, nullptr); },
         "DELETE",
         "/rest/shots/" + shotNumber,
         {},
         {},
         ""},
        {"DeleteShot of a negative id",
         [](IWebService& s) { s.DeleteShot(-7, nullptr); },
         "DELETE",
         "/rest/shots/-7",
         {},
         {},
         ""},
        {"GetShotNumber",
         [&](IWebService& s) {
             ComPtr<IShotNumberElement> counters;
             s.GetShotNumber(Query({{"user", "bob"}, {"maximum", "5"}, {"lastupdate", "x"}, {"a b", "c"}}).Get(),
                             counters.Put(), nullptr);
         },
         "GET",
         "/rest/shots/atom",
         {{"a b", "c"}, {"user", "bob"}},
         {},
         ""},
        {"GetShotList with every item",
         [](IWebService& s) {
             const CalendarDate from{2024, 5, 1};
             const CalendarDate to{2024, 5, 31};
             ComPtr<IDataElementList> shots;
             s.GetShotList(2, 1, "G-1", &from, &to, "alice", "NEWS", 1, 2, nullptr, nullptr, shots.Put(), nullptr);
         },
         "GET",
         "/rest/shots/atom",
         {{"global_shot_id", "G-1"},
          {"fromdate", "20240501"},
          {"todate", "20240531"},
          {"user", "alice"},
          {"media", "NEWS"},
          {"item", "uploaded"},
          {"order", "desc"},
          {"preview", "true"},
          {"page", "2"}},
         {},
         ""},
        {"GetShotList with none",
         [](IWebService& s) {
             ComPtr<IDataElementList> shots;
             s.GetShotList(1, 1, "", nullptr, nullptr, "", nullptr, 0, 3, nullptr, nullptr, shots.Put(), nullptr);
         },
         "GET",
         "/rest/shots/atom",
         {{"preview", "true"}, {"page", "1"}},
         {},
         ""},
        {"GetShotList by the other sort items",
         [](IWebService& s) {
             for (int32_t item = 2; item <= 4; ++item) {
                 ComPtr<IDataElementList> shots;
                 s.GetShotList(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, item, 1, nullptr, nullptr,
                               shots.Put(), nullptr);
             }
         },
         "GET",
         "/rest/shots/atom",
         {{"item", "userclipname"}, {"order", "asc"}, {"preview", "true"}, {"page", "1"}},
         {},
         ""},
        {"GetClipList",
         [&](IWebService& s) {
             ComPtr<IDataElementList> clips;
             s.GetClipList(Query({{"lastupdate", "x"}, {"maximum", "5"}, {"zone", "+9"}}).Get(), shot.number,
                           clips.Put(), nullptr);
         },
         "GET",
         "/rest/shots/" + shotNumber + "/atom",
         {{"zone", "+9"}, {"page", "1"}},
         {},
         ""},
        {"GetClipFiles",
         [&](IWebService& s) {
             ComPtr<IClipFilesElement> files;
             s.GetClipFiles(nullptr, shot.clips.front().number, files.Put(), nullptr);
         },
         "GET",
         "/rest/clips/" + clipNumber + "/atom",
         {{"page", "1"}},
         {},
         ""},
        {"GetClipMetadata",
         [&](IWebService& s) {
             ComPtr<IClipMetadata> metadata;
             s.GetClipMetadata(shot.clips.front().number, metadata.Put());
         },
         "GET",
         "/rest/clips_metadata/" + clipNumber,
         {},
         {},
         ""},
        {"UpdateClipMetadata",
         [&](IWebService& s) {
             ComPtr<IClipMetadata> metadata;
             s.CreateClipMetadata(metadata.Put());
             metadata->SetUserClipName("x");
             s.UpdateClipMetadata(shot.clips.front().number, metadata.Get());
         },
         "PUT",
         "/rest/clips_metadata/" + clipNumber,
         {},
         {},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><entry><ClipMetadata><UserClipName>x</UserClipName>"
         "<Scenario><SceneNo./><TakeNo./></Scenario></ClipMetadata></entry>"},
    };
    for (const RequestCase& c : cases) {
        fake_.ClearRequests();
        c.run(*service_);
        const auto requests = AnsweredRequests();
        ASSERT_FALSE(requests.empty()) << c.name;
        const RecordedRequest& request = requests.back();
        EXPECT_EQ(c.method, request.method) << c.name;
        EXPECT_EQ(c.path, request.target.substr(0, request.target.find('?'))) << c.name;
        EXPECT_EQ(c.query, HttpTestServer::QueryItems(request.target)) << c.name;
        for (const auto& [name, value] : c.headers) EXPECT_EQ(value, request.Header(name)) << c.name << " " << name;
        EXPECT_EQ(c.body, request.body) << c.name;
    }
}

const std::vector<std::string> HostileTexts = {
    "../x", "a/b", "&", "#", "%", "+", "a b", " ", "港/ß", "a=b&c=d", "?page=2", "%2F", "x\ty",
};

TEST_F(RequestTest, QueryItemsArriveAsTheTextGiven) {
    for (const std::string& text : HostileTexts) {
        fake_.ClearRequests();
        ComPtr<IDataElementList> shots;
        service_->GetShotList(1, 1, text.c_str(), nullptr, nullptr, text.c_str(), text.c_str(), 0, 0, nullptr, nullptr,
                              shots.Put(), nullptr);
        const auto requests = AnsweredRequests();
        ASSERT_EQ(1u, requests.size()) << text;
        EXPECT_EQ((std::vector<std::string>{"rest", "shots", "atom"}), HttpTestServer::PathSegments(requests[0].target))
            << text;
        const QueryItemList expected = {
            {"global_shot_id", text}, {"user", text}, {"media", text}, {"preview", "true"}, {"page", "1"}};
        EXPECT_EQ(expected, HttpTestServer::QueryItems(requests[0].target)) << text;
    }
}

TEST_F(RequestTest, FormValuesArriveAsTheTextGiven) {
    for (const std::string& text : HostileTexts) {
        ASSERT_EQ(S_OK, service_->SendTrafficReport(5, text.c_str(), text.c_str(), nullptr)) << text;
        const QueryItemList expected = {{"size", "5"}, {"type", text}, {"resourcename", text}};
        EXPECT_EQ(expected, fake_.TrafficReports().back()) << text;
    }
    // Plain texts go as they stand.
    EXPECT_EQ("Az09-._~", PercentEncode("Az09-._~"));
}

TEST_F(RequestTest, PathSegmentsArriveAsTheTextGivenAndStayInTheirPlace) {
    EchoSegments("/echo/*/end");
    for (const std::string& text : HostileTexts) {
        const std::optional<std::string> segment = EncodePathSegment(text);
        ASSERT_TRUE(segment) << text;
        EXPECT_EQ(text, SendPath("/echo/" + *segment + "/end")) << text;
    }
    EXPECT_EQ("user_01-a.b~c", EncodePathSegment("user_01-a.b~c").value_or(""));
    EXPECT_EQ("-5", EncodePathSegment("-5").value_or(""));
    for (const char* climbing : {".", ".."}) EXPECT_FALSE(EncodePathSegment(climbing)) << climbing;
}

TEST_F(RequestTest, RemoteNamesKeepTheirFoldersAndNeverClimb) {
    EchoSegments("/ftproot/*/*");
    struct Case {
        std::string remoteName;
        std::optional<std::string> segments;  // as the server decodes them; none: refused
    };
    const std::vector<Case> cases = {
        {"clips/C0001S01.MP4", "clips|C0001S01.MP4"},
        {"a b/c#d?.mp4", "a b|c#d?.mp4"},
        {"dir/x%2F.mp4", "dir|x%2F.mp4"},
        {"港/ß.mp4", "港|ß.mp4"},
        {"../secret", std::nullopt},
        {"a/../b", std::nullopt},
        {"./a", std::nullopt},
        {"a/..", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> encoded = EncodePathSegments(c.remoteName);
        ASSERT_EQ(c.segments.has_value(), encoded.has_value()) << c.remoteName;
        if (encoded) {
            EXPECT_EQ(*c.segments, SendPath("/ftproot/" + *encoded)) << c.remoteName;
        }
    }
    EXPECT_EQ("clips/C0001S01.MP4", EncodePathSegments("clips/C0001S01.MP4").value_or(""));
}

}  // namespace
}  // namespace corvane::test
