// The metadata requests of WebService: metadata presets listed, read,
// created and deleted, the presets assigned to a member, and a preset
// assigned to a camcorder.

#include <tinyxml2.h>

#include <optional>
#include <string>

#include "framework/object/ResultCodes.h"
#include "sdk/element/AtomMetadataReader.h"
#include "sdk/element/AtomWriter.h"
#include "sdk/element/MetadataEventElements.h"
#include "sdk/webservice/OperationFailure.h"
#include "sdk/webservice/PagedListing.h"
#include "sdk/webservice/ResultElements.h"
#include "sdk/webservice/UrlText.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;
using quenna::net::IHttpRequest;
using tinyxml2::XMLElement;

std::string MetadataPath(int32_t metadataId) { return "/rest/metadata/" + std::to_string(metadataId); }

// Title, id, dates, link, author, contributors and category; content and
// summary are not taken over.
void FillMetadataEntry(IMetadataEntryElement& element, const MetadataEntryInfo& info) {
    Require(element.SetTitle(info.title.c_str()));
    Require(element.SetId(info.id.c_str()));
    Require(element.SetUpdated(&info.updated));
    Require(element.SetPublished(&info.published));
    CreateLink(element, &IMetadataEntryElement::CreateLink, info.link);
    CreateAuthor(element, info.author);
    for (const AtomPersonInfo& person : info.contributors) {
        FillPerson(*AppendItem<IUserElement>(*element.GetContributors()), person);
    }
    CreateCategory(element, info.category);
}

// One feed element per entry: the values of the page's feed and the entry.
void FillMetadataFeed(IMetadataFeedElement& element, const AtomFeedInfo& feed, const MetadataFeedInfo& info) {
    Require(element.SetTitle(feed.title.c_str()));
    for (const AtomFeedLink& feedLink : feed.links) {
        const ComPtr<IEntryLinkElement> link = AppendItem<IEntryLinkElement>(*element.GetLinks());
        Require(link->SetRel(feedLink.rel.c_str()));
        Require(link->SetHref(feedLink.href.c_str()));
    }
    ComPtr<IUserElement> author;
    Require(element.CreateAuthor(author.Put()));
    Require(author->SetName(feed.author.name.c_str()));
    Require(element.SetId(feed.id.c_str()));
    Require(element.SetUpdated(&feed.updated));
    for (const MetadataEntryInfo& entry : info.entries) {
        FillMetadataEntry(*AppendItem<IMetadataEntryElement>(*element.GetEntries()), entry);
    }
}

// Every page of a metadata feed at path that the range asks for; S_FALSE
// when a page after the first failed and ended the listing.
HRESULT ReadMetadataFeed(const ServiceConnection& connection, const std::string& path, PageNumberPlace place,
                         int32_t page, IDataElementList** out) {
    const ComPtr<MetadataFeedEntryElementList> list = quenna::MakeObject<MetadataFeedEntryElementList>(nullptr);
    const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodGet, path);
    PagedListing listing(connection, request.Get(), path, place);
    const PagingResult paging = listing.Read(PageRange::FromPageArgument(page), [&](const AtomFeedDocument& feed) {
        for (const XMLElement* entry : feed.entries) {
            MetadataFeedInfo info;
            if (!ReadMetadataFeedEntry(info, entry)) continue;
            FillMetadataFeed(*AppendItem<IMetadataFeedElement>(*list), feed.info, info);
        }
        return true;
    });
    *out = ComPtr<IDataElementList>(list).Detach();
    return paging.endedByFailedPage ? S_FALSE : S_OK;
}

// The children of an entry that a new preset is written from; none when one is missing.
struct MetadataEntryParts {
    IEntryCategoryElement* category;
    IEntryContentExpirationElement* expiration;
    IEntryContentClipMetadataElement* clip;
    IClipMetaAccessElement* access;
    IClipMetaShootElement* shoot;
    IClipMetaShootLocationElement* location;
    IClipMetaScenarioElement* scenario;
    IClipMetaNewsElement* news;
    IClipMetaMemoElement* memo;
};

std::optional<MetadataEntryParts> FindParts(IMetadataEntryElement& entry) {
    IEntryContentElement* content = entry.GetContent();
    IEntryContentClipMetadataElement* clip = content != nullptr ? content->GetClipMetadata() : nullptr;
    IClipMetaShootElement* shoot = clip != nullptr ? clip->GetShoot() : nullptr;
    IClipMetaMemoListElement* memos = clip != nullptr ? clip->GetMemoList() : nullptr;
    const MetadataEntryParts parts = {
        entry.GetCategory(),
        content != nullptr ? content->GetExpiration() : nullptr,
        clip,
        clip != nullptr ? clip->GetAccess() : nullptr,
        shoot,
        shoot != nullptr ? shoot->GetLocation() : nullptr,
        clip != nullptr ? clip->GetScenario() : nullptr,
        clip != nullptr ? clip->GetNews() : nullptr,
        memos != nullptr ? memos->GetMemo() : nullptr,
    };
    const bool complete = parts.category != nullptr && parts.expiration != nullptr && parts.clip != nullptr &&
                          parts.access != nullptr && parts.shoot != nullptr && parts.location != nullptr &&
                          parts.scenario != nullptr && parts.news != nullptr && parts.memo != nullptr;
    return complete ? std::optional<MetadataEntryParts>(parts) : std::nullopt;
}

XMLElement& AddElement(XMLElement& parent, const char* name) { return *parent.InsertNewChildElement(name); }

// An element with its text; an empty text gives an empty element.
void AddText(XMLElement& parent, const char* name, const char* text) {
    XMLElement& element = AddElement(parent, name);
    if (text != nullptr && *text != '\0') element.SetText(text);
}

void AddTextIfAny(XMLElement& parent, const char* name, const char* text) {
    if (text != nullptr && *text != '\0') AddText(parent, name, text);
}

void SetAttributeIfAny(XMLElement& element, const char* name, const char* value) {
    if (value != nullptr && *value != '\0') element.SetAttribute(name, value);
}

// The document of a new preset; the author is the account, not the entry's author.
std::string PrintNewMetadata(IMetadataEntryElement& entry, const MetadataEntryParts& parts,
                             const std::string& accountUser) {
    tinyxml2::XMLDocument document;
    XMLElement& root = StartEntryDocument(document);
    AddText(root, "title", entry.GetTitle());
    AddText(root, "id", entry.GetId());
    AddText(root, "updated", FormatAtomDateTime(AtomDateTime::Now()).c_str());
    AddText(AddElement(root, "author"), "name", accountUser.c_str());
    ForEachItem<IUserElement>(entry.GetContributors(), [&](IUserElement& contributor) {
        AddText(AddElement(root, "contributor"), "name", contributor.GetName());
    });
    XMLElement& category = AddElement(root, "category");
    SetAttributeIfAny(category, "scheme", parts.category->GetScheme());
    SetAttributeIfAny(category, "options", parts.category->GetOptions());
    SetAttributeIfAny(category, "term", parts.category->GetTerm());

    XMLElement& content = AddElement(root, "content");
    content.SetAttribute("type", "application/xml");
    XMLElement& expiration = AddElement(content, "Expiration");
    AddText(expiration, "RecordHours", parts.expiration->GetRecordHours());
    AddText(expiration, "Deadline", parts.expiration->GetDeadline());
    XMLElement& clip = AddElement(content, "ClipMetadata");
    AddText(clip, "MetaName", parts.clip->GetMetaName());
    AddText(clip, "UserClipName", parts.clip->GetUserClipName());
    AddText(AddElement(clip, "Access"), "Creator", parts.access->GetCreator());
    XMLElement& shoot = AddElement(clip, "Shoot");
    AddText(shoot, "Shooter", parts.shoot->GetShooter());
    XMLElement& location = AddElement(shoot, "Location");
    AddText(location, "PlaceName", parts.location->GetPlaceName());
    AddTextIfAny(location, "Altitude", parts.location->GetAltitude());
    AddTextIfAny(location, "Longitude", parts.location->GetLongitude());
    AddTextIfAny(location, "Latitude", parts.location->GetLatitude());
    XMLElement& scenario = AddElement(clip, "Scenario");
    AddText(scenario, "ProgramName", parts.scenario->GetProgramName());
    AddText(scenario, "SceneNo.", parts.scenario->GetSceneNo());
    AddText(scenario, "TakeNo.", parts.scenario->GetTakeNo());
    XMLElement& news = AddElement(clip, "News");
    AddText(news, "Reporter", parts.news->GetReporter());
    AddText(news, "Purpose", parts.news->GetPurpose());
    AddText(news, "Object", parts.news->GetObject());
    AddText(AddElement(AddElement(clip, "MemoList"), "Memo"), "Text", parts.memo->GetMemoText());
    return PrintCompact(document);
}

// The document of an assignment: an entry outside the Atom namespace whose
// content text names the source after " src=".
std::string PrintAssignment(const char* title, const char* id, const char* source, const std::string& accountUser) {
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    XMLElement& root = *document.NewElement("entry");
    document.InsertEndChild(&root);
    AddText(root, "title", title);
    AddText(root, "id", id);
    AddText(AddElement(root, "author"), "name", accountUser.c_str());
    AddText(root, "updated", FormatAtomDateTime(AtomDateTime::Now()).c_str());
    AddText(root, "content", (std::string(" src=") + source).c_str());
    return PrintCompact(document);
}

}  // namespace

HRESULT WebService::GetMetadataList(int32_t page, IDataElementList** metadata, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (metadata == nullptr) return E_POINTER;
    *metadata = nullptr;
    return RunOperation("WebService::GetMetadataList()", errorInfo, [&] {
        return ReadMetadataFeed(connection, "/rest/metadata/atom", PageNumberPlace::QueryItem, page, metadata);
    });
}

HRESULT WebService::GetMetadata(int32_t metadataId, IMetadataEntryElement** metadata, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (metadata == nullptr) return E_POINTER;
    *metadata = nullptr;
    return RunOperation("WebService::GetMetadata()", errorInfo, [&] {
        const ComPtr<IHttpRequest> request =
            connection.NewRequest(quenna::net::HttpMethodGet, MetadataPath(metadataId) + "/");
        const std::string content = GetResponseContent(connection.SendAndCheck(request.Get()).Get());
        tinyxml2::XMLDocument document;
        // Answers that are no entry come without an error object.
        if (document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) return E_FAIL;
        MetadataEntryInfo info;
        if (!ReadMetadataEntry(info, document.RootElement())) return S_FALSE;
        const ComPtr<MetadataEntryElement> entry = quenna::MakeObject<MetadataEntryElement>(nullptr);
        FillMetadataEntry(*entry, info);
        *metadata = ComPtr<IMetadataEntryElement>(entry).Detach();
        return S_OK;
    });
}

HRESULT WebService::CreateNewMetadata(IMetadataEntryElement* entry, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (entry == nullptr) return E_POINTER;
    // The document needs every one of these children: an entry without one is refused before anything is sent.
    const std::optional<MetadataEntryParts> parts = FindParts(*entry);
    if (!parts) return E_INVALIDARG;
    return RunOperation("WebService::CreateNewMetadata()", errorInfo, [&] {
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodPost, "/rest/metadata/");
        request->SetHeader("Content-Type", AtomEntryContentType);
        SetRequestBody(*request, PrintNewMetadata(*entry, *parts, Settings().UserID));
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

HRESULT WebService::DeleteMetadata(int32_t metadataId, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    return RunOperation("WebService::DeleteMetadata()", errorInfo, [&] {
        const ComPtr<IHttpRequest> request =
            connection.NewRequest(quenna::net::HttpMethodDelete, MetadataPath(metadataId));
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

HRESULT WebService::GetAssignedMetadataList(const char* company, const char* memberId, int32_t page,
                                            IDataElementList** metadata, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (metadata == nullptr) return E_POINTER;
    *metadata = nullptr;
    return RunOperation("WebService::GetAssignedMetadataList()", errorInfo, [&] {
        RequestPath path = CompanyPath(company);
        path.Fixed("/members/");
        // No member is the account's own.
        path.Segment(memberId != nullptr && *memberId != '\0' ? std::string(memberId) : Settings().UserID);
        path.Fixed("/property/assigned_metadata/atom");
        if (!path.IsValid()) return E_INVALIDARG;
        return ReadMetadataFeed(connection, path.Text(), PageNumberPlace::PathQuery, page, metadata);
    });
}

HRESULT WebService::AssignMetadata(const char* company, const char* deviceId, const char* title, const char* id,
                                   const char* source, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (deviceId == nullptr || title == nullptr || id == nullptr || source == nullptr) return E_POINTER;
    if (*deviceId == '\0' || *title == '\0' || *source == '\0') return E_INVALIDARG;
    return RunOperation("WebService::AssignMetadata()", errorInfo, [&] {
        RequestPath path = CompanyPath(company);
        path.Fixed("/camcorders/").Segment(deviceId).Fixed("/");
        if (!path.IsValid()) return E_INVALIDARG;
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodPost, path.Text());
        SetRequestBody(*request, PrintAssignment(title, id, source, Settings().UserID));
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

HRESULT WebService::CreateMetadataEntryElement(IMetadataEntryElement** out) {
    return HandOutNewElement<MetadataEntryElement>(out);
}

}  // namespace Corvane::SDK
