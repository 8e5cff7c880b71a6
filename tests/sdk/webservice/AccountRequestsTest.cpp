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

// Calls the member, metadata and event operations through tables of cases and compares what the
// fake service received and what the caller got back. A row holds a lambda that is given the
// service; a helper or a loop runs it and checks the result code, the error object, the out
// pointer or the recorded requests. The first test fixes the requests themselves, the next two the
// order of checks: arguments first, then the HTTP client, and only then sending. The last two
// provoke failures by faults set on the fake. Faults and recorded requests outlast a row, so those
// loops clear them before each case.
TEST_F(AccountRequestTest, SendsEachRequestAsTheServiceExpectsIt) {
    const std::string& declaration = XmlDeclaration;
    // The member document of NewVCard with that formatted name, as printed.
    const auto memberEntry = [&](const std::string& fn) {
        // The name goes in twice, as the entry's title and as the card's fn, and must already be
        // escaped for XML because it is inserted as it stands. NOW takes the place of the time of
        // sending, which no fixed text could match.
        return declaration + "<entry xmlns=\"http://www.w3.org/2005/Atom\"><title>" + fn +
               "</title><id>veltrocreateuser</id><author><name>alice</name></author><updated>NOW</updated>"
               "<content type=\"xhtml\"><div class=\"vcard\"><div class=\"fn\">" +
               fn +
               "</div><div class=\"n\"><div class=\"family-name\">Park</div><div class=\"given-name\">Zoe</div>"
               "</div><div class=\"role\">FTP,MCC</div><div class=\"title\">Editor</div>"
               "<div class=\"email\">zoe@example.test</div><div class=\"note\">desk=night shift;formula=a=b</div>"
               "<div class=\"tz\">-05:30</div><div class=\"lang\">ko</div></div></content></entry>";
    };
    // What the hostile name has to look like inside a document: only the ampersand and the angle
    // brackets are escaped. In a path the same name is expected as one segment, although it
    // contains slashes, a question mark and a hash sign.
    const std::string hostileInXml = "../a b/c&amp;d#e%f+g?h=港;&lt;x&gt;";
    // A row gives the call, the method, the path segments, the query, the content type and the
    // body. An empty last segment stands for a path that ends in a slash.
    const std::vector<RequestCase> cases = {
        {"GetUserList of the own company, every page",
         [](IWebService& s) {
             ComPtr<IDataElementList> users;
             // Null and zeros stand for defaults: the company becomes my_company, the listing
             // begins at page 1 and a page has 20 records.
             return s.GetUserList(nullptr, 0, 0, users.Put(), nullptr);
         },
         "GET", {"rest", "users", "my_company", "members", "atom"}, {{"page", "1"}, {"maxrecord", "20"}}, "", ""},
        {"GetUserList of one page",
         [](IWebService& s) {
             ComPtr<IDataElementList> users;
             // Given values are sent as they are. 999 is the largest page size allowed; the
             // argument test below shows 1000 being refused.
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
             // There is no page size in this operation's query, unlike the member list.
             return s.GetMetadataList(3, metadata.Put(), nullptr);
         },
         "GET", {"rest", "metadata", "atom"}, {{"page", "3"}}, "", ""},
        {"GetMetadata",
         [](IWebService& s) {
             ComPtr<IMetadataEntryElement> entry;
             // The number is not checked for its sign: -7 goes into the path as it is, and finding
             // nothing under it is left to the service.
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
             // A null company and an empty member id both fall back to the account's own,
             // my_company and alice, so null and empty mean the same here.
             return s.GetAssignedMetadataList(nullptr, "", 0, metadata.Put(), nullptr);
         },
         "GET", {"rest", "users", "my_company", "members", "alice", "property", "assigned_metadata", "atom"},
         {{"page", "1"}}, "", ""},
        {"GetAssignedMetadataList of one page",
         [](IWebService& s) {
             ComPtr<IDataElementList> metadata;
             // Company and member each have to stay a single segment of the path, whatever
             // characters they contain.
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
             // An empty media name, item 0 and order 0 each leave their parameter out, so the
             // query is empty.
             return s.GetEventList("", 0, 0, events.Put(), nullptr);
         },
         "GET", {"rest", "events", "atom"}, {}, "", ""},
        {"GetEventList by program name, descending",
         [](IWebService& s) {
             ComPtr<IDataElementList> events;
             // Item 5 is sent as program_name and order 2 as desc. The media name travels in the
             // query here, not in the path.
             return s.GetEventList(Hostile.c_str(), 5, 2, events.Put(), nullptr);
         },
         "GET", {"rest", "events", "atom"}, {{"media", Hostile}, {"item", "program_name"}, {"order", "desc"}}, "", ""},
        {"GetEventList by coverage name, ascending",
         [](IWebService& s) {
             ComPtr<IDataElementList> events;
             // Item 6 is sent as coverage_name and order 1 as asc. A null media name is left out
             // just like an empty one.
             return s.GetEventList(nullptr, 6, 1, events.Put(), nullptr);
         },
         "GET", {"rest", "events", "atom"}, {{"item", "coverage_name"}, {"order", "asc"}}, "", ""},
        {"GetEventList in an order of no name",
         [](IWebService& s) {
             ComPtr<IDataElementList> events;
             // An order without a name is not an error: 3 is dropped silently and the listing is
             // asked for without it.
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
             // Fields not set here keep what a new event sends, as the row above shows. That is
             // why coverage_id is still 99999999 although a coverage name is given.
             const ComPtr<IEventEntryElement> event = NewEvent();
             event->SetProgramId("12");
             event->SetCoverageName("Harbour & <ferries>");
             // The last number is the offset from UTC in minutes: 540 / 60 = 9 gives the ending
             // +09:00. The end time has offset 0 and is written without any offset.
             const AtomDateTime start{2024, 5, 1, 10, 20, 30, 540};
             const AtomDateTime end{2024, 5, 1, 11, 0, 0, 0};
             event->SetStartDate(&start);
             event->SetEndDate(&end);
             // Set alone to show that an optional field is written by itself, without empty
             // elements for its neighbours.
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
    // The rows refer to the declaration and the lambdas above, so they have to be run while this
    // test's locals still exist.
    ExpectSent(cases);
}

// A list operation called with an out pointer that must come back null.
template <class Operation>
HRESULT ListingNothing(Operation&& operation) {
    ComPtr<IDataElementList> list;
    // The code is passed on unchanged, so a table row can return it as its own result while the
    // pointer is checked here on the way.
    const HRESULT result = operation(list.Put());
    EXPECT_EQ(nullptr, list.Get());
    return result;
}

// Two codes are told apart. A required pointer that is null gives E_POINTER; a value that cannot
// be used gives E_INVALIDARG, such as an empty member id or the names "." and "..", which a URL
// path takes as steps and not as names. Optional arguments are missing from the table on purpose:
// an empty id in AssignMetadata is accepted and sent as an empty element in the test above.
TEST_F(AccountRequestTest, ChecksArgumentsBeforeAnythingIsSent) {
    // The company stays empty, which is allowed, so only the formatted name can be the reason for
    // a refusal.
    const auto withFn = [this](const char* fn) { return NewVCard(fn, ""); };
    const std::vector<EarlyCase> cases = {
        {"member list of pages above 999", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             // 1000 is the first size above the limit; 999 is sent in the request test.
             return ListingNothing([&](IDataElementList** l) { return s.GetUserList(nullptr, 0, 1000, l, e); });
         }},
        {"member list without out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.GetUserList(nullptr, 0, 0, nullptr, e); }},
        {"member list of company ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             // The company is a segment of the path here, so it is checked like a member id.
             return ListingNothing([&](IDataElementList** l) { return s.GetUserList("..", 0, 0, l, e); });
         }},
        {"new member without hCard", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewUser(nullptr, e); }},
        {"new member in company .", E_INVALIDARG,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewUser(NewVCard("Zoe", ".").Get(), e); }},
        {"changed hCard missing", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserInfo(nullptr, e); }},
        {"changed hCard without formatted name", E_INVALIDARG,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserInfo(withFn("").Get(), e); }},
        {"changed hCard named ..", E_INVALIDARG,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserInfo(withFn("..").Get(), e); }},
        {"password of no member id", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserPassword(nullptr, "p", nullptr, e); }},
        {"no password", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserPassword("bruno", nullptr, nullptr, e); }},
        {"password of an empty member id", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserPassword("", "p", nullptr, e); }},
        {"password of member ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserPassword("..", "p", nullptr, e); }},
        {"deletion of no member id", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteUser(nullptr, nullptr, e); }},
        {"deletion of an empty member id", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteUser("", nullptr, e); }},
        {"deletion of member .", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteUser(".", nullptr, e); }},
        {"deletion in company ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteUser("bruno", "..", e); }},
        {"metadata list without out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.GetMetadataList(0, nullptr, e); }},
        {"metadata without out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.GetMetadata(301, nullptr, e); }},
        {"new metadata missing", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewMetadata(nullptr, e); }},
        {"assigned metadata without out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) {
             // Null company and member are valid and mean the account's own, so the missing out
             // pointer is the one thing wrong with this call.
             return s.GetAssignedMetadataList(nullptr, nullptr, 0, nullptr, e);
         }},
        {"assigned metadata of member ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) {
             // The empty company is valid; the member id alone is at fault.
             return ListingNothing([&](IDataElementList** l) { return s.GetAssignedMetadataList("", "..", 0, l, e); });
         }},
        {"assignment without device", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, nullptr, "t", "i", "s", e); }},
        {"assignment without title", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, "cam", nullptr, "i", "s", e); }},
        {"assignment without id", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, "cam", "t", nullptr, "s", e); }},
        {"assignment without source", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, "cam", "t", "i", nullptr, e); }},
        {"assignment to an empty device", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, "", "t", "i", "s", e); }},
        {"assignment of an empty title", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, "cam", "", "i", "s", e); }},
        {"assignment of an empty source", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, "cam", "t", "i", "", e); }},
        {"assignment to device ..", E_INVALIDARG,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, "..", "t", "i", "s", e); }},
        {"event list without out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.GetEventList(nullptr, 0, 0, nullptr, e); }},
        {"new event missing", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SetEvent(nullptr, e); }},
        {"new elements without out", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo**) {
             // A row can return just one code, so the first two factories are checked inside the
             // lambda and the third one through the table.
             EXPECT_EQ(E_POINTER, s.CreateUserVCardElement(nullptr));
             EXPECT_EQ(E_POINTER, s.CreateMetadataEntryElement(nullptr));
             return s.CreateEventEntryElement(nullptr);
         }},
    };
    ExpectEarlyReturns(*service_, cases);
    // Checked once after the whole table: a request sent by any of the calls would still be
    // recorded, though the message would not say which call it was.
    EXPECT_TRUE(fake_.Requests().empty());
}

// The service has its settings but no HTTP client, so each operation that would send a request
// returns the wrong-state code instead. Arguments are still checked first: SetEvent without an
// event gives E_POINTER here too. Creating elements needs no connection and succeeds.
TEST_F(AccountRequestTest, RequestsWaitForAnHttpClientButNewElementsDoNot) {
    const ComPtr<WebService> unconnected = quenna::MakeObject<WebService>();
    // With the settings in place, the missing client is the one reason left for the refusals
    // below.
    ASSERT_EQ(S_OK, unconnected->SetNetworkSettings(&settings_));
    const HRESULT noClient = quenna::QUENNA_E_WRONG_STATE;
    const std::vector<EarlyCase> cases = {
        {"GetUserList", noClient,
         [](IWebService& s, quenna::IErrorInfo** e) {
             // The arguments in these rows are valid ones; otherwise the argument checks would
             // answer first and hide the wrong state.
             return ListingNothing([&](IDataElementList** l) { return s.GetUserList(nullptr, 0, 0, l, e); });
         }},
        {"CreateNewUser", noClient,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewUser(NewVCard("Zoe", "").Get(), e); }},
        {"UpdateUserInfo", noClient,
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserInfo(NewVCard("Zoe", "").Get(), e); }},
        {"UpdateUserPassword", noClient,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserPassword("bruno", "p", nullptr, e); }},
        {"DeleteUser", noClient,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteUser("bruno", nullptr, e); }},
        {"GetMetadataList", noClient,
         [](IWebService& s, quenna::IErrorInfo** e) {
             return ListingNothing([&](IDataElementList** l) { return s.GetMetadataList(0, l, e); });
         }},
        {"GetMetadata", noClient,
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IMetadataEntryElement> entry;
             return s.GetMetadata(301, entry.Put(), e);
         }},
        {"CreateNewMetadata", noClient,
         [&](IWebService& s, quenna::IErrorInfo** e) {
             // A complete document, so the refusal cannot come from the writing of the metadata.
             return s.CreateNewMetadata(NewCompleteMetadata("x").Get(), e);
         }},
        {"DeleteMetadata", noClient, [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteMetadata(301, e); }},
        {"GetAssignedMetadataList", noClient,
         [](IWebService& s, quenna::IErrorInfo** e) {
             return ListingNothing([&](IDataElementList** l) { return s.GetAssignedMetadataList("", "", 0, l, e); });
         }},
        {"AssignMetadata", noClient,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata("", "cam", "t", "i", "s", e); }},
        {"GetEventList", noClient,
         [](IWebService& s, quenna::IErrorInfo** e) {
             return ListingNothing([&](IDataElementList** l) { return s.GetEventList(nullptr, 0, 0, l, e); });
         }},
        {"SetEvent", noClient, [&](IWebService& s, quenna::IErrorInfo** e) { return s.SetEvent(NewEvent().Get(), e); }},
        {"SetEvent of no event", E_POINTER,
         [](IWebService& s, quenna::IErrorInfo** e) { return s.SetEvent(nullptr, e); }},
        {"new elements", S_OK,
         [](IWebService& s, quenna::IErrorInfo**) {
             ComPtr<IUserVCardElement> card;
             ComPtr<IMetadataEntryElement> entry;
             ComPtr<IEventEntryElement> event;
             EXPECT_EQ(S_OK, s.CreateUserVCardElement(card.Put()));
             EXPECT_EQ(S_OK, s.CreateMetadataEntryElement(entry.Put()));
             EXPECT_EQ(S_OK, s.CreateEventEntryElement(event.Put()));
             // New and empty, without owner.
             EXPECT_STREQ("", card->GetFn());
             // The roles of a new card are an empty collection, not null, so callers may use it at
             // once; the content of a new metadata entry, by contrast, is null until there is one.
             EXPECT_EQ(0, card->GetRoles()->GetCount());
             EXPECT_EQ(nullptr, card->GetOwner());
             EXPECT_EQ(nullptr, entry->GetContent());
             EXPECT_EQ(nullptr, entry->GetOwner());
             EXPECT_STREQ("", event->GetProgramId());
             // A new event's start date equals a default AtomDateTime. The request test shows how
             // such a date is sent, as 0000-00-00 00:00:00.
             EXPECT_EQ(AtomDateTime{}, event->GetStartDate());
             return S_OK;
         }},
    };
    // Runs against the unconnected service and not the fixture's own, which does have a client and
    // would send these requests.
    ExpectEarlyReturns(*unconnected, cases);
    EXPECT_TRUE(fake_.Requests().empty());
}

// One failing operation: the fault the fake is given, the call, and the code and error object that
// must come out of it.
struct FailureCase {
    const char* name;
    FakeRoute route;
    FakeFault fault;  // a default fault changes nothing
    // Called twice for each row, once with an error pointer and once with null, so the call must
    // fail the same way when it is repeated.
    std::function<HRESULT(IWebService&, quenna::IErrorInfo**)> run;
    HRESULT expected;
    std::string description;
    // The operation the caller used, in the form WebService::Name(), so an error can be traced
    // without knowing which step failed.
    std::string source;
};

// Failures come from three places: the service answers with an error status, the answer cannot be
// parsed, or the request document cannot be written. The first kind gets a code of its own for the
// status, the other two give E_FAIL and differ in their text.
TEST_F(AccountRequestTest, FailuresBecomeTheirCodeAndAnErrorObjectOfTheirOperation) {
    const std::string internalError = "[0xA005001E] Failed to send HTTP request. : 500 Internal Server Error";
    const std::string notFound = "[0xA0050015] Failed to send HTTP request. : 404 Not Found";
    const std::string notXml = "[0x80004005] Failed to parse XML content.";
    // Also serves as a mark in the loop below. It shares E_FAIL with the parse failure, so the
    // text decides whether a request must have been sent: yes for an answer that is not XML, no
    // for a document that was never written.
    const std::string unwritable = "[0x80004005] Failed to create request xml data.";
    // Turns a list operation into the form of a row's call and adds the check that no list is
    // handed out on failure. The operation is captured by value because the returned lambda
    // outlives this call; the inner lambda may use references, as it runs at once.
    const auto listing = [](auto&& operation) {
        return [operation](IWebService& s, quenna::IErrorInfo** e) {
            return ListingNothing([&](IDataElementList** l) { return operation(s, l, e); });
        };
    };
    // Kept under a name because two rows use it, one with a refused answer and one with an
    // unreadable answer.
    const auto users = listing([](IWebService& s, IDataElementList** l, quenna::IErrorInfo** e) {
        return s.GetUserList(nullptr, 0, 0, l, e);
    });
    const auto presets = listing(
        [](IWebService& s, IDataElementList** l, quenna::IErrorInfo** e) { return s.GetMetadataList(0, l, e); });
    const auto events = listing([](IWebService& s, IDataElementList** l, quenna::IErrorInfo** e) {
        return s.GetEventList(nullptr, 0, 0, l, e);
    });
    const std::vector<FailureCase> cases = {
        {"member list refused", FakeRoute::MemberFeed, StatusFault(500), users,
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR, internalError, "WebService::GetUserList()"},
        {"member list not XML", FakeRoute::MemberFeed, UnparsableFault(), users, E_FAIL, notXml,
         "WebService::GetUserList()"},
        {"member that exists", FakeRoute::Member, {},
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewUser(NewVCard("alice", "").Get(), e); },
         quenna::QUENNA_E_NET_CONTENT_CONFLICT, "[0xA0050018] Failed to send HTTP request. : 409 Conflict",
         "WebService::CreateNewUser()"},
        {"new member without formatted name", FakeRoute::Member, {},
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.CreateNewUser(NewVCard("", "").Get(), e); }, E_FAIL,
         unwritable, "WebService::CreateNewUser()"},
        {"note the service would read back cut", FakeRoute::Member, {},
         [&](IWebService& s, quenna::IErrorInfo** e) {
             const ComPtr<IUserVCardElement> card = NewVCard("Zoe", "");
             ComPtr<IUserNoteItemElement> note;
             card->GetNotes()->AddNewAs(-1, IUserNoteItemElement::Iid, note.PutVoid());
             // Notes are sent as one text of the form key=value;key=value, so a semicolon inside a
             // key would split the note when it is read back. An equals sign in a value does no
             // harm: formula with the value a=b is sent in the first test.
             note->SetKey("a;b");
             return s.UpdateUserInfo(card.Get(), e);
         },
         E_FAIL, unwritable, "WebService::UpdateUserInfo()"},
        {"hCard of no member", FakeRoute::Member, {},
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserInfo(NewVCard("nobody", "").Get(), e); },
         quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, notFound, "WebService::UpdateUserInfo()"},
        {"password refused", FakeRoute::Member, StatusFault(503),
         [](IWebService& s, quenna::IErrorInfo** e) { return s.UpdateUserPassword("bruno", "p", nullptr, e); },
         quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE,
         "[0xA0050020] Failed to send HTTP request. : 503 Service Unavailable",
         "WebService::UpdateUserPassword()"},
        {"deletion of no member", FakeRoute::Member, {},
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteUser("nobody", nullptr, e); },
         quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, notFound, "WebService::DeleteUser()"},
        {"metadata list not XML", FakeRoute::MetadataFeed, UnparsableFault(), presets, E_FAIL, notXml,
         "WebService::GetMetadataList()"},
        {"assigned metadata refused", FakeRoute::AssignedMetadataFeed, StatusFault(403),
         listing([](IWebService& s, IDataElementList** l, quenna::IErrorInfo** e) {
             // Company and member are left to their defaults, so the refusal can come only from
             // the fault on the route.
             return s.GetAssignedMetadataList(nullptr, nullptr, 0, l, e);
         }),
         quenna::QUENNA_E_NET_CONTENT_ACCESS_DENIED, "[0xA0050013] Failed to send HTTP request. : 403 Forbidden",
         "WebService::GetAssignedMetadataList()"},
        {"metadata of no preset", FakeRoute::Metadata, {},
         [](IWebService& s, quenna::IErrorInfo** e) {
             ComPtr<IMetadataEntryElement> entry;
             // The fake has no preset 999, so it answers 404 without any fault being set.
             const HRESULT result = s.GetMetadata(999, entry.Put(), e);
             // This operation hands out an entry and not a list, so ListingNothing does not fit
             // and the pointer is checked here.
             EXPECT_EQ(nullptr, entry.Get());
             return result;
         },
         quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, notFound, "WebService::GetMetadata()"},
        {"new metadata refused", FakeRoute::Metadata, StatusFault(500),
         [&](IWebService& s, quenna::IErrorInfo** e) {
             return s.CreateNewMetadata(NewCompleteMetadata("x").Get(), e);
         },
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR, internalError, "WebService::CreateNewMetadata()"},
        {"deletion of no preset", FakeRoute::Metadata, {},
         [](IWebService& s, quenna::IErrorInfo** e) { return s.DeleteMetadata(999, e); },
         quenna::QUENNA_E_NET_CONTENT_NOT_FOUND, notFound, "WebService::DeleteMetadata()"},
        {"assignment refused", FakeRoute::AssignMetadata, StatusFault(500),
         [](IWebService& s, quenna::IErrorInfo** e) { return s.AssignMetadata(nullptr, "cam", "t", "i", "s", e); },
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR, internalError, "WebService::AssignMetadata()"},
        {"event list refused", FakeRoute::EventFeed, StatusFault(500), events,
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR, internalError, "WebService::GetEventList()"},
        {"event list not XML", FakeRoute::EventFeed, UnparsableFault(), events, E_FAIL, notXml,
         "WebService::GetEventList()"},
        {"new event refused", FakeRoute::Event, StatusFault(500),
         [&](IWebService& s, quenna::IErrorInfo** e) { return s.SetEvent(NewEvent().Get(), e); },
         quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR, internalError, "WebService::SetEvent()"},
    };
    for (const FailureCase& c : cases) {
        // Not every row brings a fault of its own, so the one before must not still be in force.
        fake_.ClearFaults();
        // With the route alone as key the fault holds for any page and any name. It has to last
        // through both calls of the row, since the second one expects the same code.
        fake_.SetFault({c.route}, c.fault);
        // Makes the later check for sent requests speak about this row alone.
        fake_.ClearRequests();
        // Collects the code together with the description and source of the error object, so the
        // three can be compared apart.
        const Failure failure = RunWithErrorInfo([&](quenna::IErrorInfo** info) { return c.run(*service_, info); });
        // The code is added in hexadecimal because the message would otherwise show it as a
        // negative decimal number.
        EXPECT_EQ(c.expected, failure.result) << c.name << " " << Hex(failure.result);
        EXPECT_EQ(c.description, failure.description) << c.name;
        EXPECT_EQ(c.source, failure.source) << c.name;
        // A document the writer refuses is never sent.
        EXPECT_EQ(c.description != unwritable, !fake_.Requests().empty()) << c.name;
        // Without an out pointer the code is the same and nothing is made.
        EXPECT_EQ(c.expected, c.run(*service_, nullptr)) << c.name;
    }
}

// One paged listing in a common form, so that the same page cases can be run on each.
struct ListingCase {
    const char* name;
    // Where the fault of a page case is set for this listing.
    FakeRoute route;
    std::function<HRESULT(IWebService&, int32_t page, IDataElementList** out)> list;
    // The titles of the items listed, in order.
    std::function<std::vector<std::string>(IDataElementList*)> titles;
};

// One way of reading five items on three pages: the page asked for, the page that fails if one
// does, and what has to be left for the caller.
struct PageCase {
    const char* name;
    // 0 and below ask for every page, starting at 1; a number above 0 asks for that page alone.
    int32_t page;
    int32_t faultyPage;  // 0: none
    FakeFault fault;
    // S_OK when everything asked for was read, S_FALSE when a later page failed after at least one
    // had been read, and the failure's own code when nothing was read.
    HRESULT expected;
    // The page numbers the fake was asked for, in order. A page that fails is among them, the ones
    // after it are not.
    std::vector<int32_t> pages;
    // Written without the leading letter that tells the listings apart, so one table fits them
    // all.
    std::vector<std::string> titles;
};

// Five items on the service, two a page: three pages.
TEST_F(AccountRequestTest, ListingsReadThePagesAskedForAndKeepWhatWasReadWhenALaterPageFails) {
    fake_.ChangeData([](FakeCloudData& data) {
        // The metadata listing cannot be narrowed to a company, so presets the fake already has
        // would be counted with the five added here.
        data.metadata.clear();
        for (int i = 1; i <= 5; ++i) {
            const std::string number = std::to_string(i);
            FakeMember member;
            // A company used by these members alone, which keeps the fake's other members out of
            // the listing.
            member.company = "crew";
            member.fn = "m" + number;
            data.members.push_back(member);
            FakeMetadata preset;
            preset.number = 400 + i;
            preset.title = "p" + number;
            preset.content = {{"ClipMetadata/MetaName", preset.title}};
            data.metadata.push_back(preset);
            // Assigned to my_company and alice, which is where the listing looks when it is given
            // neither company nor member.
            data.assignments.push_back({"my_company", "cam", "alice", "a" + number, "id" + number, "src", ""});
        }
    });
    // The two metadata listings return feeds, and the entries are one level below: five items come
    // as feeds of 2, 2 and 1 entries. Flattening them in order makes the result comparable with
    // the member list, which holds its entries directly.
    const auto feedEntryTitles = [](IDataElementList* list) {
        std::vector<std::string> titles;
        for (const ComPtr<IMetadataFeedElement>& feed : ItemsOf<IMetadataFeedElement>(list)) {
            for (const ComPtr<IMetadataEntryElement>& entry : ItemsOf<IMetadataEntryElement>(feed->GetEntries())) {
                titles.push_back(entry->GetTitle());
            }
        }
        return titles;
    };
    const std::vector<ListingCase> listings = {
        {"members", FakeRoute::MemberFeed,
         [](IWebService& s, int32_t page, IDataElementList** out) {
             // The page size of 2 is passed here because this operation takes one; the metadata
             // listings have no such argument.
             return s.GetUserList("crew", page, 2, out, nullptr);
         },
         [](IDataElementList* list) { return Titles<IUserEntryElement>(list); }},
        {"metadata", FakeRoute::MetadataFeed,
         [](IWebService& s, int32_t page, IDataElementList** out) { return s.GetMetadataList(page, out, nullptr); },
         feedEntryTitles},
        {"assigned metadata", FakeRoute::AssignedMetadataFeed,
         [](IWebService& s, int32_t page, IDataElementList** out) {
             return s.GetAssignedMetadataList(nullptr, nullptr, page, out, nullptr);
         },
         feedEntryTitles},
    };
    // With page 2 refused, pages 1 and 2 are asked for, titles 1 and 2 are kept and page 3 is
    // never requested. With page 3 unreadable, titles 1 to 4 are kept. If page 1 fails, or the
    // single page asked for, there is nothing to keep and the caller gets the failure itself.
    const std::vector<PageCase> pageCases = {
        {"every page", 0, 0, {}, S_OK, {1, 2, 3}, {"1", "2", "3", "4", "5"}},
        {"page 2 alone, though it names a next one", 2, 0, {}, S_OK, {2}, {"3", "4"}},
        {"the last page alone", 3, 0, {}, S_OK, {3}, {"5"}},
        {"page below 0 is every page", -4, 0, {}, S_OK, {1, 2, 3}, {"1", "2", "3", "4", "5"}},
        {"page 2 refused", 0, 2, StatusFault(500), S_FALSE, {1, 2}, {"1", "2"}},
        {"page 3 not XML", 0, 3, UnparsableFault(), S_FALSE, {1, 2, 3}, {"1", "2", "3", "4"}},
        {"page 1 refused", 0, 1, StatusFault(500), quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR, {1}, {}},
        {"the one page asked for not XML", 2, 2, UnparsableFault(), E_FAIL, {2}, {}},
    };
    for (const ListingCase& listing : listings) {
        // Each of the three listings runs through all eight page cases, so the name in the
        // messages is put together from both.
        for (const PageCase& c : pageCases) {
            const std::string name = std::string(listing.name) + ": " + c.name;
            fake_.ClearFaults();
            // A key with page 0 would match any page, as the failure test uses it, so no fault is
            // set when no page is meant to fail.
            if (c.faultyPage > 0) fake_.SetFault({listing.route, c.faultyPage}, c.fault);
            // RequestedPages reads the fake's record, which would otherwise still hold the pages
            // of the previous case.
            fake_.ClearRequests();
            ComPtr<IDataElementList> list;
            EXPECT_EQ(c.expected, listing.list(*service_, c.page, list.Put())) << name;
            EXPECT_EQ(c.pages, RequestedPages()) << name;
            // S_FALSE is a success code for FAILED, so a listing that was cut short still has to
            // hand out its list; only a real failure leaves the pointer null.
            EXPECT_EQ(FAILED(c.expected), list.Get() == nullptr) << name;
            // Also called when the list is null after a failure, so a titles function must give an
            // empty result for null.
            std::vector<std::string> titles = listing.titles(list.Get());
            // Takes off the letter that marks the listing: m3, p3 and a3 all become 3.
            for (std::string& title : titles) title.erase(0, 1);
            EXPECT_EQ(c.titles, titles) << name;
        }
    }
}

}  // namespace
}  // namespace corvane::test
