#pragma once

// The cloud client: one blocking operation per request of the cloud service.
// Created through CorvaneSDK_CreateInstance with CLSID_WebService; its
// creator hands it an HTTP client, then network settings, then logs in.
// Which threads may call it, and what a change of settings does to requests
// that run: see sdk/webservice/WebService.h.
//
// Conventions of every request operation:
// - The result is a result code. Listings answer S_FALSE when their paging
//   ended early (callers treat it as success).
// - Argument and state failures return at once and leave *errorInfo as the
//   caller set it. A failure after the request was built hands out, when
//   errorInfo is not null, a new error object with the description
//   "[0x%08X] <message>" and the source "WebService::<operation>()".
// - Result objects are new, with one reference for the caller; nothing is
//   handed out on failure.

#include <cstdint>
#include <string>

#include "framework/net/NetInterfaces.h"
#include "framework/object/IErrorInfo.h"
#include "platform/WinTypes.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/IClipMetadata.h"
#include "sdk/element/MetadataEventInterfaces.h"
#include "sdk/element/UserDeviceInterfaces.h"
#include "sdk/webservice/IKeyValueCollection.h"

namespace Corvane::SDK {

// Made by the web service for the file transfers; declared with them
// (sdk/transfer/IFileDownloader.h).
struct IFileDownloader;
struct IFileUploader;

struct WebServiceProxySettings {
    bool Use = false;
    // Take the proxy from the system (http_proxy, https_proxy, no_proxy).
    bool UseSystemSetting = false;
    std::string HostName;
    int32_t PortNumber = 0;
    // Empty: the proxy asks for no authentication.
    std::string UserID;
    std::string Password;
};

// What every creator of a web service fills from the configuration keys
// "Network.Veltro.*" and "Network.Proxy.*".
struct WebServiceNetworkSettings {
    // The base URL every request path is joined to; never empty once set.
    std::string URL;
    // The account; its credential answers only challenges of URL's origin.
    std::string UserID;
    std::string Password;
    WebServiceProxySettings Proxy;
};

// A day of the shot listing's date range, sent as "%04d%02d%02d".
struct CalendarDate {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

// What CreateNewDevice registers.
struct DeviceRegistration {
    std::string userId;         // the users path ("my_company" when empty)
    std::string reserved;       // not sent
    std::string authorName;     // the entry's author (the account when empty)
    std::string action;         // "register" when empty
    std::string equipmentName;  // sent when not empty
    std::string equipmentType;  // sent when not empty
    std::string networkId;      // the entry's title and network id, always sent
    std::string serial;         // sent when not empty
};

// Sort items of GetShotList: 0 none, 1 "uploaded", 2 "starttimecode",
// 3 "duration", 4 "userclipname". Sort orders: 1 "asc", 2 "desc", others none.
struct IWebService : IUnknown {
    static constexpr GUID Iid = MakeGuid("{4D03E1DB-6A87-4E7F-BC9C-570CF8B7CE79}");

    // The client every request goes through; null is allowed. The current
    // network settings are applied to a new client.
    virtual HRESULT SetHttpClient(quenna::net::IHttpClient* client) = 0;
    // E_INVALIDARG, nothing changed, for an empty URL, or a proxy of its own
    // (Use without UseSystemSetting) without a host or with a port outside 1-65535.
    virtual HRESULT SetNetworkSettings(const WebServiceNetworkSettings* settings) = 0;
    virtual HRESULT CreateKeyValueCollection(IKeyValueCollection** out) = 0;
    // 0xA0010102 without an HTTP client (checked before out).
    virtual HRESULT CreateFileDownloader(IFileDownloader** out) = 0;
    // The same for the file uploader (sdk/transfer/IFileUploader.h).
    virtual HRESULT CreateFileUploader(IFileUploader** out) = 0;
    // Reports transferred bytes; sizes above 999999999999 are sent as that.
    virtual HRESULT SendTrafficReport(int64_t size, const char* type, const char* resourceName,
                                      quenna::IErrorInfo** errorInfo) = 0;
    // Asks for the service document: S_OK for any parsable 2xx answer.
    virtual HRESULT Login(quenna::IErrorInfo** errorInfo) = 0;

    virtual HRESULT GetUserList(const char* company, int32_t page, int32_t maxRecord, IDataElementList** users,
                                quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT CreateUserVCardElement(IUserVCardElement** out) = 0;
    virtual HRESULT CreateNewUser(IUserVCardElement* vcard, quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT UpdateUserInfo(IUserVCardElement* vcard, quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT UpdateUserPassword(const char* userId, const char* password, const char* company,
                                       quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT DeleteUser(const char* userId, const char* company, quenna::IErrorInfo** errorInfo) = 0;
    // A file below the service's FTP root (remoteName: "/"-separated path
    // segments) into a local file; range null or empty fetches it whole,
    // resuming after broken transfers, a range text with one request. Blocks
    // until the download has ended: S_OK only when it completed; a failed
    // download hands out its description inside E_FAIL's.
    virtual HRESULT DownloadFile(const char* remoteName, const char* localPath, const char* range,
                                 quenna::IErrorInfo** errorInfo) = 0;

    // One page of a company's camcorders (user null or empty: the account's
    // own company; page below 1: 1). The texts detail and freezecheck are sent
    // only as "true", order only as "online", status only as "pending";
    // itemsPerPage from 1, type and networkId when not empty.
    virtual HRESULT GetDeviceList(const char* user, int32_t page, const char* detail, const char* order,
                                  int32_t itemsPerPage, const char* freezecheck, const char* type, const char* status,
                                  const char* networkId, IDataElementList** devices,
                                  quenna::IErrorInfo** errorInfo) = 0;
    // One camcorder ("true" in nobody asks for it without body). An answer
    // that is no XML gives E_FAIL and one without "zedraequipment" S_FALSE,
    // both without error object and with nothing handed out.
    virtual HRESULT GetDevice(const char* user, const char* deviceId, const char* nobody,
                              IEquipmentDetailElement** device, quenna::IErrorInfo** errorInfo) = 0;
    // A member's camera profile into localPath, asked for with the password
    // in the request's body (memberId and password null or empty: the
    // account's). Blocks until the download has ended; a profile that did not
    // arrive whole gives E_FAIL without error object.
    virtual HRESULT DownloadCameraProfile(const char* user, const char* memberId, const char* password,
                                          const char* localPath, quenna::IErrorInfo** errorInfo) = 0;
    // errmsglangSuffix follows "?errmsglang" in the URL, normally "=<language>".
    virtual HRESULT CreateNewDevice(const DeviceRegistration* registration, const char* errmsglangSuffix,
                                    quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT DeleteDevice(const char* user, const char* deviceId, quenna::IErrorInfo** errorInfo) = 0;

    // The shot feed's counters. The query's "maximum" and "lastupdate" are not sent.
    virtual HRESULT GetShotNumber(IKeyValueCollection* query, IShotNumberElement** result,
                                  quenna::IErrorInfo** errorInfo) = 0;
    // Pages firstPage (below 1: 1) to firstPage + pageCount - 1 (pageCount 0
    // or less: until the feed ends). S_FALSE when fewer pages were read.
    // Texts are sent when not null and not empty, dates when not null.
    virtual HRESULT GetShotList(int32_t firstPage, int32_t pageCount, const char* globalShotId,
                                const CalendarDate* fromDate, const CalendarDate* toDate, const char* user,
                                const char* media, int32_t sortItem, int32_t sortOrder, bool* hasNextPage,
                                int32_t* totalResults, IDataElementList** shots, quenna::IErrorInfo** errorInfo) = 0;
    // Every page of a shot's clips. The query's "maximum" caps the entries
    // taken; S_FALSE unless the last page read named no next page.
    virtual HRESULT GetClipList(IKeyValueCollection* query, int32_t shotNumber, IDataElementList** clips,
                                quenna::IErrorInfo** errorInfo) = 0;
    // The files of a clip, one child per kind; as GetClipList. An answer that
    // refuses the list for good fails with a code that SDK::IsRefusal tells.
    virtual HRESULT GetClipFiles(IKeyValueCollection* query, int32_t clipNumber, IClipFilesElement** files,
                                 quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT DeleteShot(int32_t shotId, quenna::IErrorInfo** errorInfo) = 0;

    // A camera client's picture into localPath; blocks as DownloadFile does.
    virtual HRESULT DownloadCameraThumbnail(const char* clientId, const char* localPath,
                                            quenna::IErrorInfo** errorInfo) = 0;
    // The command text is the request's body.
    virtual HRESULT SendCameraControlCommand(const char* clientId, const char* command,
                                             quenna::IErrorInfo** errorInfo) = 0;

    virtual HRESULT GetMetadataList(int32_t page, IDataElementList** metadata, quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT GetMetadata(int32_t metadataId, IMetadataEntryElement** metadata,
                                quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT CreateNewMetadata(IMetadataEntryElement* entry, quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT DeleteMetadata(int32_t metadataId, quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT GetAssignedMetadataList(const char* company, const char* memberId, int32_t page,
                                            IDataElementList** metadata, quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT AssignMetadata(const char* company, const char* deviceId, const char* title, const char* id,
                                   const char* source, quenna::IErrorInfo** errorInfo) = 0;
    // A member's camcorders (memberId null or empty: the account), one
    // IUserDeviceElement per page with the page's camcorders; the page's
    // content holds the equipment of its last camcorder.
    virtual HRESULT GetUserDeviceList(const char* company, const char* memberId, int32_t page,
                                      IDataElementList** devices, quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT CreateMetadataEntryElement(IMetadataEntryElement** out) = 0;

    // The clip metadata operations answer with result codes only: no error object.
    virtual HRESULT GetClipMetadata(int32_t clipNumber, IClipMetadata** out) = 0;
    virtual HRESULT UpdateClipMetadata(int32_t clipNumber, IClipMetadata* metadata) = 0;
    // A new, empty object; sends nothing.
    virtual HRESULT CreateClipMetadata(IClipMetadata** out) = 0;

    virtual HRESULT GetEventList(const char* media, int32_t sortItem, int32_t order, IDataElementList** events,
                                 quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT SetEvent(IEventEntryElement* event, quenna::IErrorInfo** errorInfo) = 0;
    virtual HRESULT CreateEventEntryElement(IEventEntryElement** out) = 0;
    // Uploads a proxy file through a FileUploader and blocks until the upload
    // has ended: S_OK only when it completed; a failed upload hands out its
    // description inside E_FAIL's.
    virtual HRESULT UploadFile(const char* localPath, quenna::IErrorInfo** errorInfo) = 0;

protected:
    ~IWebService() = default;
};

}  // namespace Corvane::SDK
