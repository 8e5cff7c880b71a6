// The model library's factory export and its own service container.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/config/ConfigInterfaces.h"
#include "framework/db/DbInterfaces.h"
#include "framework/io/IFileOperation.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/IErrorInfo.h"
#include "framework/sys/IProcessOperation.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/SecondaryInterfaces.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IProxyUploadManager.h"
#include "model/Service/IThumbnailCreateManager.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "model/Service/ModelServiceContainer.h"
#include "sdk/clipxml/IClipSerializer.h"
#include "sdk/webservice/IWebService.h"
#include "tests/model/Service/ServiceTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::Model;
using quenna::ComPtr;

// Exercises two ways of getting objects from the model library: the exported factory, which takes
// a class id and an interface id, and GetModelService, which resolves by interface type. The
// factory test walks a table of classes and also asks for UnknownClass, an id that must be
// refused. The container tests resolve each listed type twice and compare the objects, then look
// at logging: once for files left in a temporary working folder, once for messages reaching a log
// manager that the caller passes in.
constexpr GUID UnknownClass = MakeGuid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

struct ModelClass {
    const char* name;
    const GUID* classId;
    const GUID* iid;  // null: the class is not built yet
};

const ModelClass ModelClasses[] = {
    {"Proxy Repository", &CLSID_ProxyRepository, &Repository::IProxyRepository::Iid},
    {"Sequence Repository", &CLSID_SequenceRepository, &Repository::ISequenceRepository::Iid},
    {"HiRes Repository", &CLSID_HiResRepository, &Repository::IHiResRepository::Iid},
    {"Downloader Repository", &CLSID_DownloaderRepository, &Repository::IDownloaderRepository::Iid},
    {"Proxy Download Manager", &CLSID_ProxyDownloadManager, &Service::IProxyDownloadManager::Iid},
    {"Proxy Combine Manager", &CLSID_ProxyCombineManager, &Service::IProxyCombineManager::Iid},
    {"Proxy Transcode Manager", &CLSID_ProxyTranscodeManager, &Service::IProxyTranscodeManager::Iid},
    {"Proxy Update Monitor", &CLSID_ProxyUpdateMonitor, &Service::IProxyUpdateMonitor::Iid},
    {"Thumbnail Manager", &CLSID_ThumbnailDownloadManager, &Service::IThumbnailDownloadManager::Iid},
    {"Proxy Upload Manager", &CLSID_ProxyUploadManager, &Service::IProxyUploadManager::Iid},
    {"Thumbnail Create Manager", &CLSID_ThumbnailCreateManager, &Service::IThumbnailCreateManager::Iid},
};

TEST(ModelExport, EveryClassIdAnswersItsInterfaceAndOtherIdsAreRefused) {
    for (const ModelClass& c : ModelClasses) {
        void* out = nullptr;
        // A row without an interface id asks for IUnknown instead, so that the refusal expected
        // below is about the class and not about a missing interface.
        const HRESULT result = CorvaneModel_CreateInstance(*c.classId, c.iid != nullptr ? *c.iid : IUnknown::Iid, &out);
        if (c.iid == nullptr) {
            EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, result) << c.name;
            continue;
        }
        // These two checks end the test on failure, because the pointer is used right after them.
        ASSERT_EQ(S_OK, result) << c.name;
        ASSERT_NE(nullptr, out) << c.name;
        // The factory hands its caller a reference, which is given back here. The cast from void*
        // holds because a COM interface starts with the methods of IUnknown.
        static_cast<IUnknown*>(out)->Release();
        EXPECT_EQ(E_POINTER, CorvaneModel_CreateInstance(*c.classId, *c.iid, nullptr)) << c.name;
    }
    void* out = nullptr;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, CorvaneModel_CreateInstance(UnknownClass, IUnknown::Iid, &out));
    EXPECT_EQ(nullptr, out);
    // Both arguments are bad here, and the expected E_POINTER fixes which one wins: the null
    // result pointer is reported ahead of the unknown class.
    EXPECT_EQ(E_POINTER, CorvaneModel_CreateInstance(UnknownClass, IUnknown::Iid, nullptr));
}

// Resolves T twice and checks that each resolution is a new object of its class.
template <class T>
void ExpectTwoNewObjects(const char* name) {
    // Both objects stay alive until their addresses are compared. If the first were released
    // early, the second could be given the same address and look like the same object.
    const std::shared_ptr<T> first = GetModelService<T>();
    const std::shared_ptr<T> second = GetModelService<T>();
    // A failed ASSERT returns from this helper only, so the calling test still goes on to the
    // remaining types.
    ASSERT_TRUE(first) << name;
    ASSERT_TRUE(second) << name;
    EXPECT_NE(first.get(), second.get()) << name;
    void* again = nullptr;
    ASSERT_EQ(S_OK, first->QueryInterface(T::Iid, &again)) << name;
    // A successful QueryInterface adds a reference of its own. Releasing that one leaves the
    // reference held by the shared pointer untouched.
    static_cast<IUnknown*>(again)->Release();
}

TEST(ModelServiceContainer, ResolvesEveryRegistrationAsANewObjectEachTime) {
    ExpectTwoNewObjects<quenna::IErrorInfo>("error information");
    ExpectTwoNewObjects<quenna::config::IConfiguration>("configuration");
    ExpectTwoNewObjects<quenna::config::IConfigurationLoader>("configuration loader");
    ExpectTwoNewObjects<quenna::logging::ILogManager>("log manager");
    ExpectTwoNewObjects<quenna::db::IDatabase>("database");
    ExpectTwoNewObjects<quenna::net::IHttpClient>("HTTP client");
    ExpectTwoNewObjects<quenna::io::IFileOperation>("file operation");
    ExpectTwoNewObjects<quenna::sys::IProcessOperation>("process operation");
    ExpectTwoNewObjects<Corvane::SDK::IClipSerializer>("clip serializer");
    ExpectTwoNewObjects<Corvane::SDK::IWebService>("web service");
    // The same container from every call, and nothing registered twice.
    EXPECT_EQ(&ModelServiceContainer(), &ModelServiceContainer());
}

// Changes the working folder for its lifetime.
class WorkingFolder {
public:
    // The old folder is read in the initializer list, before the body changes it. The working
    // folder belongs to the whole process, so it has to be put back for the tests that follow.
    explicit WorkingFolder(const std::string& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early.
    ~WorkingFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST(ModelServiceContainer, ItsLogManagerWritesNoFileIntoTheWorkingFolder) {
    corvane::test::TemporaryDirectory directory;
    {
        // Declared first in the block and so destroyed last: the logger and the manager are let go
        // before the old folder returns, and the folder is inspected only after that. A file
        // written while they shut down would be found too.
        WorkingFolder working(directory.Path());
        const std::shared_ptr<quenna::logging::ILogManager> manager =
            GetModelService<quenna::logging::ILogManager>();
        ComPtr<quenna::logging::ILogger> logger;
        ASSERT_EQ(S_OK, manager->CreateLogger("ModelServiceContainerTest", logger.Put(), 0));
        EXPECT_EQ(S_OK, logger->Error("a line for the debug output", "", nullptr));
    }
    EXPECT_TRUE(std::filesystem::is_empty(directory.Path()));
}

TEST(ModelServiceContainer, AServiceHandsItsOwnLogManagerToWhatItResolves) {
    corvane::test::LogCapture log;
    const std::shared_ptr<quenna::net::IHttpClient> client =
        GetModelService<quenna::net::IHttpClient>(log.Manager());
    ComPtr<quenna::net::IHttpRequest> request;
    ASSERT_EQ(S_OK, client->CreateRequest(1, request.Put()));
    request->SetUrl("file:///etc/hostname");  // refused without any network
    ComPtr<quenna::net::IHttpResponse> response;
    // The request has to fail, since the failure is what makes the client write a log message.
    EXPECT_TRUE(FAILED(client->SendRequest(request.Get(), response.Put(), 1000)));
    const std::vector<std::string> messages = log.TakeMessages();
    // Exactly one captured message shows that the client logs to the manager passed to
    // GetModelService, and that it reports the failure once.
    ASSERT_EQ(1u, messages.size());
    EXPECT_NE(std::string::npos, messages[0].find("HTTP request failed.")) << messages[0];
}

}  // namespace
