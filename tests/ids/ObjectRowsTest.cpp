// The objects that class-table objects hand out (records, requests, loggers,
// elements) answer their own interfaces and refuse every other id of the
// four libraries. A new kind of handed-out object is one more row.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/Quenna.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/net/IHttpRequestRoute.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/SecondaryInterfaces.h"
#include "sdk/CorvaneSDK.h"
#include "sdk/element/IClipMetadata.h"
#include "sdk/element/MetadataEventInterfaces.h"
#include "sdk/element/UserDeviceInterfaces.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/transfer/IFileUploader.h"
#include "sdk/webservice/IKeyValueCollection.h"
#include "sdk/webservice/IWebService.h"
#include "tests/ids/IdChecks.h"
#include "tests/ids/IdRows.h"

namespace corvane::test {

// An object that another object hands out, and what it answers besides IUnknown.
struct ObjectRow {
    const char* name;
    // A factory and not an object, so building the table creates nothing and each test case makes
    // its own fresh object. An empty pointer means that some step on the way failed.
    std::function<quenna::ComPtr<IUnknown>()> make;
    // The complete list besides IUnknown: the test fails for an interface listed but not answered,
    // and for one answered but not listed.
    std::vector<const GUID*> answers;
};

// Gives GoogleTest the row's name to print for a failing case; it must share the namespace of
// ObjectRow to be found.
void PrintTo(const ObjectRow& row, std::ostream* out) { *out << row.name; }

}  // namespace corvane::test

namespace {

using namespace corvane::test;
using quenna::ComPtr;
namespace logging = quenna::logging;
namespace net = quenna::net;
namespace repository = Corvane::Model::Repository;
namespace sdk = Corvane::SDK;

// Asks for the object under the id of the very interface it is stored as, so the untyped out
// pointer and the type of the result cannot disagree.
template <class I>
ComPtr<I> Create(CreateInstance create, const GUID& classId) {
    ComPtr<I> object;
    // Does not end the test: a failure is recorded here and the returned pointer has to be checked
    // by the caller.
    EXPECT_EQ(S_OK, create(classId, I::Iid, object.PutVoid()));
    return object;
}

// What make hands out from a new object of the class, as IUnknown.
template <class Owner, class Made>
std::function<ComPtr<IUnknown>()> HandedOut(CreateInstance create, const GUID& classId,
                                            std::function<HRESULT(Owner&, Made**)> make) {
    // Captures by value. classId is a reference parameter, but the closure gets its own copy of
    // the GUID, as it does of make, so it can run long after this call has returned.
    return [=] {
        // The owner is released when the lambda returns, before the test examines the object. A
        // handed-out object therefore has to live on without the test holding its owner.
        ComPtr<Owner> owner = Create<Owner>(create, classId);
        ComPtr<Made> made;
        ComPtr<IUnknown> identity;
        // The order matters: make runs only with an owner, and the conversion only with a made
        // object. If the owner is missing, the call fails, or it succeeds but hands out null,
        // identity stays empty and the test's ASSERT_TRUE reports it.
        if (owner && SUCCEEDED(make(*owner, made.Put())) && made) made.As(identity);
        return identity;
    };
}

// The same for an operation that takes nothing but the out pointer.
template <class Owner, class Made>
std::function<ComPtr<IUnknown>()> HandedOut(CreateInstance create, const GUID& classId,
                                            HRESULT (Owner::*make)(Made**)) {
    // Owner and Made are spelled out because they cannot be deduced from a lambda; naming them
    // lets it convert to the std::function of the overload above. In the calls that pass a member
    // pointer they are deduced from it, and Owner is then the interface that declares the method.
    return HandedOut<Owner, Made>(create, classId, [make](Owner& owner, Made** out) { return (owner.*make)(out); });
}

// What a web service hands out once it has an HTTP client to transfer with.
template <class Made>
std::function<ComPtr<IUnknown>()> FromConnectedWebService(HRESULT (sdk::IWebService::*make)(Made**)) {
    // Goes through HandedOut, so the service is new for each object and the client set on one does
    // not reach another row.
    return HandedOut<sdk::IWebService, Made>(
        &CorvaneSDK_CreateInstance, sdk::CLSID_WebService, [make](sdk::IWebService& service, Made** out) {
            // The client comes from the Quenna export while the service comes from the Corvane.SDK
            // one, so these rows also need the Qt HTTP client class to be creatable in this
            // executable.
            ComPtr<net::IHttpClient> client =
                Create<net::IHttpClient>(&Quenna_CreateInstance, quenna::CLSID_QtHttpClient);
            // Has to come before the call of make below. A failure is recorded but does not stop
            // the lambda, so make is still tried and its own result decides whether there is an
            // object.
            EXPECT_EQ(S_OK, service.SetHttpClient(client.Get()));
            return (service.*make)(out);
        });
}

// Makes the row factory for one repository record. The type is the number that CreateData selects
// the record by, and it has to be paired with a repository that creates it: 1 to 4 go with the
// proxy repository, 5 to 10 with the sequence repository, 11 to 14 with the HiRes one and 15 with
// the downloader.
std::function<ComPtr<IUnknown>()> Record(const GUID& repositoryClass, int32_t type) {
    return HandedOut<repository::IRepository, repository::IRepositoryData>(
        &CorvaneModel_CreateInstance, repositoryClass,
        [type](repository::IRepository& owner, repository::IRepositoryData** out) {
            // CreateData takes the type ahead of the out pointer, so the member pointer form of
            // HandedOut does not fit and the captured type is passed here.
            return owner.CreateData(type, out);
        });
}

// Each row joins a name, a way to get the object and the interfaces it answers. Operations that
// take only an out pointer are given as member pointers; those with further arguments, such as
// CreateLogger, need a lambda with Owner and Made written out. Records list IRepositoryData beside
// their own interface, because leaving out either would count as an unexpected answer.
const std::vector<ObjectRow>& ObjectRows() {
    const CreateInstance framework = &Quenna_CreateInstance;
    const CreateInstance cloudClient = &CorvaneSDK_CreateInstance;
    const GUID& httpClient = quenna::CLSID_QtHttpClient;
    const GUID& webService = sdk::CLSID_WebService;
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The factories hold copies of the class ids and do not depend on the local names
    // above.
    static const std::vector<ObjectRow> rows = {
        // Quenna
        {"Logger",
         HandedOut<logging::ILogManager, logging::ILogger>(
             framework, quenna::CLSID_LogManager,
             [](logging::ILogManager& manager, logging::ILogger** out) { return manager.CreateLogger("ids", out, 0); }),
         {&logging::ILogger::Iid}},
        {"Configuration Property Enumerator",
         HandedOut(framework, quenna::CLSID_Configuration, &quenna::config::IConfiguration::GetEnumerator),
         {&quenna::config::IConfigurationPropertyEnumerator::Iid}},
        // Quenna.Qt
        {"HTTP Request",
         HandedOut<net::IHttpClient, net::IHttpRequest>(
             framework, httpClient,
             [](net::IHttpClient& client, net::IHttpRequest** out) {
                 // The method is needed only to get a request object; nothing is sent, since the
                 // test asks it for interfaces and no more.
                 return client.CreateRequest(net::HttpMethodGet, out);
             }),
         {&net::IHttpRequest::Iid, &net::IHttpRequestRoute::Iid}},
        {"Network Credential", HandedOut(framework, httpClient, &net::IHttpClient::GetNetworkCredential),
         {&net::INetworkCredential::Iid, &net::INetworkCredentialOrigins::Iid}},
        {"Network Proxy Settings", HandedOut(framework, httpClient, &net::IHttpClient::GetNetworkProxySettings),
         {&net::INetworkProxySettings::Iid}},
        // Corvane.SDK
        {"Key Value Collection", HandedOut(cloudClient, webService, &sdk::IWebService::CreateKeyValueCollection),
         {&sdk::IKeyValueCollection::Iid}},
        {"File Downloader", FromConnectedWebService(&sdk::IWebService::CreateFileDownloader),
         {&sdk::IFileDownloader::Iid, &net::IHttpDownloadEventListener::Iid}},
        {"File Uploader", FromConnectedWebService(&sdk::IWebService::CreateFileUploader),
         {&sdk::IFileUploader::Iid, &net::IHttpUploadEventListener::Iid}},
        {"Clip Metadata", HandedOut(cloudClient, webService, &sdk::IWebService::CreateClipMetadata),
         {&sdk::IClipMetadata::Iid}},
        {"User VCard Element", HandedOut(cloudClient, webService, &sdk::IWebService::CreateUserVCardElement),
         {&sdk::IUserVCardElement::Iid, &sdk::IDataElement::Iid}},
        {"Metadata Entry Element", HandedOut(cloudClient, webService, &sdk::IWebService::CreateMetadataEntryElement),
         {&sdk::IMetadataEntryElement::Iid, &sdk::IDataElement::Iid}},
        {"Event Entry Element", HandedOut(cloudClient, webService, &sdk::IWebService::CreateEventEntryElement),
         {&sdk::IEventEntryElement::Iid, &sdk::IDataElement::Iid}},
        // Corvane.Model: the records of the four repositories
        {"Proxy Shot Data", Record(Corvane::Model::CLSID_ProxyRepository, 1),
         {&repository::IProxyShotData::Iid, &repository::IRepositoryData::Iid}},
        {"Proxy Metadata", Record(Corvane::Model::CLSID_ProxyRepository, 2),
         {&repository::IProxyMetadata::Iid, &repository::IRepositoryData::Iid}},
        {"Proxy Clip Data", Record(Corvane::Model::CLSID_ProxyRepository, 3),
         {&repository::IProxyClipData::Iid, &repository::IRepositoryData::Iid}},
        {"Proxy Download Shot Data", Record(Corvane::Model::CLSID_ProxyRepository, 4),
         {&repository::IProxyDownloadShotData::Iid, &repository::IRepositoryData::Iid}},
        {"Sequence Data", Record(Corvane::Model::CLSID_SequenceRepository, 5),
         {&repository::ISequenceData::Iid, &repository::IRepositoryData::Iid}},
        {"Sequence Video Track Data", Record(Corvane::Model::CLSID_SequenceRepository, 6),
         {&repository::ISequenceVideoTrackData::Iid, &repository::IRepositoryData::Iid}},
        {"Sequence Video Item Data", Record(Corvane::Model::CLSID_SequenceRepository, 7),
         {&repository::ISequenceVideoItemData::Iid, &repository::IRepositoryData::Iid}},
        {"Sequence Audio Track Data", Record(Corvane::Model::CLSID_SequenceRepository, 8),
         {&repository::ISequenceAudioTrackData::Iid, &repository::IRepositoryData::Iid}},
        {"Sequence Audio Item Data", Record(Corvane::Model::CLSID_SequenceRepository, 9),
         {&repository::ISequenceAudioItemData::Iid, &repository::IRepositoryData::Iid}},
        {"Request Data", Record(Corvane::Model::CLSID_SequenceRepository, 10),
         {&repository::IRequestData::Iid, &repository::IRepositoryData::Iid}},
        {"HiRes Media Data", Record(Corvane::Model::CLSID_HiResRepository, 11),
         {&repository::IHiResMediaData::Iid, &repository::IRepositoryData::Iid}},
        {"HiRes Shot Data", Record(Corvane::Model::CLSID_HiResRepository, 12),
         {&repository::IHiResShotData::Iid, &repository::IRepositoryData::Iid}},
        {"HiRes Metadata", Record(Corvane::Model::CLSID_HiResRepository, 13),
         {&repository::IHiResMetadata::Iid, &repository::IRepositoryData::Iid}},
        {"HiRes Clip Data", Record(Corvane::Model::CLSID_HiResRepository, 14),
         {&repository::IHiResClipData::Iid, &repository::IRepositoryData::Iid}},
        {"Download Data", Record(Corvane::Model::CLSID_DownloaderRepository, 15),
         {&repository::IDownloadData::Iid, &repository::IRepositoryData::Iid}},
    };
    return rows;
}

// Adds nothing to the GoogleTest base, but its name ties the test body below to the suite that
// feeds it rows.
class HandedOutObject : public ::testing::TestWithParam<ObjectRow> {};

// Takes the object through the row's factory and then compares what it answers with the row, in
// both directions.
TEST_P(HandedOutObject, AnswersItsInterfacesOnly) {
    const ObjectRow& row = GetParam();
    ComPtr<IUnknown> object = row.make();
    // Ends the case here when the factory came back empty, so the check below gets a real object.
    // The cause may already stand in the log, as Create records the failures of class creation.
    ASSERT_TRUE(object);
    ExpectToAnswerExactly(object.Get(), row.answers);
}

// ValuesIn copies the rows, factories included, into the suite. A new row becomes a new case
// without any change here, provided that its name without spaces and signs differs from the
// others.
INSTANTIATE_TEST_SUITE_P(Every, HandedOutObject, ::testing::ValuesIn(ObjectRows()),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
