#pragma once

// Threads: any thread may call any operation of one WebService at any time,
// also while other threads' requests run; services share one object.
// - Every request operation takes the HTTP client and the base URL as they
//   are when it starts and keeps them (and its own reference on the client)
//   until it returns, so SetHttpClient and SetNetworkSettings never change
//   or free what a running request uses. A listing sends all its pages to
//   the base URL it started with.
// - SetNetworkSettings writes the account and the proxy into the client's
//   own credential and proxy records, which the client reads for each
//   transfer: a page or retry that starts after the change uses the new
//   credential. The credential answers only the base URL's origin; that rule
//   is rewritten only when the origin changes (or a client is set), and a
//   request that runs against the old origin then may fail with an
//   authentication error; it is the caller's to repeat it. Settings written
//   again with the same origin never disturb running requests; nor does
//   setting the client that is held again (one held before and set anew gets
//   its rule rewritten, like a new one).
// - SetHttpClient and SetNetworkSettings wait for each other, so the client
//   always ends up with the settings of the last call.
// - Objects handed out (element lists, elements, collections, clip
//   metadata) are the caller's and have no lock of their own: one thread at
//   a time each.

#include <mutex>
#include <string>

#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/IRetryBook.h"
#include "framework/net/RetryBook.h"
#include "sdk/webservice/IWebService.h"
#include "sdk/webservice/ServiceConnection.h"

namespace Corvane::SDK {

// Answers IHttpAnswerRecord for its HTTP client (every request of the
// service and of its file transfers goes through it); zero without one. Keeps
// the retry rule of every caller that shares it (IRetryBook), over that record.
class WebService final : public quenna::Implements<IWebService, quenna::logging::ISetLogManager,
                                                   quenna::net::IHttpAnswerRecord, quenna::net::IRetryBook> {
public:
    HRESULT SetHttpClient(quenna::net::IHttpClient* client) override;
    HRESULT SetNetworkSettings(const WebServiceNetworkSettings* settings) override;
    HRESULT CreateKeyValueCollection(IKeyValueCollection** out) override;
    HRESULT CreateFileDownloader(IFileDownloader** out) override;
    HRESULT CreateFileUploader(IFileUploader** out) override;
    HRESULT SendTrafficReport(int64_t size, const char* type, const char* resourceName,
                              quenna::IErrorInfo** errorInfo) override;
    HRESULT Login(quenna::IErrorInfo** errorInfo) override;

    HRESULT GetUserList(const char* company, int32_t page, int32_t maxRecord, IDataElementList** users,
                        quenna::IErrorInfo** errorInfo) override;
    HRESULT CreateUserVCardElement(IUserVCardElement** out) override;
    HRESULT CreateNewUser(IUserVCardElement* vcard, quenna::IErrorInfo** errorInfo) override;
    HRESULT UpdateUserInfo(IUserVCardElement* vcard, quenna::IErrorInfo** errorInfo) override;
    HRESULT UpdateUserPassword(const char* userId, const char* password, const char* company,
                               quenna::IErrorInfo** errorInfo) override;
    HRESULT DeleteUser(const char* userId, const char* company, quenna::IErrorInfo** errorInfo) override;
    HRESULT DownloadFile(const char* remoteName, const char* localPath, const char* range,
                         quenna::IErrorInfo** errorInfo) override;

    HRESULT GetDeviceList(const char* user, int32_t page, const char* detail, const char* order, int32_t itemsPerPage,
                          const char* freezecheck, const char* type, const char* status, const char* networkId,
                          IDataElementList** devices, quenna::IErrorInfo** errorInfo) override;
    HRESULT GetDevice(const char* user, const char* deviceId, const char* nobody, IEquipmentDetailElement** device,
                      quenna::IErrorInfo** errorInfo) override;
    HRESULT DownloadCameraProfile(const char* user, const char* memberId, const char* password, const char* localPath,
                                  quenna::IErrorInfo** errorInfo) override;
    HRESULT CreateNewDevice(const DeviceRegistration* registration, const char* errmsglangSuffix,
                            quenna::IErrorInfo** errorInfo) override;
    HRESULT DeleteDevice(const char* user, const char* deviceId, quenna::IErrorInfo** errorInfo) override;

    HRESULT GetShotNumber(IKeyValueCollection* query, IShotNumberElement** result,
                          quenna::IErrorInfo** errorInfo) override;
    HRESULT GetShotList(int32_t firstPage, int32_t pageCount, const char* globalShotId, const CalendarDate* fromDate,
                        const CalendarDate* toDate, const char* user, const char* media, int32_t sortItem,
                        int32_t sortOrder, bool* hasNextPage, int32_t* totalResults, IDataElementList** shots,
                        quenna::IErrorInfo** errorInfo) override;
    HRESULT GetClipList(IKeyValueCollection* query, int32_t shotNumber, IDataElementList** clips,
                        quenna::IErrorInfo** errorInfo) override;
    HRESULT GetClipFiles(IKeyValueCollection* query, int32_t clipNumber, IClipFilesElement** files,
                         quenna::IErrorInfo** errorInfo) override;
    HRESULT DeleteShot(int32_t shotId, quenna::IErrorInfo** errorInfo) override;

    HRESULT DownloadCameraThumbnail(const char* clientId, const char* localPath,
                                    quenna::IErrorInfo** errorInfo) override;
    HRESULT SendCameraControlCommand(const char* clientId, const char* command,
                                     quenna::IErrorInfo** errorInfo) override;

    HRESULT GetMetadataList(int32_t page, IDataElementList** metadata, quenna::IErrorInfo** errorInfo) override;
    HRESULT GetMetadata(int32_t metadataId, IMetadataEntryElement** metadata, quenna::IErrorInfo** errorInfo) override;
    HRESULT CreateNewMetadata(IMetadataEntryElement* entry, quenna::IErrorInfo** errorInfo) override;
    HRESULT DeleteMetadata(int32_t metadataId, quenna::IErrorInfo** errorInfo) override;
    HRESULT GetAssignedMetadataList(const char* company, const char* memberId, int32_t page,
                                    IDataElementList** metadata, quenna::IErrorInfo** errorInfo) override;
    HRESULT AssignMetadata(const char* company, const char* deviceId, const char* title, const char* id,
                           const char* source, quenna::IErrorInfo** errorInfo) override;
    HRESULT GetUserDeviceList(const char* company, const char* memberId, int32_t page, IDataElementList** devices,
                              quenna::IErrorInfo** errorInfo) override;
    HRESULT CreateMetadataEntryElement(IMetadataEntryElement** out) override;

    HRESULT GetClipMetadata(int32_t clipNumber, IClipMetadata** out) override;
    HRESULT UpdateClipMetadata(int32_t clipNumber, IClipMetadata* metadata) override;
    HRESULT CreateClipMetadata(IClipMetadata** out) override;

    HRESULT GetEventList(const char* media, int32_t sortItem, int32_t order, IDataElementList** events,
                         quenna::IErrorInfo** errorInfo) override;
    HRESULT SetEvent(IEventEntryElement* event, quenna::IErrorInfo** errorInfo) override;
    HRESULT CreateEventEntryElement(IEventEntryElement** out) override;
    HRESULT UploadFile(const char* localPath, quenna::IErrorInfo** errorInfo) override;

    // Stores the manager for the web service's own log lines; null is allowed.
    HRESULT SetLogManager(quenna::logging::ILogManager* manager) override;

    uint64_t GetLastSendNumber() override;
    uint64_t GetLastAnsweredSendNumber() override;
    HRESULT GetRouteAnswers(const char* route, quenna::net::RouteAnswers* out) override;
    HRESULT NoteOutage(const char* route, uint64_t since, uint64_t* number) override;
    HRESULT GetTroubles(quenna::net::TroubleState* out) override;
    bool ClaimTelling(int32_t trouble, uint64_t number) override;
    HRESULT NoteFailure(const char* resource, const char* route, const quenna::net::RetryPace* pace, int32_t status,
                        quenna::net::RetryStep* out) override;
    int32_t NoteServed(const char* resource) override;
    int64_t GetDueInMs(const char* resource) override;
    HRESULT GetStreak(const char* resource, quenna::net::RetryStreak* out) override;

    // The request builder of the file transfers: a new request of the method
    // for path joined to the base URL, or for path itself when absoluteUrl.
    // 0xA0010102 without an HTTP client; the client's codes as they are.
    HRESULT CreateHttpRequest(uint32_t method, const char* path, bool absoluteUrl,
                              quenna::net::IHttpRequest** out) const;
    // The HTTP client and the base URL as they are now.
    ServiceConnection Connect() const;

private:
    WebServiceNetworkSettings Settings() const;
    // The client's record; null when it has none.
    quenna::ComPtr<quenna::net::IHttpAnswerRecord> AnswerRecord() const;
    // Writes account, allowed origin and proxy into the client's records; the
    // origin rule of a client that is not new only when the origin changed.
    // Under configureMutex_.
    void ApplySettings(quenna::net::IHttpClient* client, const WebServiceNetworkSettings& settings, bool newClient);

    // Taken by SetHttpClient and SetNetworkSettings only, never by a request:
    // each changes client or settings and applies them as one step.
    std::mutex configureMutex_;
    // Guards client_, settings_ and logManager_ for the moment of a copy or swap.
    mutable std::mutex stateMutex_;
    quenna::ComPtr<quenna::net::IHttpClient> client_;
    WebServiceNetworkSettings settings_;
    quenna::ComPtr<quenna::logging::ILogManager> logManager_;
    // The origin the held client's credential was last allowed; under configureMutex_.
    std::string allowedOrigin_;
    quenna::logging::LoggerHelper logger_;
    quenna::net::RetryBook retries_{
        [this](const std::string& route) { return quenna::net::ReadRouteAnswers(AnswerRecord().Get(), route); }};
};

}  // namespace Corvane::SDK
