// The rows of the id checks. A class added to a class table gets a row in
// ClassRows (with every interface it answers); an interface gets a row in
// InterfaceRows; a class id declared before its class is built, a row in
// ReservedClassRows until the class joins its table.

#include "tests/ids/IdRows.h"

#include <cctype>

#include "framework/Quenna.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/db/DbInterfaces.h"
#include "framework/io/IFileOperation.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/IHttpRequestRoute.h"
#include "framework/net/IRetryBook.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/IErrorInfo.h"
#include "framework/sys/IProcessOperation.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/RepositoryInterfaces.h"
#include "model/Repository/SecondaryInterfaces.h"
#include "model/Service/INetworkService.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IProxyUploadManager.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/IService.h"
#include "model/Service/IThumbnailCreateManager.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "model/Service/IVeltroWebServiceSetter.h"
#include "sdk/CorvaneSDK.h"
#include "sdk/clipxml/IClipSerializer.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/ClipElementInterfaces.h"
#include "sdk/element/DataElementInterfaces.h"
#include "sdk/element/IClipMetadata.h"
#include "sdk/element/MetadataEventInterfaces.h"
#include "sdk/element/UserDeviceInterfaces.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/transfer/IFileUploader.h"
#include "sdk/webservice/IKeyValueCollection.h"
#include "sdk/webservice/IWebService.h"

namespace corvane::test {

namespace {

namespace config = quenna::config;
namespace logging = quenna::logging;
namespace repository = Corvane::Model::Repository;
namespace service = Corvane::Model::Service;
namespace sdk = Corvane::SDK;

}  // namespace

// The list of interfaces that objects are checked against. EveryId copies it, and
// ExpectToAnswerExactly then queries an object for each entry, so an interface without a row goes
// unnoticed when a class answers it by mistake. The name is what failure messages print and what
// NameOfId returns. The rows keep pointers to the ids, not copies, so an Iid entered here has to
// be a static constant that lives as long as the program.
const std::vector<InterfaceRow>& InterfaceRows() {
    // Built on the first call, which C++ makes thread-safe, and therefore ready even for a caller
    // that runs while other global objects are still being initialised. The namespace does not
    // always follow the header's folder: IRepositorySetter comes from a header under model/Service
    // but is declared among the repository interfaces.
    static const std::vector<InterfaceRow> rows = {
        {"IUnknown", &IUnknown::Iid},
        {"IClassFactory", &IClassFactory::Iid},
        // Quenna and Quenna.Qt
        {"IConfigurationProperty", &config::IConfigurationProperty::Iid},
        {"IConfigurationPropertyEnumerator", &config::IConfigurationPropertyEnumerator::Iid},
        {"IConfiguration", &config::IConfiguration::Iid},
        {"IConfigurationLoader", &config::IConfigurationLoader::Iid},
        {"IQueryResult", &quenna::db::IQueryResult::Iid},
        {"IDatabase", &quenna::db::IDatabase::Iid},
        {"IFileOperation", &quenna::io::IFileOperation::Iid},
        {"ILogSink", &logging::ILogSink::Iid},
        {"IFileLogSink", &logging::IFileLogSink::Iid},
        {"ICallbackLogSink", &logging::ICallbackLogSink::Iid},
        {"ILogger", &logging::ILogger::Iid},
        {"ILogManager", &logging::ILogManager::Iid},
        {"ISetLogManager", &logging::ISetLogManager::Iid},
        {"IHttpRequest", &quenna::net::IHttpRequest::Iid},
        {"IHttpRequestRoute", &quenna::net::IHttpRequestRoute::Iid},
        {"IHttpResponse", &quenna::net::IHttpResponse::Iid},
        {"IHttpResponseHeaders", &quenna::net::IHttpResponseHeaders::Iid},
        {"INetworkCredential", &quenna::net::INetworkCredential::Iid},
        {"INetworkCredentialOrigins", &quenna::net::INetworkCredentialOrigins::Iid},
        {"INetworkProxySettings", &quenna::net::INetworkProxySettings::Iid},
        {"IHttpDownloadEventListener", &quenna::net::IHttpDownloadEventListener::Iid},
        {"IHttpUploadEventListener", &quenna::net::IHttpUploadEventListener::Iid},
        {"IHttpClient", &quenna::net::IHttpClient::Iid},
        {"IHttpAnswerRecord", &quenna::net::IHttpAnswerRecord::Iid},
        {"IRetryBook", &quenna::net::IRetryBook::Iid},
        {"IErrorInfo", &quenna::IErrorInfo::Iid},
        {"IProcessOperation", &quenna::sys::IProcessOperation::Iid},
        // Corvane.SDK
        {"IClipSerializer", &sdk::IClipSerializer::Iid},
        {"IEntryLinkElement", &sdk::IEntryLinkElement::Iid},
        {"IEntryCategoryElement", &sdk::IEntryCategoryElement::Iid},
        {"IUserElement", &sdk::IUserElement::Iid},
        {"IClipContentElement", &sdk::IClipContentElement::Iid},
        {"IShotEntryElement", &sdk::IShotEntryElement::Iid},
        {"IClipEntryElement", &sdk::IClipEntryElement::Iid},
        {"IFileEntryElement", &sdk::IFileEntryElement::Iid},
        {"IClipFilesElement", &sdk::IClipFilesElement::Iid},
        {"IShotNumberElement", &sdk::IShotNumberElement::Iid},
        {"IConnectionElement", &sdk::IConnectionElement::Iid},
        {"IRelationElement", &sdk::IRelationElement::Iid},
        {"ICodecElement", &sdk::ICodecElement::Iid},
        {"IFrameRateElement", &sdk::IFrameRateElement::Iid},
        {"IIndexElement", &sdk::IIndexElement::Iid},
        {"IVideoElement", &sdk::IVideoElement::Iid},
        {"IAudioElement", &sdk::IAudioElement::Iid},
        {"IAccessElement", &sdk::IAccessElement::Iid},
        {"IDeviceElement", &sdk::IDeviceElement::Iid},
        {"ILocationElement", &sdk::ILocationElement::Iid},
        {"IShootElement", &sdk::IShootElement::Iid},
        {"IScenarioElement", &sdk::IScenarioElement::Iid},
        {"INewsElement", &sdk::INewsElement::Iid},
        {"IVoiceElement", &sdk::IVoiceElement::Iid},
        {"IMemoElement", &sdk::IMemoElement::Iid},
        {"IThumbnailElement", &sdk::IThumbnailElement::Iid},
        {"IProxyVideoElement", &sdk::IProxyVideoElement::Iid},
        {"IProxyAudioElement", &sdk::IProxyAudioElement::Iid},
        {"IProxyElement", &sdk::IProxyElement::Iid},
        {"IMetadataElement", &sdk::IMetadataElement::Iid},
        {"IClipVersionElement", &sdk::IClipVersionElement::Iid},
        {"IClipElement", &sdk::IClipElement::Iid},
        {"IDataElement", &sdk::IDataElement::Iid},
        {"IDataElementList", &sdk::IDataElementList::Iid},
        {"IDataElementEnumerator", &sdk::IDataElementEnumerator::Iid},
        {"IClipMetadata", &sdk::IClipMetadata::Iid},
        {"IClipMetaAccessElement", &sdk::IClipMetaAccessElement::Iid},
        {"IClipMetaShootLocationElement", &sdk::IClipMetaShootLocationElement::Iid},
        {"IClipMetaShootElement", &sdk::IClipMetaShootElement::Iid},
        {"IClipMetaScenarioElement", &sdk::IClipMetaScenarioElement::Iid},
        {"IClipMetaNewsElement", &sdk::IClipMetaNewsElement::Iid},
        {"IClipMetaMemoElement", &sdk::IClipMetaMemoElement::Iid},
        {"IClipMetaMemoListElement", &sdk::IClipMetaMemoListElement::Iid},
        {"IEntryContentClipMetadataElement", &sdk::IEntryContentClipMetadataElement::Iid},
        {"IEntryContentExpirationElement", &sdk::IEntryContentExpirationElement::Iid},
        {"IEntryContentElement", &sdk::IEntryContentElement::Iid},
        {"IEntrySummaryStatusElement", &sdk::IEntrySummaryStatusElement::Iid},
        {"IEntrySummaryElement", &sdk::IEntrySummaryElement::Iid},
        {"IMetadataEntryElement", &sdk::IMetadataEntryElement::Iid},
        {"IMetadataFeedElement", &sdk::IMetadataFeedElement::Iid},
        {"IEventEntryElement", &sdk::IEventEntryElement::Iid},
        {"IUserRoleElement", &sdk::IUserRoleElement::Iid},
        {"IUserNoteItemElement", &sdk::IUserNoteItemElement::Iid},
        {"IUserVCardElement", &sdk::IUserVCardElement::Iid},
        {"IUserEntryElement", &sdk::IUserEntryElement::Iid},
        {"IEquipStatusSummaryElement", &sdk::IEquipStatusSummaryElement::Iid},
        {"IEquipStatusPropertiesElement", &sdk::IEquipStatusPropertiesElement::Iid},
        {"IEquipStatusStreamDeviceElement", &sdk::IEquipStatusStreamDeviceElement::Iid},
        {"IEquipStatusStreamingElement", &sdk::IEquipStatusStreamingElement::Iid},
        {"IEquipStatusFtpElement", &sdk::IEquipStatusFtpElement::Iid},
        {"IEquipStatusElement", &sdk::IEquipStatusElement::Iid},
        {"IEquipStatusOnlineElement", &sdk::IEquipStatusOnlineElement::Iid},
        {"IEquipmentElement", &sdk::IEquipmentElement::Iid},
        {"IEquipmentDetailElement", &sdk::IEquipmentDetailElement::Iid},
        {"IDeviceContentElement", &sdk::IDeviceContentElement::Iid},
        {"IDeviceEntryElement", &sdk::IDeviceEntryElement::Iid},
        {"IUserDeviceElement", &sdk::IUserDeviceElement::Iid},
        {"IFileDownloader", &sdk::IFileDownloader::Iid},
        {"IFileUploader", &sdk::IFileUploader::Iid},
        {"IKeyValueCollection", &sdk::IKeyValueCollection::Iid},
        {"IKeyValueEnumerator", &sdk::IKeyValueEnumerator::Iid},
        {"IWebService", &sdk::IWebService::Iid},
        // Corvane.Model
        {"IProxyShotData", &repository::IProxyShotData::Iid},
        {"IProxyMetadata", &repository::IProxyMetadata::Iid},
        {"IProxyClipData", &repository::IProxyClipData::Iid},
        {"IProxyDownloadShotData", &repository::IProxyDownloadShotData::Iid},
        {"IProxyRepository", &repository::IProxyRepository::Iid},
        {"IRepositoryData", &repository::IRepositoryData::Iid},
        {"IRepositoryDataList", &repository::IRepositoryDataList::Iid},
        {"IRepository", &repository::IRepository::Iid},
        {"ISequenceRepository", &repository::ISequenceRepository::Iid},
        {"IHiResRepository", &repository::IHiResRepository::Iid},
        {"IDownloaderRepository", &repository::IDownloaderRepository::Iid},
        {"ISequenceData", &repository::ISequenceData::Iid},
        {"ISequenceVideoTrackData", &repository::ISequenceVideoTrackData::Iid},
        {"ISequenceVideoItemData", &repository::ISequenceVideoItemData::Iid},
        {"ISequenceAudioTrackData", &repository::ISequenceAudioTrackData::Iid},
        {"ISequenceAudioItemData", &repository::ISequenceAudioItemData::Iid},
        {"IRequestData", &repository::IRequestData::Iid},
        {"IHiResMediaData", &repository::IHiResMediaData::Iid},
        {"IHiResShotData", &repository::IHiResShotData::Iid},
        {"IHiResMetadata", &repository::IHiResMetadata::Iid},
        {"IHiResClipData", &repository::IHiResClipData::Iid},
        {"IDownloadData", &repository::IDownloadData::Iid},
        {"INetworkService", &service::INetworkService::Iid},
        {"IProxyCombineManager", &service::IProxyCombineManager::Iid},
        {"IProxyDownloadManager", &service::IProxyDownloadManager::Iid},
        {"IProxyTranscodeManager", &service::IProxyTranscodeManager::Iid},
        {"IProxyUpdateMonitor", &service::IProxyUpdateMonitor::Iid},
        {"IProxyUploadManager", &service::IProxyUploadManager::Iid},
        {"IRepositorySetter", &repository::IRepositorySetter::Iid},
        {"IService", &service::IService::Iid},
        {"IThumbnailCreateManager", &service::IThumbnailCreateManager::Iid},
        {"IThumbnailDownloadManager", &service::IThumbnailDownloadManager::Iid},
        {"IVeltroWebServiceSetter", &service::IVeltroWebServiceSetter::Iid},
    };
    // Returned by reference to the one static list, so references to its rows stay valid until the
    // program ends.
    return rows;
}

// Ties each class id to its library and to the interfaces that its objects answer. IUnknown is
// left out of the lists because ExpectToAnswerExactly accepts it for any object. An interface
// missing from a list makes that check fail with "answered", and one too many makes it fail with
// "refused". For the debug log sink, for example, ILogSink must be answered, while IFileLogSink
// must give E_NOINTERFACE.
const std::vector<ClassRow>& ClassRows() {
    // Base interfaces are not derived from the listed ones but need entries of their own: the file
    // log sink names ILogSink beside IFileLogSink, and the four repositories each name
    // IRepository. The seven managers and monitors share INetworkService, IService and
    // ISetLogManager. They differ in their setters: combine and transcode take a repository, proxy
    // download takes a repository and a web service, update monitor, thumbnail download and upload
    // take a web service only, and thumbnail create takes neither.
    static const std::vector<ClassRow> rows = {
        // Quenna (and Quenna.Qt)
        {"Error Information", Library::Quenna, &quenna::CLSID_ErrorInfo, {&quenna::IErrorInfo::Iid}},
        {"Configuration", Library::Quenna, &quenna::CLSID_Configuration, {&config::IConfiguration::Iid}},
        {"JSON Configuration Loader", Library::Quenna, &quenna::CLSID_JsonConfigurationLoader,
         {&config::IConfigurationLoader::Iid}},
        {"Log Manager", Library::Quenna, &quenna::CLSID_LogManager, {&logging::ILogManager::Iid}},
        {"Console Log Sink", Library::Quenna, &quenna::CLSID_ConsoleLogSink, {&logging::ILogSink::Iid}},
        {"File Log Sink", Library::Quenna, &quenna::CLSID_FileLogSink,
         {&logging::ILogSink::Iid, &logging::IFileLogSink::Iid}},
        {"Debug Log Sink", Library::Quenna, &quenna::CLSID_DebugLogSink, {&logging::ILogSink::Iid}},
        {"Callback Log Sink", Library::Quenna, &quenna::CLSID_CallbackLogSink,
         {&logging::ILogSink::Iid, &logging::ICallbackLogSink::Iid}},
        // Quenna.Qt only
        {"Qt SQLite Database", Library::QuennaQt, &quenna::CLSID_QtSqliteDatabase,
         {&quenna::db::IDatabase::Iid, &logging::ISetLogManager::Iid}},
        {"Qt PostgreSQL Database", Library::QuennaQt, &quenna::CLSID_QtPgSqlDatabase,
         {&quenna::db::IDatabase::Iid, &logging::ISetLogManager::Iid}},
        {"Qt MySQL Database", Library::QuennaQt, &quenna::CLSID_QtMySqlDatabase,
         {&quenna::db::IDatabase::Iid, &logging::ISetLogManager::Iid}},
        {"Qt HTTP Client", Library::QuennaQt, &quenna::CLSID_QtHttpClient,
         {&quenna::net::IHttpClient::Iid, &logging::ISetLogManager::Iid, &quenna::net::IHttpAnswerRecord::Iid}},
        {"Qt File Operation", Library::QuennaQt, &quenna::CLSID_QtFileOperation, {&quenna::io::IFileOperation::Iid}},
        {"Qt Process Operation", Library::QuennaQt, &quenna::CLSID_QtProcessOperation,
         {&quenna::sys::IProcessOperation::Iid}},
        // Corvane.SDK
        {"Web Service", Library::Sdk, &sdk::CLSID_WebService,
         {&sdk::IWebService::Iid, &logging::ISetLogManager::Iid, &quenna::net::IHttpAnswerRecord::Iid,
          &quenna::net::IRetryBook::Iid}},
        {"XML Clip Serializer", Library::Sdk, &sdk::CLSID_XmlClipSerializer, {&sdk::IClipSerializer::Iid}},
        // Corvane.Model
        {"Proxy Repository", Library::Model, &Corvane::Model::CLSID_ProxyRepository,
         {&repository::IProxyRepository::Iid, &repository::IRepository::Iid}},
        {"Sequence Repository", Library::Model, &Corvane::Model::CLSID_SequenceRepository,
         {&repository::ISequenceRepository::Iid, &repository::IRepository::Iid}},
        {"HiRes Repository", Library::Model, &Corvane::Model::CLSID_HiResRepository,
         {&repository::IHiResRepository::Iid, &repository::IRepository::Iid}},
        {"Downloader Repository", Library::Model, &Corvane::Model::CLSID_DownloaderRepository,
         {&repository::IDownloaderRepository::Iid, &repository::IRepository::Iid}},
        {"Proxy Combine Manager", Library::Model, &Corvane::Model::CLSID_ProxyCombineManager,
         {&service::IProxyCombineManager::Iid, &repository::IRepositorySetter::Iid, &service::INetworkService::Iid,
          &service::IService::Iid, &logging::ISetLogManager::Iid}},
        {"Proxy Transcode Manager", Library::Model, &Corvane::Model::CLSID_ProxyTranscodeManager,
         {&service::IProxyTranscodeManager::Iid, &repository::IRepositorySetter::Iid, &service::INetworkService::Iid,
          &service::IService::Iid, &logging::ISetLogManager::Iid}},
        {"Proxy Download Manager", Library::Model, &Corvane::Model::CLSID_ProxyDownloadManager,
         {&service::IProxyDownloadManager::Iid, &repository::IRepositorySetter::Iid,
          &service::IVeltroWebServiceSetter::Iid, &service::INetworkService::Iid, &service::IService::Iid,
          &logging::ISetLogManager::Iid}},
        {"Thumbnail Create Manager", Library::Model, &Corvane::Model::CLSID_ThumbnailCreateManager,
         {&service::IThumbnailCreateManager::Iid, &service::INetworkService::Iid, &service::IService::Iid,
          &logging::ISetLogManager::Iid}},
        {"Proxy Update Monitor", Library::Model, &Corvane::Model::CLSID_ProxyUpdateMonitor,
         {&service::IProxyUpdateMonitor::Iid, &service::IVeltroWebServiceSetter::Iid, &service::INetworkService::Iid,
          &service::IService::Iid, &logging::ISetLogManager::Iid}},
        {"Thumbnail Download Manager", Library::Model, &Corvane::Model::CLSID_ThumbnailDownloadManager,
         {&service::IThumbnailDownloadManager::Iid, &service::IVeltroWebServiceSetter::Iid,
          &service::INetworkService::Iid, &service::IService::Iid, &logging::ISetLogManager::Iid}},
        {"Proxy Upload Manager", Library::Model, &Corvane::Model::CLSID_ProxyUploadManager,
         {&service::IProxyUploadManager::Iid, &service::IVeltroWebServiceSetter::Iid, &service::INetworkService::Iid,
          &service::IService::Iid, &logging::ISetLogManager::Iid}},
    };
    // The library in each row matches the lists in LinkedExports. The Quenna.Qt export names both
    // Quenna and QuennaQt there, so the eight Quenna rows belong to it as well as the six Qt rows.
    return rows;
}

// Ids listed here still take part in the checks: EveryId includes them, so an object that answered
// one as if it were an interface would be caught before the class itself exists.
const std::vector<ReservedClassRow>& ReservedClassRows() {
    // Empty while no id is waiting for its class; the loops over it then simply do nothing. When a
    // class moves to ClassRows its row here has to go, or EveryId would hold the same id twice and
    // query it twice.
    static const std::vector<ReservedClassRow> rows = {};
    return rows;
}

// Turns an id back into the name of its row. It searches the interfaces first, then the classes,
// then the reserved classes, and the first match wins. An id entered in two tables would therefore
// go by its name in the earlier one, such as the ClassRows name for a class that is still reserved
// too.
std::string NameOfId(const GUID& id) {
    for (const InterfaceRow& row : InterfaceRows()) {
        // Compares the values of the ids, not their addresses, so a copy of an id, such as one
        // taken from EveryId, is found as well.
        if (*row.iid == id) return row.name;
    }
    for (const ClassRow& row : ClassRows()) {
        if (*row.classId == id) return row.name;
    }
    for (const ReservedClassRow& row : ReservedClassRows()) {
        if (*row.classId == id) return row.name;
    }
    // An empty name means that no table knows the id. No exception or assertion marks this, so the
    // caller has to test for it.
    return "";
}

// Makes a row name usable as the name of a parameterised GoogleTest case, which may not contain
// spaces or punctuation. "Qt HTTP Client" becomes "QtHTTPClient", and an interface name such as
// "IQueryResult" stays as it is. Row names must differ in more than spaces and punctuation, since
// "Log Sink" and "LogSink" would give the same result, and GoogleTest rejects duplicate case
// names.
std::string CaseName(const std::string& rowName) {
    std::string name;
    for (char c : rowName) {
        // The cast is needed where char is signed: a byte such as 0xE6 would reach isalnum as -26,
        // and negative values other than EOF are undefined behaviour there. In the default "C"
        // locale such bytes are not alphanumeric and are dropped.
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    // A name without a single letter or digit comes out empty, which would not do as a case name.
    return name;
}

}  // namespace corvane::test
