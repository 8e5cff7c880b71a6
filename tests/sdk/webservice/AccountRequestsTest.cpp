// The member, metadata and event requests as the fake cloud service
// receives them (hostile ids included), their argument checks, their
// failures, and the paging of their listings.

#include <functional>

#include "sdk/element/MetadataEventElements.h"
#include "sdk/element/UserDeviceElements.h"
#include "tests/sdk/webservice/AccountTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// A text that would change a path, a query or a document if it went in raw.
const std::string Hostile = "../a b/c&d#e%f+g?h=港;<x>";

const char* const AtomEntryType = "application/atom+xml; charset=utf-8";
// What Qt labels a POST with when the request sets no type of its own.
const char* const UnlabelledPost = "application/x-www-form-urlencoded";

struct RequestCase {
    const char* name;
    std::function<HRESULT(IWebService&)> run;
    std::string method;
    std::vector<std::string> segments;  // of the path, decoded
    QueryItemList query;
    std::string contentType;
    std::string body;         // "updated" masked
};

TEST_F(AccountRequestTest, SendsEachRequestAsTheServiceExpectsIt) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // The member document of NewVCard with that formatted name, as printed.
    const auto memberEntry = [&](const std::string& fn) {
        return declaration + "<entry xmlns=\"http://www.w3.org/2005/Atom\"><title>" + fn +
               "</title><id>veltrocreateuser</id><author><name>alice</name></author><updated>NOW</updated>"
               "<content type=\"xhtml\"><div class=\"vcard\"><div class=\"fn\">" +
               fn +
               "</div><div class=\"n\"><div class=\"family-name\">Park</div><div class=\"given-name\">Zoe</div>"
               "</div><div class=\"role\">FTP,MCC</div><div class=\"title\">Editor</div>"
               "<div class=\"email\">zoe@example.test</div><div class=\"note\">desk=night shift;formula=a=b</div>"
               "<div class=\"tz\">-05:30</div><div class=\"lang\">ko</div></div></content></entry>";
    };
    const std::string hostileInXml = "../a b/c&amp;d#e%f+g?h=港;&lt;x&gt;";
    const std::vector<RequestCase> cases = {
        {"GetUserList of the own company, every page",
         [](IWebService& s) {
             ComPtr<IDataElementList> users;
             return s.GetUserList(nullptr, 0, 0, users.Put(), nullptr);
         },
         "GET", {"rest", "users", "my_company", "members", "atom"}, {{"page", "1"}, {"maxrecord", "20"}}, "", ""},
        {"GetUserList of one page",
         [](IWebService& s) {
             ComPtr<IDataElementList> users;
             return s.GetUserList(Hostile.c_str(), 3, 999, users.Put(), nullptr);
         },
         "GET", {"rest", "users", Hostile, "members", "atom"}, {{"page", "3"}, {"maxrecord", "999"}}, "", ""},
        {"CreateNewUser in the company of the organisation",
         [&](IWebService& s) { return s.CreateNewUser(NewVCard("Zoe Park", Hostile.c_str()).Get(), nullptr); },
         "POST", {"rest", "users", Hostile, "members"}, {}, UnlabelledPost, memberEntry("Zoe Park")},
        {"UpdateUserInfo of the formatted name",
         [&](IWebService& s) { return s.UpdateUserInfo(NewVCard(Hostile.c_str(), "").Get(), nullptr); },
         "PUT", {"rest", "users", "my_company", "members", Hostile}, {}, AtomEntryType, memberEntry(hostileInXml)},
        {"UpdateUserPassword",
         [](IWebService& s) { return s.UpdateUserPassword(Hostile.c_str(), "p&ss <word>", Hostile.c_str(), nullptr); },
         "PUT", {"rest", "users", Hostile, "members", Hostile, "password", ""}, {}, AtomEntryType,
         declaration +
             "<body xmlns=\"http://www.w3.org/2005/Atom\"><div class=\"password\">p&amp;ss &lt;word&gt;</div></body>"},
        {"UpdateUserPassword to an empty password",
         [](IWebService& s) { return s.UpdateUserPassword("bruno", "", "", nullptr); },
         "PUT", {"rest", "users", "my_company", "members", "bruno", "password", ""}, {}, AtomEntryType,
         declaration + "<body xmlns=\"http://www.w3.org/2005/Atom\"><div class=\"password\"></div></body>"},
        {"DeleteUser",
         [](IWebService& s) { return s.DeleteUser(Hostile.c_str(), nullptr, nullptr); },
         "DELETE", {"rest", "users", "my_company", "members", Hostile}, {}, "", ""},
        {"GetMetadataList of one page",
         [](IWebService& s) {
             ComPtr<IDataElementList> metadata;
             return s.GetMetadataList(3, metadata.Put(), nullptr);
         },
         "GET", {"rest", "metadata", "atom"}, {{"page", "3"}}, "", ""},
        {"GetMetadata",
         [](IWebService& s) {
             ComPtr<IMetadataEntryElement> entry;
             return s.GetMetadata(-7, entry.Put(), nullptr);
         },
         "GET", {"rest", "metadata", "-7", ""}, {}, "", ""},
        {"CreateNewMetadata",
         [&](IWebService& s) { return s.CreateNewMetadata(NewCompleteMetadata("Pier morning").Get(), nullptr); },
         "POST", {"rest", "metadata", ""}, {}, AtomEntryType,
         declaration +
             "<entry xmlns=\"http://www.w3.org/2005/Atom\"><title>Pier morning</title><id>my-preset</id>"
             "<updated>NOW</updated><author><name>alice</name></author><contributor><name>bruno</name></contributor>"
             "<contributor><name>chen</name></contributor><category scheme=\"urn:corvane:test:kind\" term=\"preset\"/>"
             "<content type=\"application/xml\"><Expiration><RecordHours>48</RecordHours>"
             "<Deadline>2024-06-01T00:00:00+09:00</Deadline></Expiration><ClipMetadata>"
             "<MetaName>Pier morning</MetaName><UserClipName>PIER_AM</UserClipName><Access><Creator>Ines</Creator>"
             "</Access><Shoot><Shooter>Kai</Shooter><Location><PlaceName>North pier</PlaceName>"
             "<Longitude>139.77</Longitude><Latitude>35.62</Latitude></Location></Shoot><Scenario>"
             "<ProgramName>Morning news</ProgramName><SceneNo.>12</SceneNo.><TakeNo.>3</TakeNo.></Scenario><News>"
             "<Reporter>Tomo</Reporter><Purpose>Opening</Purpose><Object>Ferry &amp; &lt;pier&gt;</Object></News>"
             "<MemoList><Memo><Text>first memo</Text></Memo></MemoList></ClipMetadata></content></entry>"},
        {"DeleteMetadata",
         [](IWebService& s) { return s.DeleteMetadata(302, nullptr); },
         "DELETE", {"rest", "metadata", "302"}, {}, "", ""},
        {"GetAssignedMetadataList of the account, every page",
         [](IWebService& s) {
             ComPtr<IDataElementList> metadata;
             return s.GetAssignedMetadataList(nullptr, "", 0, metadata.Put(), nullptr);
         },
         "GET", {"rest", "users", "my_company", "members", "alice", "property", "assigned_metadata", "atom"},
         {{"page", "1"}}, "", ""},
        {"GetAssignedMetadataList of one page",
         [](IWebService& s) {
             ComPtr<IDataElementList> metadata;
             return s.GetAssignedMetadataList(Hostile.c_str(), Hostile.c_str(), 4, metadata.Put(), nullptr);
         },
         "GET", {"rest", "users", Hostile, "members", Hostile, "property", "assigned_metadata", "atom"},
         {{"page", "4"}}, "", ""},
        {"AssignMetadata",
         [](IWebService& s) { return s.AssignMetadata(Hostile.c_str(), Hostile.c_str(), "T<1>", "", "abc", nullptr); },
         "POST", {"rest", "users", Hostile, "camcorders", Hostile, ""}, {}, UnlabelledPost,
         declaration +
             "<entry><title>T&lt;1&gt;</title><id/><author><name>alice</name></author><updated>NOW</updated>"
             "<content> src=abc</content></entry>"},
        {"GetEventList without items",
         [](IWebService& s) {
             ComPtr<IDataElementList> events;
             return s.GetEventList("", 0, 0, events.Put(), nullptr);
         },
         "GET", {"rest", "events", "atom"}, {}, "", ""},
        {"GetEventList by program name, descending",
         [](IWebService& s) {
             ComPtr<IDataElementList> events;
             return s.GetEventList(Hostile.c_str(), 5, 2, events.Put(), nullptr);
         },
         "GET", {"rest", "events", "atom"}, {{"media", Hostile}, {"item", "program_name"}, {"order", "desc"}}, "", ""},
        {"GetEventList by coverage name, ascending",
         [](IWebService& s) {
             ComPtr<IDataElementList> events;
             return s.GetEventList(nullptr, 6, 1, events.Put(), nullptr);
         },
         "GET", {"rest", "events", "atom"}, {{"item", "coverage_name"}, {"order", "asc"}}, "", ""},
        {"GetEventList in an order of no name",
         [](IWebService& s) {
             ComPtr<IDataElementList> events;
             return s.GetEventList(nullptr, 0, 3, events.Put(), nullptr);
         },
         "GET", {"rest", "events", "atom"}, {}, "", ""},
        {"SetEvent of an empty event",
         [&](IWebService& s) { return s.SetEvent(NewEvent().Get(), nullptr); },
         "POST", {"rest", "events"}, {}, UnlabelledPost,
         declaration +
             "<entry xmlns=\"http://www.w3.org/2005/Atom\"><program_id>999</program_id><coverage_id>99999999"
             "</coverage_id><start_date>0000-00-00 00:00:00</start_date><end_date>0000-00-00 00:00:00</end_date>"
             "</entry>"},
        {"SetEvent of a filled event",
         [&](IWebService& s) {
             const ComPtr<IEventEntryElement> event = NewEvent();
             event->SetProgramId("12");
             event->SetCoverageName("Harbour & <ferries>");
             const AtomDateTime start{2024, 5, 1, 10, 20, 30, 540};
             const AtomDateTime end{2024, 5, 1, 11, 0, 0, 0};
             event->SetStartDate(&start);
             event->SetEndDate(&end);
             event->SetData2("d2");
             return s.SetEvent(event.Get(), nullptr);
         },
         "POST", {"rest", "events"}, {}, UnlabelledPost,
         declaration +
             "<entry xmlns=\"http://www.w3.org/2005/Atom\"><program_id>12</program_id><coverage_id>99999999"
             "</coverage_id><coverage_name>Harbour &amp; &lt;ferries&gt;</coverage_name>"
             "<start_date>2024-05-01 10:20:30+09:00</start_date><end_date>2024-05-01 11:00:00</end_date>"
             "<data2>d2</data2></entry>"},
    };
    for (const RequestCase& c : cases) {
        fake_.ClearRequests();
        c.run(*service_);
        const auto requests = AnsweredRequests();
        ASSERT_FALSE(requests.empty()) << c.name;
        const RecordedRequest& request = requests.back();
        EXPECT_EQ(c.method, request.method) << c.name;
        EXPECT_EQ(c.segments, HttpTestServer::PathSegments(request.target)) << c.name;
        EXPECT_EQ(c.query, HttpTestServer::QueryItems(request.target)) << c.name;
        EXPECT_EQ(c.contentType, request.Header("Content-Type")) << c.name;
        EXPECT_EQ(c.body, MaskUpdated(request.body)) << c.name;
        const std::string updated = UpdatedText(request.body);
        if (!updated.empty()) EXPECT_TRUE(IsSendingTime(updated)) << c.name << " " << updated;
    }
}

}  // namespace
}  // namespace corvane::test
