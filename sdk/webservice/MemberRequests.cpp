// The member requests of WebService: the members of a company account with
// their hCards, a new member, a changed hCard, a new password, a member
// deleted.

#include <tinyxml2.h>

#include <string>

#include "framework/object/ResultCodes.h"
#include "sdk/element/AtomUserReader.h"
#include "sdk/element/AtomWriter.h"
#include "sdk/element/UserDeviceElements.h"
#include "sdk/webservice/OperationFailure.h"
#include "sdk/webservice/PagedListing.h"
#include "sdk/webservice/ResultElements.h"
#include "sdk/webservice/UrlText.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;
using quenna::net::IHttpRequest;
using quenna::net::NetworkException;

// The id of every member entry the client sends: the service names members itself.
constexpr const char* NewMemberEntryId = "veltrocreateuser";
constexpr int32_t LargestPageSize = 999;
constexpr int32_t DefaultPageSize = 20;

// The hCard texts that go both ways between record and element. The
// organisation goes only into elements: in requests it chooses the company
// path instead.
struct VCardText {
    std::string UserVCardInfo::*field;
    const char* (IUserVCardElement::*get)();
    HRESULT (IUserVCardElement::*set)(const char*);
};
constexpr VCardText VCardTexts[] = {
    {&UserVCardInfo::fn, &IUserVCardElement::GetFn, &IUserVCardElement::SetFn},
    {&UserVCardInfo::familyName, &IUserVCardElement::GetFamilyName, &IUserVCardElement::SetFamilyName},
    {&UserVCardInfo::givenName, &IUserVCardElement::GetGivenName, &IUserVCardElement::SetGivenName},
    {&UserVCardInfo::title, &IUserVCardElement::GetTitle, &IUserVCardElement::SetTitle},
    {&UserVCardInfo::email, &IUserVCardElement::GetEmail, &IUserVCardElement::SetEmail},
    {&UserVCardInfo::lang, &IUserVCardElement::GetLang, &IUserVCardElement::SetLang},
};

void FillVCard(IUserVCardElement& card, const UserVCardInfo& info) {
    for (const VCardText& text : VCardTexts) Require((card.*text.set)((info.*text.field).c_str()));
    Require(card.SetOrg(info.org.c_str()));
    Require(card.SetTz(info.tz));
    // The token is kept beside its code, so a role outside the code table goes back unchanged.
    for (const std::string& token : info.roles) {
        Require(SetUserRoleToken(*AppendItem<IUserRoleElement>(*card.GetRoles()), token.c_str()));
    }
    for (const VCardNote& note : info.notes) {
        const ComPtr<IUserNoteItemElement> item = AppendItem<IUserNoteItemElement>(*card.GetNotes());
        Require(item->SetKey(note.key.c_str()));
        Require(item->SetValue(note.value.c_str()));
    }
}

// The entry's author is not taken over.
void FillUserEntry(IUserEntryElement& member, const UserEntryInfo& info) {
    Require(member.SetTitle(info.title.c_str()));
    Require(member.SetId(info.id.c_str()));
    Require(member.SetUpdated(&info.updated));
    for (const AtomLinkInfo& link : info.links) FillLink(*AppendItem<IEntryLinkElement>(*member.GetLinks()), link);
    if (info.vcard.fn.empty()) return;
    ComPtr<IUserVCardElement> card;
    Require(member.CreateVCard(card.Put()));
    FillVCard(*card, info.vcard);
}

// The member entry a new member or a changed hCard is sent as.
UserEntryInfo MemberEntryOf(IUserVCardElement& card, const std::string& accountUser) {
    UserEntryInfo entry;
    entry.title = card.GetFn();
    entry.id = NewMemberEntryId;
    entry.author.name = accountUser;
    entry.updated = AtomDateTime::Now();
    for (const VCardText& text : VCardTexts) entry.vcard.*text.field = (card.*text.get)();
    entry.vcard.tz = card.GetTz();
    ForEachItem<IUserRoleElement>(card.GetRoles(),
                                  [&](IUserRoleElement& role) { entry.vcard.roles.emplace_back(UserRoleToken(role)); });
    ForEachItem<IUserNoteItemElement>(card.GetNotes(), [&](IUserNoteItemElement& note) {
        entry.vcard.notes.push_back({note.GetKey(), note.GetValue()});
    });
    return entry;
}

// The member entry as the body; the writer refuses an hCard the service
// could not take or would read back cut.
void SetMemberEntryBody(IHttpRequest& request, IUserVCardElement& card, const std::string& accountUser) {
    tinyxml2::XMLDocument document;
    if (!WriteUserEntry(MemberEntryOf(card, accountUser), document)) {
        throw NetworkException("Failed to create request xml data.", E_FAIL);
    }
    SetRequestBody(request, PrintCompact(document));
}

// "/rest/users/<company>/members/<member>".
RequestPath MemberPath(const char* company, const char* member) {
    RequestPath path = CompanyPath(company);
    path.Fixed("/members/").Segment(member);
    return path;
}

}  // namespace

HRESULT WebService::GetUserList(const char* company, int32_t page, int32_t maxRecord, IDataElementList** users,
                                quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (maxRecord > LargestPageSize) return E_INVALIDARG;
    if (users == nullptr) return E_POINTER;
    *users = nullptr;
    return RunOperation("WebService::GetUserList()", errorInfo, [&] {
        RequestPath path = CompanyPath(company);
        path.Fixed("/members/atom");
        if (!path.IsValid()) return E_INVALIDARG;
        const ComPtr<UserEntryElementList> list = quenna::MakeObject<UserEntryElementList>(nullptr);
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodGet, path.Text());
        // Written after the page, which goes into the path: "?page=<n>&maxrecord=<size>".
        SetQueryItem(*request, "maxrecord", std::to_string(maxRecord < 1 ? DefaultPageSize : maxRecord).c_str());
        PagedListing listing(connection, request.Get(), path.Text(), PageNumberPlace::PathQuery);
        const PagingResult paging =
            listing.Read(PageRange::FromPageArgument(page), [&](const AtomFeedDocument& feed) {
                for (const tinyxml2::XMLElement* entry : feed.entries) {
                    AppendEntry(*list, entry, ReadUserEntry, FillUserEntry);
                }
                return true;
            });
        *users = ComPtr<IDataElementList>(list).Detach();
        return paging.endedByFailedPage ? S_FALSE : S_OK;
    });
}

HRESULT WebService::CreateUserVCardElement(IUserVCardElement** out) {
    return HandOutNewElement<UserVCardElement>(out);
}

HRESULT WebService::CreateNewUser(IUserVCardElement* vcard, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (vcard == nullptr) return E_POINTER;
    return RunOperation("WebService::CreateNewUser()", errorInfo, [&] {
        RequestPath path = CompanyPath(vcard->GetOrg());
        path.Fixed("/members");
        if (!path.IsValid()) return E_INVALIDARG;
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodPost, path.Text());
        SetMemberEntryBody(*request, *vcard, Settings().UserID);
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

HRESULT WebService::UpdateUserInfo(IUserVCardElement* vcard, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (vcard == nullptr) return E_POINTER;
    const char* fn = vcard->GetFn();
    if (fn == nullptr || *fn == '\0') return E_INVALIDARG;
    return RunOperation("WebService::UpdateUserInfo()", errorInfo, [&] {
        const RequestPath path = MemberPath(vcard->GetOrg(), fn);
        if (!path.IsValid()) return E_INVALIDARG;
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodPut, path.Text());
        request->SetHeader("Content-Type", AtomEntryContentType);
        SetMemberEntryBody(*request, *vcard, Settings().UserID);
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

HRESULT WebService::UpdateUserPassword(const char* userId, const char* password, const char* company,
                                       quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (userId == nullptr || password == nullptr) return E_POINTER;
    if (*userId == '\0') return E_INVALIDARG;
    return RunOperation("WebService::UpdateUserPassword()", errorInfo, [&] {
        RequestPath path = MemberPath(company, userId);
        path.Fixed("/password/");
        if (!path.IsValid()) return E_INVALIDARG;
        // The password travels in the body only, which nothing logs.
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodPut, path.Text());
        request->SetHeader("Content-Type", AtomEntryContentType);
        tinyxml2::XMLDocument document;
        document.InsertEndChild(document.NewDeclaration());
        tinyxml2::XMLElement* body = document.NewElement("body");
        document.InsertEndChild(body);
        body->SetAttribute("xmlns", AtomNamespace);
        tinyxml2::XMLElement* div = body->InsertNewChildElement("div");
        div->SetAttribute("class", "password");
        div->SetText(password);
        SetRequestBody(*request, PrintCompact(document));
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

HRESULT WebService::DeleteUser(const char* userId, const char* company, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (userId == nullptr) return E_POINTER;
    if (*userId == '\0') return E_INVALIDARG;
    return RunOperation("WebService::DeleteUser()", errorInfo, [&] {
        const RequestPath path = MemberPath(company, userId);
        if (!path.IsValid()) return E_INVALIDARG;
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodDelete, path.Text());
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

}  // namespace Corvane::SDK
