// The camcorder requests of WebService: a company's camcorders listed, one
// read, registered and deleted, a member's camcorders listed, a member's
// camera profile downloaded, and a camera client's picture and commands.

#include <tinyxml2.h>

#include <string>

#include "framework/object/ResultCodes.h"
#include "sdk/element/AtomUserReader.h"
#include "sdk/element/AtomWriter.h"
#include "sdk/element/UserDeviceElements.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/DeviceElements.h"
#include "sdk/webservice/OperationFailure.h"
#include "sdk/webservice/PagedListing.h"
#include "sdk/webservice/ResultElements.h"
#include "sdk/webservice/TransferWait.h"
#include "sdk/webservice/UrlText.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;
using quenna::net::IHttpRequest;
using quenna::net::NetworkException;
using tinyxml2::XMLElement;

// The limit of silence of a camera client's picture.
constexpr int32_t ThumbnailTimeoutMs = 10000;

// Null and "" count alike as "not given" for optional arguments, which then fall back to the
// account's settings.
bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }
// An exact, case-sensitive comparison: "True" is not "true", and null equals nothing.
bool Is(const char* text, const char* value) { return text != nullptr && std::string(text) == value; }

// "/rest/users/<user>/camcorders/<device>".
RequestPath DevicePath(const char* user, const char* deviceId) {
    // Does not report an unusable part itself. The caller must ask IsValid before sending, either
    // directly or through SendSimple.
    RequestPath path = CompanyPath(user);
    path.Fixed("/camcorders/").Segment(deviceId);
    return path;
}

// "?errmsglang" followed by the caller's suffix, normally "=<language>";
// what stands on either side of its first "=" is encoded.
std::string ErrorLanguageQuery(const std::string& suffix) {
    // Only the first "=" separates. "=en" has it at position 0, so the part before it is empty and
    // the result is "?errmsglang=en"; a second "=" belongs to the value and is encoded with it. An
    // empty suffix gives just "?errmsglang".
    const size_t equals = suffix.find('=');
    if (equals == std::string::npos) return "?errmsglang" + PercentEncode(suffix);
    return "?errmsglang" + PercentEncode(suffix.substr(0, equals)) + "=" + PercentEncode(suffix.substr(equals + 1));
}

// Writes the element even for an empty text, which then stands empty in the document. AddTextIfAny
// is for elements that should be missing in that case.
void AddText(XMLElement& parent, const char* name, const std::string& text) {
    XMLElement* element = parent.InsertNewChildElement(name);
    if (!text.empty()) element->SetText(text.c_str());
}

void AddTextIfAny(XMLElement& parent, const char* name, const std::string& text) {
    if (!text.empty()) AddText(parent, name, text);
}

// The Atom entry that registers a camcorder.
std::string PrintRegistration(const DeviceRegistration& registration, const std::string& accountUser) {
    // Owns all the elements referred to below, so the references hold until the text is printed.
    // Title and network_id both carry the network id and are written even when it is empty; name,
    // type and serial are left out when empty.
    tinyxml2::XMLDocument document;
    XMLElement& root = StartEntryDocument(document);
    AddText(root, "title", registration.networkId);
    // An empty author name is replaced by the account's user, which CreateNewDevice takes from the
    // settings.
    AddText(*root.InsertNewChildElement("author"), "name",
            registration.authorName.empty() ? accountUser : registration.authorName);
    AddText(root, "updated", FormatAtomDateTime(AtomDateTime::Now()));
    XMLElement& content = *root.InsertNewChildElement("content");
    content.SetAttribute("type", "text/xml");
    XMLElement& equipment = *content.InsertNewChildElement("zedraequipment");
    equipment.SetAttribute("version", "1.0");
    // An empty action becomes "register"; any other text is sent as it is, without a check against
    // known actions.
    equipment.SetAttribute("action", registration.action.empty() ? "register" : registration.action.c_str());
    AddTextIfAny(equipment, "name", registration.equipmentName);
    AddTextIfAny(equipment, "type", registration.equipmentType);
    AddText(equipment, "network_id", registration.networkId);
    AddTextIfAny(equipment, "serial", registration.serial);
    return PrintCompact(document);
}

// Sends the request and checks its answer; the body is not read.
HRESULT SendSimple(const ServiceConnection& connection, quenna::net::HttpMethod method, const RequestPath& path,
                   const std::string* body = nullptr, const char* contentType = nullptr) {
    // Checked before a request is made, so callers such as DeleteDevice can hand over a path
    // without testing it themselves.
    if (!path.IsValid()) return E_INVALIDARG;
    const ComPtr<IHttpRequest> request = connection.NewRequest(method, path.Text());
    // Null means "not given" for both the type and the body. A command is sent with a body but
    // without this header, a deletion with neither.
    if (contentType != nullptr) request->SetHeader("Content-Type", contentType);
    if (body != nullptr) SetRequestBody(*request, *body);
    // The returned answer is dropped. S_OK below is reached only when the call comes back
    // normally.
    connection.SendAndCheck(request.Get());
    return S_OK;
}

// One element per page of a member's device list: the page's feed values.
void FillUserDevicePage(IUserDeviceElement& page, const AtomFeedInfo& feed) {
    Require(page.SetTitle(feed.title.c_str()));
    ComPtr<IUserElement> author;
    Require(page.CreateAuthor(author.Put()));
    Require(author->SetName(feed.author.name.c_str()));
    // Links keep the order of the feed. Each is appended to the page's list first and then filled
    // through the returned pointer.
    for (const AtomFeedLink& feedLink : feed.links) {
        const ComPtr<IEntryLinkElement> link = AppendItem<IEntryLinkElement>(*page.GetLinks());
        Require(link->SetRel(feedLink.rel.c_str()));
        Require(link->SetHref(feedLink.href.c_str()));
    }
    Require(page.SetId(feed.id.c_str()));
    Require(page.SetUpdated(&feed.updated));
}

// A camcorder of a member's device list, and the page's content from it.
void AppendUserDevice(IUserDeviceElement& page, const UserDeviceInfo& info) {
    // The title, id and time go on a new device in the page's list, but the content goes on the
    // page itself, unlike FillDeviceEntry, where the content hangs below the entry.
    const ComPtr<IDeviceEntryElement> device = AppendItem<IDeviceEntryElement>(*page.GetDevices());
    Require(device->SetTitle(info.title.c_str()));
    Require(device->SetId(info.id.c_str()));
    Require(device->SetUpdated(&info.updated));
    FillUserDeviceContent(page, info.content);
}

}  // namespace

HRESULT WebService::GetDeviceList(const char* user, int32_t page, const char* detail, const char* order,
                                  int32_t itemsPerPage, const char* freezecheck, const char* type, const char* status,
                                  const char* networkId, IDataElementList** devices, quenna::IErrorInfo** errorInfo) {
    // The connection is checked before the pointer is cleared, so with QUENNA_E_WRONG_STATE the
    // caller's list pointer keeps its old value.
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (devices == nullptr) return E_POINTER;
    *devices = nullptr;
    return RunOperation("WebService::GetDeviceList()", errorInfo, [&] {
        RequestPath path = CompanyPath(user);
        path.Fixed("/camcorders/atom");
        // Tested after the path is complete, so an unusable user is refused before a request
        // exists.
        if (!path.IsValid()) return E_INVALIDARG;
        const ComPtr<DeviceEntryElementList> list = quenna::MakeObject<DeviceEntryElementList>(nullptr);
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodGet, path.Text());
        // Written after the page, which goes into the path. Some filters take one value only.
        if (Is(detail, "true")) SetQueryItem(*request, "detail", "true");
        // Any other order is dropped without an error: "name" leads to the same request as null.
        if (Is(order, "online")) SetQueryItem(*request, "order", "online");
        // Zero or a negative count leaves the item out, so the service chooses the page size.
        if (itemsPerPage >= 1) SetQueryItem(*request, "itemsperpage", std::to_string(itemsPerPage).c_str());
        if (Is(freezecheck, "true")) SetQueryItem(*request, "freezecheck", "true");
        // The type and the network id are free text and are handed on as given, unlike the filters
        // that know a single value.
        SetOptionalQueryItem(*request, "type", type);
        if (Is(status, "pending")) SetQueryItem(*request, "status", "pending");
        SetOptionalQueryItem(*request, "network_id", networkId);
        // The listing gets the path text as well as the request, because here the page number is
        // part of the path. A page below 1 is read as page 1.
        PagedListing listing(connection, request.Get(), path.Text(), PageNumberPlace::PathQuery);
        // One page only, whatever the feed says about the next one.
        listing.Read(PageRange{page < 1 ? 1 : page, 1}, [&](const AtomFeedDocument& feed) {
            // ReadDeviceEntry turns the XML entry into a record and FillDeviceEntry copies that
            // record into a new element of the list.
            for (const XMLElement* entry : feed.entries) AppendEntry(*list, entry, ReadDeviceEntry, FillDeviceEntry);
            // False ends the reading after this page; GetUserDeviceList returns true at the same
            // place to go on.
            return false;
        });
        *devices = ComPtr<IDataElementList>(list).Detach();
        // The list is handed over only after the page was read, so a failure on the way leaves the
        // caller with null. A page without entries gives S_OK and an empty list.
        return S_OK;
    });
}

HRESULT WebService::GetDevice(const char* user, const char* deviceId, const char* nobody,
                              IEquipmentDetailElement** device, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    // The nobody text must be a valid pointer even when it is not wanted; "" or any value other
    // than "true" asks for the normal answer.
    if (deviceId == nullptr || nobody == nullptr || device == nullptr) return E_POINTER;
    *device = nullptr;
    if (*deviceId == '\0') return E_INVALIDARG;
    return RunOperation("WebService::GetDevice()", errorInfo, [&] {
        RequestPath path = DevicePath(user, deviceId);
        if (!path.IsValid()) return E_INVALIDARG;
        const bool withoutBody = Is(nobody, "true");
        // Has to be added before NewRequest, which takes the path as text. With "true" the request
        // goes to the device path with a slash at its end and nobody=true as a query item.
        if (withoutBody) path.Fixed("/");
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodGet, path.Text());
        if (withoutBody) SetQueryItem(*request, "nobody", "true");
        const std::string content = GetResponseContent(connection.SendAndCheck(request.Get()).Get());
        tinyxml2::XMLDocument document;
        // Answers that are no camcorder come without an error object.
        if (document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) return E_FAIL;
        EquipmentInfo info;
        // Well-formed XML that is not a camcorder gives S_FALSE, which passes a SUCCEEDED test
        // although the device pointer is still null. Callers have to look at the pointer or
        // compare with S_OK.
        if (!ReadZedraEquipment(info, document.FirstChildElement("zedraequipment"))) return S_FALSE;
        const ComPtr<EquipmentDetailElement> detail = quenna::MakeObject<EquipmentDetailElement>(nullptr);
        FillEquipmentDetail(*detail, info);
        *device = ComPtr<IEquipmentDetailElement>(detail).Detach();
        return S_OK;
    });
}

HRESULT WebService::DownloadCameraProfile(const char* user, const char* memberId, const char* password,
                                          const char* localPath, quenna::IErrorInfo** errorInfo) {
    if (localPath == nullptr) return E_POINTER;
    if (*localPath == '\0') return E_INVALIDARG;
    // A local copy that lives until the method returns, so the password pointer taken from it
    // below stays valid during the download.
    const WebServiceNetworkSettings settings = Settings();
    RequestPath path = CompanyPath(user);
    // IsEmpty is asked first, so a null member id never reaches the std::string constructor.
    // Without a member the account's own user is taken.
    path.Fixed("/members/").Segment(IsEmpty(memberId) ? settings.UserID : std::string(memberId));
    path.Fixed("/zedranwcon.zip");
    if (!path.IsValid()) return E_INVALIDARG;
    ComPtr<IFileDownloader> downloader;
    // Done before RunOperation, so a failure here comes back as a plain code and the operation
    // does not start.
    const HRESULT created = CreateFileDownloader(downloader.Put());
    if (FAILED(created)) return created;
    return RunOperation("WebService::DownloadCameraProfile()", errorInfo, [&] {
        // The password goes in the body only, which nothing logs.
        const HRESULT started = downloader->StartDownloadByPost(
            path.Text().c_str(), false, localPath, IsEmpty(password) ? settings.Password.c_str() : password);
        // Thrown and not returned, so that RunOperation sees a network failure carrying the
        // downloader's own code.
        if (FAILED(started)) throw NetworkException("Failed to start download.", started);
        // A profile that did not arrive comes without an error object.
        return AwaitDownload(*downloader) == FileDownloadCompleted ? S_OK : E_FAIL;
    });
}

HRESULT WebService::CreateNewDevice(const DeviceRegistration* registration, const char* errmsglangSuffix,
                                    quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    // The suffix may be empty but not null, since it is turned into a std::string below.
    if (registration == nullptr || errmsglangSuffix == nullptr) return E_POINTER;
    return RunOperation("WebService::CreateNewDevice()", errorInfo, [&] {
        RequestPath path = CompanyPath(registration->userId.c_str());
        // The query is added with Fixed because ErrorLanguageQuery has already encoded its parts.
        // With "=en" the path ends in "/camcorders/?errmsglang=en".
        path.Fixed("/camcorders/").Fixed(ErrorLanguageQuery(errmsglangSuffix));
        // A separate string, since SendSimple takes the body by pointer; it lives until the
        // request has been answered.
        const std::string body = PrintRegistration(*registration, Settings().UserID);
        return SendSimple(connection, quenna::net::HttpMethodPost, path, &body, AtomEntryContentType);
    });
}

HRESULT WebService::DeleteDevice(const char* user, const char* deviceId, quenna::IErrorInfo** errorInfo) {
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (deviceId == nullptr) return E_POINTER;
    // Keeps a deletion from being addressed to the bare "/camcorders/" path, which names no
    // device.
    if (*deviceId == '\0') return E_INVALIDARG;
    return RunOperation("WebService::DeleteDevice()", errorInfo, [&] {
        // The path's validity is checked in SendSimple, so an unusable user or id gives
        // E_INVALIDARG without a request.
        return SendSimple(connection, quenna::net::HttpMethodDelete, DevicePath(user, deviceId));
    });
}

HRESULT WebService::DownloadCameraThumbnail(const char* clientId, const char* localPath,
                                            quenna::IErrorInfo** errorInfo) {
    if (clientId == nullptr || localPath == nullptr) return E_POINTER;
    if (*clientId == '\0' || *localPath == '\0') return E_INVALIDARG;
    RequestPath path("/rest/clients/stream/");
    // Segment returns the path itself, so the check covers the client id just added. It happens
    // outside the operation, like the other argument checks here.
    if (!path.Segment(clientId).IsValid()) return E_INVALIDARG;
    ComPtr<IFileDownloader> downloader;
    const HRESULT created = CreateFileDownloader(downloader.Put());
    if (FAILED(created)) return created;
    return RunOperation("WebService::DownloadCameraThumbnail()", errorInfo, [&] {
        // The picture is fetched with the 10000 ms limit passed as the last argument; starting is
        // separate from completing, which AwaitDownload waits for.
        const HRESULT started =
            downloader->StartDownload(path.Text().c_str(), false, localPath, true, 0, ThumbnailTimeoutMs);
        if (FAILED(started)) throw NetworkException("Failed to start download.", started);
        // An unfinished picture is raised as a failure inside the operation, whereas
        // DownloadCameraProfile answers the same case with a plain E_FAIL.
        RaiseUnlessCompleted(*downloader, AwaitDownload(*downloader), IncompleteDownload);
        return S_OK;
    });
}

HRESULT WebService::SendCameraControlCommand(const char* clientId, const char* command,
                                             quenna::IErrorInfo** errorInfo) {
    // The arguments are tested before the connection here, so a null or empty argument is reported
    // even when there is no client.
    if (clientId == nullptr || command == nullptr) return E_POINTER;
    if (*clientId == '\0' || *command == '\0') return E_INVALIDARG;
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    return RunOperation("WebService::SendCameraControlCommand()", errorInfo, [&] {
        RequestPath path("/rest/clients/command/");
        path.Segment(clientId);
        // The command is sent as the whole body, unchanged. The copy gives SendSimple the
        // std::string it points to and outlives the call.
        const std::string body = command;
        return SendSimple(connection, quenna::net::HttpMethodPost, path, &body);
    });
}

HRESULT WebService::GetUserDeviceList(const char* company, const char* memberId, int32_t page,
                                      IDataElementList** devices, quenna::IErrorInfo** errorInfo) {
    // As in GetDeviceList, a missing client is reported before the list pointer is cleared.
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    if (devices == nullptr) return E_POINTER;
    *devices = nullptr;
    return RunOperation("WebService::GetUserDeviceList()", errorInfo, [&] {
        RequestPath path = CompanyPath(company);
        // No member is the account's own.
        path.Fixed("/members/").Segment(IsEmpty(memberId) ? Settings().UserID : std::string(memberId));
        path.Fixed("/property/camcorders/atom");
        if (!path.IsValid()) return E_INVALIDARG;
        const ComPtr<UserDeviceElementList> list = quenna::MakeObject<UserDeviceElementList>(nullptr);
        const ComPtr<IHttpRequest> request = connection.NewRequest(quenna::net::HttpMethodGet, path.Text());
        // Here the page number travels as a query item, so the path stays the same for all pages.
        PagedListing listing(connection, request.Get(), path.Text(), PageNumberPlace::QueryItem);
        const PagingResult paging =
            listing.Read(PageRange::FromPageArgument(page), [&](const AtomFeedDocument& feed) {
                // Appended before the entries are looked at, so the list has one element per page
                // read, even for a page without camcorders.
                const ComPtr<IUserDeviceElement> pageElement = AppendItem<IUserDeviceElement>(*list);
                FillUserDevicePage(*pageElement, feed.info);
                for (const XMLElement* entry : feed.entries) {
                    // A new record for each entry, so a value missing in one camcorder is not
                    // taken from the one before.
                    UserDeviceInfo info;
                    // An entry that cannot be read is skipped, and the rest of the page is kept.
                    if (ReadUserDeviceEntry(info, entry)) AppendUserDevice(*pageElement, info);
                }
                // True lets the listing go on to a further page within the range that the page
                // argument stands for.
                return true;
            });
        *devices = ComPtr<IDataElementList>(list).Detach();
        // S_FALSE marks a list that is incomplete because a page failed; the pages read before it
        // are still handed over, so the caller gets a list to release in both cases.
        return paging.endedByFailedPage ? S_FALSE : S_OK;
    });
}

}  // namespace Corvane::SDK
