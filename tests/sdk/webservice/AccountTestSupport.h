#pragma once

// Shared by the tests of the member, metadata, event and camcorder
// requests: the fake with pages of two presets and three camcorders,
// elements filled the way a caller fills them, readers of what the
// operations handed back or sent, and the tables of requests and early
// returns.

#include <functional>
#include <string>
#include <vector>

#include "sdk/element/AtomValues.h"
#include "tests/sdk/webservice/WebServiceTestSupport.h"

namespace corvane::test {

// The items of a list that answer Item, in list order.
template <class Item>
std::vector<quenna::ComPtr<Item>> ItemsOf(Corvane::SDK::IDataElementList* list) {
    std::vector<quenna::ComPtr<Item>> items;
    for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        quenna::ComPtr<Item> item;
        if (SUCCEEDED(list->GetItem(i)->QueryInterface(Item::Iid, item.PutVoid()))) items.push_back(item);
    }
    return items;
}

// The text of the body's first "updated" element; "" without one.
inline std::string UpdatedText(const std::string& body) {
    const size_t start = body.find("<updated>");
    const size_t end = body.find("</updated>");
    if (start == std::string::npos || end == std::string::npos || end < start) return {};
    return body.substr(start + 9, end - start - 9);
}

// The body with the text of its "updated" element, the moment of sending, replaced by "NOW".
inline std::string MaskUpdated(const std::string& body) {
    const size_t start = body.find("<updated>");
    if (start == std::string::npos) return body;
    std::string masked = body;
    return masked.replace(start + 9, UpdatedText(body).size(), "NOW");
}

// True for the Atom date of a moment that the client took from the clock.
inline bool IsSendingTime(const std::string& text) {
    Corvane::SDK::AtomDateTime date;
    return Corvane::SDK::ParseAtomDateTime(text.c_str(), date, "T", true) && date.year >= 2024;
}

// A text that would change a path, a query or a document if it went in raw.
inline const std::string Hostile = "../a b/c&d#e%f+g?h=港;<x>";
inline const std::string XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* AtomEntryType = "application/atom+xml; charset=utf-8";
// What Qt labels a POST with when the request sets no type of its own.
constexpr const char* UnlabelledPost = "application/x-www-form-urlencoded";

// A request as the fake must receive it.
struct RequestCase {
    const char* name;
    std::function<HRESULT(Corvane::SDK::IWebService&)> run;
    std::string method;
    std::vector<std::string> segments;  // of the path, decoded
    QueryItemList query;
    std::string contentType;
    std::string body;  // "updated" masked
};

// An operation that must return at once.
struct EarlyCase {
    const char* name;
    HRESULT expected;
    std::function<HRESULT(Corvane::SDK::IWebService&, quenna::IErrorInfo**)> run;
};

// Runs each case with an error pointer that must stay as it was.
inline void ExpectEarlyReturns(Corvane::SDK::IWebService& service, const std::vector<EarlyCase>& cases) {
    for (const EarlyCase& c : cases) {
        quenna::IErrorInfo* sentinel = reinterpret_cast<quenna::IErrorInfo*>(0x1);
        EXPECT_EQ(c.expected, c.run(service, &sentinel)) << c.name;
        EXPECT_EQ(reinterpret_cast<quenna::IErrorInfo*>(0x1), sentinel) << c.name;
    }
}

class AccountRequestTest : public WebServiceTest {
protected:
    static FakeCloudService::Options Options() {
        FakeCloudService::Options options = FakeOptions();
        options.metadataPerPage = 2;
        options.devicesPerPage = 3;
        return options;
    }
    AccountRequestTest() : WebServiceTest(Options()) {}

    // Runs each case and compares the last request that reached the fake with it.
    void ExpectSent(const std::vector<RequestCase>& cases) {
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
            if (!updated.empty()) {
                EXPECT_TRUE(IsSendingTime(updated)) << c.name << " " << updated;
            }
        }
    }

    // An hCard as a caller fills it for a new member: two roles by code, two notes.
    quenna::ComPtr<Corvane::SDK::IUserVCardElement> NewVCard(const char* fn, const char* org) {
        using namespace Corvane::SDK;
        quenna::ComPtr<IUserVCardElement> card;
        EXPECT_EQ(S_OK, service_->CreateUserVCardElement(card.Put()));
        card->SetFn(fn);
        card->SetOrg(org);
        card->SetFamilyName("Park");
        card->SetGivenName("Zoe");
        card->SetTitle("Editor");
        card->SetEmail("zoe@example.test");
        card->SetTz(-330);
        card->SetLang("ko");
        for (const char* role : {"FTP", "MCC"}) {
            quenna::ComPtr<IUserRoleElement> item;
            EXPECT_EQ(S_OK, card->GetRoles()->AddNewAs(-1, IUserRoleElement::Iid, item.PutVoid()));
            item->SetRole(FunctionNameToCode(role));
        }
        for (const auto& [key, value] : {std::pair{"desk", "night shift"}, std::pair{"formula", "a=b"}}) {
            quenna::ComPtr<IUserNoteItemElement> item;
            EXPECT_EQ(S_OK, card->GetNotes()->AddNewAs(-1, IUserNoteItemElement::Iid, item.PutVoid()));
            item->SetKey(key);
            item->SetValue(value);
        }
        return card;
    }

    // A preset with every child a new preset is written from; its location
    // has no altitude.
    quenna::ComPtr<Corvane::SDK::IMetadataEntryElement> NewCompleteMetadata(const char* title) {
        using namespace Corvane::SDK;
        using quenna::ComPtr;
        ComPtr<IMetadataEntryElement> entry;
        EXPECT_EQ(S_OK, service_->CreateMetadataEntryElement(entry.Put()));
        entry->SetTitle(title);
        entry->SetId("my-preset");
        for (const char* name : {"bruno", "chen"}) {
            ComPtr<IUserElement> contributor;
            EXPECT_EQ(S_OK, entry->GetContributors()->AddNewAs(-1, IUserElement::Iid, contributor.PutVoid()));
            contributor->SetName(name);
        }
        ComPtr<IEntryCategoryElement> category;
        entry->CreateCategory(category.Put());
        category->SetScheme("urn:corvane:test:kind");
        category->SetTerm("preset");
        ComPtr<IEntryContentElement> content;
        entry->CreateContent(content.Put());
        ComPtr<IEntryContentExpirationElement> expiration;
        content->CreateExpiration(expiration.Put());
        expiration->SetRecordHours("48");
        expiration->SetDeadline("2024-06-01T00:00:00+09:00");
        ComPtr<IEntryContentClipMetadataElement> clip;
        content->CreateClipMetadata(clip.Put());
        clip->SetMetaName(title);
        clip->SetUserClipName("PIER_AM");
        ComPtr<IClipMetaAccessElement> access;
        clip->CreateAccess(access.Put());
        access->SetCreator("Ines");
        ComPtr<IClipMetaShootElement> shoot;
        clip->CreateShoot(shoot.Put());
        shoot->SetShooter("Kai");
        ComPtr<IClipMetaShootLocationElement> location;
        shoot->CreateLocation(location.Put());
        location->SetPlaceName("North pier");
        location->SetLongitude("139.77");
        location->SetLatitude("35.62");
        ComPtr<IClipMetaScenarioElement> scenario;
        clip->CreateScenario(scenario.Put());
        scenario->SetProgramName("Morning news");
        scenario->SetSceneNo("12");
        scenario->SetTakeNo("3");
        ComPtr<IClipMetaNewsElement> news;
        clip->CreateNews(news.Put());
        news->SetReporter("Tomo");
        news->SetPurpose("Opening");
        news->SetObject("Ferry & <pier>");
        ComPtr<IClipMetaMemoListElement> memos;
        clip->CreateMemoList(memos.Put());
        ComPtr<IClipMetaMemoElement> memo;
        memos->CreateMemo(memo.Put());
        memo->SetMemoText("first memo");
        return entry;
    }

    // What a new preset of NewCompleteMetadata carries below "content", as the fake keeps it.
    static FakeLeaves CompleteMetadataContent(const std::string& title) {
        return {{"Expiration/RecordHours", "48"},
                {"Expiration/Deadline", "2024-06-01T00:00:00+09:00"},
                {"ClipMetadata/MetaName", title},
                {"ClipMetadata/UserClipName", "PIER_AM"},
                {"ClipMetadata/Access/Creator", "Ines"},
                {"ClipMetadata/Shoot/Shooter", "Kai"},
                {"ClipMetadata/Shoot/Location/PlaceName", "North pier"},
                {"ClipMetadata/Shoot/Location/Longitude", "139.77"},
                {"ClipMetadata/Shoot/Location/Latitude", "35.62"},
                {"ClipMetadata/Scenario/ProgramName", "Morning news"},
                {"ClipMetadata/Scenario/SceneNo.", "12"},
                {"ClipMetadata/Scenario/TakeNo.", "3"},
                {"ClipMetadata/News/Reporter", "Tomo"},
                {"ClipMetadata/News/Purpose", "Opening"},
                {"ClipMetadata/News/Object", "Ferry & <pier>"},
                {"ClipMetadata/MemoList/Memo/Text", "first memo"}};
    }

    quenna::ComPtr<Corvane::SDK::IEventEntryElement> NewEvent() {
        quenna::ComPtr<Corvane::SDK::IEventEntryElement> event;
        EXPECT_EQ(S_OK, service_->CreateEventEntryElement(event.Put()));
        return event;
    }
};

}  // namespace corvane::test
