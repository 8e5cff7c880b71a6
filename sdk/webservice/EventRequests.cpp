// The event requests of WebService: the event list and a new event.

#include <tinyxml2.h>

#include <string>

#include "framework/object/ResultCodes.h"
#include "sdk/element/AtomMetadataReader.h"
#include "sdk/element/AtomWriter.h"
#include "sdk/element/MetadataEventElements.h"
#include "sdk/webservice/OperationFailure.h"
#include "sdk/webservice/PagedListing.h"
#include "sdk/webservice/ResultElements.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;
using quenna::net::IHttpRequest;

constexpr const char* EventFeedPath = "/rest/events/atom";

// The text fields of an event, between record and element; a field sent
// empty takes its fallback when it has one.
struct EventText {
    std::string EventEntryInfo::*field;
    const char* (IEventEntryElement::*get)();
    HRESULT (IEventEntryElement::*set)(const char*);
    const char* fallback;
};
constexpr EventText EventTexts[] = {
    {&EventEntryInfo::programId, &IEventEntryElement::GetProgramId, &IEventEntryElement::SetProgramId, "999"},
    {&EventEntryInfo::programName, &IEventEntryElement::GetProgramName, &IEventEntryElement::SetProgramName, nullptr},
    {&EventEntryInfo::targetItemProgramId, &IEventEntryElement::GetTargetItemProgramId,
     &IEventEntryElement::SetTargetItemProgramId, nullptr},
    {&EventEntryInfo::targetItemProgramName, &IEventEntryElement::GetTargetItemProgramName,
     &IEventEntryElement::SetTargetItemProgramName, nullptr},
    {&EventEntryInfo::coverageId, &IEventEntryElement::GetCoverageId, &IEventEntryElement::SetCoverageId, "99999999"},
    {&EventEntryInfo::coverageName, &IEventEntryElement::GetCoverageName, &IEventEntryElement::SetCoverageName,
     nullptr},
    {&EventEntryInfo::targetItemCoverageId, &IEventEntryElement::GetTargetItemCoverageId,
     &IEventEntryElement::SetTargetItemCoverageId, nullptr},
    {&EventEntryInfo::targetItemCoverageName, &IEventEntryElement::GetTargetItemCoverageName,
     &IEventEntryElement::SetTargetItemCoverageName, nullptr},
    {&EventEntryInfo::media, &IEventEntryElement::GetMedia, &IEventEntryElement::SetMedia, nullptr},
    {&EventEntryInfo::data1, &IEventEntryElement::GetData1, &IEventEntryElement::SetData1, nullptr},
    {&EventEntryInfo::data2, &IEventEntryElement::GetData2, &IEventEntryElement::SetData2, nullptr},
};

struct EventDate {
    AtomDateTime EventEntryInfo::*field;
    AtomDateTime (IEventEntryElement::*get)();
    HRESULT (IEventEntryElement::*set)(const AtomDateTime*);
};
constexpr EventDate EventDates[] = {
    {&EventEntryInfo::startDate, &IEventEntryElement::GetStartDate, &IEventEntryElement::SetStartDate},
    {&EventEntryInfo::endDate, &IEventEntryElement::GetEndDate, &IEventEntryElement::SetEndDate},
};

void FillEvent(IEventEntryElement& event, const EventEntryInfo& info) {
    for (const EventText& text : EventTexts) Require((event.*text.set)((info.*text.field).c_str()));
    for (const EventDate& date : EventDates) Require((event.*date.set)(&(info.*date.field)));
}

EventEntryInfo EventOf(IEventEntryElement& event) {
    EventEntryInfo info;
    for (const EventText& text : EventTexts) {
        const char* value = (event.*text.get)();
        if (value != nullptr && *value != '\0') {
            info.*text.field = value;
        } else if (text.fallback != nullptr) {
            info.*text.field = text.fallback;
        }
    }
    for (const EventDate& date : EventDates) info.*date.field = (event.*date.get)();
    return info;
}

// The sort items of the event list by code; no other code is accepted.
struct EventSortItem {
    int32_t code;
    const char* item;  // null: none is sent
};
constexpr EventSortItem EventSortItems[] = {{0, nullptr}, {5, "program_name"}, {6, "coverage_name"}};

const EventSortItem* FindSortItem(int32_t code) {
    for (const EventSortItem& item : EventSortItems) {
        if (item.code == code) return &item;
    }
    return nullptr;
}

}  // namespace

HRESULT WebService::GetEventList(const char* media, int32_t sortItem, int32_t order, IDataElementList** events,
                                 quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (events == nullptr) return E_POINTER;
    *events = nullptr;
    const EventSortItem* sort = FindSortItem(sortItem);
    if (sort == nullptr) return E_INVALIDARG;
    return RunOperation("WebService::GetEventList()", errorInfo, [&] {
        const ComPtr<EventEntryElementList> list = quenna::MakeObject<EventEntryElementList>(nullptr);
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodGet, EventFeedPath);
        SetOptionalQueryItem(*request, "media", media);
        SetOptionalQueryItem(*request, "item", sort->item);
        if (order == 1 || order == 2) SetQueryItem(*request, "order", order == 1 ? "asc" : "desc");
        // The list is one feed, not paged.
        PagedListing listing(connection, request.Get(), EventFeedPath, PageNumberPlace::None);
        listing.Read(PageRange{}, [&](const AtomFeedDocument& feed) {
            for (const tinyxml2::XMLElement* entry : feed.entries) AppendEntry(*list, entry, ReadEventEntry, FillEvent);
            return false;
        });
        *events = ComPtr<IDataElementList>(list).Detach();
        return S_OK;
    });
}

HRESULT WebService::SetEvent(IEventEntryElement* event, quenna::IErrorInfo** errorInfo) {
    if (event == nullptr) return E_POINTER;
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    return RunOperation("WebService::SetEvent()", errorInfo, [&] {
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodPost, "/rest/events");
        tinyxml2::XMLDocument document;
        if (!WriteEventEntry(EventOf(*event), document)) {
            throw quenna::net::NetworkException("Failed to create request xml data.", E_FAIL);
        }
        SetRequestBody(*request, PrintCompact(document));
        connection.SendAndCheck(request.Get());
        return S_OK;
    });
}

HRESULT WebService::CreateEventEntryElement(IEventEntryElement** out) {
    return HandOutNewElement<EventEntryElement>(out);
}

}  // namespace Corvane::SDK
