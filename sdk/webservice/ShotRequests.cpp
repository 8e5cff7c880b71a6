// The shot and clip listings of WebService: the shot feed's counters, the
// shot list, a shot's clips and a clip's files.

#include <charconv>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <system_error>

#include "framework/net/IHttpRequestRoute.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"
#include "sdk/element/AtomEntryElements.h"
#include "sdk/element/AtomReader.h"
#include "sdk/webservice/OperationFailure.h"
#include "sdk/webservice/PagedListing.h"
#include "sdk/webservice/ResultElements.h"
#include "sdk/webservice/ServiceRoutes.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;
using quenna::net::HttpMethodGet;
using quenna::net::IHttpRequest;
using tinyxml2::XMLElement;

constexpr const char* ShotFeedPath = "/rest/shots/atom";
constexpr int64_t NoCap = std::numeric_limits<int64_t>::max();

// The sort items of the shot list by code; code 0 sends none.
constexpr const char* ShotSortItems[] = {nullptr, "uploaded", "starttimecode", "duration", "userclipname"};

// Sets the pairs of an extra query collection as query items, read once in
// the collection's order. "maximum" is not sent: its value, when it is wholly
// a decimal number, is returned as the cap on the entries to take (NoCap
// otherwise). "lastupdate" is not sent either.
int64_t SetExtraQueryItems(IKeyValueCollection* query, IHttpRequest& request) {
    int64_t cap = NoCap;
    if (query == nullptr) return cap;
    ComPtr<IKeyValueEnumerator> pairs;
    Require(query->CreateEnumerator(pairs.Put()));
    const char* key = nullptr;
    const char* value = nullptr;
    for (HRESULT next = pairs->Next(1, &key, &value, nullptr); next == S_OK;
         next = pairs->Next(1, &key, &value, nullptr)) {
        const std::string_view name = key;
        if (name == "maximum") {
            const std::string_view text = value;
            int64_t number = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (error == std::errc() && end == text.data() + text.size() && !text.empty()) cap = number;
        } else if (name != "lastupdate") {
            SetQueryItem(request, key, value);
        }
    }
    return cap;
}

// clipMain is the clip text's element, parsed, in the page that is read.
template <class Parent>
void CreateContent(Parent& parent, const std::string& clipXml, const XMLElement* clipMain) {
    ComPtr<IClipContentElement> content;
    Require(parent.CreateContent(content.Put()));
    // A clip that does not read leaves the content without one, like an entry that has none.
    if (!clipXml.empty() && SetParsedClipContent(*content, clipXml.c_str(), clipMain) == E_OUTOFMEMORY) {
        throw std::bad_alloc();
    }
}

void FillShotEntry(IShotEntryElement& shot, const ShotEntryInfo& info) {
    Require(shot.SetTitle(info.title.c_str()));
    Require(shot.SetId(info.id.c_str()));
    Require(shot.SetUpdated(&info.updated));
    Require(shot.SetPublished(&info.published));
    CreateLink(shot, &IShotEntryElement::CreateLink, info.link);
    CreateLink(shot, &IShotEntryElement::CreateIcon, info.icon);
    CreateAuthor(shot, info.author);
    CreateCategory(shot, info.category);
    CreateContent(shot, info.content, info.clipMain);
}

void FillClipEntry(IClipEntryElement& clip, const ClipEntryInfo& info) {
    Require(clip.SetTitle(info.title.c_str()));
    Require(clip.SetId(info.id.c_str()));
    Require(clip.SetUpdated(&info.updated));
    Require(clip.SetPublished(&info.published));
    for (const AtomLinkInfo& link : info.links) FillLink(*AppendItem<IEntryLinkElement>(*clip.GetLinks()), link);
    CreateAuthor(clip, info.author);
    CreateCategory(clip, info.category);
    CreateContent(clip, info.content, info.clipMain);
}

// The child of a clip's files that an entry of that title fills; titles are
// compared byte for byte.
struct FileKind {
    const char* title;
    HRESULT (IClipFilesElement::*create)(IFileEntryElement**);
};
constexpr FileKind FileKinds[] = {
    {"JPGICON", &IClipFilesElement::CreateJpgIcon}, {"ICON", &IClipFilesElement::CreateIcon},
    {"BIN", &IClipFilesElement::CreateBin},         {"PREVIEW", &IClipFilesElement::CreatePreview},
    {"PROXY", &IClipFilesElement::CreateProxy},     {"CLIP", &IClipFilesElement::CreateClip},
    {"VIDEO", &IClipFilesElement::CreateVideo},
};

// Fills the child of the entry's kind; false for a title of no kind. A kind
// that comes again keeps the later entry's values.
bool FillClipFile(IClipFilesElement& files, const ClipFileInfo& info) {
    for (const FileKind& kind : FileKinds) {
        if (info.title != kind.title) continue;
        ComPtr<IFileEntryElement> file;
        Require((files.*kind.create)(file.Put()));
        Require(file->SetTitle(info.title.c_str()));
        Require(file->SetId(info.id.c_str()));
        Require(file->SetUpdated(&info.updated));
        Require(file->SetContentType(info.contentType.c_str()));
        Require(file->SetContentSrc(info.contentSrc.c_str()));
        return true;
    }
    return false;
}

// The listings of a clip's shot and of a clip's files: every page of path,
// while the cap of the query's "maximum" lasts; take reads one entry and
// says whether it counts against the cap. S_OK when the last page read
// named no next page, else S_FALSE (also when the cap let no page be read).
HRESULT ReadCappedListing(const ServiceConnection& connection, const std::string& path, IKeyValueCollection* query,
                          const std::function<bool(const XMLElement* entry)>& take) {
    const ComPtr<IHttpRequest> request = connection.NewRequest(HttpMethodGet, path);
    int64_t cap = SetExtraQueryItems(query, *request);
    if (cap < 1) return S_FALSE;
    PagedListing listing(connection, request.Get(), path, PageNumberPlace::QueryItem);
    const PagingResult paging = listing.Read(PageRange::FromPageArgument(0), [&](const AtomFeedDocument& page) {
        for (const XMLElement* entry : page.entries) {
            if (cap < 1) return false;
            if (take(entry)) --cap;
        }
        return cap >= 1;
    });
    return paging.lastPageNamedNext || paging.endedByFailedPage ? S_FALSE : S_OK;
}

std::string DateText(const CalendarDate& date) {
    return quenna::FormatText("%04d%02d%02d", date.year, date.month, date.day);
}

}  // namespace

HRESULT WebService::GetShotNumber(IKeyValueCollection* query, IShotNumberElement** result,
                                  quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (result == nullptr) return E_POINTER;
    *result = nullptr;
    return RunOperation("WebService::GetShotNumber()", errorInfo, [&] {
        const ComPtr<IHttpRequest> request = connection.NewRequest(HttpMethodGet, ShotFeedPath);
        SetExtraQueryItems(query, *request);
        const ComPtr<ShotNumberElement> counters = quenna::MakeObject<ShotNumberElement>(nullptr);
        PagedListing listing(connection, request.Get(), ShotFeedPath, PageNumberPlace::None);
        listing.Read(PageRange{}, [&](const AtomFeedDocument& page) {
            Require(counters->SetTotalResults(page.totalResults));
            Require(counters->SetStartIndex(page.startIndex));
            Require(counters->SetItemsPerPage(page.itemsPerPage));
            return false;
        });
        *result = ComPtr<IShotNumberElement>(counters).Detach();
        return S_OK;
    });
}

HRESULT WebService::GetShotList(int32_t firstPage, int32_t pageCount, const char* globalShotId,
                                const CalendarDate* fromDate, const CalendarDate* toDate, const char* user,
                                const char* media, int32_t sortItem, int32_t sortOrder, bool* hasNextPage,
                                int32_t* totalResults, IDataElementList** shots, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (shots == nullptr) return E_POINTER;
    *shots = nullptr;
    return RunOperation("WebService::GetShotList()", errorInfo, [&] {
        const ComPtr<ShotEntryElementList> list = quenna::MakeObject<ShotEntryElementList>(nullptr);
        const ComPtr<IHttpRequest> request = connection.NewRequest(HttpMethodGet, ShotFeedPath);
        if (sortItem < 0 || sortItem > 4) return E_INVALIDARG;
        SetOptionalQueryItem(*request, "global_shot_id", globalShotId);
        // One shot by its id is a route of its own: the feed's pages may answer while it fails.
        if (globalShotId != nullptr && *globalShotId != '\0') {
            quenna::net::SetRequestRoute(request.Get(), Route::ShotLookUp);
        }
        if (fromDate != nullptr) SetQueryItem(*request, "fromdate", DateText(*fromDate).c_str());
        if (toDate != nullptr) SetQueryItem(*request, "todate", DateText(*toDate).c_str());
        SetOptionalQueryItem(*request, "user", user);
        SetOptionalQueryItem(*request, "media", media);
        if (sortItem != 0) SetQueryItem(*request, "item", ShotSortItems[sortItem]);
        if (sortOrder == 1 || sortOrder == 2) SetQueryItem(*request, "order", sortOrder == 1 ? "asc" : "desc");
        SetQueryItem(*request, "preview", "true");

        const PageRange range = PageRange::FromFirstAndCount(firstPage, pageCount);
        PagedListing listing(connection, request.Get(), ShotFeedPath, PageNumberPlace::QueryItem);
        const PagingResult paging = listing.Read(range, [&](const AtomFeedDocument& page) {
            for (const XMLElement* entry : page.entries) AppendEntry(*list, entry, ReadShotEntry, FillShotEntry);
            return true;
        });
        if (hasNextPage != nullptr) *hasNextPage = paging.lastPageNamedNext;
        if (totalResults != nullptr) *totalResults = paging.totalResults;
        *shots = ComPtr<IDataElementList>(list).Detach();
        return paging.pagesRead < range.limit ? S_FALSE : S_OK;
    });
}

HRESULT WebService::GetClipList(IKeyValueCollection* query, int32_t shotNumber, IDataElementList** clips,
                                quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (shotNumber < 0) return E_INVALIDARG;
    if (clips == nullptr) return E_POINTER;
    *clips = nullptr;
    return RunOperation("WebService::GetClipList()", errorInfo, [&] {
        const ComPtr<ClipEntryElementList> list = quenna::MakeObject<ClipEntryElementList>(nullptr);
        const HRESULT result = ReadCappedListing(
            connection, "/rest/shots/" + std::to_string(shotNumber) + "/atom", query,
            [&](const XMLElement* entry) { return AppendEntry(*list, entry, ReadClipEntry, FillClipEntry); });
        *clips = ComPtr<IDataElementList>(list).Detach();
        return result;
    });
}

HRESULT WebService::GetClipFiles(IKeyValueCollection* query, int32_t clipNumber, IClipFilesElement** files,
                                 quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (files == nullptr) return E_POINTER;
    *files = nullptr;
    // A clip whose file list the service refuses cannot be downloaded: the caller gives it up by the code.
    return RunOperation("WebService::GetClipFiles()", errorInfo, [&] {
        return RaiseRefusalsAsRefused([&] {
            const ComPtr<ClipFilesElement> kinds = quenna::MakeObject<ClipFilesElement>(nullptr);
            // An entry of a kind outside the seven does not count against the cap.
            const HRESULT result = ReadCappedListing(
                connection, "/rest/clips/" + std::to_string(clipNumber) + "/atom", query,
                [&](const XMLElement* entry) {
                    ClipFileInfo info;
                    return ReadClipFileEntry(info, entry) && FillClipFile(*kinds, info);
                });
            *files = ComPtr<IClipFilesElement>(kinds).Detach();
            return result;
        });
    });
}

}  // namespace Corvane::SDK
